"""strip --hidden over the corpus: every file keeps its pages as pdftoppm draws them (at a low
resolution, the first two pages), its text as pdftotext reads it, and qpdf --check judges it
no worse than its source."""

import concurrent.futures
import os
import pathlib
import subprocess
import tempfile

import pytest

import hidden_fixtures as fx
from conftest import CLI, CORPUS, corpus_manifest

PAGES = 2
RESOLUTION = 20
DRAW_SECONDS = 20
STRIP_SECONDS = 120
# qpdf --check's exit statuses from sound to broken: 0, 3 (warnings), 2 (errors).
SEVERITY = {0: 0, 3: 1, 2: 2}


def check_one(entry, scratch):
    source = CORPUS / entry["file"]
    password = entry.get("user_password") or entry.get("owner_password")
    out = pathlib.Path(scratch) / (entry["file"].replace("/", "_"))
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    env.pop("TALLOWIN_PASSWORD", None)
    if password:
        env["TALLOWIN_PASSWORD"] = password
    try:
        result = subprocess.run([CLI, "strip", "--hidden", "-o", str(out), str(source)],
                                capture_output=True, env=env, timeout=STRIP_SECONDS)
    except subprocess.TimeoutExpired:
        return f"{entry['file']}: strip took longer than {STRIP_SECONDS} s"
    if result.returncode != 0:
        # A file the engine cannot load is not written, as with the plain strip; a signed one
        # is refused as the plain strip refuses it.
        if result.returncode in (2, 3):
            return None
        if result.returncode == 4 and b"signed" in result.stderr:
            return None
        return f"{entry['file']}: strip failed: {result.stderr.decode(errors='replace')}"
    problems = []
    # A page pdftoppm or pdftotext takes long over is left out: the result is compared, not
    # timed. A damaged file that any save writes otherwise (the plain strip too) is judged
    # against what the plain strip writes: --hidden must change nothing more.
    plain = None

    def plain_strip():
        nonlocal plain
        if plain is None:
            plain = pathlib.Path(str(out) + ".plain.pdf")
            subprocess.run([CLI, "strip", "-o", str(plain), str(source)], capture_output=True,
                           env=env, timeout=STRIP_SECONDS)
        return plain

    # A saved file is given more time than its source took at most: one that then still
    # has not drawn counts as drawn differently.
    saved_seconds = 3 * DRAW_SECONDS
    before = fx.pages_drawn(source, PAGES, RESOLUTION, password, timeout=DRAW_SECONDS)
    if before[0] == 0:
        drawn = fx.pages_drawn(out, PAGES, RESOLUTION, password, timeout=saved_seconds)
        if drawn != before and drawn != fx.pages_drawn(plain_strip(), PAGES, RESOLUTION,
                                                       password, timeout=saved_seconds):
            problems.append("pages drawn differently")
    text = fx.page_text(source, PAGES, password, timeout=DRAW_SECONDS)
    if text[0] == 0:
        read = fx.page_text(out, PAGES, password, timeout=saved_seconds)
        if read != text and read != fx.page_text(plain_strip(), PAGES, password,
                                                 timeout=saved_seconds):
            problems.append("text differs")
    if plain is not None:
        plain.unlink(missing_ok=True)
    after = SEVERITY.get(fx.qpdf_check(out, password, timeout=saved_seconds), 2)
    if after > 0 and \
            after > SEVERITY.get(fx.qpdf_check(source, password, timeout=saved_seconds), 2):
        problems.append("qpdf --check worse")
    out.unlink(missing_ok=True)
    return f"{entry['file']}: {', '.join(problems)}" if problems else None


def test_strip_hidden_keeps_every_corpus_page_and_text():
    if not CLI:
        pytest.skip("TALLOWIN_CLI is not set")
    entries = corpus_manifest()
    with tempfile.TemporaryDirectory() as scratch:
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            failures = [p for p in pool.map(lambda e: check_one(e, scratch), entries) if p]
    assert not failures, "\n".join(failures)
