#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only when some are missing.
# Usage: scripts/deps.sh [build|bench|wayland]
set -euo pipefail

build_pkgs=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev libqt6sql6-sqlite libqt6svg6
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtqml-models qml6-module-qtqml qml6-module-qttest qml6-module-qtquick-shapes
  qt6-positioning-dev libqt6positioning6-plugins
  qt6-networkauth-dev qt6-webview-dev qt6-webview-plugins qml6-module-qtwebview qt6-webengine-dev
  xvfb xauth
  libsimdjson-dev libboost-dev libssl-dev zlib1g-dev libsqlite3-dev sqlite3
  libpq-dev postgresql
)
bench_pkgs=(wrk nginx-light curl)

case "${1:-build}" in
  build) want=("${build_pkgs[@]}") ;;
  bench) want=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  wayland) want=(qt6-wayland) ;; # the app's window on a Wayland session without X
  *) echo "deps.sh: unknown set '$1'" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
