"""Every face names the version the project's build gives it, the one place it is kept."""

import gzip
import os
import pathlib
import re
import subprocess
import xml.etree.ElementTree as ElementTree

import pytest

import tallowin

SOURCE = pathlib.Path(os.environ["TALLOWIN_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["TALLOWIN_BUILD_DIR"])


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(\s*Tallowin\s+VERSION\s+([0-9][0-9.]*)", text).group(1)


VERSION = project_version()


@pytest.mark.parametrize("option", ["--version", "-V"])
def test_command_line_tool_names_itself_and_its_version(option):
    # The sanitizer runtime preloaded for the interpreter; the tool carries its own.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    result = subprocess.run([os.environ["TALLOWIN_CLI"], option], capture_output=True,
                            text=True, check=False, env=env)
    assert result.returncode == 0
    assert result.stderr == ""
    first, *rest = result.stdout.splitlines()
    assert first == f"tallowin-cli (Tallowin) {VERSION}"
    assert rest and rest[0].startswith("Copyright")


def test_python_package_has_the_version():
    assert tallowin.__version__ == VERSION


def test_manual_page_names_the_version():
    page = (BUILD / "cli" / "tallowin-cli.1").read_text(encoding="utf-8")
    assert page.splitlines()[0].split('"')[3] == f"Tallowin {VERSION}"
    assert "@" + "PROJECT_VERSION@" not in page
    with gzip.open(BUILD / "cli" / "tallowin-cli.1.gz", "rt", encoding="utf-8") as installed:
        assert installed.read() == page


def test_appstream_metainfo_names_the_version_as_its_latest_release():
    metainfo = BUILD / "app" / "qt" / "org.example.tallowin.Tallowin.metainfo.xml"
    releases = ElementTree.parse(metainfo).getroot().find("releases")
    assert releases[0].get("version") == VERSION


def test_debian_package_has_the_version():
    config = (BUILD / "CPackConfig.cmake").read_text(encoding="utf-8")
    assert f'set(CPACK_PACKAGE_VERSION "{VERSION}")' in config
