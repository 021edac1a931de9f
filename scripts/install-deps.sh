#!/bin/sh
# Installs what the builds need on a Debian 12 machine: the packages listed in
# scripts/apt-packages.txt (":i386" ones through i386 multiarch), a deb-src entry so that
# the Windows build can fetch Debian's http-parser source, and the zh_CN.UTF-8 locale that
# gives wine the ANSI code page 936. Does nothing (and never calls apt) when all is present.
#
#   install-deps.sh [--profile all|demo]
#
# all (the default; `make test`, CI): everything. demo (`make demo`): only the packages of
# the native build, listed above the "# [tests]" line; no i386, deb-src or locale.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
list="$here/apt-packages.txt"
src_file=/etc/apt/sources.list.d/hix-deb-src.sources

profile=all
if [ "${1:-}" = "--profile" ]; then
  profile=${2:-}
fi
case $profile in
  all) packages=$(grep -v '^[[:space:]]*#' "$list" | sed 's/[[:space:]]//g' | grep . || true) ;;
  demo) packages=$(sed '/^# \[tests\]/,$d' "$list" | grep -v '^[[:space:]]*#' | sed 's/[[:space:]]//g' | grep . || true) ;;
  *) echo "usage: install-deps.sh [--profile all|demo]" >&2; exit 2 ;;
esac

missing=""
for pkg in $packages; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing="$missing $pkg"
done

need_i386=no
if echo "$packages" | grep -q ':i386' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=yes
fi

have_sources_index() {
  ls /var/lib/apt/lists/ 2>/dev/null | grep -q '_source_Sources'
}
need_src=no
need_locale=no
if [ "$profile" = all ]; then
  if [ ! -f "$src_file" ] || ! have_sources_index; then
    need_src=yes
  fi
  if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    need_locale=yes
  fi
fi

if [ -z "$missing" ] && [ $need_i386 = no ] && [ $need_src = no ] && [ $need_locale = no ]; then
  exit 0
fi

if [ "$(id -u)" != 0 ]; then
  echo "install-deps: missing:${missing:- (none)}; i386=$need_i386 deb-src=$need_src locale=$need_locale" >&2
  echo "install-deps: run as root to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

if [ $need_i386 = yes ]; then
  dpkg --add-architecture i386
fi

if [ $need_src = yes ] && [ ! -f "$src_file" ]; then
  # The machine's own archive entries, as source entries.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$src_file.tmp"
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb[[:space:]]' /etc/apt/sources.list | while read -r _ rest; do
      uris=$(echo "$rest" | awk '{print $1}')
      suite=$(echo "$rest" | awk '{print $2}')
      comps=$(echo "$rest" | cut -d' ' -f3-)
      printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uris" "$suite" "$comps"
    done > "$src_file.tmp"
  else
    echo "install-deps: no Debian archive entry to derive a deb-src entry from" >&2
    exit 1
  fi
  mv "$src_file.tmp" "$src_file"
fi

apt-get update -q

if [ -n "$missing" ]; then
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
fi

if [ $need_locale = yes ]; then
  if ! dpkg-query -W -f='${db:Status-Status}' locales 2>/dev/null | grep -qx installed; then
    apt-get install -y -q locales
  fi
  if ! grep -qE '^zh_CN.UTF-8[[:space:]]+UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  fi
  locale-gen
fi
