#!/bin/sh
# The cost table: wall time (hyperfine, mean ± σ of a few runs) and peak memory (GNU time,
# one run) of tallowin-cli beside pdfinfo, exiftool, qpdf, cp and cp with a flush to disk,
# for start-up alone and for `info`, `set --title`, `strip`, `keys`, `revisions` and `revert`
# on three generated files
# (bench/generate.py): 100 000 pages with a classic cross-reference table, the same pages in
# object streams with a cross-reference stream, and 524 MB of images on 50 pages.
#
# Usage: bench/costs.sh [path/to/tallowin-cli]   (default: build/cli/tallowin-cli)
# Files live under $TALLOWIN_BENCH_DIR (default /var/tmp/tallowin-bench-save), are kept for
# reruns and never committed. That folder must be on a disk file system: on tmpfs or ramfs a
# flush costs nothing and the save figures would say nothing of a disk (the script refuses). Each command runs 2 to TALLOWIN_BENCH_RUNS times (default 5): hyperfine
# stops early on commands that take seconds (exiftool and qpdf on 100 000 pages take tens).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/cli/tallowin-cli}
dir=${TALLOWIN_BENCH_DIR:-/var/tmp/tallowin-bench-save}
runs=${TALLOWIN_BENCH_RUNS:-5}
for tool in hyperfine pdfinfo exiftool qpdf; do
    command -v "$tool" >/dev/null || {
        echo "costs.sh: $tool is needed (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done
[ -x /usr/bin/time ] || { echo "costs.sh: /usr/bin/time (GNU time) is needed" >&2; exit 1; }
[ -x "$cli" ] || { echo "costs.sh: no tallowin-cli at $cli" >&2; exit 1; }

mkdir -p "$dir"
fstype=$(stat -f -c %T "$dir")
case $fstype in
tmpfs | ramfs)
    echo "costs.sh: $dir is on $fstype; set TALLOWIN_BENCH_DIR to a folder on a disk" >&2
    exit 1
    ;;
esac
/usr/bin/python3 "$here/bench/generate.py" "$dir"
out="$dir/out.pdf"
results="$dir/costs"
rm -rf "$results"
mkdir -p "$results"

# measure WORK FILE TOOL COMMAND...: appends one hyperfine result and one peak to $results.
measure() {
    work=$1 file=$2 tool=$3
    shift 3
    rm -f "$out"
    hyperfine --min-runs 2 --max-runs "$runs" -N --style none --prepare "rm -f $out" \
        --export-json "$results/$work.$file.$tool.json" "$*" >/dev/null
    rm -f "$out"
    /usr/bin/time -f %M -o "$results/$work.$file.$tool.rss" "$@" >/dev/null 2>&1 || true
    rm -f "$out"
}

# An update appended in place (set --incremental): each run appends to a fresh copy of the
# file, made before the run and not timed. The copy is flushed to disk before the run starts
# (copy-sync), so the append's own flush does not also write the copy's dirty pages.
measure_append() {
    file=$1
    work="$dir/append.pdf"
    hyperfine --min-runs 2 --max-runs "$runs" -N --style none \
        --prepare "$dir/copy-sync $dir/$file.pdf $work" \
        --export-json "$results/append.$file.tallowin-cli.json" \
        "$cli set --incremental --title T $work" >/dev/null
    "$dir/copy-sync" "$dir/$file.pdf" "$work"
    /usr/bin/time -f %M -o "$results/append.$file.tallowin-cli.rss" \
        "$cli" set --incremental --title T "$work" >/dev/null 2>&1 || true
    rm -f "$work"
}

# A copy of the file with two updates appended (set --incremental), kept beside it: listing
# its revisions against info on the same file, and revert in place, each run on a fresh copy
# made before the run and not timed.
measure_revisions() {
    file=$1
    updated="$dir/$file-updated.pdf"
    if [ ! -f "$updated" ] || [ "$updated" -ot "$dir/$file.pdf" ]; then
        cp "$dir/$file.pdf" "$updated"
        "$cli" set --incremental --title One "$updated" >/dev/null
        "$cli" set --incremental --title Two "$updated" >/dev/null
    fi
    cat "$updated" >/dev/null
    measure revisions "$file" tallowin-cli "$cli" revisions "$updated"
    measure info-updated "$file" tallowin-cli "$cli" info "$updated"
    work="$dir/revert.pdf"
    hyperfine --min-runs 2 --max-runs "$runs" -N --style none --prepare "cp $updated $work" \
        --export-json "$results/revert.$file.tallowin-cli.json" "$cli revert $work" >/dev/null
    cp "$updated" "$work"
    /usr/bin/time -f %M -o "$results/revert.$file.tallowin-cli.rss" "$cli" revert "$work" \
        >/dev/null 2>&1 || true
    rm -f "$work"
}

