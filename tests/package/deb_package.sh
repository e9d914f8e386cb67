#!/usr/bin/env bash
# The .deb people install, made by CPack from this build into a scratch folder and judged by
# Debian's own tools: its control fields (the Depends line against what the unpacked programs
# really link to), its files, and the unpacked programs run once.
for tool in dpkg-deb dpkg readelf ldd; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/package_lib.sh"
make_package DEB
shopt -s nullglob
debs=("$tmp"/packages/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: cpack made ${#debs[@]} .deb files"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = deadkeys ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$DEADKEYS_VERSION" ] || fail "Version: $(field Version), wanted $DEADKEYS_VERSION"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
dpkg-deb -I "$deb" >"$tmp/info" || fail "dpkg-deb -I cannot read the package"

dpkg -x "$deb" "$tmp/root" || { echo "FAIL: dpkg -x"; exit 1; }
for file in usr/bin/deadkeys usr/bin/kbdtable usr/share/man/man1/deadkeys.1 \
  usr/share/man/man1/kbdtable.1 usr/share/bash-completion/completions/kbdtable \
  usr/share/zsh/site-functions/_kbdtable; do
  [ -f "$tmp/root/$file" ] || fail "not in the package: $file"
done
extra=$(cd "$tmp/root" && find . -type f | sed 's|^\./||' | grep -vE '^usr/(bin|share/(man/man1|bash-completion/completions|zsh/site-functions))/' || true)
[ -z "$extra" ] || fail "files the package should not hold: $extra"

# Depends names the package of every shared library a program needs, and nothing when they
# need none (static programs).
depends=$(field Depends)
needed=$(for program in "$tmp"/root/usr/bin/*; do
  readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u)
if [ -z "$needed" ]; then
  [ -z "$depends" ] || fail "static programs, yet Depends: $depends"
else
  arch=$(dpkg --print-architecture)
  for library in $needed; do
    # The file the loader takes, not a namesake of another architecture (/lib32/libc.so.6).
    path=$(ldd "$tmp"/root/usr/bin/* | sed -n "s|^\s*$library => \(/[^ ]*\).*|\1|p" | head -n 1)
    owner=$({ dpkg -S "$path" || dpkg -S "$(realpath "$path")" ||
      dpkg -S "*/$library" | grep "^[^ ]*:$arch: "; } 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || { fail "no installed package holds $library"; continue; }
    [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
      fail "the programs need $library (from $owner), which Depends does not name: '$depends'"
  done
fi
for program in "$tmp"/root/usr/bin/*; do
  readelf -S "$program" | grep -q '\.debug_info' && fail "$(basename "$program") is not stripped"
done

# The unpacked programs run.
[ "$("$tmp/root/usr/bin/deadkeys" --version)" = "deadkeys $DEADKEYS_VERSION" ] || fail "deadkeys --version"
[ "$("$tmp/root/usr/bin/kbdtable" --version)" = "kbdtable $DEADKEYS_VERSION" ] || fail "kbdtable --version"
"$tmp/root/usr/bin/kbdtable" show "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM/KBDSP.KBD" >"$tmp/show" 2>&1 ||
  fail "kbdtable show of the sample: $(cat "$tmp/show")"
grep -q '^Dead key 5: ~ (0x7E), 4 entries$' "$tmp/show" || fail "kbdtable show: $(head -n 5 "$tmp/show")"
bash --norc -c "source '$tmp/root/usr/share/bash-completion/completions/kbdtable' && complete -p kbdtable" \
  >/dev/null 2>&1 || fail "the bash completion does not load"

if [ "$failures" -ne 0 ]; then
  cat "$tmp/info"
  exit 1
fi
echo "all passed: $(basename "$deb"), Depends: ${depends:-(none)}"
