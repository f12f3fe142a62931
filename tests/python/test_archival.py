"""Archival files stay archival: the claims shown, and every edit kind and strip on files that
Ghostscript makes PDF/A-1B, -2B and -3B (and the corpus's PDF/A-1B file), each followed by
pdfa_check, a check of the metadata clauses written apart from the code."""

import re
import shutil
import subprocess
import warnings
import zlib

import pytest

pikepdf = pytest.importorskip("pikepdf")

import tallowin  # noqa: E402
import pdfa_check  # noqa: E402
from conftest import CORPUS, pdf_bytes, run_cli  # noqa: E402

GS = shutil.which("gs")
EX = "http://example.org/ns/box/"
PDFUAID = "http://www.aiim.org/pdfua/ns/id/"


@pytest.fixture(scope="module")
def sources(tmp_path_factory):
    if GS is None:
        pytest.skip("Ghostscript is missing")
    folder = tmp_path_factory.mktemp("archival")
    page = folder / "page.ps"
    page.write_text("%!PS\n/Helvetica findfont 12 scalefont setfont\n"
                    "72 720 moveto (Archive) show showpage\n")
    files = {}
    for part in (1, 2, 3):
        out = folder / f"gs-{part}.pdf"
        subprocess.run([GS, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", f"-dPDFA={part}",
                        "-dPDFACompatibilityPolicy=1", "-sDEVICE=pdfwrite",
                        "-sColorConversionStrategy=RGB", f"-sOutputFile={out}", str(page)],
                       check=True, capture_output=True)
        files[f"gs-{part}"] = out
    corpus = CORPUS / "pypdf" / "crazyones-pdfa.pdf"
    if corpus.exists():
        files["corpus"] = corpus
    return files


def copy_of(sources, name, tmp_path):
    if name not in sources:
        pytest.skip("THE CORPUS IS MISSING")
    path = tmp_path / f"{name}.pdf"
    path.write_bytes(sources[name].read_bytes())
    assert pdfa_check.problems(path) == []
    return path


@pytest.fixture(params=["gs-1", "gs-2", "gs-3", "corpus"])
def archival(request, sources, tmp_path):
    return copy_of(sources, request.param, tmp_path)


def conformance(path):
    return tallowin.info(str(path))["conformance"]


def replace_packet(path, change, filtered=False):
    """Replaces the document's packet (text -> text) by an update appended by hand: pikepdf
    would rewrite the packet on save, and qpdf stores metadata streams unfiltered."""
    with pikepdf.open(path) as pdf:
        text = pdf.Root.Metadata.read_bytes().decode()
        number = pdf.Root.Metadata.objgen[0]
        trailer = {key: pdf.trailer[key].objgen for key in ("/Root", "/Info")
                   if key in pdf.trailer}
        size = int(pdf.trailer.Size)
    data = change(text).encode()
    if filtered:
        data = zlib.compress(data)
    original = path.read_bytes()
    previous = int(original[original.rindex(b"startxref") + 9:].split()[0])
    offset = len(original)
    body = (b"%d 0 obj\n<< /Type /Metadata /Subtype /XML /Length %d%s >>\nstream\n"
            % (number, len(data), b" /Filter /FlateDecode" if filtered else b"")
            + data + b"\nendstream\nendobj\n")
    xref = offset + len(body)
    references = b"".join(b" %s %d %d R" % (key.encode(), n, g) for key, (n, g) in trailer.items())
    update = (body + b"xref\n%d 1\n%010d 00000 n \ntrailer\n<< /Size %d /Prev %d%s >>\n"
              b"startxref\n%d\n%%%%EOF\n" % (number, offset, size, previous, references, xref))
    path.write_bytes(original + update)


def add_description(text, body, namespaces):
    declared = " ".join(f"xmlns:{prefix}='{uri}'" for prefix, uri in namespaces.items())
    return text.replace("</rdf:RDF>",
                        f"<rdf:Description rdf:about='' {declared}>{body}</rdf:Description>"
                        "</rdf:RDF>")


def extension_schema(uri, prefix, names):
    props = "".join(
        "<rdf:li rdf:parseType='Resource'>"
        f"<pdfaProperty:name>{name}</pdfaProperty:name>"
        "<pdfaProperty:valueType>Text</pdfaProperty:valueType>"
        "<pdfaProperty:category>external</pdfaProperty:category>"
        f"<pdfaProperty:description>{name}</pdfaProperty:description></rdf:li>"
        for name in names)
    return ("<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
            f"<pdfaSchema:schema>{prefix}</pdfaSchema:schema>"
            f"<pdfaSchema:namespaceURI>{uri}</pdfaSchema:namespaceURI>"
            f"<pdfaSchema:prefix>{prefix}</pdfaSchema:prefix>"
            f"<pdfaSchema:property><rdf:Seq>{props}</rdf:Seq></pdfaSchema:property>"
            "</rdf:li></rdf:Bag></pdfaExtension:schemas>")