# cp followed by a flush of the copy to disk, as a save does before it replaces a file.
cat >"$dir/cp-sync" <<'SH'
#!/bin/sh
cp "$1" "$2" && sync "$2"
SH
chmod +x "$dir/cp-sync"
# The untimed copy before each append, then every dirty page of the system flushed.
cat >"$dir/copy-sync" <<'SH'
#!/bin/sh
cp "$1" "$2" && sync
SH
chmod +x "$dir/copy-sync"

# Start-up alone: the help text, and pdfinfo's version line.
measure start none tallowin-cli "$cli" --help
measure start none pdfinfo pdfinfo -v

for file in pages-100000 pages-100000-objstm images-500MB; do
    in="$dir/$file.pdf"
    echo "costs.sh: $file" >&2
    cat "$in" >/dev/null # every command then reads from the page cache
    measure info "$file" tallowin-cli "$cli" info "$in"
    measure info "$file" pdfinfo pdfinfo "$in"
    measure info "$file" exiftool exiftool "$in"
    measure set "$file" tallowin-cli "$cli" set "$in" --title T -o "$out"
    measure set "$file" exiftool exiftool -q -Title=T -o "$out" "$in"
    measure set "$file" qpdf qpdf "$in" "$out"
    measure strip "$file" tallowin-cli "$cli" strip -o "$out" "$in"
    measure set "$file" cp cp "$in" "$out"
    measure set "$file" cp+sync "$dir/cp-sync" "$in" "$out"
    measure_append "$file"
    measure_revisions "$file"
    measure keys "$file" tallowin-cli "$cli" keys "$in"
    measure keys "$file" pdfinfo pdfinfo "$in"
done

# keys scales with what it reads, not with the page count: the smaller files beside.
for file in pages-1000 pages-10000 pages-10000-objstm; do
    in="$dir/$file.pdf"
    cat "$in" >/dev/null
    measure keys "$file" tallowin-cli "$cli" keys "$in"
    measure keys "$file" pdfinfo pdfinfo "$in"
done

/usr/bin/python3 - "$results" "$dir" "$fstype" <<'PY'
import json, os, sys
folder, where, fstype = sys.argv[1:4]
tools = ['tallowin-cli', 'pdfinfo', 'exiftool', 'qpdf', 'cp', 'cp+sync']
works = [('start', 'start-up (`--help`, `pdfinfo -v`)'), ('info', '`info`'),
         ('set', '`set --title T -o OUT`'), ('strip', '`strip -o OUT`'),
         ('append', '`set --incremental --title T` (in place)'),
         ('revisions', '`revisions` (two updates appended)'),
         ('info-updated', '`info` (the same file)'), ('revert', '`revert` (in place)'),
         ('keys', '`keys`')]
files = ['pages-100000', 'pages-100000-objstm', 'images-500MB']

def cell(work, file, tool):
    stem = os.path.join(folder, '%s.%s.%s' % (work, file, tool))
    if not os.path.exists(stem + '.json'):
        return '-'
    r = json.load(open(stem + '.json'))['results'][0]
    rss = open(stem + '.rss').read().split()
    peak = '%.1f MB' % (int(rss[-1]) / 1024) if rss and rss[-1].isdigit() else '?'
    return '%.1f ± %.1f ms, %s' % (r['mean'] * 1e3, (r['stddev'] or 0) * 1e3, peak)

load = open('/proc/loadavg').read().split()[:3]
print()
print('Wall time (mean ± σ) and peak RSS; load average %s; %d cores' % (' '.join(load), os.cpu_count()))
print('Files in %s, on a %s file system; each timed append starts from a copy flushed to disk'
      % (where, fstype))
print()
print('| Work | File | ' + ' | '.join(tools) + ' |')
print('|---|---|' + '---|' * len(tools))
for work, label in works:
    chosen = {'start': ['none'], 'keys': files + ['pages-1000', 'pages-10000', 'pages-10000-objstm']}
    for file in chosen.get(work, files):
        print('| %s | %s | %s |' % (label, file, ' | '.join(cell(work, file, t) for t in tools)))
PY
