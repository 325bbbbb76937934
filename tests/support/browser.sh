# Sourced by the tests that run headless Chromium through puppeteer-core:
#   find_chromium            sets $chromium, or exits 77 (skipped) naming what is missing
#   install_puppeteer DIR    puppeteer-core as tests/web/package-lock.json pins it, in DIR once
support_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
skip() {
  echo "SKIPPED: $1; the browser tests need chromium-headless-shell (or chromium), nodejs and npm (tools/packages-tests.txt)"
  exit 77
}
find_chromium() {
  command -v node >/dev/null || skip "node is missing"
  command -v npm >/dev/null || skip "npm is missing"
  chromium=""
  for c in chromium-headless-shell chromium; do
    if command -v "$c" >/dev/null; then
      chromium="$(command -v "$c")"
      break
    fi
  done
  [ -n "$chromium" ] || skip "Chromium is missing"
}
install_puppeteer() {
  local lock_dir="$support_dir/../web"
  if ! cmp -s "$lock_dir/package-lock.json" "$1/package-lock.json" 2>/dev/null ||
     [ ! -d "$1/node_modules/puppeteer-core" ]; then
    mkdir -p "$1"
    cp "$lock_dir/package.json" "$lock_dir/package-lock.json" "$1/"
    (cd "$1" && npm ci --no-audit --no-fund --loglevel=error >&2)
  fi
}
