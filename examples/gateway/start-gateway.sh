#!/usr/bin/env bash
# Lays out an upload gateway in one folder and starts it: c-icap with the upload control
# service, and Squid in front of it, both as an unprivileged user.
#
#   examples/gateway/start-gateway.sh [options]
#     --bin DIR          the build's bin folder (default: build-native/bin)
#     --dir DIR          the gateway folder (default: build-native/gateway); laid out anew
#     --proxy-port N     Squid's port on 127.0.0.1 (default 3128; 0: a free port)
#     --icap-port N      c-icap's port on 127.0.0.1 (default 1344; 0: a free port)
#     --icap-services N  N c-icap instances (ports from --icap-port on, or free ones with 0),
#                        put in one adaptation_service_set: failover (default 1)
#     --max-body SIZE    hixgate.MaxBodySize (default 64M)
#     --body-memory SIZE hixgate.BodyMemory (default 256M)
#     --user NAME        the user the daemons run as when started by root (default nobody)
#     --host-config FILE the host configuration to use instead of the example's
#     --ca CERT KEY      the CA Squid signs bumped sites' certificates with (default: one is made)
#     --hosts FILE       Squid's hosts_file (default /etc/hosts)
#     --tls-ca FILE      extra CA Squid trusts for the sites it connects to
#     --no-bump FILE     host names never decrypted, one a line (default: none)
#     --start-only WHAT  lay nothing out: start "squid", "icap" or "icap-K" (the K-th, from 1)
#                        again in the folder laid out before
#
# The folder's ports.env gives PROXY_PORT, ICAP_PORT (ICAP_PORT_K for each instance) and
# the pids; stop-gateway.sh DIR stops everything. Exit status 0 once all listen, 1 when one
# of them does not start in time.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$root/build-native/bin
gw=$root/build-native/gateway
proxy_port=3128
icap_port=1344
max_body=64M
body_memory=256M
user=nobody
host_config=
ca_cert=
ca_key=
hosts=/etc/hosts
tls_ca=
no_bump=
services=1
start_only=
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$2; shift 2 ;;
    --dir) gw=$2; shift 2 ;;
    --proxy-port) proxy_port=$2; shift 2 ;;
    --icap-port) icap_port=$2; shift 2 ;;
    --max-body) max_body=$2; shift 2 ;;
    --body-memory) body_memory=$2; shift 2 ;;
    --user) user=$2; shift 2 ;;
    --host-config) host_config=$2; shift 2 ;;
    --ca) ca_cert=$2; ca_key=$3; shift 3 ;;
    --hosts) hosts=$2; shift 2 ;;
    --tls-ca) tls_ca=$2; shift 2 ;;
    --no-bump) no_bump=$2; shift 2 ;;
    --icap-services) services=$2; shift 2 ;;
    --start-only) start_only=$2; shift 2 ;;
    *) echo "start-gateway.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Run as the unprivileged user when started by root; as oneself otherwise.
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid="$user" --regid="$(id -gn "$user")" --clear-groups --inh-caps=-all --)
fi

wait_port() {  # port seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

start_icap() {  # K: starts c-icap instance K, records its pid
  local k=$1 port_var="ICAP_PORT_$1"
  setsid "${as_user[@]}" c-icap -N -f "$gw/c-icap-$k/c-icap.conf" >"$gw/c-icap-$k/stdout.log" 2>&1 < /dev/null &
  echo "ICAP_PID_$k=$!" >> "$gw/ports.env"
  if ! wait_port "${!port_var}" 20; then
    echo "c-icap $k did not start; see $gw/c-icap-$k/server.log and stdout.log" >&2
    return 1
  fi
}

start_squid() {
  "${as_user[@]}" /usr/lib/squid/security_file_certgen -c -s "$gw/squid/ssl_db" -M 4MB > /dev/null 2>&1 || true
  setsid "${as_user[@]}" squid -N -f "$gw/squid/squid.conf" >"$gw/squid/stdout.log" 2>&1 < /dev/null &
  echo "SQUID_PID=$!" >> "$gw/ports.env"
  if ! wait_port "$PROXY_PORT" 30; then
    echo "Squid did not start; see $gw/squid/cache.log" >&2
    return 1
  fi
}

if [ -n "$start_only" ]; then
  gw=$(cd "$gw" && pwd)
  # shellcheck disable=SC1091
  . "$gw/ports.env"
  case $start_only in
    squid) start_squid ;;
    icap) start_icap 1 ;;
    icap-*) start_icap "${start_only#icap-}" ;;
    *) echo "start-gateway.sh: --start-only squid|icap|icap-K" >&2; exit 2 ;;
  esac
  exit $?
fi

[ "$proxy_port" = 0 ] && proxy_port=$(free_port)
bin=$(cd "$bin" && pwd)

# --- the folder ---------------------------------------------------------------
if [ -d "$gw" ] && [ -f "$gw/ports.env" ]; then "$(dirname "$0")/stop-gateway.sh" "$gw" >/dev/null 2>&1 || true; fi
rm -rf "$gw"
mkdir -p "$gw"
gw=$(cd "$gw" && pwd)
mkdir -p "$gw/lib" "$gw/host/agent/dlp/x86" "$gw/host/agent/hix" "$gw/host/logsettings" "$gw/host/logs" \
         "$gw/squid"
