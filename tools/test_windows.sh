#!/usr/bin/env bash
# Builds the Windows programs and every test that needs no POSIX with MinGW-w64 and runs them
# under wine, in a wine prefix of the build's own; the whole runs are compared with the POSIX
# build in build/ (made before, or beside: POSIX_BUILD_STATUS names a file that holds its exit
# status once it has ended). Also checks that the installed programs need no DLL beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# When other stages run beside this one: fewer compile jobs, and a lower priority for them;
# TEST_JOBS, the tests run at once.
builds=${JOBS:-$jobs}
compile=(nice -n "${BUILD_NICENESS:-0}")
toolchain="$PWD/cmake/mingw-w64.cmake"
deps="$PWD/build-win-deps"
build="$PWD/build-win"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
wineserver=$(dirname "$(dpkg -L wine64 | grep '/wine64$' | head -n 1)")/wineserver64

# Whatever started a wine server for this prefix, it is stopped at the end.
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
trap stop_wine EXIT

# A new prefix takes wine half a minute to make: made beside the builds, waited for before the
# tests.
mkdir -p "$build"
prefix_made=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$(dirname "$wineserver")/wine64" wineboot -i >/dev/null 2>&1 &
  prefix_made=$!
fi

echo "== GoogleTest for MinGW-w64"
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$deps/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF >/dev/null  # no test mocks
  "${compile[@]}" ninja -C "$deps/build" -j "$builds" install >/dev/null
fi

echo "== Windows build"
# Line tables only: nothing here reads more of the debugging information, which would take
# half the build's time.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DDEADKEYS_BENCHMARKS=OFF -DGTest_DIR="$deps/lib/cmake/GTest" -DDEADKEYS_POSIX_BUILD="$PWD/build" >/dev/null
"${compile[@]}" ninja -C "$build" -j "$builds"

echo "== installed without DLLs of their own"
rm -rf "$build/installed"
cmake --install "$build" --prefix "$build/installed" >/dev/null
for exe in "$build"/installed/bin/*.exe; do
  # Only the system's own DLLs: no C++ runtime, libgcc or winpthread beside the program.
  foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
    grep -viE '^(kernel32|msvcrt|shell32|user32|advapi32)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "$exe needs: $foreign" >&2
    exit 1
  fi
done

echo "== tests under wine"
# Beside the POSIX build (tools/test.sh runs them side by side): its programs are what the whole
# runs are compared with, so they are waited for.
if [ -n "${POSIX_BUILD_STATUS:-}" ]; then
  until [ -s "$POSIX_BUILD_STATUS" ]; do sleep 1; done
  if [ "$(cat "$POSIX_BUILD_STATUS")" != 0 ]; then
    echo "the POSIX build failed: no programs to compare the Windows runs with" >&2
    exit 1
  fi
fi
[ -z "$prefix_made" ] || wait "$prefix_made" || true
[ -f "$WINEPREFIX/system.reg" ] || "$(dirname "$wineserver")/wine64" wineboot -i >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j "${TEST_JOBS:-$jobs}"
