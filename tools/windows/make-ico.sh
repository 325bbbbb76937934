#!/usr/bin/env bash
# tools/windows/make-ico.sh OUT PNG...: a Windows icon file holding the PNG
# pictures as they are (the form Windows takes since Vista), largest last.
set -euo pipefail
out="$1"
shift
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
{
  le16 0; le16 1; le16 $#
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    # The PNG's own width and height, from its header (0 stands for 256).
    w=$(od -An -tu1 -j18 -N2 "$png" | awk '{ print $1 * 256 + $2 }')
    h=$(od -An -tu1 -j22 -N2 "$png" | awk '{ print $1 * 256 + $2 }')
    size=$(stat -c %s "$png")
    printf "\\x$(printf %02x $((w & 255)))\\x$(printf %02x $((h & 255)))\\x00\\x00"
    le16 1; le16 32; le32 "$size"; le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} >"$out.tmp"
mv "$out.tmp" "$out"
