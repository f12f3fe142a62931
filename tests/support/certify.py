#!/usr/bin/env python3
"""Certifies a PDF as an author's signature does: appends an update that adds a signature
field, a signature dictionary with a DocMDP transform of the given level and the catalog's
/Perms /DocMDP, then signs the byte ranges with openssl (a detached CMS signature, as
adbe.pkcs7.detached asks).

certify.py IN OUT LEVEL CERT KEY [lock]

With "lock" the signature is an approval one instead, whose field's /Lock dictionary names
the level (/P, as PDF 2.0 allows): the limit holds from the signing on, without a /Perms.

IN is a small file with a classic table and a direct catalog (the test fixtures), so its
catalog and last section are found by their keywords.
"""
import re
import subprocess
import sys
import tempfile

CONTENTS_HEX = 16384


def main():
    source, target, level, cert, key = sys.argv[1:6]
    lock = sys.argv[6:] == ["lock"]
    data = open(source, "rb").read()
    trailer = data[data.rindex(b"trailer"):]
    root = int(re.search(rb"/Root\s+(\d+)\s+0\s+R", trailer).group(1))
    size = int(re.search(rb"/Size\s+(\d+)", trailer).group(1))
    info = re.search(rb"/Info\s+(\d+\s+0\s+R)", trailer)
    prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    catalog = re.search(rb"(?<![0-9])%d 0 obj\s*<<(.*?)>>\s*endobj" % root, data, re.S).group(1)
    page = re.search(rb"/Kids\s*\[\s*(\d+)\s+0\s+R", data)

    sig, field = size, size + 1
    placeholder = b"/ByteRange [0 0000000000 0000000000 0000000000]"
    reference = b"" if lock else (
        b" /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type "
        b"/TransformParams /P " + level.encode() + b" /V /1.2 >> >>]")
    field_lock = b" /Lock << /Type /SigFieldLock /Action /All /P " + level.encode() + b" >>" \
        if lock else b""
    perms = b"" if lock else b" /Perms << /DocMDP %d 0 R >>" % sig
    objects = [
        (sig, b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
              + placeholder + b" /Contents <" + b"0" * CONTENTS_HEX + b">" + reference +
              b" /M (D:20260101000000Z) >>"),
        (field, b"<< /FT /Sig /T (Certification) /V %d 0 R /Type /Annot /Subtype /Widget "
                b"/Rect [0 0 0 0] /F 132%s%s >>" % (
                    sig, b" /P %s 0 R" % page.group(1) if page else b"", field_lock)),
        (root, b"<<" + catalog + b" /AcroForm << /Fields [%d 0 R] /SigFlags 3 >>%s >>" % (
            field, perms)),
    ]
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offsets = {}
    for number, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n"
    for number in sorted(offsets):
        out += b"%d 1\n%010d 00000 n \n" % (number, offsets[number])
    out += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d%s >>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 2, root, prev, b" /Info " + info.group(1) if info else b"", xref)

    start = out.index(b"/Contents <", offsets[sig]) + len(b"/Contents ")
    end = start + CONTENTS_HEX + 2
    ranges = b"/ByteRange [0 %010d %010d %010d]" % (start, end, len(out) - end)
    at = out.index(placeholder)
    out[at:at + len(placeholder)] = ranges
    signed = bytes(out[:start]) + bytes(out[end:])
    with tempfile.NamedTemporaryFile() as content:
        content.write(signed)
        content.flush()
        der = subprocess.run(
            ["openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256",
             "-in", content.name, "-signer", cert, "-inkey", key],
            check=True, capture_output=True).stdout
    hexed = der.hex().encode()
    if len(hexed) > CONTENTS_HEX:
        sys.exit("signature too large")
    out[start + 1:start + 1 + len(hexed)] = hexed
    open(target, "wb").write(out)


if __name__ == "__main__":
    main()
