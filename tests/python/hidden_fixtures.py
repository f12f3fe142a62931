"""Files that keep one secret in each place where a PDF hides metadata, made here with the
tools people make them with: a photo's JPEG with EXIF (camera, owner, GPS), XMP, IPTC and a
comment written by exiftool and placed by img2pdf; the other places built with pikepdf; and
the same file edited afterwards (an appended update that leaves the earlier values behind)."""

import io
import os
import shutil
import subprocess

import pikepdf
from PIL import Image

# Every secret a fixture holds, by the kind of place that holds it.
SECRETS = {
    "jpeg-exif": [b"SecretCamMaker", b"SecretCamModel", b"SecretOwnerName"],
    "jpeg-xmp": [b"SecretXmpCreator"],
    "jpeg-iptc": [b"SecretByline"],
    "jpeg-comment": [b"SecretJpegComment"],
    "xmp": [b"SecretPageXmp", b"SecretImageXmp"],
    "piece-info": [b"SecretPieceAuthor", b"19870605040301"],
    "spider-info": [b"intranet.secret.example"],
    "thumbnail": [b"SecretThumbPixels"],
    "pdftex": [b"/home/secret/figure.pdf", b"SecretPtexProducer"],
    "annotation-author": [b"SecretNoteAuthor", b"19870605040302"],
    "attachment-dates": [b"19870605040303"],
    "thread-info": [b"SecretThreadTitle"],
    "creator-info": [b"SecretCreatorApp"],
    "jpx-metadata": [b"SecretJpxXml"],
    "unreferenced": [b"SecretOrphan"],
    "revisions": [b"SecretOldTitle", b"SecretOldAuthor"],
}
# What stays: the page text, the note's text, the attachment's contents.
VISIBLE = [b"Visible page text", b"Visible note text", b"Attachment contents"]
GPS = ("48.8584", "2.2945")


def photo_jpeg(path, progressive=False):
    """A small photo-like JPEG with a gradient, tagged by exiftool."""
    image = Image.new("RGB", (64, 48))
    image.putdata([(x * 4, y * 5, (x + y) * 2) for y in range(48) for x in range(64)])
    image.save(path, "JPEG", quality=90, progressive=progressive)
    subprocess.run(
        ["exiftool", "-q", "-overwrite_original",
         "-Make=SecretCamMaker", "-Model=SecretCamModel", "-OwnerName=SecretOwnerName",
         f"-GPSLatitude={GPS[0]}", "-GPSLatitudeRef=N", f"-GPSLongitude={GPS[1]}",
         "-GPSLongitudeRef=E", "-XMP-dc:Creator=SecretXmpCreator", "-IPTC:By-line=SecretByline",
         "-Comment=SecretJpegComment", str(path)],
        check=True, capture_output=True)
    return path


def jpx_with_xml_box():
    """A JPEG 2000 file (PIL with OpenJPEG) with an XML box put before its codestream, or
    None where PIL cannot write JPEG 2000."""
    image = Image.new("L", (8, 8), 128)
    buffer = io.BytesIO()
    try:
        image.save(buffer, "JPEG2000", irreversible=False)
    except (OSError, KeyError):
        return None
    data = buffer.getvalue()
    codestream = data.find(b"jp2c") - 4
    xml = b"<x>SecretJpxXml</x>"
    box = (len(xml) + 8).to_bytes(4, "big") + b"xml " + xml
    return data[:codestream] + box + data[codestream:]


def image_pdf(folder, progressive=False):
    """The tagged photo placed by img2pdf."""
    jpeg = photo_jpeg(folder / ("photo-p.jpg" if progressive else "photo.jpg"), progressive)
    out = folder / ("photo-p.pdf" if progressive else "photo.pdf")
    subprocess.run(["img2pdf", str(jpeg), "-o", str(out)], check=True, capture_output=True)
    return out


def xmp_stream(pdf, text):
    packet = ('<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
              '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
              'rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator><rdf:Seq><rdf:li>'
              + text + '</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>'
              '<?xpacket end="w"?>')
    return pdf.make_stream(packet.encode(), Type=pikepdf.Name.Metadata,
                           Subtype=pikepdf.Name.XML)


