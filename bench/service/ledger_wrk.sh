#!/usr/bin/env bash
# Latency of the dashboard's read endpoints on a large account, with wrk.
#   bench/service/ledger_wrk.sh [BUILD_DIR]
# Environment: BRINDLOW_BENCH_TRADES (default 100000), BRINDLOW_BENCH_SECONDS (default 5),
# BRINDLOW_BENCH_DB_OUT (a file to keep a copy of the generated database in, for
# brindlow-bench-dashboard-phases, which times loading, replay and JSON apart).
# Generates one account of N trades over ten years across 300 stocks, with a close for every stock
# on every weekday, into a fresh SQLite database (bench/service/ledger/generate.sql), starts the
# service on it and runs wrk with one connection against each list, the statistics and the twelve
# months of a year of calendar. Prints wrk's latency percentiles and the service's own handling
# time per request (from its request log). Target: each at most 50 ms at 100,000 trades.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-${BRINDLOW_BUILD_DIR:-$ROOT/build}}"
TRADES="${BRINDLOW_BENCH_TRADES:-100000}"
SECONDS_PER_RUN="${BRINDLOW_BENCH_SECONDS:-5}"
SERVER="$BUILD/service/brindlow-server"
[ -x "$SERVER" ] || { echo "missing $SERVER (build brindlow-server)" >&2; exit 1; }
for tool in wrk sqlite3 curl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
cleanup() { stop_server; rm -rf "$work"; }
trap cleanup EXIT

start_server() {
  rm -f "$work/port"
  "$SERVER" --port 0 --port-file "$work/port" --data-dir "$work/data" --code-resend-seconds 0 \
    >>"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 200); do [ -s "$work/port" ] && break; sleep 0.1; done
  port="$(cat "$work/port")"
  base="http://127.0.0.1:$port/api-trade"
  for _ in $(seq 1 100); do curl -fsS "$base/health" >/dev/null 2>&1 && break; sleep 0.1; done
}

# A migrated database with one registered user.
start_server
phone=13800009999
curl -fsS -X POST "$base/user/send-sms-code" -d "{\"phone\":\"$phone\",\"type\":\"register\"}" >/dev/null
code="$(awk -F'\t' -v t="$phone" '$3 == t { c = $5 } END { print c }' "$work/data/outbox.log")"
token="$(curl -fsS -X POST "$base/user/register" \
  -d "{\"phone\":\"$phone\",\"code\":\"$code\",\"password\":\"bench123\",\"confirmPassword\":\"bench123\"}" \
  | sed -n 's/.*"data":"\([^"]*\)".*/\1/p')"
[ -n "$token" ] || { echo "could not register the benchmark user" >&2; exit 1; }
stop_server

db="$work/data/brindlow.db"
user="$(sqlite3 "$db" "SELECT id FROM users WHERE phone = '$phone'")"
echo "generating $TRADES trades over ten years across 300 stocks..."
gen_start=$(date +%s)
sqlite3 "$db" -cmd ".parameter set @user $user" -cmd ".parameter set @trades $TRADES" \
  < "$ROOT/bench/service/ledger/generate.sql"
echo "generated in $(( $(date +%s) - gen_start )) s"
account="$(sqlite3 "$db" "SELECT MAX(id) FROM accounts")"
if [ -n "${BRINDLOW_BENCH_DB_OUT:-}" ]; then
  sqlite3 "$db" "VACUUM INTO '$BRINDLOW_BENCH_DB_OUT'"
  echo "database kept in $BRINDLOW_BENCH_DB_OUT (user $user, account $account)"
fi
: >"$work/server.log"
start_server

cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
LUA
auth="Authorization: Bearer $token"

