#!/usr/bin/env bash
# The test server for shell scripts: the real brindlow-server on a free loopback port.
#   start-test-server.sh start DIR [SERVER_BINARY] [extra flags…]  fresh data in DIR; prints the base URL
#   start-test-server.sh code DIR TARGET                           newest code sent to a phone or e-mail
#   start-test-server.sh stop DIR                                  SIGTERM, wait
set -euo pipefail
action="${1:?start|code|stop}"
dir="${2:?data directory}"
case "$action" in
  start)
    server="${3:-${BRINDLOW_SERVER_BINARY:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/build/service/brindlow-server}}"
    shift $(( $# >= 3 ? 3 : 2 ))
    mkdir -p "$dir"
    rm -f "$dir/server.port"
    "$server" --host 127.0.0.1 --port 0 --port-file "$dir/server.port" --data-dir "$dir" \
      --code-resend-seconds 0 "$@" >>"$dir/server.log" 2>&1 &
    echo $! >"$dir/server.pid"
    for _ in $(seq 1 150); do
      if [ -s "$dir/server.port" ]; then
        base="http://127.0.0.1:$(cat "$dir/server.port")/api-trade"
        if curl -fsS "$base/health" >/dev/null 2>&1; then echo "$base"; exit 0; fi
      fi
      kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || { cat "$dir/server.log" >&2; exit 1; }
      sleep 0.1
    done
    echo "brindlow-server did not answer; see $dir/server.log" >&2
    exit 1
    ;;
  code)
    target="${3:?phone or e-mail}"
    awk -F'\t' -v t="$target" '$3 == t { c = $5 } END { if (c == "") exit 1; print c }' "$dir/outbox.log"
    ;;
  stop)
    if [ -f "$dir/server.pid" ]; then
      pid="$(cat "$dir/server.pid")"
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      rm -f "$dir/server.pid"
    fi
    ;;
  *) echo "usage: start-test-server.sh start|code|stop DIR …" >&2; exit 2 ;;
esac
