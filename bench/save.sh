#!/bin/sh
# Load, set the Title and save, side by side with `qpdf IN OUT` (a full rewrite) and
# `exiftool -Title=x -o OUT IN` (an incremental metadata update), on generated files of
# 10 000 and 100 000 pages and one of about 500 MB made of large image streams. Prints the
# mean times, their ratio to tallowin-cli and the peak memory of one run of each command.
#
# Usage: bench/save.sh [path/to/tallowin-cli]   (default: build/cli/tallowin-cli)
# The files are generated under /tmp/tallowin-bench-save (never committed) and kept for
# reruns; the outputs are removed before every run.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/cli/tallowin-cli}
dir=${TALLOWIN_BENCH_DIR:-/tmp/tallowin-bench-save}
mkdir -p "$dir"
for tool in hyperfine qpdf exiftool python3; do
    command -v "$tool" >/dev/null || { echo "save.sh: $tool is needed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "save.sh: /usr/bin/time (GNU time) is needed" >&2; exit 1; }
[ -x "$cli" ] || { echo "save.sh: no tallowin-cli at $cli" >&2; exit 1; }

python3 - "$dir" <<'PY'
import os, sys, zlib
out = sys.argv[1]

def write_pdf(path, pages, image_bytes=0):
    """A flat page tree, one Flate content stream per page, an /Info dictionary and a classic
    cross-reference table; with image_bytes each page also gets an uncompressed image stream
    of about that size."""
    if os.path.exists(path):
        return
    offsets = {}
    chunk = bytes(range(256)) * 4096  # 1 MiB
    with open(path + '.part', 'wb') as f:
        def obj(number, body, stream=None, size=0):
            offsets[number] = f.tell()
            f.write(b'%d 0 obj\n' % number + body)
            if stream is not None or size:
                f.write(b'\nstream\n')
                if stream is not None:
                    f.write(stream)
                left = size
                while left > 0:
                    f.write(chunk[:min(left, len(chunk))])
                    left -= len(chunk)
                f.write(b'\nendstream')
            f.write(b'\nendobj\n')
        f.write(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
        per_page = 3 if image_bytes else 2
        first = 4
        kids = b' '.join(b'%d 0 R' % (first + i * per_page) for i in range(pages))
        obj(1, b'<< /Type /Catalog /Pages 2 0 R >>')
        obj(2, b'<< /Type /Pages /Count %d /Kids [%s] >>' % (pages, kids))
        obj(3, b'<< /Title (Benchmark %d pages) /Producer (bench/save.sh) >>' % pages)
        for i in range(pages):
            number = first + i * per_page
            resources = b''
            if image_bytes:
                resources = b' /Resources << /XObject << /Im0 %d 0 R >> >>' % (number + 2)
            obj(number, b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R%s >>'
                % (number + 1, resources))
            content = zlib.compress(b'BT /F1 12 Tf 72 720 Td (Page %d) Tj ET' % (i + 1))
            obj(number + 1, b'<< /Filter /FlateDecode /Length %d >>' % len(content), content)
            if image_bytes:
                side = int((image_bytes // 3) ** 0.5)
                size = side * side * 3
                obj(number + 2, b'<< /Type /XObject /Subtype /Image /Width %d /Height %d '
                    b'/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length %d >>' % (side, side, size),
                    size=size)
        size = max(offsets) + 1
        xref = f.tell()
        f.write(b'xref\n0 %d\n0000000000 65535 f \n' % size)
        for n in range(1, size):
            f.write(b'%010d 00000 n \n' % offsets[n])
        f.write(b'trailer\n<< /Size %d /Root 1 0 R /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n'
                % (size, xref))
    os.rename(path + '.part', path)

write_pdf(os.path.join(out, 'pages-10000.pdf'), 10000)
write_pdf(os.path.join(out, 'pages-100000.pdf'), 100000)
write_pdf(os.path.join(out, 'images-500MB.pdf'), 50, image_bytes=10 * 1024 * 1024)
PY

ls -l "$dir"/*.pdf
files="pages-10000 pages-100000 images-500MB"
for f in $files; do
    in="$dir/$f.pdf"
    runs=10
    [ "$f" = images-500MB ] && runs=3
    hyperfine --warmup 1 --runs "$runs" -N \
        --prepare "rm -f $dir/out-tallowin.pdf $dir/out-qpdf.pdf $dir/out-exiftool.pdf" \
        --export-json "$dir/$f.json" \
        -n tallowin "$cli set $in --title x -o $dir/out-tallowin.pdf" \
        -n qpdf "qpdf $in $dir/out-qpdf.pdf" \
        -n exiftool "exiftool -q -Title=x -o $dir/out-exiftool.pdf $in"
    # Peak memory of one run each.
    rm -f "$dir"/out-*.pdf
    for tool in tallowin qpdf exiftool; do
        case $tool in
            tallowin) set -- "$cli" set "$in" --title x -o "$dir/out-tallowin.pdf" ;;
            qpdf) set -- qpdf "$in" "$dir/out-qpdf.pdf" ;;
            exiftool) set -- exiftool -q -Title=x -o "$dir/out-exiftool.pdf" "$in" ;;
        esac
        /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p' \
            > "$dir/$f.$tool.rss"
    done
    rm -f "$dir"/out-*.pdf
done

python3 - "$dir" $files <<'PY'
import json, os, sys
folder, files = sys.argv[1], sys.argv[2:]
print()
print('| file | command | mean (s) | ± (s) | time / tallowin | peak RSS (MB) |')
print('|---|---|---|---|---|---|')
for f in files:
    results = {r['command']: r for r in json.load(open(os.path.join(folder, f + '.json')))['results']}
    base = results['tallowin']['mean']
    for tool in ('tallowin', 'qpdf', 'exiftool'):
        r = results[tool]
        rss = open(os.path.join(folder, '%s.%s.rss' % (f, tool))).read().strip() or '0'
        print('| %s | %s | %.3f | %.3f | %.2f | %.1f |'
              % (f, tool, r['mean'], r['stddev'] or 0, r['mean'] / base, int(rss) / 1024))
PY
