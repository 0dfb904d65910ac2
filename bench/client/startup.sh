#!/usr/bin/env bash
# Start-up benchmark of the desktop client against a bare Qt Widgets window.
#
#   bench/client/startup.sh [build-dir]     (default: build/, relative to the repository)
#
# Builds nothing: expects client/brindlow and client/brindlow_bare_window in the build directory (configure with
# BRINDLOW_BUILD_BENCH=ON, the default). Both programs quit right after their first paint; both run offscreen on
# a throw-away home directory, so the client finds no token and paints its first page without any network.
# Targets: client start ≤ 2× bare, client peak memory ≤ 1.5× bare.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
CLIENT="$BUILD/client/brindlow"
BARE="$BUILD/client/brindlow_bare_window"
RUNS="${RUNS:-20}"

for exe in "$CLIENT" "$BARE"; do
  [ -x "$exe" ] || { echo "missing $exe: build the targets brindlow and brindlow_bare_window first" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p -m 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES='qt.qpa.*=false' BRINDLOW_QUIT_AFTER_FIRST_PAINT=1
mkdir -p "$HOME"
# The first start creates the local stores; measure the ordinary start that follows.
"$CLIENT" >/dev/null 2>&1

hyperfine --warmup 3 --runs "$RUNS" --style basic --export-json "$WORK/times.json" \
  -n brindlow "$CLIENT" -n bare "$BARE" >/dev/null

peak_rss_kb() {
  local best=0 kb
  for _ in 1 2 3 4 5; do
    kb=$(/usr/bin/time -v "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
    [ "$kb" -gt "$best" ] && best=$kb
  done
  echo "$best"
}
RSS_CLIENT=$(peak_rss_kb "$CLIENT")
RSS_BARE=$(peak_rss_kb "$BARE")

/usr/bin/python3 - "$WORK/times.json" "$RSS_CLIENT" "$RSS_BARE" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
client, bare = results["brindlow"]["median"] * 1000, results["bare"]["median"] * 1000
rss_client, rss_bare = int(sys.argv[2]) / 1024, int(sys.argv[3]) / 1024
time_ratio, rss_ratio = client / bare, rss_client / rss_bare
print(f"start-up median: brindlow {client:.1f} ms, bare {bare:.1f} ms, ratio {time_ratio:.2f} (target <= 2.00)")
print(f"peak RSS:        brindlow {rss_client:.1f} MB, bare {rss_bare:.1f} MB, ratio {rss_ratio:.2f} (target <= 1.50)")
print("result: " + ("within targets" if time_ratio <= 2.0 and rss_ratio <= 1.5 else "OUTSIDE targets"))
PY
