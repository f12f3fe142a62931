#!/bin/sh
# Load, set the Title and save, side by side with `qpdf IN OUT` (a full rewrite) and
# `exiftool -Title=x -o OUT IN` (an incremental metadata update), on generated files of
# 10 000 and 100 000 pages and one of about 500 MB made of large image streams (made by
# bench/generate.py). Prints the mean times, their ratio to tallowin-cli and the peak memory
# of one run of each command.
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

/usr/bin/python3 "$here/bench/generate.py" "$dir"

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
