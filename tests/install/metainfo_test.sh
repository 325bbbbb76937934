#!/usr/bin/env bash
# metainfo_test.sh METAINFO SCREENSHOTS: the AppStream metadata as a software
# centre shows it: at least one screenshot, each image the file of its name
# in SCREENSHOTS at the size the metadata states, one default screenshot, a
# caption each, and a description for every release.
set -uo pipefail
meta="$1" shots="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
xml="$(tr '\n' ' ' <"$meta")"
images="$(grep -o '<image[^>]*>[^<]*</image>' <<<"$xml")"
[ -n "$images" ] || fail "no screenshot"
[ "$(grep -o '<screenshot type="default">' <<<"$xml" | wc -l)" = 1 ] || fail "not one default screenshot"
[ "$(grep -o '<screenshot[ >]' <<<"$xml" | wc -l)" = "$(grep -o '<caption>' <<<"$xml" | wc -l)" ] ||
  fail "a screenshot without a caption"
while read -r image; do
  file="$shots/$(sed 's#.*/\([^/<]*\)</image>#\1#' <<<"$image")"
  [ -f "$file" ] || fail "no $file for $image"
  want="$(sed 's#.*width="\([0-9]*\)" height="\([0-9]*\)".*#\1x\2#' <<<"$image")"
  if command -v identify >/dev/null; then
    [ "$(identify -format %wx%h "$file")" = "$want" ] || fail "$file is not $want"
  fi
done <<<"$images"
releases="$(grep -o '<release [^>]*>' <<<"$xml" | wc -l)"
[ "$releases" -ge 1 ] || fail "no release"
[ "$(grep -o '<release [^>]*> *<description>' <<<"$xml" | wc -l)" = "$releases" ] || fail "a release without notes"
grep -q '<developer_name>' <<<"$xml" || fail "no developer"
echo "metainfo: ok"