EXTENSION_NAMESPACES = {
    "pdfaExtension": "http://www.aiim.org/pdfa/ns/extension/",
    "pdfaSchema": "http://www.aiim.org/pdfa/ns/schema#",
    "pdfaProperty": "http://www.aiim.org/pdfa/ns/property#",
}


def test_claims_are_shown(sources, tmp_path):
    for name, label in (("gs-1", "PDF/A-1B"), ("gs-2", "PDF/A-2B"), ("gs-3", "PDF/A-3B")):
        path = copy_of(sources, name, tmp_path)
        assert conformance(path) == [label]
        assert "Conformance:" in run_cli("info", path).stdout.decode()
        assert label in run_cli("info", path).stdout.decode()
    plain = tmp_path / "plain.pdf"
    plain.write_bytes(pdf_bytes())
    assert conformance(plain) == []
    assert "Conformance" not in run_cli("info", plain).stdout.decode()


EDITS = [
    ("strings", ["--title", "Annual report", "--author", "Records Office"]),
    ("incremental", ["--incremental", "--subject", "Budget"]),
    ("other strings", ["--keywords", "k1, k2", "--creator", "Writer", "--producer", "Press"]),
    ("info entries", ["--info", "Title=Set as entry", "--remove-info", "Producer"]),
    ("dates", ["--created", "2024-05-01T10:30:00+02:00",
               "--modified", "D:20240502120000-05'00'"]),
    ("trapped", ["--trapped", "False"]),
    ("xmp pairs", ["--xmp", "dc:title=Set as XMP", "--xmp", "dc:creator+=Second"]),
    ("predefined", ["--xmp", "xmpRights:Marked=True", "--xmp", "dc:rights[de]=Alle Rechte",
                    "--xmp", "dc:language+=en", "--xmp", "xmp:Nickname=box"]),
    ("new schema", ["--xmp-ns", "ex=" + EX, "--xmp", "ex:Box=42", "--xmp", "ex:Shelves+=A",
                    "--xmp", "ex:Shelves+=B"]),
    ("new schema, incremental", ["--incremental", "--xmp-ns", "ex=" + EX, "--xmp", "ex:Box=7"]),
    ("removed", ["--remove-xmp", "pdf:Producer", "--remove-info", "CreationDate"]),
]


@pytest.mark.parametrize("args", [args for _, args in EDITS], ids=[name for name, _ in EDITS])
def test_every_edit_keeps_the_claim(archival, args):
    before = conformance(archival)
    result = run_cli("set", *args, archival)
    assert result.returncode == 0, result.stderr
    assert pdfa_check.problems(archival) == []
    assert conformance(archival) == before


def test_python_set_keeps_the_claim(archival):
    tallowin.set(str(archival), title="Python", xmp_ns={"ex": EX},
                 xmp={"ex:Box": "1", "ex:List": ["a", "b"]})
    assert pdfa_check.problems(archival) == []


def test_descriptions_are_extended_and_go_with_their_schema(sources, tmp_path):
    path = copy_of(sources, "gs-2", tmp_path)
    assert run_cli("set", "--xmp-ns", "ex=" + EX, "--xmp", "ex:Box=1", path).returncode == 0
    assert run_cli("set", "--xmp-ns", "ex=" + EX, "--xmp", "ex:Lid=2", path).returncode == 0
    with pikepdf.open(path) as pdf:
        packet = pdfa_check.Packet(pdf.Root.Metadata.read_bytes().decode())
    names, missing = packet.schema_descriptions()[EX]
    assert (names, missing) == ({"Box", "Lid"}, [])
    assert run_cli("set", "--xmp-ns", "ex=" + EX, "--remove-xmp", "ex:Box", path).returncode == 0
    assert pdfa_check.problems(path) == []
    run_cli("set", "--xmp-ns", "ex=" + EX, "--remove-xmp", "ex:Lid", path)
    with pikepdf.open(path) as pdf:
        text = pdf.Root.Metadata.read_bytes().decode()
        packet = pdfa_check.Packet(text)
    assert "pdfaExtension" not in text and (EX, "Lid") not in packet.properties
    assert pdfa_check.problems(path) == []


