#!/usr/bin/env bash
# The Windows .zip people unpack, made by CPack from this build into a scratch folder: its
# members exactly, the README with its version and CR LF line ends, and the unpacked programs
# run once under wine.
source "$(dirname "$0")/package_lib.sh"
make_package ZIP
top="deadkeys-$DEADKEYS_VERSION-windows-x64"
zip="$tmp/packages/$top.zip"
[ -f "$zip" ] || { echo "FAIL: no $top.zip: $(ls "$tmp/packages")"; exit 1; }

members=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
wanted=$(printf '%s\n' "$top/README.txt" "$top/bin/deadkeys.exe" "$top/bin/kbdtable.exe" | sort)
[ "$members" = "$wanted" ] || fail "the members are:
$members
wanted:
$wanted"

(cd "$tmp" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack the zip"; exit 1; }
readme="$tmp/$top/README.txt"
head -n 1 "$readme" | grep -q "^deadkeys $DEADKEYS_VERSION for Windows" || fail "README title: $(head -n 1 "$readme")"
grep -q '@' "$readme" && fail "README holds a variable left unreplaced: $(grep '@' "$readme")"
lines=$(wc -l <"$readme")
crlf=$(grep -c $'\r$' "$readme")
[ "$lines" -eq "$crlf" ] || fail "README: $crlf of $lines lines end with CR LF"
for exe in deadkeys kbdtable; do
  file "$tmp/$top/bin/$exe.exe" | grep -q 'PE32+ executable (console) x86-64' ||
    fail "$exe.exe: $(file "$tmp/$top/bin/$exe.exe")"
  x86_64-w64-mingw32-objdump -h "$tmp/$top/bin/$exe.exe" | grep -q '\.debug_info' &&
    fail "$exe.exe is not stripped"
done

if [ -n "${DEADKEYS_WINE64:-}" ]; then
  export WINEPREFIX="$DEADKEYS_WINEPREFIX" WINEDEBUG=-all
  for exe in deadkeys kbdtable; do
    version=$("$DEADKEYS_WINE64" "$tmp/$top/bin/$exe.exe" --version | tr -d '\r')
    [ "$version" = "$exe $DEADKEYS_VERSION" ] || fail "$exe.exe --version under wine: $version"
  done
fi

[ "$failures" -eq 0 ] || exit 1
echo "all passed: $top.zip"
