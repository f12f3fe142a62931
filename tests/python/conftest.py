"""Shared fixtures of the module's tests: the built command-line tool, the corpus with its
manifest, and small PDF files written here byte by byte."""

import json
import os
import pathlib
import subprocess

import pytest

CLI = os.environ.get("TALLOWIN_CLI", "")
CORPUS = pathlib.Path(os.environ.get("TALLOWIN_CORPUS_DIR", "/nonexistent"))


def object_bodies(objects, header=b"%PDF-1.4\n"):
    """The header and objects 1, 2, ... as a file writes them, and each object's offset."""
    out = bytearray(header)
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    return bytes(out), offsets


def entry_lines(offsets):
    return [b"%010d 00000 n \n" % offset for offset in offsets]


def classic_table(entries, xref, trailer):
    """A table of the entry lines for objects 1, 2, ..., its trailer and the end lines."""
    size = len(entries) + 1
    return (b"xref\n0 %d\n0000000000 65535 f \n" % size + b"".join(entries) +
            b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer, xref))


def pdf_bytes(info=b"/Title (Old) /Author (Someone)", pages=1):
    """A small sound PDF file with a classic cross-reference table."""
    kids = b" ".join(b"%d 0 R" % (4 + i) for i in range(pages))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages,
        b"<< " + info + b" >>",
    ] + [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"] * pages
    body, offsets = object_bodies(objects, b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    return body + classic_table(entry_lines(offsets), len(body), b"/Root 1 0 R /Info 3 0 R")


@pytest.fixture
def small_pdf(tmp_path):
    path = tmp_path / "small.pdf"
    path.write_bytes(pdf_bytes())
    return path


def _cli_environment(password):
    if not CLI:
        pytest.skip("TALLOWIN_CLI is not set")
    env = dict(os.environ)
    env.pop("TALLOWIN_PASSWORD", None)
    # The sanitizer runtime preloaded for the interpreter; the tool carries its own.
    env.pop("LD_PRELOAD", None)
    if password:
        env["TALLOWIN_PASSWORD"] = password
    return env


def run_cli(*args, password=None, check=True):
    env = _cli_environment(password)
    result = subprocess.run([CLI, *map(os.fsencode, args)], capture_output=True, env=env)
    if check and result.returncode not in (0, 2, 3):
        raise AssertionError(result.stderr.decode(errors="replace"))
    return result


def corpus_manifest():
    manifest = CORPUS / "manifest.jsonl"
    if not manifest.exists():
        pytest.skip(f"THE CORPUS IS MISSING at {CORPUS}")
    return [json.loads(line) for line in manifest.read_text().splitlines() if line.strip()]


def corpus_groups():
    """The corpus files grouped by the password that opens them (None: no password)."""
    groups = {}
    for entry in corpus_manifest():
        password = entry.get("user_password") or entry.get("owner_password")
        groups.setdefault(password, []).append(str(CORPUS / entry["file"]))
    return groups


def cli_info_lines(paths, password=None):
    """info --json of the files, by file name (files that fail are left out)."""
    listing = "\n".join(paths) + "\n"
    env = _cli_environment(password)
    result = subprocess.run(
        [CLI, "info", "--json", "--files-from", "-"],
        input=listing.encode(),
        capture_output=True,
        env=env,
    )
    lines = [json.loads(line) for line in result.stdout.decode().splitlines()]
    return {line["file"]: line for line in lines}


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "as_user: a test about permissions, run by CTest as a user without privileges "
        "(tests/as_user.sh), never as root",
    )