def places_pdf(folder, photo_jpeg_path):
    """One page with text, a photo and a form, and every other place filled."""
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica))
    with Image.open(photo_jpeg_path) as photo:
        width, height = photo.size
    image = pdf.make_stream(
        photo_jpeg_path.read_bytes(), Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
        Width=width, Height=height, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8,
        Filter=pikepdf.Name.DCTDecode)
    image.Metadata = xmp_stream(pdf, "SecretImageXmp")
    info = pdf.make_indirect(pikepdf.Dictionary(Producer=pikepdf.String("SecretPtexProducer")))
    form = pdf.make_stream(
        b"0 0 1 rg 0 0 20 20 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
        BBox=[0, 0, 20, 20])
    form["/PTEX.FileName"] = pikepdf.String("/home/secret/figure.pdf")
    form["/PTEX.PageNumber"] = 1
    form["/PTEX.InfoDict"] = info
    ocg = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.OCG, Name=pikepdf.String("Layer"),
        Usage=pikepdf.Dictionary(CreatorInfo=pikepdf.Dictionary(
            Creator=pikepdf.String("SecretCreatorApp"), Subtype=pikepdf.Name.Artwork))))
    xobjects = pikepdf.Dictionary(Im1=image, Fm1=form)
    content = (b"BT /F1 14 Tf 20 200 Td (Visible page text) Tj ET "
               b"q 64 0 0 48 20 120 cm /Im1 Do Q q 1 0 0 1 120 120 cm /Fm1 Do Q "
               b"/OC /L1 BDC 0 1 0 rg 150 20 30 30 re f EMC")
    jpx = jpx_with_xml_box()
    if jpx is not None:
        xobjects.Im2 = pdf.make_stream(
            jpx, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=8, Height=8,
            Filter=pikepdf.Name.JPXDecode)
        content += b" q 16 0 0 16 100 20 cm /Im2 Do Q"
    page = pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 240, 240],
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font), XObject=xobjects,
                                     Properties=pikepdf.Dictionary(L1=ocg)),
        Contents=pdf.make_stream(content))
    pdf.pages.append(pikepdf.Page(page))
    page = pdf.pages[0].obj
    page.Metadata = xmp_stream(pdf, "SecretPageXmp")
    page.PieceInfo = pikepdf.Dictionary(Illustrator=pikepdf.Dictionary(
        Private=pikepdf.Dictionary(Author=pikepdf.String("SecretPieceAuthor")),
        LastModified=pikepdf.String("D:19870605040301Z")))
    page.LastModified = pikepdf.String("D:19870605040301Z")
    page.Thumb = pdf.make_stream(b"SecretThumbPixels" + b"\x80" * 8, Width=5, Height=5,
                                 ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8)
    note = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Text, Rect=[200, 200, 220, 220],
        Contents=pikepdf.String("Visible note text"), T=pikepdf.String("SecretNoteAuthor"),
        M=pikepdf.String("D:19870605040302Z"), CreationDate=pikepdf.String("D:19870605040302Z")))
    page.Annots = pdf.make_indirect([note])
    bead = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Bead, P=page,
                                                R=[0, 0, 240, 240]))
    thread = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Thread, F=bead,
        I=pikepdf.Dictionary(Title=pikepdf.String("SecretThreadTitle"))))
    bead.T = thread
    bead.N = bead
    bead.V = bead
    page.B = [bead]
    attachment = pdf.make_stream(
        b"Attachment contents", Type=pikepdf.Name.EmbeddedFile,
        Params=pikepdf.Dictionary(CreationDate=pikepdf.String("D:19870605040303Z"),
                                  ModDate=pikepdf.String("D:19870605040303Z"), Size=19))
    filespec = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Filespec, F=pikepdf.String("a.txt"), UF=pikepdf.String("a.txt"),
        EF=pikepdf.Dictionary(F=attachment)))
    root = pdf.Root
    root.Names = pikepdf.Dictionary(EmbeddedFiles=pikepdf.Dictionary(
        Names=[pikepdf.String("a.txt"), filespec]))
    root.Threads = [thread]
    root.OCProperties = pikepdf.Dictionary(OCGs=[ocg], D=pikepdf.Dictionary(ON=[ocg]))
    root.SpiderInfo = pikepdf.Dictionary(V=1.0, C=[pikepdf.Dictionary(
        URL=pikepdf.String("http://intranet.secret.example/draft"))])
    root.PieceInfo = pikepdf.Dictionary(Illustrator=pikepdf.Dictionary(
        Private=pikepdf.Dictionary(Author=pikepdf.String("SecretPieceAuthor")),
        LastModified=pikepdf.String("D:19870605040301Z")))
    pdf.docinfo["/Title"] = pikepdf.String("SecretOldTitle")
    out = folder / "places.pdf"
    pdf.save(out, static_id=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)
    append_update(out, b"<< /Secret (SecretOrphan) >>")
    return out


