#!/bin/sh
# Compares `tallowin-cli keys` with `pdfinfo` on files of 1 000, 10 000 and 100 000 pages and
# on a file of about 500 MB made of large image streams. The quick open should cost what the
# cross-reference data costs, not what the file's size costs.
#
# Usage: bench/quick_open.sh [path/to/tallowin-cli]   (default: build/cli/tallowin-cli)
# The files are generated under /tmp/tallowin-bench (never committed) and kept for reruns.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/cli/tallowin-cli}
dir=${TALLOWIN_BENCH_DIR:-/tmp/tallowin-bench}
mkdir -p "$dir"
for tool in hyperfine pdfinfo python3; do
    command -v "$tool" >/dev/null || { echo "quick_open.sh: $tool is needed" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "quick_open.sh: no tallowin-cli at $cli" >&2; exit 1; }

python3 - "$dir" <<'PY'
import os, sys
out = sys.argv[1]

def write_pdf(path, pages, image_bytes=0):
    """A flat page tree (as many producers write it), one shared content stream, an /Info
    dictionary and a classic cross-reference table; with image_bytes each page also gets an
    uncompressed image stream of that size."""
    if os.path.exists(path):
        return
    offsets = {}
    with open(path + '.part', 'wb') as f:
        def obj(number, body, stream=None):
            offsets[number] = f.tell()
            f.write(b'%d 0 obj\n' % number + body)
            if stream is not None:
                f.write(b'\nstream\n')
                if callable(stream):
                    stream(f)
                else:
                    f.write(stream)
                f.write(b'\nendstream')
            f.write(b'\nendobj\n')
        f.write(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
        first_page = 5
        per_page = 2 if image_bytes else 1
        kids = b' '.join(b'%d 0 R' % (first_page + i * per_page) for i in range(pages))
        obj(1, b'<< /Type /Catalog /Pages 2 0 R >>')
        obj(2, b'<< /Type /Pages /Count %d /Kids [%s] >>' % (pages, kids))
        obj(3, b'<< /Title (Benchmark %d pages) /Producer (bench/quick_open.sh) >>' % pages)
        content = b'BT /F1 12 Tf 72 720 Td (Page) Tj ET'
        obj(4, b'<< /Length %d >>' % len(content), content)
        chunk = bytes(range(256)) * 4096  # 1 MiB
        for i in range(pages):
            number = first_page + i * per_page
            resources = b''
            if image_bytes:
                resources = b' /Resources << /XObject << /Im0 %d 0 R >> >>' % (number + 1)
            obj(number, b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R%s >>'
                % resources)
            if image_bytes:
                side = int((image_bytes // 3) ** 0.5)
                size = side * side * 3
                def image(f, size=size):
                    left = size
                    while left > 0:
                        f.write(chunk[:min(left, len(chunk))])
                        left -= len(chunk)
                obj(number + 1, b'<< /Type /XObject /Subtype /Image /Width %d /Height %d '
                    b'/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length %d >>' % (side, side, size),
                    image)
        size = max(offsets) + 1
        xref = f.tell()
        f.write(b'xref\n0 %d\n0000000000 65535 f \n' % size)
        for n in range(1, size):
            f.write(b'%010d 00000 n \n' % offsets[n])
        f.write(b'trailer\n<< /Size %d /Root 1 0 R /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n'
                % (size, xref))
    os.rename(path + '.part', path)

for pages in (1000, 10000, 100000):
    write_pdf(os.path.join(out, 'pages-%d.pdf' % pages), pages)
write_pdf(os.path.join(out, 'images-500MB.pdf'), 50, image_bytes=10 * 1024 * 1024)
PY

ls -l "$dir"/*.pdf
for f in pages-1000 pages-10000 pages-100000 images-500MB; do
    hyperfine --warmup 3 --min-runs 10 -N \
        --export-markdown "$dir/$f.md" \
        -n "tallowin-cli keys $f" "$cli keys $dir/$f.pdf" \
        -n "pdfinfo $f" "pdfinfo $dir/$f.pdf"
done
echo
echo "| file | command | mean | min | max |"
echo "|---|---|---|---|---|"
for f in pages-1000 pages-10000 pages-100000 images-500MB; do
    tail -n 2 "$dir/$f.md" | sed "s/^| \`/| $f | \`/" | cut -d'|' -f1-6 | sed 's/$/|/'
done
