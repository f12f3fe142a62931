"""Hidden metadata, found and stripped, on files made here with exiftool, img2pdf and pikepdf
(hidden_fixtures.py), judged by independent readers: qpdf decodes every stream, exiftool and
PIL read the JPEG data back, pdftoppm and pdftotext draw and read the pages."""

import json
import subprocess
import warnings
import zlib

import pikepdf
import pytest
from PIL import Image

import hidden_fixtures as fx
from conftest import run_cli

pytestmark = pytest.mark.skipif(not fx.environment_has_tools(),
                                reason="exiftool, img2pdf, qpdf or poppler-utils missing")

ALL_SECRETS = [s for secrets in fx.SECRETS.values() for s in secrets]


@pytest.fixture(scope="module")
def fixtures(tmp_path_factory):
    folder = tmp_path_factory.mktemp("hidden")
    photo = fx.image_pdf(folder)
    files = {
        "photo": photo,
        "progressive": fx.image_pdf(folder, progressive=True),
        "places": fx.places_pdf(folder, folder / "photo.jpg"),
        "edited": fx.edited_by_exiftool(folder, photo),
    }
    files["flate-jpeg"] = wrapped_jpeg(folder, "flate", folder / "photo.jpg")
    files["hex-jpeg"] = wrapped_jpeg(folder, "hex", folder / "photo.jpg")
    return files


def wrapped_jpeg(folder, how, jpeg):
    """The photo behind a second filter, as some writers store it."""
    data = jpeg.read_bytes()
    if how == "flate":
        stored, filters = zlib.compress(data), [pikepdf.Name.FlateDecode, pikepdf.Name.DCTDecode]
    else:
        stored, filters = data.hex().encode() + b">", [pikepdf.Name.ASCIIHexDecode,
                                                       pikepdf.Name.DCTDecode]
    pdf = pikepdf.new()
    image = pdf.make_stream(stored, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                            Width=64, Height=48, ColorSpace=pikepdf.Name.DeviceRGB,
                            BitsPerComponent=8, Filter=filters)
    page = pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 64, 48],
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im1=image)),
        Contents=pdf.make_stream(b"q 64 0 0 48 0 0 cm /Im1 Do Q"))
    pdf.pages.append(pikepdf.Page(page))
    out = folder / f"{how}-jpeg.pdf"
    pdf.save(out)
    return out


def hidden_of(path, password=None):
    result = run_cli("info", "--json", "--hidden", path, password=password)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)["hidden"]


def strip_hidden(path, out, *extra, password=None):
    result = run_cli("strip", "--hidden", *extra, "-o", out, path, password=password, check=False)
    assert result.returncode == 0, result.stderr
    return result


@pytest.mark.parametrize("name, kinds", [
    ("photo", {"jpeg-exif", "jpeg-xmp", "jpeg-iptc", "jpeg-comment", "document-id"}),
    ("progressive", {"jpeg-exif", "jpeg-xmp", "jpeg-iptc", "jpeg-comment"}),
    ("places", {"xmp", "jpeg-exif", "jpeg-xmp", "jpeg-iptc", "jpeg-comment", "piece-info",
                "spider-info", "thumbnail", "pdftex", "annotation-author", "attachment-dates",
                "thread-info", "creator-info", "revisions", "unreferenced", "document-id"}),
    ("edited", {"jpeg-exif", "revisions"}),
    ("flate-jpeg", {"jpeg-exif", "jpeg-comment"}),
    ("hex-jpeg", {"jpeg-exif", "jpeg-comment"}),
])
def test_info_lists_every_place(fixtures, name, kinds):
    places = hidden_of(fixtures[name])
    assert kinds <= {place["kind"] for place in places}
    assert all(set(place) == {"kind", "where", "what"} for place in places)
    exif = [place for place in places if place["kind"] == "jpeg-exif"]
    # The camera, its owner and the position, as exiftool wrote them.
    assert "SecretCamMaker SecretCamModel" in exif[0]["what"]
    assert "owner SecretOwnerName" in exif[0]["what"]
    assert f"GPS {fx.GPS[0]} N {fx.GPS[1]} E" in exif[0]["what"]
    assert "on page 1" in exif[0]["where"]


def test_info_names_each_place_with_its_value(fixtures):
    places = {place["kind"]: place for place in hidden_of(fixtures["places"])}
    for kind, secret in [("piece-info", "SecretPieceAuthor"), ("spider-info", "intranet.secret"),
                         ("pdftex", "/home/secret/figure.pdf"),
                         ("annotation-author", "SecretNoteAuthor"),
                         ("thread-info", "SecretThreadTitle"), ("creator-info", "SecretCreatorApp"),
                         ("jpeg-iptc", "SecretByline"), ("jpeg-comment", "SecretJpegComment")]:
        assert secret in places[kind]["what"], kind
    if fx.jpx_with_xml_box() is not None:
        assert "SecretJpxXml" in places["jpx-metadata"]["what"]
    text = run_cli("info", "--hidden", fixtures["places"]).stdout.decode()
    count = sum(1 for place in hidden_of(fixtures["places"]) if place["kind"] != "document-id")
    assert f"Hidden metadata in {count} places" in text


