# Sourced by each benchmark: checks the argument (BUILD_DIR), sets $build,
# $here and $media, and makes the benchmark media if they are missing.
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
media=$build/bench-media
sh "$here/media.sh" "$build"