def append_update(path, orphan):
    """An appended update as editors write it: a new information dictionary replacing the old
    one (whose values stay in the earlier revision) and an object nothing refers to."""
    data = path.read_bytes()
    with pikepdf.open(path) as pdf:
        size = int(pdf.trailer.Size)
        root = pdf.trailer.Root.objgen[0]
        file_id = pdf.trailer.ID
        info = pdf.trailer.Info.objgen[0]
    startxref = int(data[data.rindex(b"startxref") + 9:].split()[0])
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offsets = {}
    offsets[info] = len(out)
    out += b"%d 0 obj\n<< /Title (Edited title) >>\nendobj\n" % info
    offsets[size] = len(out)
    out += b"%d 0 obj\n" % size + orphan + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n"
    for number in sorted(offsets):
        out += b"%d 1\n%010d 00000 n \n" % (number, offsets[number])
    ids = b"".join(b"<" + bytes(part).hex().encode() + b">" for part in file_id)
    out += (b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R /Prev %d /ID [%s] >>\n"
            b"startxref\n%d\n%%%%EOF\n" % (size + 1, root, info, startxref, ids, xref))
    path.write_bytes(bytes(out))


def edited_by_exiftool(folder, source):
    """The file edited afterwards by exiftool, which appends its change."""
    out = folder / ("edited-" + source.name)
    shutil.copyfile(source, out)
    subprocess.run(["exiftool", "-q", "-overwrite_original", "-PDF:Author=SecretOldAuthor",
                    str(out)], check=True, capture_output=True)
    subprocess.run(["exiftool", "-q", "-overwrite_original", "-PDF:Author=Someone else",
                    str(out)], check=True, capture_output=True)
    return out


def decoded_everything(path, password=None):
    """The file's bytes, then every object and stream as qpdf decodes them."""
    args = ["qpdf", "--qdf", "--object-streams=disable", "--decode-level=generalized",
            "--preserve-unreferenced", str(path), "-"]
    if password:
        args.insert(1, f"--password={password}")
    result = subprocess.run(args, capture_output=True)
    return path.read_bytes() + result.stdout


def jpeg_images(path, password=""):
    """The raw data of every DCTDecode image, as stored."""
    images = []
    with pikepdf.open(path, password=password) as pdf:
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Stream) and obj.get("/Filter") == pikepdf.Name.DCTDecode:
                images.append(obj.read_raw_bytes())
    return images


def pages_drawn(path, pages=None, resolution=50, password=None, timeout=None):
    """Every page's pixels (PPM) as pdftoppm draws them; status None when it took longer
    than timeout seconds."""
    args = ["pdftoppm", "-r", str(resolution)]
    if pages:
        args += ["-f", "1", "-l", str(pages)]
    if password:
        args += ["-upw", password]
    try:
        result = subprocess.run(args + [str(path)], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, b""
    return result.returncode, result.stdout


def page_text(path, pages=None, password=None, timeout=None):
    """The text pdftotext reads; status None when it took longer than timeout seconds."""
    args = ["pdftotext", "-q"]
    if pages:
        args += ["-f", "1", "-l", str(pages)]
    if password:
        args += ["-upw", password]
    try:
        result = subprocess.run(args + [str(path), "-"], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, b""
    return result.returncode, result.stdout


def qpdf_check(path, password=None, timeout=None):
    """qpdf --check's exit status: 0 sound, 2 errors, 3 warnings only; None when it took
    longer than timeout seconds."""
    args = ["qpdf", "--check"]
    if password:
        args.append(f"--password={password}")
    try:
        return subprocess.run(args + [str(path)], capture_output=True, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return None


def has_secret(data, secret):
    return secret in data or secret.hex().encode() in data.lower()


def environment_has_tools():
    return all(shutil.which(tool) for tool in ("exiftool", "img2pdf", "qpdf", "pdftoppm",
                                               "pdftotext"))


def cli():
    return os.environ.get("TALLOWIN_CLI", "")
