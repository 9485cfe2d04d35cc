#!/usr/bin/env bash
# Start-up benchmark of the real window under Xvfb: process start → the page's
# DOMContentLoaded (median of N runs, default 5) and the peak resident memory
# of the host with its WebKit processes. Needs the automation build
# (KESTOR_AUTOMATION=ON), whose host reports the page's timing when
# KESTOR_BENCH_STARTUP is set; the shipped binary never does.
#   bench/startup.sh [RUNS]      (KESTOR_BINARY=... to measure another build)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

runs="${1:-5}"
binary="${KESTOR_BINARY:-}"
if [[ -z "$binary" ]]; then
  cmake_build "$ROOT/build-automation" -DKESTOR_AUTOMATION=ON -DKESTOR_TESTS=OFF
  binary="$ROOT/build-automation/host/kestor-plumora"
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/.cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"

echo "$(date -u +%Y-%m-%dT%H:%MZ) $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), WebKitGTK $(pkg-config --modversion webkit2gtk-4.1)"
env -u USERPROFILE -u LOCALAPPDATA \
  HOME="$scratch/home" \
  XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CACHE_HOME="$scratch/home/.cache" \
  XDG_CONFIG_HOME="$scratch/home/.config" \
  XDG_RUNTIME_DIR="$scratch/runtime" \
  WEBKIT_DISABLE_COMPOSITING_MODE="${WEBKIT_DISABLE_COMPOSITING_MODE:-1}" \
  KESTOR_BENCH_STARTUP=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" node "$ROOT/bench/startup.mjs" "$binary" "$runs"
