#!/usr/bin/env bash
# The card as a real browser draws it: the Spanish sample's card headless to PNG and to PDF,
# the PDF one A4 page and the PNG not blank; the Portuguese sample's card and that of a full
# 255-entry table also print on one page. Skipped where Chromium is not installed.
# CARD_PNG=FILE keeps the Spanish sample's screenshot (how the README's picture is made).
set -u
if ! command -v chromium >/dev/null 2>&1; then
  echo "SKIP: chromium is not installed (apt-get install chromium)"
  exit 77
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# chromium ARGS... PAGE.html: a headless run with a profile of its own, cut off if it hangs.
chromium_run() {
  local profile
  profile="$(mktemp -d "$tmp/profile.XXXXXX")"
  local flags=(--headless --disable-gpu --disable-quic --no-first-run
    --disable-background-networking --disable-component-update --disable-sync
    --user-data-dir="$profile")
  # Its sandbox refuses to start as root, as CI runs.
  [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
  timeout 90 chromium "${flags[@]}" "$@" >"$tmp/chromium.log" 2>&1 ||
    { echo "chromium failed:"; cat "$tmp/chromium.log"; }
}

# print_pdf NAME PAGE.html: prints the page and checks it fills exactly one A4 page.
print_pdf() {
  local name=$1 page=$2 pdf="$tmp/$1.pdf"
  chromium_run --no-pdf-header-footer --print-to-pdf="$pdf" "file://$page"
  [ -s "$pdf" ] || { fail "$name: no PDF written"; return; }
  # Page objects only: the page tree is /Type /Pages.
  local pages
  pages=$(grep -a -o -E '/Type ?/Page([^s]|$)' "$pdf" | wc -l)
  [ "$pages" -eq 1 ] || fail "$name: the card prints on $pages pages, not one"
  # A4 is 595 x 842 points.
  grep -a -q -E '/MediaBox \[0 0 59[45]\.[0-9]+ 84[12]\.[0-9]+\]' "$pdf" ||
    fail "$name: the page is not A4: $(grep -a -o -E '/MediaBox \[[^]]*\]' "$pdf" | head -1)"
}

# Dated 2026-12-22 12:00 UTC, so the page is the same on every run.
export SOURCE_DATE_EPOCH=1797940800
cd "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM" || exit 1
for layout in KBDSP.KBD KBDPO.KBD; do
  "$KBDTABLE_BIN" card "$layout" -o "$tmp/$layout.html" || fail "card $layout ended with status $?"
  grep -q '<li>Date: 2026-12-22</li>' "$tmp/$layout.html" || fail "$layout: not dated by SOURCE_DATE_EPOCH"
  print_pdf "$layout" "$tmp/$layout.html"
done

chromium_run --window-size=900,900 --hide-scrollbars --screenshot="$tmp/KBDSP.png" "file://$tmp/KBDSP.KBD.html"
if [ -s "$tmp/KBDSP.png" ]; then
  "$PNG_INK_BIN" "$tmp/KBDSP.png" || fail "the screenshot of the Spanish card is blank"
  [ -n "${CARD_PNG:-}" ] && cp "$tmp/KBDSP.png" "$CARD_PNG"
else
  fail "no screenshot written"
fi

"$WRITE_FULL_TABLE_BIN" "$tmp/FULL.KBD" || exit 1
"$KBDTABLE_BIN" card "$tmp/FULL.KBD" -o "$tmp/FULL.html" || fail "card of the full table ended with status $?"
print_pdf FULL "$tmp/FULL.html"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
