#!/bin/sh
# Starts Tovrane from the build folder given (default build/).
set -eu
build=$(cd "${1:-build}" && pwd)
exec "$build/bin/Tovrane"
