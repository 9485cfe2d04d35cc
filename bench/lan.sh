#!/usr/bin/env bash
# Benchmarks of the LAN sharing server, on 127.0.0.1 only:
#  - snapshot intake (1 000 / 10 000 / 50 000 records) in MB/s of snapshot JSON;
#  - GET /api/wifi/snapshot (5 000 records) and GET /api/wifi/info under wrk
#    (10 connections), next to Debian's nginx serving the identical bodies as
#    static files in the same run;
#  - peak resident memory with a 50 000-record snapshot loaded and served;
#  - peak resident memory under a burst of 16 large (4 MiB) request bodies.
#   bench/lan.sh [SECONDS]     (each wrk run lasts SECONDS, default 10)
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

seconds="${1:-10}"
ensure_packages "${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev wrk nginx
BUILD="$ROOT/build-bench"
cmake_build "$BUILD" -DKESTOR_WINDOW=OFF
bench="$BUILD/host/kestor-lan-bench"

scratch="$(mktemp -d)"
server_pid=""
nginx_pid=""
memory_pid=""
# Stops only the servers this script started, by their PIDs.
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  if [ -n "$memory_pid" ]; then kill "$memory_pid" 2>/dev/null || true; wait "$memory_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "$(date -u +%Y-%m-%dT%H:%MZ) $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
  "$(nginx -v 2>&1 | cut -d: -f2 | xargs), $(wrk -v 2>&1 | head -1 | cut -d' ' -f1-2)"
echo
echo "== Snapshot intake (median of several pushes; 'command' = the whole maj_snapshot_wifi call)"
"$bench" intake
echo
echo "== Peak memory with 50 000 records (start, one push of the same text, two snapshot requests)"
"$bench" memory 50000 >"$scratch/memory.out" &
memory_pid=$!
for _ in $(seq 600); do [ -s "$scratch/memory.out" ] && break; sleep 0.1; done
read -r memory_port memory_token rss_start <"$scratch/memory.out"
for _ in 1 2; do
  curl -s -o /dev/null -w 'snapshot answer: %{size_download} bytes\n' \
    -H "Authorization: Bearer $memory_token" "http://127.0.0.1:$memory_port/api/wifi/snapshot"
done
awk -v start="$rss_start" '/^VmRSS:/ {rss = $2} /^VmHWM:/ {peak = $2}
  END { printf "RSS at start %.1f MiB, RSS after %.1f MiB, peak RSS (VmHWM) %.1f MiB\n", start / 1024, rss / 1024, peak / 1024 }' \
  "/proc/$memory_pid/status"
kill "$memory_pid"
wait "$memory_pid" || true
memory_pid=""
echo

echo "== Burst of large bodies (16 clients at once, nested empty arrays)"
"$bench" burst
echo

# The LAN server with 5 000 records, and the exact answer bodies for nginx.
mkdir -p "$scratch/www"
chmod 755 "$scratch" "$scratch/www"
"$bench" serve 5000 "$scratch/www/snapshot.json" >"$scratch/serve.out" &
server_pid=$!
for _ in $(seq 100); do [ -s "$scratch/serve.out" ] && break; sleep 0.1; done
read -r port token <"$scratch/serve.out"
curl -s "http://127.0.0.1:$port/api/wifi/info" >"$scratch/www/info.json"
chmod 644 "$scratch/www/"*

nginx_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat >"$scratch/nginx.conf" <<EOF
worker_processes auto;
pid $scratch/nginx.pid;
error_log $scratch/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  default_type application/json;
  client_body_temp_path $scratch/tmp-body;
  proxy_temp_path $scratch/tmp-proxy;
  fastcgi_temp_path $scratch/tmp-fastcgi;
  uwsgi_temp_path $scratch/tmp-uwsgi;
  scgi_temp_path $scratch/tmp-scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $scratch/www;
    add_header Cache-Control no-store;
  }
}
EOF
nginx -e "$scratch/nginx-error.log" -p "$scratch" -c "$scratch/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$nginx_port/info.json" && break; sleep 0.1; done

cmp <(curl -s -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/wifi/snapshot") "$scratch/www/snapshot.json" \
  || die "le corps servi par nginx diffère de celui du serveur"

# Requests per second of one wrk run; the whole output goes to stderr.
rate() {
  local out
  out="$(wrk -t2 -c10 -d"${seconds}s" "$@")"
  printf '%s\n\n' "$out" >&2
  grep -q 'Non-2xx' <<<"$out" && die "réponses en erreur pendant la mesure : $*"
  awk '/^Requests\/sec:/ {print $2}' <<<"$out"
}

echo "== wrk, 2 threads, 10 connections, ${seconds} s each (snapshot body $(stat -c %s "$scratch/www/snapshot.json") bytes)"
lan_snapshot="$(rate -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/wifi/snapshot")"
nginx_snapshot="$(rate -H 'Connection: close' "http://127.0.0.1:$nginx_port/snapshot.json")"
nginx_snapshot_ka="$(rate "http://127.0.0.1:$nginx_port/snapshot.json")"
lan_info="$(rate "http://127.0.0.1:$port/api/wifi/info")"
nginx_info="$(rate -H 'Connection: close' "http://127.0.0.1:$nginx_port/info.json")"
nginx_info_ka="$(rate "http://127.0.0.1:$nginx_port/info.json")"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-22s %12s %24s %10s %26s %10s\n' route "LAN req/s" "nginx, Connection: close" ratio "nginx, keep-alive" ratio
printf '%-22s %12s %24s %10s %26s %10s\n' /api/wifi/snapshot "$lan_snapshot" "$nginx_snapshot" \
  "$(ratio "$lan_snapshot" "$nginx_snapshot")" "$nginx_snapshot_ka" "$(ratio "$lan_snapshot" "$nginx_snapshot_ka")"
printf '%-22s %12s %24s %10s %26s %10s\n' /api/wifi/info "$lan_info" "$nginx_info" \
  "$(ratio "$lan_info" "$nginx_info")" "$nginx_info_ka" "$(ratio "$lan_info" "$nginx_info_ka")"