REFUSED = [
    ("undefined property", "gs-2", ["--xmp", "pdf:Foo=1"], "defines no property Foo"),
    ("not a Boolean", "gs-2", ["--xmp", "xmpRights:Marked=maybe"], "no Boolean"),
    ("a structure", "gs-3", ["--xmp", "xmpMM:History=edited"], "structure"),
    ("not an Integer", "gs-2", ["--xmp", "xmp:Rating=high"], "no Integer"),
    ("newer than part 1", "gs-1", ["--xmp", "xmp:Rating=3"], "defines no property Rating"),
    ("not a Date", "gs-1", ["--xmp", "xmp:MetadataDate=yesterday"], "no Date"),
]


@pytest.mark.parametrize("name,args,reason", [r[1:] for r in REFUSED],
                         ids=[r[0] for r in REFUSED])
def test_edits_that_break_the_claim_need_force(sources, tmp_path, name, args, reason):
    path = copy_of(sources, name, tmp_path)
    original = path.read_bytes()
    result = run_cli("set", *args, path, check=False)
    assert result.returncode == 4
    assert reason in result.stderr.decode() and "--force" in result.stderr.decode()
    assert path.read_bytes() == original
    result = run_cli("set", "--force", *args, path)
    assert result.returncode == 0
    assert "claim no longer holds" in result.stderr.decode()
    assert pdfa_check.problems(path) != []


def test_python_refuses_unless_forced(sources, tmp_path):
    path = copy_of(sources, "gs-2", tmp_path)
    with pytest.raises(ValueError, match="no Boolean"):
        tallowin.set(str(path), xmp={"xmpRights:Marked": "maybe"})
    with pytest.warns(tallowin.MetadataWarning, match="no longer holds"):
        tallowin.set(str(path), xmp={"xmpRights:Marked": "maybe"}, force=True)


@pytest.mark.parametrize("args", [[], ["--incremental"], ["--hidden"]],
                         ids=["full", "incremental", "hidden"])
def test_strip_keeps_the_identification(archival, args):
    result = run_cli("strip", *args, archival)
    assert result.returncode == 0
    assert "kept what PDF/A-" in result.stderr.decode()
    assert pdfa_check.problems(archival) == []
    with pikepdf.open(archival) as pdf:
        packet = pdfa_check.Packet(pdf.Root.Metadata.read_bytes().decode())
        assert {uri for uri, _ in packet.properties} == {pdfa_check.PDFAID}
        assert len(pdf.docinfo.keys()) == 0


def pdfua(path, page_packet=False):
    """Makes the PDF/A file claim PDF/UA-1 too, its pdfuaid described as PDF/A wants, with
    a property of another schema; with page_packet, page 1 gets a packet using that schema."""
    names = dict(EXTENSION_NAMESPACES, pdfuaid=PDFUAID, ex=EX)
    body = extension_schema(PDFUAID, "pdfuaid", ["part"]).replace(
        "</rdf:Bag>", extension_schema(EX, "ex", ["Box", "Shelf"]).split("<rdf:Bag>")[1]
        .split("</rdf:Bag>")[0] + "</rdf:Bag>")
    replace_packet(path, lambda text: add_description(
        text, body + "<pdfuaid:part>1</pdfuaid:part><ex:Box>1</ex:Box>", names))
    if page_packet:
        with pikepdf.open(path, allow_overwriting_input=True) as pdf:
            page_xmp = (f"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='{pdfa_check.RDF}'>"
                        f"<rdf:Description rdf:about='' xmlns:ex='{EX}'><ex:Shelf>2</ex:Shelf>"
                        "</rdf:Description></rdf:RDF></x:xmpmeta>")
            stream = pikepdf.Stream(pdf, page_xmp.encode())
            stream.Type = pikepdf.Name.Metadata
            stream.Subtype = pikepdf.Name.XML
            pdf.pages[0].obj.Metadata = pdf.make_indirect(stream)
            pdf.save(path, fix_metadata_version=False)


def test_strip_keeps_pdfua_title_and_the_descriptions_still_used(sources, tmp_path):
    path = copy_of(sources, "gs-2", tmp_path)
    pdfua(path, page_packet=True)
    assert pdfa_check.problems(path, [EX]) == []
    assert conformance(path) == ["PDF/A-2B", "PDF/UA-1"]
    result = run_cli("strip", path)
    assert result.returncode == 0
    said = result.stderr.decode()
    assert "PDF/A-2B, PDF/UA-1" in said and "dc:title" in said
    with pikepdf.open(path) as pdf:
        packet = pdfa_check.Packet(pdf.Root.Metadata.read_bytes().decode())
        assert packet.default_language(pdfa_check.DC, "title") == "Untitled"
        assert packet.simple(PDFUAID, "part") == "1"
        assert (EX, "Box") not in packet.properties
        assert set(packet.schema_descriptions()) == {PDFUAID, EX}
    assert pdfa_check.problems(path, [EX]) == []


