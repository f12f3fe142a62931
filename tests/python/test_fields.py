"""Every field a user edits, written by tallowin.set() and by `tallowin-cli set`, and read
back by independent readers: exiftool (-j -a -G1 -PDF:all -XMP:all) and pikepdf (docinfo,
open_metadata), on a plain file, one with object streams and encrypted ones (RC4 40 and 128
bits, AES-128, AES-256, made by qpdf). Also: info(all=True) against `info --json --all`, a
read-back that changes nothing, and bad input refused before anything is written."""

import datetime
import json
import re
import shutil
import subprocess
import zlib

import pytest

import tallowin
from conftest import pdf_bytes, run_cli

pikepdf = pytest.importorskip("pikepdf")

DC = "{http://purl.org/dc/elements/1.1/}"
XMP = "{http://ns.adobe.com/xap/1.0/}"
PDF = "{http://ns.adobe.com/pdf/1.3/}"
RIGHTS = "{http://ns.adobe.com/xap/1.0/rights/}"
MY = "{http://example.com/ns/my/}"

# qpdf arguments that make each kind of file from the plain one.
KINDS = {
    "plain": None,
    "object-streams": ["--object-streams=generate"],
    "rc4-40": ["--allow-weak-crypto", "--encrypt", "u", "o", "40", "--"],
    "rc4-128": ["--allow-weak-crypto", "--encrypt", "u", "o", "128", "--use-aes=n", "--"],
    "aes-128": ["--encrypt", "u", "o", "128", "--use-aes=y", "--"],
    "aes-256": ["--encrypt", "u", "o", "256", "--"],
}

# Every kind of field, as set() takes it.
EDITS = dict(
    info={"Custom": "Eigene \u00e9t\u00e9 \u2713", "Empty": ""},
    created=datetime.datetime(2021, 3, 4, 5, 6, 7, tzinfo=datetime.timezone(datetime.timedelta(hours=2))),
    modified="D:20220102030405-05'00'",
    trapped=True,
    xmp={
        "dc:title": "XMP side \u65b0",
        "dc:rights": {"x-default": "All rights reserved", "de": "Alle Rechte vorbehalten"},
        "dc:subject": ["alpha", "beta"],
        "xmpRights:WebStatement": "https://example.com/rights",
        "xmpRights:Marked": "True",
        "my:Thing": "custom schema",
    },
    add_xmp={"dc:creator": ["First Author", "Second Author"]},
    xmp_ns={"my": "http://example.com/ns/my/"},
)

# The same through the command line.
CLI_OPTIONS = [
    "--info", "Custom=Eigene \u00e9t\u00e9 \u2713", "--info", "Empty=",
    "--created", "2021-03-04T05:06:07+02:00", "--modified", "D:20220102030405-05'00'",
    "--trapped", "True", "--xmp", "dc:title=XMP side \u65b0",
    "--xmp", "dc:rights=All rights reserved", "--xmp", "dc:rights[de]=Alle Rechte vorbehalten",
    "--xmp", "dc:subject=alpha", "--xmp", "dc:subject+=beta",
    "--xmp", "xmpRights:WebStatement=https://example.com/rights",
    "--xmp", "xmpRights:Marked=True", "--xmp-ns", "my=http://example.com/ns/my/",
    "--xmp", "my:Thing=custom schema",
    "--xmp", "dc:creator+=First Author", "--xmp", "dc:creator+=Second Author",
]


def make_file(tmp_path, kind):
    plain = tmp_path / "plain.pdf"
    plain.write_bytes(pdf_bytes(b"/Title (Old) /Author (Someone) /Subject (Kept subject)"))
    if KINDS[kind] is None:
        return plain, None
    if shutil.which("qpdf") is None:
        pytest.skip("qpdf is not installed")
    made = tmp_path / f"{kind}.pdf"
    result = subprocess.run(["qpdf", *KINDS[kind], str(plain), str(made)], capture_output=True)
    assert result.returncode in (0, 3), result.stderr
    return made, ("u" if kind.startswith(("rc4", "aes")) else None)


