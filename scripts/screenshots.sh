#!/usr/bin/env bash
# Pictures of the windows with files, light and dark, at scales 1 and 2, drawn on Qt's
# offscreen platform on a screen large enough for the windows at scale 2:
# build/artifacts/{main-window,properties,several-files}-{1,2}x.png and -{1,2}x-dark.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target test_qt >/dev/null
config="$(mktemp --suffix=.json)"
trap 'rm -f "$config"' EXIT
cat >"$config" <<'JSON'
{ "screens": [ { "name": "Screen", "x": 0, "y": 0, "width": 2560, "height": 1600,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
for scale in 1 2; do
  QT_QPA_PLATFORM="offscreen:configfile=$config" QT_SCALE_FACTOR="$scale" \
    "$build/tests/test_qt" --gtest_filter='Screenshot.*' >/dev/null
done
ls "$build"/artifacts/{main-window,properties,several-files}-*x*.png
