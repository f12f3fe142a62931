#!/usr/bin/env python3
"""Writes a one-page PDF encrypted by the standard security handler with RC4 (revision 3)
and a key of any length from 40 to 128 bits, following ISO 32000-1, 7.6.3 (algorithms 2 to
5). Its /Title is encrypted with the object's key.

usage: rc4_fixture.py OUT.pdf USER OWNER BITS TITLE
"""
import hashlib
import struct
import sys

PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def padded(password):
    return (password.encode("latin-1") + PAD)[:32]


def rc4_rounds(key, data):
    for i in range(20):
        data = rc4(bytes(b ^ i for b in key), data)
    return data


def main():
    out, user, owner, bits, title = sys.argv[1:6]
    n = int(bits) // 8
    permissions = -4
    file_id = bytes(range(16))

    digest = hashlib.md5(padded(owner)).digest()
    for _ in range(50):
        digest = hashlib.md5(digest[:n]).digest()
    o_entry = rc4_rounds(digest[:n], padded(user))

    digest = hashlib.md5(padded(user) + o_entry + struct.pack("<i", permissions) + file_id).digest()
    for _ in range(50):
        digest = hashlib.md5(digest[:n]).digest()
    key = digest[:n]
    u_entry = rc4_rounds(key, hashlib.md5(PAD + file_id).digest()) + bytes(16)

    def object_key(number):
        return hashlib.md5(key + struct.pack("<i", number)[:3] + b"\0\0").digest()[: min(n + 5, 16)]

    encrypted_title = rc4(object_key(4), title.encode("latin-1"))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
        b"<< /Title <" + encrypted_title.hex().encode() + b"> >>",
        b"<< /Filter /Standard /V 2 /R 3 /Length " + bits.encode() + b" /P " +
        str(permissions).encode() + b" /O <" + o_entry.hex().encode() + b"> /U <" +
        u_entry.hex().encode() + b"> >>",
    ]
    body = b"%PDF-1.4\n"
    offsets = []
    for number, text in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n%s\nendobj\n" % (number, text)
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        body += b"%010d 00000 n \n" % offset
    body += (b"trailer\n<< /Size %d /Root 1 0 R /Info 4 0 R /Encrypt 5 0 R /ID [<%s> <%s>] >>\n"
             b"startxref\n%d\n%%%%EOF\n" % (len(objects) + 1, file_id.hex().encode(),
                                             file_id.hex().encode(), xref))
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
