#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/seeds/<target>/ (target name without
fuzz_). Every seed is built here from the file formats' rules, a few hundred bytes at most, so
that the fuzzers start from inputs that reach deep into each reader. Run it again after
changing a seed; it replaces the folders it writes."""

import hashlib
import pathlib
import shutil
import struct
import sys
import zlib

# The cipher the command-line tests encrypt their fixtures with.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "cli"))
from rc4_fixture import PAD, rc4  # noqa: E402

SEEDS = pathlib.Path(__file__).resolve().parent / "seeds"


def pdf_file(objects, trailer="/Root 1 0 R", version="1.7"):
    """A complete file: the (number, body) objects, one classic table, trailer and end."""
    out = bytearray(b"%PDF-" + version.encode() + b"\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    size = max(offsets) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        if number in offsets:
            out += b"%010d 00000 n \n" % offsets[number]
        else:
            out += b"0000000000 00000 f \n"
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer.encode(), xref)
    return bytes(out)


def stream(entries, data):
    return b"<< %s /Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream"


def pdf_with_xref_stream():
    """Catalog and pages in a compressed object stream, listed by a cross-reference stream
    with a PNG Up predictor."""
    inner = [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
             (2, b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>")]
    heads, bodies = b"", b""
    for number, body in inner:
        heads += b"%d %d " % (number, len(bodies))
        bodies += body + b" "
    objstm = zlib.compress(heads + bodies)
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = {3: len(out)}
    out += b"3 0 obj\n" + stream(b"/Type /ObjStm /N 2 /First %d /Filter /FlateDecode" % len(heads),
                                 objstm) + b"\nendobj\n"
    offsets[4] = len(out)
    out += b"4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
    offsets[5] = len(out)
    rows = [(0, 0, 255), (2, 3, 0), (2, 3, 1), (1, offsets[3], 0), (1, offsets[4], 0),
            (1, offsets[5], 0)]
    raw, previous = b"", bytes(6)
    for kind, second, third in rows:
        row = struct.pack(">BIB", kind, second, third)
        raw += b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    out += b"5 0 obj\n" + stream(
        b"/Type /XRef /Size 6 /W [1 4 1] /Root 1 0 R /Filter /FlateDecode"
        b" /DecodeParms << /Predictor 12 /Columns 6 >>", zlib.compress(raw)) + b"\nendobj\n"
    out += b"startxref\n%d\n%%%%EOF\n" % offsets[5]
    return bytes(out)


XMP = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
       b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF'
       b' xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
       b'<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"'
       b' xmlns:pdf="http://ns.adobe.com/pdf/1.3/" pdf:Producer="Seed">'
       b'<dc:title><rdf:Alt><rdf:li xml:lang="x-default">A title</rdf:li></rdf:Alt></dc:title>'
       b'<dc:creator><rdf:Seq><rdf:li>Ada</rdf:li></rdf:Seq></dc:creator>'
       b'</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end="w"?>')

# A PDF/A packet with its identification and a described schema.
XMP_EXTENSION = (
    b"<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d' bytes='900'?>"
    b"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF"
    b" xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    b"<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'"
    b" pdfaid:part='2' pdfaid:conformance='B'/>"
    b"<rdf:Description rdf:about='' xmlns:ex='http://example.com/ns/'"
    b" xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
    b" xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
    b" xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'><ex:Lid>1</ex:Lid>"
    b"<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
    b"<pdfaSchema:namespaceURI>http://example.com/ns/</pdfaSchema:namespaceURI>"
    b"<pdfaSchema:prefix>ex</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>"
    b"<rdf:li rdf:parseType='Resource'><pdfaProperty:name>Lid</pdfaProperty:name></rdf:li>"
    b"</rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas>"
    b"</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")


def one_page(version="1.7"):
    return pdf_file([
        (1, b"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /PageMode /UseOutlines"
            b" /ViewerPreferences << /HideToolbar true >> >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] /Rotate 90 >>"),
        (4, b"<< /Title (A title) /Author <FEFF004100640061> /CreationDate"
            b" (D:20240131120000+01'00') /Producer (Seed) >>"),
        (5, stream(b"/Type /Metadata /Subtype /XML", XMP)),
    ], "/Root 1 0 R /Info 4 0 R /ID [<00112233445566778899aabbccddeeff>"
       " <00112233445566778899aabbccddeeff>]", version)


def damaged():
    """Objects without a usable table: a wrong startxref, a cut last object."""
    good = one_page()
    cut = good.rfind(b"xref")
    return good[:cut] + b"trailer\n<< /Root 1 0 R /Info 4 0 R >>\nstartxref\n99999\n%%EOF\n"


def loose_entries():
    """A table whose entries leave the fixed layout: a leading blank, doubled blanks, an
    offset a digit short."""
    good = one_page()
    table = good.rfind(b"\nxref\n") + 1
    entries = good[table:].split(b"\n")
    entries[3] = b" " + entries[3].rstrip()
    entries[4] = entries[4].replace(b" ", b"  ", 1)
    entries[5] = entries[5][1:]
    return good[:table] + b"\n".join(entries)


def page_tree_stream(data=b"1 0 obj\n< /Tata"):
    """A sound table whose page tree is a stream whose data holds an object header: the
    rebuild a lost page tree asks for finds no page tree, and the table's reading must stand."""
    return pdf_file([(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
                     (2, stream(b"/Type /Pages /Kids [3 0 R] /Count 1", data))])


def loose_page_tree():
    """Kids as producers leave them: a node without /Count, a leaf without /Type, a /Pages
    leaf, a kid leading nowhere; the root has no /Count either."""
    return pdf_file([(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
                     (2, b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 9 0 R] >>"),
                     (3, b"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] >>"),
                     (4, b"<< /Parent 2 0 R /MediaBox [0 0 10 10] >>"),
                     (5, b"<< /Type /Pages /Parent 2 0 R /MediaBox [0 0 20 20] >>"),
                     (6, b"<< /Parent 3 0 R /Kids [3 0 R] /Count 0 >>")])


def quoted_trailer_encrypt():
    """A damaged file whose only /Encrypt is named by a trailer quoted in a stream after the
    catalog's trailer."""
    good = damaged()
    quoted = b"trailer\n<< /Size 9 /Encrypt 8 0 R /ID [<01><01>] >>\n"
    return (good + b"8 0 obj\n<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <%s> /U <%s> >>"
            b"\nendobj\n" % (b"11" * 32, b"22" * 32) + b"7 0 obj\n" + stream(b"", quoted)
            + b"\nendobj\n")


def signed_update(damage_first=False):
    """A file whose form stands in the catalog, and an update that puts a signed signature
    widget on the page without listing it in the form; with damage_first the first table's
    offsets point nowhere, so only the update's section is sound."""
    first = pdf_file([(1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"),
                      (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                      (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"),
                      (4, b"<< /FT /Tx /T (Name) /V (Ann) >>")])
    if damage_first:
        table = first.rfind(b"\nxref") + 1
        head, rows = first[:table], first[table:].split(b"\n")
        rows = [b"0000000009 00000 n " if row.endswith(b"00000 n ") else row for row in rows]
        first = head + b"\n".join(rows)
    prev = int(first[first.rfind(b"startxref") + 10:].split(b"\n")[0])
    out = bytearray(first)
    offsets = {}
    for number, body in [(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R] >>"),
                         (5, b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (S) /V 6 0 R"
                             b" /Rect [0 0 0 0] /P 3 0 R >>"),
                         (6, b"<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 0 0 0]"
                             b" /Contents <00> >>")]:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n3 1\n%010d 00000 n \n5 2\n" % offsets[3]
    out += b"%010d 00000 n \n%010d 00000 n \n" % (offsets[5], offsets[6])
    out += b"trailer\n<< /Size 7 /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (prev, xref)
    return bytes(out)


def rc4_40_dictionary(user, owner, file_id, permissions=-44):
    """The standard handler's /V 1 /R 2 entries for the passwords."""
    padded_user = (user + PAD)[:32]
    o = rc4(hashlib.md5((owner + PAD)[:32]).digest()[:5], padded_user)
    key = hashlib.md5(padded_user + o + struct.pack("<i", permissions) + file_id).digest()[:5]
    u = rc4(key, PAD)
    return b"<< /Filter /Standard /V 1 /R 2 /Length 40 /P %d /O <%s> /U <%s> >>" % (
        permissions, o.hex().encode(), u.hex().encode())


def security_input(flags, password, file_id, dictionary):
    return (bytes([flags, len(password)]) + password.encode("utf-16-le") +
            bytes([len(file_id)]) + file_id + dictionary)


def jpeg_segment(marker, payload):
    """One JPEG marker segment: 0xFF, the marker, a two-byte length, the payload."""
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def tiff_with_camera():
    """EXIF's TIFF data: Make, Model and a GPS directory with a latitude."""
    make, model = b"Cam\0", b"Model X\0"
    entries = 3
    ifd = 8
    data_at = ifd + 2 + entries * 12 + 4
    gps_at = data_at + len(make) + len(model)
    out = b"MM\0\x2a" + struct.pack(">I", ifd) + struct.pack(">H", entries)
    out += struct.pack(">HHII", 0x010F, 2, len(make), data_at)
    out += struct.pack(">HHII", 0x0110, 2, len(model), data_at + len(make))
    out += struct.pack(">HHII", 0x8825, 4, 1, gps_at)
    out += b"\0\0\0\0" + make + model
    out += struct.pack(">H", 2) + struct.pack(">HHI4s", 1, 2, 2, b"N\0\0\0")
    out += struct.pack(">HHII", 2, 5, 3, gps_at + 2 + 24 + 4) + b"\0\0\0\0"
    out += struct.pack(">6I", 48, 1, 51, 1, 30, 1)
    return out


def jpeg_seeds():
    """Segment walks: a baseline image with metadata, a progressive one with a comment between
    its scans and a second image after the end, and a JPEG 2000 file with an XML box."""
    frame = jpeg_segment(0xC0, b"\x08\x00\x01\x00\x01\x01\x01\x11\x00")
    scan = jpeg_segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + b"\x12\xff\x00\x34\xff\xd0\x56"
    baseline = (b"\xff\xd8" + jpeg_segment(0xE0, b"JFIF\0\x01\x02\0\0\x01\0\x01\0\0")
                + jpeg_segment(0xE1, b"Exif\0\0" + tiff_with_camera())
                + jpeg_segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta><dc:creator>A</dc:creator></x:xmpmeta>")
                + jpeg_segment(0xED, b"Photoshop 3.0\x008BIM\x04\x04\0\0\0\0\0\x09\x1c\x02\x50\0\x04Jane\0")
                + frame + scan + b"\xff\xd9")
    progressive = (b"\xff\xd8" + jpeg_segment(0xE0, b"JFXX\0\x10thumb") + frame.replace(b"\xff\xc0", b"\xff\xc2")
                   + scan + jpeg_segment(0xFE, b"between scans") + scan + b"\xff\xd9" + baseline)
    jpx = (b"\0\0\0\x0cjP  \r\n\x87\n" + b"\0\0\0\x14ftypjp2 \0\0\0\0jp2 "
           + b"\0\0\0\x16xml <a>secret</a>\0" + b"\0\0\0\x0ajp2c\xff\x4f")
    return [b"\0" + baseline, b"\0" + progressive, b"\x01" + jpx, b"\x02" + tiff_with_camera()]


def seeds():
    file_id = bytes(range(16))
    rc4_dictionary = rc4_40_dictionary(b"user", b"owner", file_id)
    return {
        "parser": [
            b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Parent 1 0 R >>",
            b"[1 -2.5 +.5 4. 0.000001 -0 99999999999 true false null /N#20ame /]",
            b"(a \\(nested\\) \\\\ \\101\\n\\\r\nline (balanced) ) <48 65 6C6c6F 7>",
            b"<< /S /GoTo /D [1 0 R /XYZ null null 0] /Next << /Empty << >> >> >>",
            b"12 0 R",
        ],
        "text_string": [
            b"\xfe\xff\x00A\x00c\x00c\x00\xe9\xd8\x3d\xde\x00",
            b"\xef\xbb\xbfUTF-8 caf\xc3\xa9",
            b"Caf\xe9 \x80\x84\x93\x94 \xa0 PDFDoc",
            b"D:20240131235959+01'00'",
            b"D:2024",
            b"\xfe\xff\xdc\x00\xd8\x00",
        ],
        "filters": [
            # First byte: decoder (its value mod 7; 0x80 adds a deflate round trip; 0x10 turns
            # off the early change), then predictor index, colours, bits, columns (2 bytes).
            b"\x85\x00\x01\x08\x00\x01" + zlib.compress(b"stream data " * 8),
            b"\x01\x04\x01\x08\x00\x04" + zlib.compress(b"\x02\x01\x02\x03\x04\x02\x00\x01\x00\x01"),
            b"\x02\x01\x03\x08\x00\x02" + bytes(range(12)),
            b"\x03\x00\x01\x08\x00\x01" + bytes.fromhex("800B6050220C0C8501"),
            b"\x04\x00\x01\x08\x00\x01" + b"87cURD]i,\"Ebo80~>",
            b"\x05\x00\x01\x08\x00\x01" + b"48 65 6C\n6c6F 7>",
            b"\x06\x00\x01\x08\x00\x01" + b"\x02abc\xfdz\x00q\x80",
        ],
        "xref_reader": [one_page(), pdf_with_xref_stream(), loose_entries(),
                        # As object-stream data: /First 10, /N 2, numbers from 7.
                        b"\x0a\x00\x02\x07" + b"7 0 8 4  (a) [1]"],
        "revision_chain": [one_page(), pdf_with_xref_stream(), signed_update(),
                           signed_update(damage_first=True)],
        "raw_analyser": [damaged(), one_page()],
        "security": [
            security_input(0, "user", file_id, rc4_dictionary),
            security_input(1, "owner", file_id, rc4_dictionary),
            security_input(0, "", file_id,
                           b"<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O <%s> /U <%s>"
                           b" /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 >> >>"
                           b" /StmF /StdCF /StrF /StdCF /EncryptMetadata false >>"
                           % (b"11" * 32, b"22" * 32)),
            security_input(0, "\u00e9t\u00e9", b"",
                           b"<< /Filter /Standard /V 5 /R 6 /Length 256 /P -1028 /O <%s> /U <%s>"
                           b" /OE <%s> /UE <%s> /Perms <%s>"
                           b" /CF << /StdCF << /CFM /AESV3 /Length 32 >> >> /StmF /StdCF"
                           b" /StrF /StdCF >>"
                           % (b"33" * 48, b"44" * 48, b"55" * 32, b"66" * 32, b"77" * 16)),
        ],
        "xmp_packet": [XMP + b"\0" + "New title \u00e9".encode("utf-16-le"),
                       b'<x:xmpmeta xmlns:x="adobe:ns:meta/"/>\0' + "A".encode("utf-16-le")],
        "xmp_extension_schemas": [XMP, XMP_EXTENSION],
        "document_load": [one_page(), pdf_with_xref_stream(), damaged(), page_tree_stream(),
                          page_tree_stream(b"2 0 obj\n<AB>"), loose_page_tree(),
                          quoted_trailer_encrypt()],
        "incremental_update": [one_page(), pdf_with_xref_stream(), damaged(), signed_update(),
                               signed_update(damage_first=True)],
        "quick_open": [one_page(), pdf_with_xref_stream(), damaged(), loose_page_tree()],
        "document_quick_keys": [one_page(), pdf_with_xref_stream(), damaged()],
        "json_lines": [
            b'{"file":"a.pdf","title":"T\\u00e9st \\"q\\"","author":"A\\\\B","pages":3}\n',
            b'{"file":"b.pdf","keywords":"\\ud83d\\ude00 x","creator":null,"ok":true,'
            b'"list":[1,2.5e3,{"x":"y"}]}\n',
            b'{"file":"c.pdf","info":{"Custom":"x","ModDate":"2024-05-01T10:30:00+02:00",'
            b'"Old":null,"Trapped":{"type":"name","value":"True"}},"trapped":"False",'
            b'"xmp":{"dc:title":{"x-default":"T","de":"D"},"dc:subject":["a","b"],'
            b'"my:x":"y","a:B[1]/c:D":"e","dc:rights":null},"xmp_ns":{"my":"http://e.com/"},'
            b'"add_xmp":{"dc:creator":["c"]},"remove_xmp":["pdf:Keywords"],'
            b'"remove_info":["Author"]}\n',
            # A number out of a double's range once ended the process.
            b'-0.5e+34444444444\xaf44444a"file"ut44444444444444444444444444444444444444444444444%+%+',
        ],
        "image_segments": jpeg_seeds(),
        "user_date": [b"2024-05-01T10:30:00.5+02:00", b"D:20240229235959-08'30'",
                      b"2024-05", b"20241231Z00'00'", b"2023-02-29"],
    }


def main():
    for target, inputs in seeds().items():
        folder = SEEDS / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for index, data in enumerate(inputs):
            (folder / f"seed-{index}").write_bytes(data)


if __name__ == "__main__":
    main()