# The libraries are copied, so that the unprivileged user can read them wherever the build is.
cp "$bin"/srv_hixgate.so "$bin"/libHixWebUploadFileCtrl.so "$bin"/Tervo.dll "$bin"/RofBase.dll \
   "$bin"/module.core.dll "$bin"/module.tervo.dll "$bin"/module.notifier.dll "$bin"/module.relay.dll \
   "$bin"/talvex.ext "$gw/lib/"
cp "$bin/Kestrum.dll" "$gw/host/agent/dlp/x86/Kestrum.dll"
cp "$root/examples/gateway/HixWebUploadFileCtrl.ini" "$gw/host/agent/hix/"
cp "$root/examples/demo/dslog.dat" "$gw/host/logsettings/"
sha=$(sha256sum "$gw/host/agent/dlp/x86/Kestrum.dll" | cut -d' ' -f1)
if [ -n "$host_config" ]; then
  cp "$host_config" "$gw/host/host-config.json"
else
  sed -e "s|@HOST@|$gw/host|g" -e "s|@ENGINE_SHA256@|$sha|g" \
      "$root/examples/gateway/host-config.template.json" > "$gw/host/host-config.json"
  HIX_LIBRARY_FOLDER=$bin "$bin/webupload-host" --config "$gw/host/host-config.json" \
      fingerprint add "$root/examples/files/payroll-2026.csv" > /dev/null
fi

if [ -n "$ca_cert" ]; then
  cp "$ca_cert" "$gw/squid/ca.pem"; cp "$ca_key" "$gw/squid/ca.key"
else
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=hixgate gateway CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout "$gw/squid/ca.key" -out "$gw/squid/ca.pem" 2>/dev/null
fi
tls_options=
[ -n "$tls_ca" ] && { cp "$tls_ca" "$gw/squid/upstream-ca.pem"; tls_options="tls_outgoing_options cafile=$gw/squid/upstream-ca.pem"; }
cp "$hosts" "$gw/squid/hosts"
if [ -n "$no_bump" ]; then cp "$no_bump" "$gw/squid/no-bump.txt"; else : > "$gw/squid/no-bump.txt"; fi

echo "PROXY_PORT=$proxy_port" > "$gw/ports.env"
icap_lines=
for ((k = 1; k <= services; k++)); do
  if [ "$icap_port" = 0 ]; then port=$(free_port); else port=$((icap_port + k - 1)); fi
  [ "$k" = 1 ] && echo "ICAP_PORT=$port" >> "$gw/ports.env"
  echo "ICAP_PORT_$k=$port" >> "$gw/ports.env"
  mkdir -p "$gw/c-icap-$k/tmp"
  sed -e "s|@GW@/c-icap/|$gw/c-icap-$k/|g" -e "s|@GW@|$gw|g" -e "s|@ICAP_PORT@|$port|g" \
      -e "s|@MAX_BODY@|$max_body|g" -e "s|@BODY_MEMORY@|$body_memory|g" \
      "$root/examples/gateway/c-icap.conf.in" > "$gw/c-icap-$k/c-icap.conf"
  icap_lines+="icap_service hixgate_$k reqmod_precache icap://127.0.0.1:$port/hixgate bypass=0"$'\n'
done
if [ "$services" -gt 1 ]; then
  names=$(for ((k = 1; k <= services; k++)); do printf ' hixgate_%s' "$k"; done)
  icap_lines+="adaptation_service_set hixgate$names"$'\n'
else
  icap_lines="icap_service hixgate reqmod_precache icap://127.0.0.1:$(sed -n 's/^ICAP_PORT_1=//p' "$gw/ports.env")/hixgate bypass=0"$'\n'
fi
python3 - "$root/examples/gateway/squid.conf.in" "$gw/squid/squid.conf" "$icap_lines" \
    "$gw" "$proxy_port" "$gw/squid/hosts" "$tls_options" <<'PY'
import sys
src, dst, icap, gw, port, hosts, tls = sys.argv[1:]
lines = []
for line in open(src):
    if line.startswith("icap_service hixgate "):
        lines.append(icap)
        continue
    line = (line.replace("@GW@", gw).replace("@PROXY_PORT@", port)
                .replace("@HOSTS@", hosts).replace("@TLS_OPTIONS@", tls))
    lines.append(line)
open(dst, "w").write("".join(lines))
PY

if [ "$(id -u)" = 0 ]; then
  chown -R "$user:$(id -gn "$user")" "$gw"
  chmod 755 "$gw"
fi
# The CA key and the module's records are the daemons' only.
chmod 600 "$gw/squid/ca.key"

# --- start --------------------------------------------------------------------
# shellcheck disable=SC1091
. "$gw/ports.env"
status=0
for ((k = 1; k <= services; k++)); do start_icap "$k" || status=1; done
start_squid || status=1
[ "$status" = 0 ] && echo "gateway $gw: proxy 127.0.0.1:$PROXY_PORT, ICAP 127.0.0.1:$ICAP_PORT ($services service(s))"
exit $status