run() {
  local name="$1" method="$2" path="$3" query="$4"
  local before
  before="$(wc -l <"$work/server.log")"
  local script=()
  [ "$method" = POST ] && script=(-s "$work/post.lua")
  local out
  out="$(wrk -t1 -c1 -d"${SECONDS_PER_RUN}s" --timeout 30s --latency "${script[@]}" -H "$auth" "$base$path?$query")"
  local p50 p90 p99 rps
  p50="$(echo "$out" | awk '$1 == "50%" { print $2 }')"
  p90="$(echo "$out" | awk '$1 == "90%" { print $2 }')"
  p99="$(echo "$out" | awk '$1 == "99%" { print $2 }')"
  rps="$(echo "$out" | awk '/Requests\/sec:/ { print $2 }')"
  local own
  own="$(tail -n +"$((before + 1))" "$work/server.log" | grep -F " /api-trade$path " |
    awk '{ t = $NF; sub(/ms$/, "", t); print t }' | sort -n |
    awk '{ a[NR] = $1 } END { if (NR) printf "service median %.1f ms", a[int((NR + 1) / 2)] }' || true)"
  printf '%-26s p50 %8s  p90 %8s  p99 %8s  %7s req/s  %s\n' "$name" "$p50" "$p90" "$p99" "$rps" "$own"
}

q="accountId=$account"
# The first read replays the account and reads its prices (nothing kept in memory yet).
first="$(curl -fsS -o /dev/null -w '%{time_total}' -X POST -H "$auth" "$base/dashboard/accountStatistics?$q")"
echo "first read after start (replay, prices read): $(awk -v t="$first" 'BEGIN { printf "%.0f", t * 1000 }') ms"
for path in /dashboard/positions /dashboard/closedPositions /dashboard/fundRecords /dashboard/adjustments \
            /dashboard/accountStatistics; do
  bytes="$(curl -fsS -X POST -H "$auth" "$base$path?$q" | wc -c)"
  echo "$path answers $bytes bytes"
done
echo "wrk -t1 -c1, ${SECONDS_PER_RUN}s per endpoint, account $account ($TRADES trades), load: $(cut -d' ' -f1-3 /proc/loadavg)"
run positions POST /dashboard/positions "$q"
run tradeRecord POST /dashboard/positions/tradeRecord "$q&stockCode=600007"
run closedPositions POST /dashboard/closedPositions "$q"
run fundRecords POST /dashboard/fundRecords "$q"
run adjustments POST /dashboard/adjustments "$q"
run accountStatistics POST /dashboard/accountStatistics "$q"
run accountAnalysis-1year POST /dashboard/accountAnalysis "$q&dateRange=1year"
run calendar-month GET /dashboard/profitCalendar "$q&year=2023&month=0&type=month"
# A year of the day view: the twelve months one after another, timed once each.
year_start=$(date +%s%N)
for m in $(seq 1 12); do
  curl -fsS -H "$auth" "$base/dashboard/profitCalendar?$q&year=2023&month=$m&type=day" >/dev/null
done
echo "calendar, 12 day views of 2023 in a row: $(( ($(date +%s%N) - year_start) / 1000000 )) ms in all"
run calendar-day GET /dashboard/profitCalendar "$q&year=2023&month=6&type=day"
# A booking changes the account's ledger version: the next read replays again (prices stay).
curl -fsS -X POST -H "$auth" -H "Content-Type: application/json" "$base/stock/fund/transferInOut" \
  -d "{\"accountId\":$account,\"fundType\":1,\"fundAmount\":1000,\"fundDate\":$(( $(date +%s) * 1000 ))}" >/dev/null
after="$(curl -fsS -o /dev/null -w '%{time_total}' -X POST -H "$auth" "$base/dashboard/accountStatistics?$q")"
echo "first read after a booking (replay): $(awk -v t="$after" 'BEGIN { printf "%.0f", t * 1000 }') ms"
grep -h "replayed" "$work/server.log" | sed 's/^/service: /' || true
echo "service peak memory: $(awk '/VmHWM/ { printf "%.0f MB", $2 / 1024 }' "/proc/$server_pid/status")"
