#!/usr/bin/env bash
# Real-window benchmark under Xvfb through WebKitWebDriver: two profiles made
# in the same run (examples only; examples and SALES sales seeded through the
# client's own record store), started in turn RUNS times each; start → PIN
# field, opening the sales module (first and again), keystrokes in its search
# and peak memory of the window's processes. See bench/README.md.
#   bench/window.sh [RUNS] [SALES] [--lectures] [--avant=BINARY] [--tot] [--partage]   (KESTOR_BINARY=... to measure another build)
# --lectures also times raw reads of the sales store in the window; --avant=BINARY
# measures an earlier build too, its starts interleaved with this one's.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

binary="${KESTOR_BINARY:-}"
if [[ -z "$binary" ]]; then
  cmake_build "$ROOT/build-automation" -DKESTOR_AUTOMATION=ON -DKESTOR_TESTS=OFF
  binary="$ROOT/build-automation/host/kestor-plumora"
fi
for tool in xvfb-run node /usr/bin/WebKitWebDriver; do
  command -v "$tool" >/dev/null || die "bench/window.sh : $tool manquant"
done

scratch="$(mktemp -d)"
# The window's WebKit helpers may still be writing under the scratch folder a
# moment after the driver is gone: wait for them (they carry its HOME).
cleanup() {
  local pid deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    local alive=0
    for pid in /proc/[0-9]*; do
      [[ "$(sed 's/.*) //' "$pid/stat" 2>/dev/null)" == Z* ]] && continue
      grep -qz "^HOME=$scratch/" "$pid/environ" 2>/dev/null && alive=1 && break
    done
    ((alive)) || break
    sleep 0.1
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

KESTOR_BENCH_SCRATCH="$scratch" \
  xvfb-run -a -s "-screen 0 1600x1000x24" node "$ROOT/bench/window/window.mjs" "$binary" "$@"
