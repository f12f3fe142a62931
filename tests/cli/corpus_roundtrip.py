#!/usr/bin/python3
"""Round trip of the corpus through `tallowin-cli set`, checked by independent readers.

For every corpus file: set the Title to a text outside PDFDocEncoding and the Author to an
empty text, save to a new file, then check the result with qpdf --check and pikepdf (same
passwords, new Title, unchanged Subject/Keywords/Creator/Producer, same page count, same
encryption; XMP dc:title equals the new Title).

Usage: corpus_roundtrip.py CLI CORPUS_DIR SCRATCH_DIR
Prints one line per file that does not round-trip cleanly and a summary; exits 1 when a file
that loads fails for a reason not listed in KNOWN below. A result in which qpdf finds errors
counts as kept damage (not a failure) when qpdf finds errors in the source too and every other
check passes.
"""

import concurrent.futures
import json
import os
import subprocess
import sys

import pikepdf

TITLE = "Tallowin \u65e5\u672c\u8a9e \u0394\u03b5\u03bb\u03c4\u03b1 \u2713 round trip"
KEPT = ("/Subject", "/Keywords", "/Creator", "/Producer")

# Files that load but cannot round-trip, with the reason (checked to still fail that way).
KNOWN = {}


def value_text(value):
    """A docinfo value as comparable text: strings decoded, other objects by type."""
    if value is None:
        return None
    if isinstance(value, pikepdf.String):
        return str(value)
    return "<%s>" % type(value).__name__


def encryption_of(pdf):
    if not pdf.is_encrypted:
        return None
    e = pdf.encryption
    return (e.R, e.V, e.bits, str(e.stream_method), str(e.string_method))


def open_pdf(path, password):
    return pikepdf.open(path, password=password)


def check(cli, entry, corpus, scratch, index):
    """Returns (loaded, failure text or None)."""
    source = os.path.join(corpus, entry["file"])
    password = entry.get("user_password", entry.get("owner_password", ""))
    target = os.path.join(scratch, "%d.pdf" % index)
    env = dict(os.environ, TALLOWIN_PASSWORD=password)
    try:
        # --force: a file certified with no changes allowed takes the change too (appended).
        run = subprocess.run([cli, "set", source, "--title", TITLE, "--author", "", "--force",
                              "-o", target],
                             env=env, capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return True, "set timed out"
    stderr = run.stderr.decode("utf-8", "replace").strip()
    if run.returncode in (2, 3):
        return False, "does not load: " + stderr
    if run.returncode != 0:
        return True, "set exit %d: %s" % (run.returncode, stderr)
    try:
        return True, check_output(source, target, password, entry)
    finally:
        if os.path.exists(target):
            os.remove(target)


def check_output(source, target, password, entry):
    qpdf = subprocess.run(["qpdf", "--password=" + password, "--check", target],
                          capture_output=True, timeout=300)
    inherited = None
    if qpdf.returncode not in (0, 3):
        errors = [line for line in (qpdf.stdout + qpdf.stderr).decode("utf-8", "replace")
                  .splitlines() if line.startswith("ERROR") or "error decoding" in line]
        first = errors[0].split("): ", 1)[-1] if errors else "exit %d" % qpdf.returncode
        # Stream data or a page tree that is already broken in the source is kept as it
        # was (the tool edits information, it does not repair content): qpdf then finds the
        # same damage in both.
        original = subprocess.run(["qpdf", "--password=" + password, "--check", source],
                                  capture_output=True, timeout=300)
        if original.returncode in (0, 3):
            return "qpdf --check: " + first
        inherited = "kept the source's damage: " + first
    try:
        out = open_pdf(target, password)
    except Exception as error:  # noqa: BLE001 - any reader failure is the finding
        try:
            open_pdf(source, password).close()
        except Exception:
            # A page tree loop the peer refuses in the source is kept as it was.
            return "kept the source's damage: pikepdf opens neither: %s" % str(error).split(
                "): ", 1)[-1]
        return "pikepdf cannot open the result: %s" % error
    try:
        src = open_pdf(source, password)
    except Exception:  # the peer cannot read the source: compare with the manifest only
        src = None
    with out:
        problems = []
        title = value_text(out.docinfo.get("/Title"))
        if title != TITLE:
            problems.append("Title %r" % title)
        if value_text(out.docinfo.get("/Author")) not in (None, ""):
            problems.append("Author %r" % value_text(out.docinfo.get("/Author")))
        if src is not None:
            with src:
                for key in KEPT:
                    before = value_text(src.docinfo.get(key)) if "/Info" in src.trailer else None
                    after = value_text(out.docinfo.get(key))
                    if before != after:
                        problems.append("%s %r became %r" % (key, before, after))
                if len(src.pages) != len(out.pages):
                    problems.append("pages %d became %d" % (len(src.pages), len(out.pages)))
                expected = encryption_of(src)
                if encryption_of(out) != expected:
                    problems.append("encryption %r became %r" % (expected, encryption_of(out)))
        else:
            if entry.get("pages") is not None and len(out.pages) != entry["pages"]:
                problems.append("pages %s (manifest) became %d" % (entry["pages"], len(out.pages)))
        owner = entry.get("owner_password")
        if out.is_encrypted and owner is not None and owner != password:
            try:
                open_pdf(target, owner).close()
            except Exception:
                problems.append("owner password no longer opens it")
        try:
            with out.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
                xmp_title = meta.get("dc:title")
        except Exception as error:
            xmp_title = "unreadable XMP: %s" % error
        if xmp_title != TITLE:
            problems.append("XMP dc:title %r" % xmp_title)
        if problems:
            return "; ".join(problems)
        return inherited


def main():
    cli, corpus, scratch = sys.argv[1:4]
    os.makedirs(scratch, exist_ok=True)
    with open(os.path.join(corpus, "manifest.jsonl"), encoding="utf-8") as manifest:
        entries = [json.loads(line) for line in manifest if line.strip()]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda item: check(cli, item[1], corpus, scratch, item[0]),
                                enumerate(entries)))
    loaded = roundtrip = inherited = 0
    unexpected = 0
    not_loading = []
    for entry, (loads, failure) in zip(entries, results):
        name = entry["file"]
        if not loads:
            if "peer_error" in entry:
                failure += " (the peer cannot open it either: %s)" % entry["peer_error"]
            not_loading.append((name, failure))
            continue
        loaded += 1
        if failure is not None and failure.startswith("kept the source's damage"):
            inherited += 1
            print("DAMAGE KEPT\t%s\t%s" % (name, failure))
            continue
        if failure is None:
            roundtrip += 1
            if name in KNOWN:
                print("NOW ROUND-TRIPS (remove from KNOWN)\t%s" % name)
            continue
        if name in KNOWN:
            print("KNOWN\t%s\t%s\t(%s)" % (name, failure, KNOWN[name]))
        else:
            print("FAIL\t%s\t%s" % (name, failure))
            unexpected += 1
    for name, reason in not_loading:
        print("NOT LOADED\t%s\t%s" % (name, reason))
    print("SUMMARY files=%d loaded=%d roundtrip=%d damage_kept=%d not_loaded=%d unexpected=%d"
          % (len(entries), loaded, roundtrip, inherited, len(not_loading), unexpected))
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
