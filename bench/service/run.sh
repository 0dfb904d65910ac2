#!/usr/bin/env bash
# Throughput of the journal service against a bare cpp-httplib route, with wrk.
#   bench/service/run.sh [BUILD_DIR]     (default: build; BRINDLOW_BENCH_SECONDS=10)
# Prints requests/s and p99 latency for /app/version, an authenticated /user/current and the bare
# route. Target: the authenticated route reaches at least half the bare route's requests/s.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-${BRINDLOW_BUILD_DIR:-$ROOT/build}}"
SECONDS_PER_RUN="${BRINDLOW_BENCH_SECONDS:-10}"
THREADS="${BRINDLOW_BENCH_THREADS:-2}"
CONNECTIONS="${BRINDLOW_BENCH_CONNECTIONS:-8}"
SERVER="$BUILD/service/brindlow-server"
HELLO="$BUILD/service/brindlow-bench-hello"
for f in "$SERVER" "$HELLO"; do
  [ -x "$f" ] || { echo "missing $f (build brindlow-server and brindlow-bench-hello)" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$SERVER" --port 0 --port-file "$work/port" --data-dir "$work/data" --code-resend-seconds 0 >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"
base="http://127.0.0.1:$port/api-trade"
for _ in $(seq 1 100); do curl -fsS "$base/health" >/dev/null 2>&1 && break; sleep 0.1; done

hello_port=$(( port + 1 ))
"$HELLO" "$hello_port" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do curl -fsS "http://127.0.0.1:$hello_port/hello" >/dev/null 2>&1 && break; sleep 0.1; done

phone=13800008888
curl -fsS -X POST "$base/user/send-sms-code" -d "{\"phone\":\"$phone\",\"type\":\"register\"}" >/dev/null
code="$(awk -F'\t' -v t="$phone" '$3 == t { c = $5 } END { print c }' "$work/data/outbox.log")"
token="$(curl -fsS -X POST "$base/user/register" \
  -d "{\"phone\":\"$phone\",\"code\":\"$code\",\"password\":\"bench123\",\"confirmPassword\":\"bench123\"}" \
  | sed -n 's/.*"data":"\([^"]*\)".*/\1/p')"
[ -n "$token" ] || { echo "could not register the benchmark user" >&2; exit 1; }

run() {
  local name="$1"; shift
  local out
  out="$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${SECONDS_PER_RUN}s" --latency "$@")"
  local rps p99
  rps="$(echo "$out" | awk '/Requests\/sec:/ { print $2 }')"
  p99="$(echo "$out" | awk '$1 == "99%" { print $2 }')"
  printf '%-34s %12s req/s   p99 %s\n' "$name" "$rps" "$p99"
  echo "$rps" >"$work/rps-$name"
}

echo "wrk -t$THREADS -c$CONNECTIONS, ${SECONDS_PER_RUN}s per route"
run "bare-hello" "http://127.0.0.1:$hello_port/hello"
run "app-version" "$base/app/version"
run "user-current-authenticated" -H "Authorization: Bearer $token" "$base/user/current"

bare="$(cat "$work/rps-bare-hello")"
auth="$(cat "$work/rps-user-current-authenticated")"
awk -v a="$auth" -v b="$bare" 'BEGIN { r = a / b; printf "authenticated / bare = %.2f (target >= 0.50): %s\n", r, (r >= 0.5 ? "met" : "NOT met") }'
