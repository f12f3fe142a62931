#!/usr/bin/python3
"""`tallowin-cli strip` checked by qpdf: the removed values appear nowhere in the saved file.

Builds a source whose metadata holds marker strings (an information dictionary with an entry
in an object of its own, a Flate-compressed XMP stream, and an incremental update whose older
information dictionary stays listed in the table), makes encrypted copies with qpdf --encrypt
for every method (RC4 40 and 128 bits, AES 128 and 256 bits, AES 256 with object streams) and
one with a 56-bit RC4 key, strips each, and looks for the markers in the raw bytes, in every
stream that inflates, and in every object of the saved file's cross-reference table (used or
not), decrypted by qpdf with the password. The rest must read back the same (page count,
an untouched catalog entry, a page's content) and the encryption must stay.

Usage: strip_check.py CLI SCRATCH_DIR
Prints what fails and exits 1 when anything does.
"""

import os
import re
import subprocess
import sys
import zlib

MARKERS = [b"InfoMarkerTitle", b"InfoMarkerAuthor", b"XmpMarkerTitle", b"OldRevisionMarker"]
USER, OWNER = "user pw", "owner pw"
HERE = os.path.dirname(os.path.abspath(__file__))


def source_pdf():
    xmp = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
           b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
           b'rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt>'
           b'<rdf:li xml:lang="x-default">XmpMarkerTitle</rdf:li></rdf:Alt></dc:title>'
           b'</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')
    packed = zlib.compress(xmp)
    content = b"BT /F1 12 Tf 72 712 Td (Page text stays) Tj ET"
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R /PageMode /UseOutlines >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 7 0 R >>",
        4: b"<< /Title (OldRevisionMarker) /Producer (OldRevisionMarker) >>",
        5: b"(InfoMarkerAuthor)",
        6: b"<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length %d >>\nstream\n"
           % len(packed) + packed + b"\nendstream",
        7: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    }
    body = b"%PDF-1.6\n%\xe2\xe3\xcf\xd3\n"
    offsets = {}
    for number, text in objects.items():
        offsets[number] = len(body)
        body += b"%d 0 obj\n%s\nendobj\n" % (number, text)
    xref = len(body)
    body += b"xref\n0 8\n0000000000 65535 f \n"
    body += b"".join(b"%010d 00000 n \n" % offsets[n] for n in range(1, 8))
    file_id = b"<00112233445566778899aabbccddeeff>"
    body += (b"trailer\n<< /Size 8 /Root 1 0 R /Info 4 0 R /ID [%s %s] >>\nstartxref\n%d\n"
             b"%%%%EOF\n" % (file_id, file_id, xref))
    # The update: a new information dictionary; the old one stays listed, unreferenced.
    offset = len(body)
    body += (b"8 0 obj\n<< /Title (InfoMarkerTitle) /Author 5 0 R /CreationDate "
             b"(D:20200101000000Z) >>\nendobj\n")
    update = len(body)
    body += b"xref\n0 1\n0000000000 65535 f \n8 1\n%010d 00000 n \n" % offset
    body += (b"trailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R /Prev %d /ID [%s %s] >>\nstartxref\n"
             b"%d\n%%%%EOF\n" % (xref, file_id, file_id, update))
    return body


def run(args):
    return subprocess.run(args, capture_output=True)


def qpdf(password, *args):
    return run(["qpdf", "--password=" + password] + list(args))


def inflated_streams(raw):
    for match in re.finditer(rb"stream\r?\n", raw):
        try:
            yield zlib.decompressobj().decompress(raw[match.end():])
        except zlib.error:
            continue


