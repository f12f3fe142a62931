#!/bin/sh
# Files per second of `tallowin-cli info --json` over many files, against `exiftool -json`
# and a pdfinfo loop: over the shared corpus (recursively) and over a folder of 10 000 small
# generated files.
#
# Usage: bench/info_batch.sh [path/to/tallowin-cli] [corpus folder]
#        (defaults: build/cli/tallowin-cli and ../shared/corpus beside the checkout)
# The small files are generated under /tmp/tallowin-bench/small (never committed) and kept
# for reruns. exiftool comes with scripts/install-deps.sh (libimage-exiftool-perl).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/cli/tallowin-cli}
corpus=${2:-$here/../shared/corpus}
dir=${TALLOWIN_BENCH_DIR:-/tmp/tallowin-bench}
small=$dir/small
for tool in exiftool pdfinfo python3; do
    command -v "$tool" >/dev/null || {
        echo "info_batch.sh: $tool is needed (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done
[ -x "$cli" ] || { echo "info_batch.sh: no tallowin-cli at $cli" >&2; exit 1; }
[ -d "$corpus" ] || { echo "info_batch.sh: no corpus folder at $corpus" >&2; exit 1; }

python3 - "$small" <<'PY'
import os, sys
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for i in range(10000):
    path = os.path.join(folder, "doc-%05d.pdf" % i)
    if os.path.exists(path):
        continue
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        b"<< /Title (Generated document %d) /Author (bench/info_batch.sh) "
        b"/CreationDate (D:20240101120000Z) >>" % i,
    ]
    body = b"%PDF-1.4\n"
    offsets = []
    for number, text in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n%s\nendobj\n" % (number, text)
    xref = len(body)
    body += b"xref\n0 5\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    with open(path + ".part", "wb") as f:
        f.write(body)
    os.rename(path + ".part", path)
PY

now() { date +%s.%N; }
# rate LABEL COUNT COMMAND...: runs the command once, output discarded, and prints the rate.
rate() {
    label=$1 count=$2
    shift 2
    start=$(now)
    "$@" >/dev/null 2>&1 || true
    end=$(now)
    python3 -c "import sys; s=float(sys.argv[2])-float(sys.argv[1]); n=int(sys.argv[3]);
print('%-34s %6d files %8.2f s %9.0f files/s' % (sys.argv[4], n, s, n / s))" \
        "$start" "$end" "$count" "$label"
}
# A few damaged corpus files keep pdfinfo busy for minutes: each run gets 10 s at most.
pdfinfo_loop() {
    find "$1" -type f -iname '*.pdf' -print0 | xargs -0 -n 1 timeout 10 pdfinfo
}

for set in corpus small; do
    if [ "$set" = corpus ]; then folder=$corpus; else folder=$small; fi
    count=$(find "$folder" -type f -iname '*.pdf' | wc -l)
    echo "== $set: $folder"
    rate "tallowin-cli info --json -r" "$count" "$cli" info --json -r "$folder"
    rate "tallowin-cli info --json -r -j 1" "$count" "$cli" info --json -r -j 1 "$folder"
    rate "exiftool -json -r -ext pdf" "$count" exiftool -json -r -ext pdf "$folder"
    rate "pdfinfo, one run per file (10 s cap)" "$count" pdfinfo_loop "$folder"
done
