#!/usr/bin/python3
"""Saves every corpus file the peer opens through `tallowin-cli set --title T --author A` and
compares each saved file with its source object for object (../shared/tools/compare-saved.py:
every value reachable from the trailer, numbers exact, strings by bytes, streams decoded, the
encryption, every XMP property but the edited ones, nothing the source had freed brought back).
Passes when every difference is one of the exceptions below, each with its reason.

With --incremental the saves append an update (`set --incremental`): the comparison then
holds on the latest revision, and a file whose last cross-reference section is not where
its startxref says is refused (there is no chain of its own to extend), as is a file
certified with no changes.

With --fields the same Title and Author are written through the edits of any field: the
title as the XMP property dc:title (its /Info pair follows) with a German alternative too,
the author as the /Info entry (dc:creator follows), a modification date given in ISO 8601,
xmp:MetadataDate removed. The comparison then shows that these edits change nothing else
in the file; a file whose XMP packet cannot be read refuses the XMP edits.

Usage: compare_corpus.py CLI CORPUS_DIR COMPARE_SCRIPT [--incremental | --fields]
"""
import os, stat, subprocess, sys, tempfile

# File name -> why its saved file differs from its source as pikepdf reads them.
EXCEPTIONS = {
    # Damaged sources where two sound repairs differ.
    "append-xref-loop.pdf": "the /Prev chain loops; the peer rebuilds from a scan and takes another catalog revision",
    "bad34.pdf": "damaged content stream dictionary read differently by the peer's repair",
    "bad39.pdf": "no endstream and no endobj: the peer's recovered length runs into the next objects",
    "bad-direct-root.pdf": "the catalog is a direct value in the trailer; the peer's repair builds another one",
    "dangling-bad-xref.pdf": "references to objects that do not exist; new objects of the save take those numbers",
    "dangling-refs.pdf": "references to objects that do not exist; new objects of the save take those numbers",
    "fuzz-16214.pdf": "fuzzer output: the peer invents keys for tokens that are no value; refused",
    "indirect-r-arg.pdf": "a dictionary with stray tokens: the peer invents keys for them; refused",
    "inspect.pdf": "damaged beyond the catalog; the peer builds its trailer from garbage; refused",
    "issue-143.pdf": "a dictionary with stray tokens: the peer invents keys for them; refused",
    "issue-117.pdf": "damaged: no cross-reference table and page contents the peer reads as missing",
    "unreadablemetadata.pdf": "damaged: an object the peer's repair drops is kept",
    "weird-tokens.pdf": "the peer cannot read a key that is not UTF-8, in the source as in the saved file",
    "no-space-compressed-object.pdf": "object stream offsets overlap; the peer reads past the next object's offset",
    # Sources whose form one classic table cannot keep, or that share one object in two roles.
    "gen1.pdf": "two live objects with one number and two generations; one table entry per number holds one",
    "cmyk-image.pdf": "the information dictionary is page 1: the /MediaBox its selection gives shows in /Info's copy",
    "duplicate-page-inherited.pdf": "page 1 appears twice in the tree: its added stream shows at its second place",
    "page_api_2.pdf": "page 1 appears twice in the tree: its added stream shows at its second place",
    # Encryption setups outside the standard security handler's supported set.
    "bad-encryption-length.pdf": "an RC4 key length the handler refuses",
    "enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf": "crypt filters only for attachments",
    "nontrivial-crypt-filter.pdf": "a crypt filter other than the standard one",
    "unfilterable-with-crypt.pdf": "a crypt filter other than the standard one",
    "name-pound-images.pdf": "names holding #00: the peer decodes them to NUL bytes, which no name can hold",
    # Refused by design.
    "minimal-signed-restricted.pdf": "certified with no changes allowed: refused without --force",
}

# With --incremental: files with no last cross-reference section where startxref says, so an
# update has no chain to extend. Each must fail with the refusal ("its cross-reference data is
# damaged", cut by the report), not otherwise.
REBUILT_REFUSAL = "its cr"
REFUSED_APPENDS = {
    "append-page-content-damaged.pdf": "no startxref line at the end",
    "bad-direct-root.pdf": "no startxref line at the end",
    "bad2.pdf": "no startxref line at the end",
    "bad33.pdf": "startxref points where no cross-reference section stands",
    "bad38.pdf": "startxref points where no cross-reference section stands",
    "c-check-warn-in.pdf": "startxref points where no cross-reference section stands",
    "issue-117.pdf": "startxref points where no cross-reference section stands",
}
# With --fields: files whose XMP packet cannot be read refuse the XMP edits ("... the file's
# XMP packet cannot be read ...", cut by the report); no corpus file does today.
XMP_REFUSAL = "XMP packet"
REFUSED_XMP_EDITS = {}


def incremental_wrapper(folder, cli):
    path = os.path.join(folder, "tallowin-cli-incremental")
    with open(path, "w") as script:
        script.write('#!/bin/sh\ncommand=$1\nshift\nexec "%s" "$command" --incremental "$@"\n' % cli)
    os.chmod(path, stat.S_IRWXU)
    return path


def fields_wrapper(folder, cli):
    """compare-saved runs `CLI set SRC --title T --author A -o DST --password-stdin`."""
    path = os.path.join(folder, "tallowin-cli-fields")
    with open(path, "w") as script:
        script.write(
            '#!/bin/sh\n'
            'exec "%s" set "$2" --xmp "dc:title=$4" --xmp "dc:title[de]=$4" --info "Author=$6" '
            '--modified 2024-05-01T10:30:00+02:00 --remove-xmp xmp:MetadataDate '
            '"$7" "$8" "$9"\n' % cli)
    os.chmod(path, stat.S_IRWXU)
    return path


def main():
    cli, corpus, compare = sys.argv[1:4]
    incremental = "--incremental" in sys.argv[4:]
    folder = tempfile.TemporaryDirectory()
    fields = "--fields" in sys.argv[4:]
    if incremental:
        cli = incremental_wrapper(folder.name, cli)
    if fields:
        cli = fields_wrapper(folder.name, cli)
    env = dict(os.environ, SHOW="100000")
    run = subprocess.run(["/usr/bin/python3", compare, cli, corpus], capture_output=True,
                         text=True, env=env)
    lines = run.stdout.splitlines() + run.stderr.splitlines()
    summary = [line for line in lines if line.startswith("compare-saved:")]
    differing = {}
    for line in lines:
        name, sep, reason = line.partition(": ")
        if sep and name.endswith(".pdf") and not line.startswith("compare-saved:"):
            differing[name] = reason
    # A file refused in this mode fails with that refusal; any other file differs only as
    # its exception says.
    refused = {}
    if incremental:
        refused = {n: (REBUILT_REFUSAL, why) for n, why in REFUSED_APPENDS.items()}
    if fields:
        refused = {n: (XMP_REFUSAL, why) for n, why in REFUSED_XMP_EDITS.items()}
    unexpected = {}
    for name, reason in differing.items():
        if name in refused:
            if refused[name][0] not in reason:
                unexpected[name] = reason
        elif name not in EXCEPTIONS:
            unexpected[name] = reason
    for name, reason in sorted(differing.items()):
        why = refused[name][1] if name in refused else EXCEPTIONS.get(name, "")
        print("%s %s: %s%s" % ("EXCEPTION " if name not in unexpected else "UNEXPECTED", name,
                                reason, " (%s)" % why if why and name not in unexpected else ""))
    print(summary[-1] if summary else "no summary from compare-saved")
    if not summary or unexpected:
        sys.exit(1)


main()
