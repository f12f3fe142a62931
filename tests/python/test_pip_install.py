"""pip builds the package through the project's CMake build and installs it into a fresh
virtual environment, with no package index to download from."""

import os
import pathlib
import re
import subprocess
import sys

SOURCE = pathlib.Path(os.environ["TALLOWIN_SOURCE_DIR"])


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(\s*Tallowin\s+VERSION\s+([0-9][0-9.]*)", text).group(1)


def test_pip_installs_the_package_into_a_fresh_virtual_environment(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                   check=True)
    python = str(venv / "bin" / "python")
    # The package must come from the venv, not from the build tree.
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("PYTHONPATH", "LD_PRELOAD")}
    install = subprocess.run(
        [python, "-m", "pip", "install", "--no-index", "--no-build-isolation",
         str(SOURCE / "python")],
        env=environment, capture_output=True, text=True, check=False)
    assert install.returncode == 0, install.stdout + install.stderr

    probe = subprocess.run(
        [python, "-c",
         "import tallowin; print(tallowin.__file__); print(tallowin.__version__);"
         "print(tallowin.STRING_FIELDS[0])"],
        cwd=tmp_path, env=environment, capture_output=True, text=True, check=False)
    assert probe.returncode == 0, probe.stderr
    location, version, first_field = probe.stdout.splitlines()
    assert pathlib.Path(location).is_relative_to(venv)
    assert version == project_version()
    assert first_field == "title"

    shown = subprocess.run([python, "-m", "pip", "show", "tallowin"], env=environment,
                           capture_output=True, text=True, check=True).stdout
    assert f"Version: {version}" in shown.splitlines()
