# Sourced by each benchmark: checks the argument (BUILD_DIR), sets $build,
# $here and $media, makes the benchmark media if they are missing, and
# gives work_folder.
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
media=$build/bench-media
sh "$here/media.sh" "$build"

# work_folder NAME: $media/NAME made afresh as $work and the current folder,
# removed on exit; links there to ../MEDIA keep every output beside them.
work_folder() {
  work=$media/$1
  rm -rf "$work"
  mkdir -p "$work"
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}
