#!/usr/bin/env bash
# Builds the benchmarks' Go peer (this folder) into BUILD_FOLDER/peer/peer and prints its
# path. Needs golang-go; the Go cache stays inside the build folder.
#
#   bench/peer/build.sh BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:?build folder}/peer" && cd "$1/peer" && pwd)
(cd "$here" && GOCACHE="$out/gocache" GO111MODULE=off go build -o "$out/peer" .)
echo "$out/peer"