def test_python_gives_the_same_list(fixtures):
    import tallowin

    assert tallowin.info(str(fixtures["places"]), hidden=True)["hidden"] == \
        hidden_of(fixtures["places"])
    assert "hidden" not in tallowin.info(str(fixtures["places"]))
    assert "jpx-metadata" in tallowin.HIDDEN_KINDS


def jpeg_metadata_left(data, folder):
    """What exiftool and PIL still read in a JPEG: the metadata tags, comments, EXIF."""
    path = folder / "left.jpg"
    path.write_bytes(data)
    tags = json.loads(subprocess.run(
        ["exiftool", "-j", "-G", "-EXIF:all", "-XMP:all", "-IPTC:all", "-Photoshop:all",
         "-Comment", "-GPS:all", str(path)], capture_output=True, check=True).stdout)[0]
    left = {key: value for key, value in tags.items() if key not in ("SourceFile",)}
    with Image.open(path) as image:
        image.load()
        if image.getexif():
            left["PIL exif"] = dict(image.getexif())
        for key in ("comment", "exif", "xmp", "photoshop"):
            if image.info.get(key):
                left[f"PIL {key}"] = True
    return left


@pytest.mark.parametrize("name", ["photo", "progressive", "places", "edited", "flate-jpeg",
                                  "hex-jpeg"])
def test_strip_removes_every_secret_and_keeps_every_page(fixtures, name, tmp_path):
    source = fixtures[name]
    out = tmp_path / "out.pdf"
    strip_hidden(source, out)
    everything = fx.decoded_everything(out)
    left = [secret for secret in ALL_SECRETS if fx.has_secret(everything, secret)]
    assert left == []
    for data in fx.jpeg_images(out):
        assert jpeg_metadata_left(data, tmp_path) == {}
    assert fx.pages_drawn(out) == fx.pages_drawn(source)
    assert fx.page_text(out) == fx.page_text(source)
    assert fx.qpdf_check(out) == 0
    # Stripped again, nothing is left to find but the new /ID.
    assert {place["kind"] for place in hidden_of(out)} == {"document-id"}
    if name == "places":
        for visible in fx.VISIBLE:
            assert visible in everything
        with pikepdf.open(out) as pdf:
            assert len(pdf.attachments) == 1
            assert str(pdf.Root.Threads[0].F.P.Type) == "/Page"
            assert str(pdf.pages[0].Annots[0].Contents) == "Visible note text"


def test_keep_leaves_the_kinds_named(fixtures, tmp_path):
    out = tmp_path / "out.pdf"
    strip_hidden(fixtures["places"], out, "--keep", "jpeg-exif,annotation-author")
    everything = fx.decoded_everything(out)
    for secret in fx.SECRETS["jpeg-exif"] + fx.SECRETS["annotation-author"]:
        assert fx.has_secret(everything, secret), secret
    for kind in ("xmp", "jpeg-xmp", "jpeg-comment", "pdftex", "thread-info"):
        for secret in fx.SECRETS[kind]:
            assert not fx.has_secret(everything, secret), secret
    kinds = {place["kind"] for place in hidden_of(out)}
    assert kinds == {"jpeg-exif", "annotation-author", "document-id"}


@pytest.mark.parametrize("args, message", [
    (["--hidden", "--keep", "revisions"], b"cannot be kept"),
    (["--hidden", "--keep", "unreferenced"], b"cannot be kept"),
    (["--hidden", "--keep", "jpeg-exif,gps"], b"unknown kind 'gps'"),
    (["--keep", "jpeg-exif"], b"--keep needs --hidden"),
])
def test_bad_keep_lists_are_refused_before_anything_is_read(fixtures, args, message, tmp_path):
    out = tmp_path / "out.pdf"
    result = run_cli("strip", *args, "-o", out, fixtures["photo"], check=False)
    assert result.returncode == 1
    assert message in result.stderr
    assert not out.exists()


def test_image_data_that_cannot_be_walked_is_kept_and_named(tmp_path):
    pdf = pikepdf.new()
    broken = pdf.make_stream(b"not a JPEG at all", Type=pikepdf.Name.XObject,
                             Subtype=pikepdf.Name.Image, Width=1, Height=1,
                             ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8,
                             Filter=pikepdf.Name.DCTDecode)
    page = pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 10, 10],
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im1=broken)),
        Contents=pdf.make_stream(b"q 10 0 0 10 0 0 cm /Im1 Do Q"))
    pdf.pages.append(pikepdf.Page(page))
    pdf.pages[0].obj.Metadata = fx.xmp_stream(pdf, "SecretPageXmp")
    source = tmp_path / "broken.pdf"
    pdf.save(source)
    out = tmp_path / "out.pdf"
    result = strip_hidden(source, out)
    assert b"image " in result.stderr and b"on page 1: kept: its segments could not be read" \
        in result.stderr
    everything = fx.decoded_everything(out)
    assert b"not a JPEG at all" in everything
    assert b"SecretPageXmp" not in everything