def check(cli, path, password, label, failures):
    def fail(text):
        failures.append("%s: %s" % (label, text))

    before = qpdf(password, "--show-encryption", path).stdout
    out = path[:-4] + "-stripped.pdf"
    result = run([cli, "strip", "--password", password, "-o", out, path])
    if result.returncode != 0:
        return fail("strip exited %d: %s" % (result.returncode, result.stderr.decode()))
    raw = open(out, "rb").read()
    for marker in MARKERS:
        if marker in raw:
            fail("%s in the raw bytes" % marker.decode())
        for data in inflated_streams(raw):
            if marker in data:
                fail("%s in an inflated stream" % marker.decode())
    xref = qpdf(password, "--show-xref", out).stdout.decode()
    numbers = sorted({int(n) for n in re.findall(r"^(\d+)/\d+:", xref, re.M)})
    if not numbers:
        fail("qpdf lists no objects")
    for number in numbers + ["trailer"]:
        shown = qpdf(password, "--show-object=%s" % number, out).stdout
        data = qpdf(password, "--show-object=%s" % number, "--filtered-stream-data", out).stdout
        for marker in MARKERS:
            if marker in shown or marker in data:
                fail("%s in object %s" % (marker.decode(), number))
    if qpdf(password, "--check", out).returncode not in (0, 3):
        fail("qpdf --check finds errors")
    if qpdf(password, "--show-encryption", out).stdout != before:
        fail("the encryption changed")
    if qpdf(password, "--show-npages", out).stdout.strip() != b"1":
        fail("the page count changed")
    trailer = qpdf(password, "--show-object=trailer", out).stdout
    if b"/Info" in trailer:
        number = re.search(rb"/Info (\d+)", trailer).group(1).decode()
        info = qpdf(password, "--show-object=" + number, out).stdout.strip()
        if info != b"<< >>":
            fail("the information dictionary is not empty: %s" % info.decode())
    if catalog_text(password, out) != catalog_text(password, path, without_metadata=True):
        fail("the catalog is not the source's without /Metadata")
    if page_content(password, out) != page_content(password, path):
        fail("the page content changed")


def catalog_text(password, path, without_metadata=False):
    trailer = qpdf(password, "--show-object=trailer", path).stdout
    root = re.search(rb"/Root (\d+)", trailer).group(1).decode()
    text = qpdf(password, "--show-object=" + root, path).stdout
    if without_metadata:
        text = re.sub(rb" ?/Metadata \d+ 0 R", b"", text)
    # Object numbers may change; the references are left out of the comparison.
    return re.sub(rb"\d+ 0 R", b"R", text)


def page_content(password, path):
    pages = qpdf(password, "--show-pages", path).stdout.decode()
    numbers = re.findall(r"^\s+(\d+) 0 R$", pages, re.M)
    return b"".join(qpdf(password, "--show-object=" + n, "--filtered-stream-data", path).stdout
                    for n in numbers)


def main():
    cli, scratch = sys.argv[1:3]
    os.makedirs(scratch, exist_ok=True)
    plain = os.path.join(scratch, "plain.pdf")
    with open(plain, "wb") as f:
        f.write(source_pdf())
    failures = []
    check(cli, plain, "", "unencrypted", failures)
    # qpdf drops the unreferenced old revision when it writes; the markers of the current
    # metadata are what the encrypted copies test.
    for label, args in [("RC4 40", ["40"]),
                        ("RC4 128", ["128", "--use-aes=n"]),
                        ("AES 128", ["128", "--use-aes=y"]),
                        ("AES 256", ["256"]),
                        ("AES 256, object streams", ["256", "--object-streams=generate"])]:
        target = os.path.join(scratch, label.replace(" ", "-").replace(",", "") + ".pdf")
        options = [a for a in args[1:] if a.startswith("--use")]
        after = [a for a in args[1:] if a.startswith("--object")]
        result = run(["qpdf", "--allow-weak-crypto", "--encrypt", USER, OWNER, args[0]] +
                     options + ["--"] + after + [plain, target])
        if result.returncode not in (0, 3):
            failures.append("%s: qpdf could not encrypt: %s" % (label, result.stderr.decode()))
            continue
        check(cli, target, USER, label, failures)
        check(cli, target, OWNER, label + " (owner password)", failures)
    rc4 = os.path.join(scratch, "rc4-56.pdf")
    subprocess.run([sys.executable, os.path.join(HERE, "rc4_fixture.py"), rc4, USER, OWNER,
                    "56", "InfoMarkerTitle"], check=True)
    check(cli, rc4, USER, "RC4 56", failures)
    for failure in failures:
        print(failure)
    print("SUMMARY: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
