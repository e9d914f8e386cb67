# What the package checks share: a scratch folder, a count of failures, and the package CPack
# makes there from this build. Sourced by *_package.sh.
set -u
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# make_package GENERATOR: the build's package of that kind, in $tmp/packages; a failure of
# CPack ends the check with its log.
make_package() {
  cpack --config "$BUILD_DIR/CPackConfig.cmake" -G "$1" -B "$tmp/packages" >"$tmp/cpack.log" 2>&1 &&
    return
  cat "$tmp/cpack.log"
  exit 1
}