def exiftool(path, password):
    if shutil.which("exiftool") is None:
        pytest.skip("exiftool is not installed")
    args = ["exiftool", "-j", "-a", "-G1", "-PDF:all", "-XMP:all", str(path)]
    if password:
        args[1:1] = ["-password", password]
    result = subprocess.run(args, capture_output=True, check=True)
    return json.loads(result.stdout)[0]


def check_with_peers(path, password):
    tags = exiftool(path, password)
    assert tags["PDF:Custom"] == "Eigene \u00e9t\u00e9 \u2713"
    assert tags["PDF:Title"] == "XMP side \u65b0"
    assert tags["XMP-dc:Title"] == "XMP side \u65b0"
    # The file has no XMP: the packet made for the edit starts with /Author's value, to which
    # the items are added.
    assert tags["PDF:Author"] == "Someone; First Author; Second Author"
    assert tags["XMP-dc:Creator"] == ["Someone", "First Author", "Second Author"]
    assert tags["PDF:Subject"] == "Kept subject"
    assert tags["PDF:CreateDate"] == "2021:03:04 05:06:07+02:00"
    assert tags["XMP-xmp:CreateDate"] == "2021:03:04 05:06:07+02:00"
    assert tags["PDF:ModifyDate"] == "2022:01:02 03:04:05-05:00"
    assert tags["XMP-xmp:ModifyDate"] == "2022:01:02 03:04:05-05:00"
    assert tags["PDF:Trapped"] is True
    assert tags["XMP-pdf:Trapped"] is True
    assert tags["XMP-dc:Rights"] == "All rights reserved"
    assert tags["XMP-dc:Rights-de"] == "Alle Rechte vorbehalten"
    assert tags["XMP-dc:Subject"] == ["alpha", "beta"]
    assert tags["XMP-xmpRights:WebStatement"] == "https://example.com/rights"
    assert tags["XMP-xmpRights:Marked"] is True
    assert tags["XMP-my:Thing"] == "custom schema"

    with pikepdf.open(path, password=password or "") as pdf:
        info = pdf.docinfo
        assert str(info["/Custom"]) == "Eigene \u00e9t\u00e9 \u2713"
        # A missing entry reads as empty: setting it to empty text changes nothing.
        assert "/Empty" not in info
        assert info["/Trapped"] == pikepdf.Name("/True")
        assert str(info["/CreationDate"]) == "D:20210304050607+02'00'"
        assert str(info["/ModDate"]) == "D:20220102030405-05'00'"
        assert str(info["/Title"]) == "XMP side \u65b0"
        meta = pdf.open_metadata(set_pikepdf_as_editor=False)
        assert meta[DC + "title"] == "XMP side \u65b0"
        assert meta[DC + "creator"] == ["Someone", "First Author", "Second Author"]
        assert meta[DC + "subject"] == {"alpha", "beta"}
        assert meta[DC + "rights"] == "All rights reserved"
        assert meta[XMP + "CreateDate"] == "2021-03-04T05:06:07+02:00"
        assert meta[XMP + "ModifyDate"] == "2022-01-02T03:04:05-05:00"
        assert meta[PDF + "Trapped"] == "True"
        assert meta[RIGHTS + "WebStatement"] == "https://example.com/rights"
        assert meta[MY + "Thing"] == "custom schema"


@pytest.mark.parametrize("kind", sorted(KINDS))
def test_module_writes_every_kind_of_field_as_peers_read_it(tmp_path, kind):
    path, password = make_file(tmp_path, kind)
    tallowin.set(path, password=password, **EDITS)
    check_with_peers(path, password)


@pytest.mark.parametrize("kind", ["plain", "object-streams", "aes-256"])
def test_command_line_writes_the_same(tmp_path, kind):
    path, password = make_file(tmp_path, kind)
    result = run_cli("set", path, *CLI_OPTIONS, password=password, check=False)
    assert result.returncode == 0, result.stderr
    check_with_peers(path, password)


