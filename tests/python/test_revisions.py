"""tallowin.revisions, info(revision=N) and revert over files updated by exiftool and by
set(incremental=True)."""

import shutil
import stat
import subprocess

import pytest

import tallowin
from conftest import pdf_bytes


@pytest.fixture
def edited(tmp_path):
    """A file, then an exiftool update of its title: two revisions."""
    path = tmp_path / "edited.pdf"
    original = pdf_bytes()
    path.write_bytes(original)
    if shutil.which("exiftool") is None:
        pytest.skip("exiftool is missing")
    subprocess.run(["exiftool", "-q", "-overwrite_original", "-Title=Edited", str(path)],
                   check=True)
    return path, original


def test_revisions_give_what_the_command_line_gives(edited):
    path, original = edited
    listed = tallowin.revisions(path)
    assert listed["file"] == str(path)
    assert [r["number"] for r in listed["revisions"]] == [1, 2]
    assert listed["revisions"][0]["end"] == len(original)
    assert listed["revisions"][1]["end"] == path.stat().st_size
    assert listed["damage"] == []
    assert any(c.startswith("information: ") for c in listed["revisions"][1]["changes"])
    assert tallowin.revisions(path.read_bytes())["revisions"] == listed["revisions"]


def test_info_at_a_revision(edited):
    path, _ = edited
    assert tallowin.info(path, revision=1)["title"] == "Old"
    assert tallowin.info(path, revision=2)["title"] == "Edited"
    assert tallowin.info(path, revision=1)["file_size"] == tallowin.revisions(path)[
        "revisions"][0]["end"]
    with pytest.raises(ValueError, match="no revision 3"):
        tallowin.info(path, revision=3)
    for bad, error in ((0, ValueError), (True, TypeError), ("1", TypeError)):
        with pytest.raises(error):
            tallowin.info(path, revision=bad)


def test_revert_cuts_or_writes_a_copy(edited, tmp_path):
    path, original = edited
    copy = tmp_path / "copy.pdf"
    assert tallowin.revert(path, to=1, out=copy) == 1
    assert copy.read_bytes() == original
    assert tallowin.revert(path) == 1
    assert path.read_bytes() == original
    with pytest.raises(tallowin.SaveError, match="has one revision"):
        tallowin.revert(path)
    with pytest.raises(ValueError):
        tallowin.revert(path, to=2)


def test_revert_of_a_read_only_file_needs_force(tmp_path):
    path = tmp_path / "locked.pdf"
    path.write_bytes(pdf_bytes())
    tallowin.set(path, title="New", incremental=True)
    # The permission bits are what is refused, for the superuser too.
    path.chmod(stat.S_IRUSR)
    with pytest.raises(tallowin.SaveError, match="read-only"):
        tallowin.revert(path)
    assert tallowin.revert(path, force=True) == 1
    assert tallowin.info(path)["title"] == "Old"
