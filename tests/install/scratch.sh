# Sourced by the install tests: a fresh folder, $scratch, removed at the
# end, and fail, which says what is wrong and ends the test.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
