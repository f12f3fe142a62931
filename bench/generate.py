#!/usr/bin/python3
"""Writes the generated benchmark files into a folder (default /tmp/tallowin-bench-save) and
keeps those already there:
  pages-1000.pdf, pages-10000.pdf,   flat page trees, classic cross-reference table
  pages-100000.pdf
  pages-100000-objstm.pdf            the same 100 000 pages, every non-stream object in object
                                     streams and a cross-reference stream
  pages-10000-objstm.pdf             the same form with 10 000 pages
  images-500MB.pdf                   50 pages, each with a 10 MiB uncompressed image (524 MB)
Usage: generate.py [FOLDER]"""
import os
import sys
import zlib

CHUNK = bytes(range(256)) * 4096  # 1 MiB of image data, written piecewise


def page_objects(pages, image_bytes):
    """(number, body, stream bytes or None, raw stream size) for every object of the file."""
    per_page = 3 if image_bytes else 2
    first = 4
    kids = b' '.join(b'%d 0 R' % (first + i * per_page) for i in range(pages))
    yield 1, b'<< /Type /Catalog /Pages 2 0 R >>', None, 0
    yield 2, b'<< /Type /Pages /Count %d /Kids [%s] >>' % (pages, kids), None, 0
    yield 3, b'<< /Title (Benchmark %d pages) /Producer (bench) >>' % pages, None, 0
    for i in range(pages):
        number = first + i * per_page
        resources = b''
        if image_bytes:
            resources = b' /Resources << /XObject << /Im0 %d 0 R >> >>' % (number + 2)
        yield number, (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R%s >>'
                       % (number + 1, resources)), None, 0
        content = zlib.compress(b'BT /F1 12 Tf 72 720 Td (Page %d) Tj ET' % (i + 1))
        yield number + 1, b'<< /Filter /FlateDecode /Length %d >>' % len(content), content, 0
        if image_bytes:
            side = int((image_bytes // 3) ** 0.5)
            size = side * side * 3
            yield number + 2, (b'<< /Type /XObject /Subtype /Image /Width %d /Height %d '
                               b'/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length %d >>'
                               % (side, side, size)), None, size


def write_pdf(path, pages, image_bytes=0, object_streams=False):
    if os.path.exists(path):
        return
    # offsets[n] = (type, field2, field3) as in a cross-reference stream.
    offsets = {}
    pending = []  # objects waiting to go into the next object stream
    next_number = [3 * pages + 10]  # object streams are numbered after every other object

    with open(path + '.part', 'wb') as f:
        def put(number, body, stream=None, size=0):
            offsets[number] = (1, f.tell(), 0)
            f.write(b'%d 0 obj\n' % number + body)
            if stream is not None or size:
                f.write(b'\nstream\n')
                if stream is not None:
                    f.write(stream)
                left = size
                while left > 0:
                    f.write(CHUNK[:min(left, len(CHUNK))])
                    left -= len(CHUNK)
                f.write(b'\nendstream')
            f.write(b'\nendobj\n')

        def flush_object_stream():
            if not pending:
                return
            number = next_number[0]
            next_number[0] += 1
            header, data = [], b''
            for index, (n, body) in enumerate(pending):
                header.append(b'%d %d' % (n, len(data)))
                data += body + b'\n'
                offsets[n] = (2, number, index)
            header = b' '.join(header) + b'\n'
            packed = zlib.compress(header + data)
            put(number, b'<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>'
                % (len(pending), len(header), len(packed)), packed)
            pending.clear()

        f.write(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
        for number, body, stream, size in page_objects(pages, image_bytes):
            if object_streams and stream is None and not size:
                pending.append((number, body))
                if len(pending) == 100:
                    flush_object_stream()
            else:
                put(number, body, stream, size)
        flush_object_stream()

        xref = f.tell()
        if object_streams:
            number = next_number[0]
            offsets[number] = (1, xref, 0)
            size = number + 1
            rows = [b'\x00\x00\x00\x00\x00\xff\xff']
            for n in range(1, size):
                kind, a, b = offsets.get(n, (0, 0, 0))
                rows.append(bytes([kind]) + a.to_bytes(4, 'big') + b.to_bytes(2, 'big'))
            packed = zlib.compress(b''.join(rows))
            f.write(b'%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Info 3 0 R '
                    b'/Filter /FlateDecode /Length %d >>\nstream\n' % (number, size, len(packed)))
            f.write(packed + b'\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n' % xref)
        else:
            size = max(offsets) + 1
            f.write(b'xref\n0 %d\n0000000000 65535 f \n' % size)
            for n in range(1, size):
                f.write(b'%010d 00000 n \n' % offsets[n][1])
            f.write(b'trailer\n<< /Size %d /Root 1 0 R /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n'
                    % (size, xref))
    os.rename(path + '.part', path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '/tmp/tallowin-bench-save'
    os.makedirs(out, exist_ok=True)
    write_pdf(os.path.join(out, 'pages-1000.pdf'), 1000)
    write_pdf(os.path.join(out, 'pages-10000.pdf'), 10000)
    write_pdf(os.path.join(out, 'pages-100000.pdf'), 100000)
    write_pdf(os.path.join(out, 'pages-100000-objstm.pdf'), 100000, object_streams=True)
    write_pdf(os.path.join(out, 'pages-10000-objstm.pdf'), 10000, object_streams=True)
    write_pdf(os.path.join(out, 'images-500MB.pdf'), 50, image_bytes=10 * 1024 * 1024)


if __name__ == '__main__':
    main()
