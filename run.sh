#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the window.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
if [ ! -x build/app/qt/tallowin ]; then
  echo "The window was not built (Qt 6 Widgets missing?); build/cli/tallowin-cli still works." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available. Use the command-line tool instead: build/cli/tallowin-cli --help" >&2
  exit 1
fi
# A relative FILE names a file in the caller's folder (OLDPWD, before the cd above).
args=()
for arg in "$@"; do
  if [ -n "$arg" ] && [ "${arg#/}" = "$arg" ] && [ "${arg#-}" = "$arg" ]; then
    arg="${OLDPWD:-$PWD}/$arg"
  fi
  args+=("$arg")
done
exec build/app/qt/tallowin "${args[@]}"