@pytest.mark.parametrize("kind", ["plain", "rc4-128", "aes-256"])
def test_removing_either_side_removes_both(tmp_path, kind):
    path, password = make_file(tmp_path, kind)
    tallowin.set(path, password=password, **EDITS)
    tallowin.set(path, password=password, remove_xmp=["dc:title", "dc:rights", "my:Thing"],
                 remove_info=["Author", "Custom", "Trapped"], xmp_ns=EDITS["xmp_ns"])
    tags = exiftool(path, password)
    for gone in ("PDF:Title", "XMP-dc:Title", "PDF:Author", "XMP-dc:Creator", "PDF:Custom",
                 "PDF:Trapped", "XMP-pdf:Trapped", "XMP-dc:Rights", "XMP-dc:Rights-de",
                 "XMP-my:Thing"):
        assert gone not in tags, gone
    assert tags["XMP-dc:Subject"] == ["alpha", "beta"]
    data = path.read_bytes()
    if password is None:
        for text in (b"All rights reserved", b"custom schema", b"First Author"):
            assert text not in data


def test_info_all_matches_the_command_line_and_reads_back_unchanged(tmp_path):
    path, _ = make_file(tmp_path, "plain")
    tallowin.set(path, **EDITS)
    facts = tallowin.info(path, all=True)
    line = json.loads(run_cli("info", "--json", "--all", path).stdout)
    for member in ("info", "xmp", "xmp_ns", "xmp_unreadable"):
        assert facts[member] == line[member], member
    assert facts["info"]["Trapped"] == {"type": "name", "value": "True"}
    assert facts["xmp"]["dc:rights"] == {"x-default": "All rights reserved",
                                         "de": "Alle Rechte vorbehalten"}
    before = path.read_bytes()
    tallowin.set(path, info=facts["info"], xmp=facts["xmp"], xmp_ns=facts["xmp_ns"])
    assert path.read_bytes() == before


@pytest.mark.parametrize(
    "edit, message",
    [
        (dict(info={"": "x"}), "is no valid information key"),
        (dict(created="2021-02-29"), "CreationDate: \"2021-02-29\" is out of range (day)"),
        (dict(modified="soon"), "ModDate: \"soon\" is no date"),
        (dict(trapped="maybe"), "is not True, False or Unknown"),
        (dict(xmp={"zz:Thing": "x"}), "the prefix \"zz\" is no common schema"),
        (dict(xmp={"pdfaid:part": "1"}), "read-only"),
        (dict(info={"Custom": "x" * 40000}), "the text is too long"),
        (dict(add_xmp={"pdf:Producer": ["x"]}), "is not a list"),
        (dict(xmp={"dc:rights": 3}), "is not a text, a list or an object of languages"),
    ],
)
def test_bad_input_raises_value_error_and_writes_nothing(tmp_path, edit, message):
    path, _ = make_file(tmp_path, "plain")
    before = path.read_bytes()
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        tallowin.set(path, **edit)
    assert path.read_bytes() == before


def test_unknown_keywords_and_wrong_types_raise_type_error(tmp_path):
    path, _ = make_file(tmp_path, "plain")
    with pytest.raises(TypeError):
        tallowin.set(path, xmpp={"dc:title": "x"})
    with pytest.raises(TypeError):
        tallowin.set(path, remove_info="Title")
    with pytest.raises(TypeError):
        tallowin.set(path, created=20240101)


def test_dask_set_takes_the_fields_of_a_line(tmp_path):
    bag = pytest.importorskip("dask.bag")
    import tallowin.dask as td

    path, _ = make_file(tmp_path, "plain")
    tallowin.set(path, **EDITS)
    line = tallowin.info(path, all=True)
    line["xmp"]["dc:rights"] = {"x-default": "Changed"}
    line["info"]["Custom"] = None
    results = td.set(bag.from_sequence([line])).compute(scheduler="sync")
    assert results == [{"file": str(path), "error": None, "reason": None}]
    facts = tallowin.info(path, all=True)
    assert facts["xmp"]["dc:rights"] == {"x-default": "Changed", "de": "Alle Rechte vorbehalten"}
    assert "Custom" not in facts["info"]


def set_through(face, path, **fields):
    """tallowin.set() or `tallowin-cli set` with the same string fields."""
    if face == "module":
        tallowin.set(path, **fields)
        return
    options = [arg for name, value in fields.items() for arg in (f"--{name}", value)]
    result = run_cli("set", path, *options, check=False)
    assert result.returncode == 0, result.stderr