def test_a_description_stays_while_a_page_packet_uses_its_schema(sources, tmp_path):
    path = copy_of(sources, "gs-2", tmp_path)
    pdfua(path, page_packet=True)
    assert run_cli("set", "--xmp-ns", "ex=" + EX, "--remove-xmp", "ex:Box", path).returncode == 0
    assert pdfa_check.problems(path, [EX]) == []


def test_pdfx_keeps_trapped_and_its_entries(tmp_path):
    path = tmp_path / "x.pdf"
    path.write_bytes(pdf_bytes(b"/GTS_PDFXVersion (PDF/X-1:2001) /GTS_PDFXConformance "
                               b"(PDF/X-1a:2001) /Title (Press) /Trapped /False /Author (A)"))
    assert conformance(path) == ["PDF/X-1:2001"]
    original = path.read_bytes()
    for args in (["--trapped", "Unknown"], ["--remove-info", "Trapped"],
                 ["--xmp", "pdf:Trapped=Unknown"]):
        result = run_cli("set", *args, path, check=False)
        assert result.returncode == 4 and "PDF/X" in result.stderr.decode()
        assert path.read_bytes() == original
    assert run_cli("set", "--trapped", "True", path).returncode == 0
    result = run_cli("strip", path)
    assert "GTS_PDFXVersion" in result.stderr.decode()
    with pikepdf.open(path) as pdf:
        assert {k: str(v) for k, v in pdf.docinfo.items()} == {
            "/GTS_PDFXVersion": "PDF/X-1:2001", "/GTS_PDFXConformance": "PDF/X-1a:2001",
            "/Title": "Press", "/Trapped": "/True"}
    forced = tmp_path / "forced.pdf"
    forced.write_bytes(original)
    result = run_cli("set", "--force", "--trapped", "Unknown", forced)
    assert result.returncode == 0 and "no longer holds" in result.stderr.decode()


def test_a_broken_claim_is_read_and_only_what_is_touched_is_mended(sources, tmp_path):
    path = copy_of(sources, "gs-1", tmp_path)
    with pikepdf.open(path, allow_overwriting_input=True) as pdf:
        pdf.docinfo["/Title"] = "Not the XMP title"
        pdf.save(path, fix_metadata_version=False)
    broken = pdfa_check.problems(path)
    assert len(broken) == 1 and "/Title" in broken[0]
    assert conformance(path) == ["PDF/A-1B"]
    result = run_cli("set", "--subject", "Fixed subject", path)
    assert result.returncode == 0
    assert "claim did not hold before the edit" in result.stderr.decode()
    assert pdfa_check.problems(path) == broken
    assert run_cli("set", "--title", "Mended", path).returncode == 0
    assert pdfa_check.problems(path) == []


def test_a_malformed_extension_schema_is_read_as_it_is(sources, tmp_path):
    path = copy_of(sources, "gs-2", tmp_path)
    body = extension_schema(EX, "ex", ["Box"]).replace("<pdfaSchema:prefix>ex</pdfaSchema:prefix>",
                                                       "")
    replace_packet(path, lambda text: add_description(
        text, body + "<ex:Box>1</ex:Box>", dict(EXTENSION_NAMESPACES, ex=EX)))
    assert pdfa_check.problems(path) == [f"the description of {EX} lacks pdfaSchema:prefix"]
    assert conformance(path) == ["PDF/A-2B"]
    result = run_cli("set", "--xmp-ns", "ex=" + EX, "--xmp", "ex:Box=2", path)
    assert result.returncode == 0
    assert "extension schema lacks" in result.stderr.decode()
    assert pdfa_check.problems(path) == [f"the description of {EX} lacks pdfaSchema:prefix"]


def test_part_one_packet_form_is_mended_by_an_edit(sources, tmp_path):
    path = copy_of(sources, "gs-1", tmp_path)
    replace_packet(path, lambda text: re.sub(r"(<\?xpacket begin=[^?]*)\?>",
                                             r"\1 bytes='2048' encoding='UTF-8'?>", text, 1),
                   filtered=True)
    assert sorted(pdfa_check.problems(path)) == ["the metadata stream is filtered",
                                                 "the xpacket header has bytes or encoding"]
    assert run_cli("set", "--title", "Plain again", path).returncode == 0
    assert pdfa_check.problems(path) == []
