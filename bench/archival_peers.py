#!/usr/bin/python3
"""Side by side: which tools keep a PDF/A file PDF/A through a metadata edit and a strip.

Makes PDF/A-1B, -2B and -3B files with Ghostscript (plus the corpus's PDF/A-1B file when it
is there), applies the same edits with tallowin-cli, exiftool, pikepdf's open_metadata and
mat2, and judges each result with tests/python/pdfa_check.py. Prints one row a tool and edit:
how many of the files keep every metadata clause.

    bench/archival_peers.py build/cli/tallowin-cli [/work/shared/corpus]
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

import pikepdf

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "python"))
import pdfa_check  # noqa: E402

EX = "http://example.org/ns/box/"


def make_sources(folder, corpus):
    page = folder / "page.ps"
    page.write_text("%!PS\n/Helvetica findfont 12 scalefont setfont\n"
                    "72 720 moveto (Archive) show showpage\n")
    files = []
    for part in (1, 2, 3):
        out = folder / f"gs-{part}.pdf"
        subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", f"-dPDFA={part}",
                        "-dPDFACompatibilityPolicy=1", "-sDEVICE=pdfwrite",
                        "-sColorConversionStrategy=RGB", f"-sOutputFile={out}", str(page)],
                       check=True, capture_output=True)
        files.append(out)
    if corpus and (corpus / "pypdf" / "crazyones-pdfa.pdf").exists():
        files.append(corpus / "pypdf" / "crazyones-pdfa.pdf")
    return files


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True)


def pikepdf_edit(path, change):
    with pikepdf.open(path, allow_overwriting_input=True) as pdf:
        change(pdf)
        pdf.save(path)


def pikepdf_title(pdf):
    with pdf.open_metadata() as meta:
        meta["dc:title"] = "Annual report"


def pikepdf_custom(pdf):
    with pdf.open_metadata() as meta:
        meta["{%s}Box" % EX] = "42"


def pikepdf_strip(pdf):
    if "/Metadata" in pdf.Root:
        del pdf.Root.Metadata
    if "/Info" in pdf.trailer:
        del pdf.trailer.Info


def mat2_strip(path):
    run("mat2", "-L", path)
    cleaned = path.with_name(path.stem + ".cleaned.pdf")
    if cleaned.exists():
        shutil.move(cleaned, path)


def main():
    cli = pathlib.Path(sys.argv[1]).resolve()
    corpus = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
    tools = {
        ("tallowin-cli", "set --title --author"): lambda p: run(
            cli, "set", "--title", "Annual report", "--author", "Records Office", p),
        ("tallowin-cli", "set --incremental --subject"): lambda p: run(
            cli, "set", "--incremental", "--subject", "Budget", p),
        ("tallowin-cli", "custom property"): lambda p: run(
            cli, "set", "--xmp-ns", "ex=" + EX, "--xmp", "ex:Box=42", p),
        ("tallowin-cli", "strip"): lambda p: run(cli, "strip", p),
        ("exiftool", "-Title -Author"): lambda p: run(
            "exiftool", "-q", "-overwrite_original", "-Title=Annual report",
            "-Author=Records Office", p),
        ("exiftool", "custom property (XMP-iptcCore)"): lambda p: run(
            "exiftool", "-q", "-overwrite_original", "-XMP-iptcCore:Location=Shelf 4", p),
        ("exiftool", "strip (-all=)"): lambda p: run(
            "exiftool", "-q", "-overwrite_original", "-all=", p),
        ("pikepdf", "open_metadata dc:title"): lambda p: pikepdf_edit(p, pikepdf_title),
        ("pikepdf", "open_metadata custom property"): lambda p: pikepdf_edit(p, pikepdf_custom),
        ("pikepdf", "delete /Metadata and /Info"): lambda p: pikepdf_edit(p, pikepdf_strip),
        ("mat2", "mat2 -L"): mat2_strip,
    }
    with tempfile.TemporaryDirectory() as temp:
        folder = pathlib.Path(temp)
        sources = make_sources(folder, corpus)
        print(f"{'tool':14} {'edit':34} kept PDF/A  first problem")
        for (tool, edit), apply in tools.items():
            kept, first = 0, ""
            for index, source in enumerate(sources):
                path = folder / f"{tool}-{index}.pdf"
                shutil.copy(source, path)
                try:
                    apply(path)
                    found = pdfa_check.problems(path)
                except Exception as error:  # a tool's output the check cannot read
                    found = [f"unreadable: {error}"]
                kept += not found
                first = first or (found[0] if found else "")
            print(f"{tool:14} {edit:34} {kept}/{len(sources):<8} {first[:70]}")


if __name__ == "__main__":
    main()