def trailer_id(path, password=""):
    with pikepdf.open(path, password=password) as pdf:
        return [bytes(part) for part in pdf.trailer.ID]


@pytest.mark.parametrize("method, first_kept", [
    (None, False),
    (["--allow-weak-crypto", "--encrypt", "u", "o", "128", "--use-aes=n", "--"], True),
    (["--encrypt", "u", "o", "128", "--use-aes=y", "--"], True),
    (["--encrypt", "u", "o", "256", "--"], False),
])
def test_id_is_written_anew_but_an_encryption_key_keeps_its_part(fixtures, method, first_kept,
                                                                 tmp_path):
    source = fixtures["places"]
    password = None
    if method:
        password = "u"
        encrypted = tmp_path / "encrypted.pdf"
        subprocess.run(["qpdf", *method, str(source), str(encrypted)], check=True)
        source = encrypted
    out = tmp_path / "out.pdf"
    result = strip_hidden(source, out, password=password)
    before, after = trailer_id(source, password or ""), trailer_id(out, password or "")
    assert (after[0] == before[0]) == first_kept
    assert after[1] != before[1]
    assert (b"the first /ID string is kept" in result.stdout) == first_kept
    assert b"/ID" not in result.stderr
    assert fx.qpdf_check(out, password) == 0
    everything = fx.decoded_everything(out, password)
    assert [s for s in ALL_SECRETS if fx.has_secret(everything, s)] == []
    assert fx.pages_drawn(out, password=password) == fx.pages_drawn(source, password=password)


def test_a_file_without_id_gets_none(tmp_path):
    source = tmp_path / "no-id.pdf"
    with pikepdf.open(fx.image_pdf(tmp_path)) as pdf:
        pdf.save(source, qdf=True)
    data = source.read_bytes()
    start = data.index(b"/ID [")
    source.write_bytes(data[:start] + b" " * (data.index(b"]", start) + 1 - start) +
                       data[data.index(b"]", start) + 1:])
    out = tmp_path / "out.pdf"
    strip_hidden(source, out)
    with pikepdf.open(out) as pdf:
        assert "/ID" not in pdf.trailer


def test_a_pdfa_file_keeps_its_attachments_modification_dates(fixtures, tmp_path):
    source = tmp_path / "pdfa.pdf"
    with pikepdf.open(fixtures["places"]) as pdf:
        with pdf.open_metadata(set_pikepdf_as_editor=False) as meta:
            meta["pdfaid:part"] = "3"
            meta["pdfaid:conformance"] = "B"
        pdf.save(source)
    out = tmp_path / "out.pdf"
    strip_hidden(source, out)
    with pikepdf.open(out) as pdf:
        params = pdf.attachments["a.txt"].obj.EF.F.Params
        assert "/CreationDate" not in params
        assert str(params.ModDate) == "D:19870605040303Z"


def test_a_signed_file_is_refused_as_strip_refuses_it(tmp_path):
    pdf = pikepdf.new()
    pdf.add_blank_page()
    sig = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Sig, Contents=pikepdf.String(b"\0" * 8),
                                               ByteRange=[0, 0, 0, 0]))
    field = pdf.make_indirect(pikepdf.Dictionary(FT=pikepdf.Name.Sig, T=pikepdf.String("S"), V=sig))
    pdf.Root.AcroForm = pikepdf.Dictionary(Fields=[field])
    source = tmp_path / "signed.pdf"
    pdf.save(source)
    plain = run_cli("strip", "-o", tmp_path / "a.pdf", source, check=False)
    hidden = run_cli("strip", "--hidden", "-o", tmp_path / "b.pdf", source, check=False)
    assert hidden.returncode == plain.returncode == 4
    assert hidden.stderr.replace(b"b.pdf", b"a.pdf") == plain.stderr
    assert run_cli("strip", "--hidden", "--break-signatures", "-o", tmp_path / "c.pdf", source,
                   check=False).returncode == 0


def test_python_strip_keeps_the_kinds_named_and_reports(fixtures, tmp_path):
    import tallowin

    out = tmp_path / "out.pdf"
    report = tallowin.strip(str(fixtures["photo"]), out=str(out), hidden=True,
                            keep="jpeg-comment")
    assert report == {"kept": [], "id_first_part_kept": False}
    assert {place["kind"] for place in tallowin.info(str(out), hidden=True)["hidden"]} == \
        {"jpeg-comment", "document-id"}
    with pytest.raises(ValueError, match="cannot be kept"):
        tallowin.strip(str(fixtures["photo"]), out=str(out), hidden=True, keep=["revisions"])
    with pytest.raises(ValueError, match="keep needs hidden"):
        tallowin.strip(str(fixtures["photo"]), out=str(out), keep=["xmp"])
    assert tallowin.strip(str(fixtures["photo"]), out=str(out)) is None
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tallowin.strip(str(out), hidden=True)
