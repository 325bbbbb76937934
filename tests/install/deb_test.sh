#!/usr/bin/env bash
# deb_test.sh BUILD EXPECTED: makes the Debian package of BUILD and checks that
# it holds exactly the installed files under /usr, and that lintian (where
# installed) finds no error in it.
set -euo pipefail
build="$1" expected="$2"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
deb=("$tmp"/dramor_*.deb)
[ -f "${deb[0]}" ] || fail "cpack made no dramor_*.deb"
dpkg-deb -c "${deb[0]}" | awk '$1 !~ /^d/ { print $6 }' | sed 's#^\./usr/##' | LC_ALL=C sort >"$tmp/packaged.txt"
diff -u "$expected" "$tmp/packaged.txt" || fail "the package's files differ from the install"
[ "$(dpkg-deb -f "${deb[0]}" Section)" = games ] || fail "section"
dpkg-deb -f "${deb[0]}" Depends | grep -q libsdl2 || fail "no dependency on SDL2 computed"

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "${deb[0]}" 2>/dev/null | tee "$tmp/lintian.txt"
  ! grep -q "^E:" "$tmp/lintian.txt" || fail "lintian reports errors"
fi
echo "package ${deb[0]##*/}: ok"