# A file with /Info and no XMP: the packet the first edit makes says what /Info says, and
# holds no element for a value /Info lacks (an empty dc:title would tell every reader that
# prefers XMP that the title is empty).
NEW_PACKET_CASES = {
    "every-pair": (
        b"/Title (Existing Title) /Subject (Kept subject) /Keywords (k1, k2) /Creator (Writer)"
        b" /Producer (Press) /CreationDate (D:20200102030405+01'00') /Trapped /False",
        {"XMP-dc:Title": "Existing Title", "XMP-dc:Description": "Kept subject",
         "XMP-pdf:Keywords": "k1, k2", "XMP-xmp:CreatorTool": "Writer",
         "XMP-pdf:Producer": "Press", "XMP-xmp:CreateDate": "2020:01:02 03:04:05+01:00",
         "XMP-pdf:Trapped": False},
        [],
    ),
    "title-only": (
        b"/Title (Existing Title)",
        {"XMP-dc:Title": "Existing Title"},
        ["XMP-dc:Description", "XMP-pdf:Keywords", "XMP-xmp:CreatorTool", "XMP-pdf:Producer",
         "XMP-xmp:CreateDate", "XMP-pdf:Trapped"],
    ),
    "date-that-is-no-date": (
        b"/Title (Existing Title) /CreationDate (sometime in May)",
        {"XMP-dc:Title": "Existing Title"},
        ["XMP-xmp:CreateDate"],
    ),
}


@pytest.mark.parametrize("face", ["cli", "module"])
@pytest.mark.parametrize("case", sorted(NEW_PACKET_CASES))
def test_a_new_packet_says_what_the_information_says(tmp_path, face, case):
    info, present, absent = NEW_PACKET_CASES[case]
    path = tmp_path / "no-xmp.pdf"
    path.write_bytes(pdf_bytes(info))
    set_through(face, path, author="New Author")
    tags = exiftool(path, None)
    assert tags["XMP-dc:Creator"] == "New Author"
    for name, value in present.items():
        assert tags.get(name) == value, (name, tags)
    for name in absent:
        assert name not in tags, (name, tags)
    # The save's modification date is on both sides.
    assert tags["XMP-xmp:ModifyDate"] == tags["PDF:ModifyDate"]


def decoded_text(data):
    """The file's bytes followed by every stream's data inflated where it inflates."""
    parts = [data]
    for match in re.finditer(rb"stream\r?\n", data):
        try:
            parts.append(zlib.decompressobj().decompress(data[match.end():]))
        except zlib.error:
            pass
    return b"\n".join(parts)


@pytest.mark.parametrize("face", ["cli", "module"])
def test_a_replaced_title_is_gone_after_updates_that_rewrote_the_information(tmp_path, face):
    """exiftool's update writes /Info anew as a plain object and names it in its
    cross-reference stream; the full save that replaces the title writes that /Info for
    nobody, so the title it held is gone, as is the one in the object stream."""
    if shutil.which("qpdf") is None or shutil.which("exiftool") is None:
        pytest.skip("qpdf or exiftool is not installed")
    plain = tmp_path / "plain.pdf"
    plain.write_bytes(pdf_bytes(b"/Title (Original Title) /Author (Someone)"))
    path = tmp_path / "edited.pdf"
    made = subprocess.run(["qpdf", "--object-streams=generate", str(plain), str(path)],
                          capture_output=True)
    assert made.returncode in (0, 3), made.stderr
    for title in ("First Edit", "Second Edit"):
        subprocess.run(["exiftool", "-q", "-overwrite_original", f"-Title={title}", str(path)],
                       check=True)
    assert b"Second Edit" in path.read_bytes()

    set_through(face, path, title="Final Title")
    text = decoded_text(path.read_bytes())
    for old in (b"Original Title", b"First Edit", b"Second Edit"):
        assert old not in text, old
    tags = exiftool(path, None)
    assert tags["PDF:Title"] == "Final Title"
    assert tags["XMP-dc:Title"] == "Final Title"
    assert tags["PDF:Author"] == "Someone"
