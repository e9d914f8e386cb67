#!/usr/bin/env bash
# What the tests need from a fresh Debian machine, installed when missing: as root with apt-get,
# otherwise the one command that installs it is printed and the test command stops. Run by
# tools/test.sh before anything else; the programs themselves need none of it.
set -euo pipefail

# The builds: the normal one (gcc), the fuzzing and sanitizer ones (clang and its runtime), the
# Windows one (MinGW-w64, wine, GoogleTest's sources to build for it); the end-to-end runs in a
# real terminal (tmux).
needed=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
        tmux g++-mingw-w64-x86-64-posix wine wine64 googletest)
# kbdtable's zsh completion is run in zsh.
needed+=(zsh)
# The card's browser test: Chromium, a monospace font with the Latin-1 glyphs, PNG reading.
needed+=(chromium fonts-dejavu-core libpng-dev)
# The disk-image tests' judges: mkfs.fat and fsck.fat, mtools, qemu-img and qemu-io.
needed+=(dosfstools mtools qemu-utils)
# The .deb's Depends line: CPack runs dpkg-shlibdeps on what `file` calls dynamically linked.
needed+=(dpkg-dev file)

command -v dpkg >/dev/null || { echo "test_tools.sh: not a Debian machine: install by hand: ${needed[*]}" >&2; exit 1; }
missing=()
for package in "${needed[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
((${#missing[@]})) || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "the tests need packages this machine lacks; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
