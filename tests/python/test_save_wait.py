"""Saves that cannot go on at once: Ctrl+C ends a wait for another save of the file although
the interpreter lock is released meanwhile, and a file marked read-only is appended to for its
owner, as a new file put in its place, without a moment of write permission."""

import fcntl
import os
import signal
import stat
import subprocess
import sys
import time

import pytest

import tallowin
from conftest import pdf_bytes

SAVE_AND_REPORT = r"""
import sys
import tallowin
print("saving", flush=True)
try:
    tallowin.set(sys.argv[1], title="New", incremental=sys.argv[2] == "1")
except KeyboardInterrupt:
    print("KeyboardInterrupt", flush=True)
    sys.exit(3)
print("saved", flush=True)
"""


@pytest.mark.parametrize("incremental", [False, True])
@pytest.mark.parametrize("delay", [0.0, 1.5])
def test_ctrl_c_ends_a_wait_for_another_save(tmp_path, incremental, delay):
    path = tmp_path / "f.pdf"
    path.write_bytes(pdf_bytes())
    before = path.read_bytes()
    with open(path, "rb") as held:
        # Another save holds the file, as `flock f.pdf sleep 30` would.
        fcntl.flock(held, fcntl.LOCK_EX)
        child = subprocess.Popen(
            [sys.executable, "-c", SAVE_AND_REPORT, str(path), "1" if incremental else "0"],
            stdout=subprocess.PIPE,
            text=True,
        )
        assert child.stdout.readline() == "saving\n"
        # At once (the signal may come before the save holds signals itself), or while the
        # save waits.
        time.sleep(delay)
        child.send_signal(signal.SIGINT)
        try:
            out, _ = child.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            child.kill()
            child.communicate()
            pytest.fail("Ctrl+C did not end the wait")
    assert (child.returncode, out) == (3, "KeyboardInterrupt\n")
    assert path.read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["f.pdf"]


@pytest.mark.as_user
def test_a_read_only_file_is_appended_to_for_its_owner(tmp_path):
    path = tmp_path / "ro.pdf"
    path.write_bytes(pdf_bytes())
    before = path.read_bytes()
    path.chmod(0o444)
    with pytest.raises(tallowin.SaveError, match="read-only"):
        tallowin.set(path, title="New", incremental=True)
    tallowin.set(path, title="New", incremental=True, force=True)
    after = path.read_bytes()
    assert after.startswith(before) and len(after) > len(before)
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o444
    assert tallowin.info(path)["title"] == "New"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["ro.pdf"]
