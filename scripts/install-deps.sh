#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# Returns quickly when everything is already there. Names are real package names, not names
# another package provides: dpkg knows only the former as installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libxml2-dev libssl-dev libicu-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libpoppler-qt6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  nlohmann-json3-dev pybind11-dev python3-dev
  python3-pytest python3-distributed python3-pandas
  python3-venv python3-pip python3-setuptools python3-wheel ccache
  qpdf poppler-utils python3-pikepdf python3-pypdf acl libnss3-tools openssl
  xvfb xauth hyperfine libimage-exiftool-perl time
  fonts-dejavu-core img2pdf python3-pil ghostscript mat2
  passwd util-linux
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another install holding the package manager's lock is waited for, not failed on. dpkg's
# lock has apt's own timeout; the package lists' lock (apt-get update) has none, so a run that
# failed on a lock is tried again until the wait runs out.
lock_wait=600
apt_run() {
  local waited=0 errors
  errors=$(mktemp)
  until $SUDO apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$errors"; do
    cat "$errors" >&2
    if ! grep -qi 'lock' "$errors" || [ "$waited" -ge "$lock_wait" ]; then
      rm -f "$errors"
      return 1
    fi
    sleep 5
    waited=$((waited + 5))
  done
  cat "$errors" >&2
  rm -f "$errors"
}
apt_run update -qq
apt_run install -y -qq --no-install-recommends "${missing[@]}"
