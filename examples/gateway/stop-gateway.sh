#!/usr/bin/env bash
# Stops the gateway that start-gateway.sh started in DIR (Squid, then every c-icap).
#   examples/gateway/stop-gateway.sh DIR
set -u
gw=${1:?gateway folder}
[ -f "$gw/ports.env" ] || exit 0
running() {  # pid: true while it runs (a zombie left to a parent that does not reap is gone)
  [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}
stop() {  # pid
  local pid=$1 i
  [ -n "$pid" ] || return 0
  running "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do running "$pid" || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
}
for pid in $(sed -n 's/^SQUID_PID=//p' "$gw/ports.env"); do stop "$pid"; done
for pid in $(sed -n 's/^ICAP_PID_[0-9]*=//p' "$gw/ports.env"); do stop "$pid"; done
exit 0
