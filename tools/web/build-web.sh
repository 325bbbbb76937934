#!/usr/bin/env bash
# tools/web/build-web.sh [OUT]: builds the show for a web browser with
# Debian's emscripten into OUT (default build-web/ at the top of the tree).
#
#   OUT/openmpt/   libopenmpt from Debian's own source package, compiled once
#                  with em++ (the version of the native library, so the music
#                  sounds the same sample for sample), copied from a cache
#                  outside the tree (see below)
#   OUT/obj/       the show's objects
#   OUT/site/      the page, all a web space needs: index.html,
#                  dramor-page.js, dramor.js (the program, its wasm and its
#                  data files in one), poster.png and favicon.png
#
# Serve OUT/site with tools/web/serve or any static server, or open
# OUT/site/index.html from the disk.
#
# The packed program file (the show's picture inside it) is made with the
# native dramor-pack, the poster with the native dramor-record;
# DRAMOR_NATIVE_BUILD names the native build folder (default build/, which
# ./run and ./run-tests make).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(realpath -m "${1:-$top/build-web}")"
native="${DRAMOR_NATIVE_BUILD:-$top/build}"
jobs="${DRAMOR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Debian's emscripten finds its JavaScript modules (acorn, terser) only
# through Node's module path.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
command -v em++ >/dev/null || { echo "build-web.sh: em++ is missing (apt-get install emscripten)" >&2; exit 1; }
[ -x "$native/dramor-pack" ] || {
  echo "build-web.sh: $native/dramor-pack is missing: build the native programs first (tools/setup.sh)" >&2
  exit 1
}
mkdir -p "$out"

# ---- libopenmpt ------------------------------------------------------------
# The source of the version the native build links (its Debian patches
# applied), fetched by tools/apt-source.sh.
# Compiled once per machine: the library and its headers are kept in a cache
# outside the tree (DRAMOR_WEB_CACHE, default ~/.cache/dramor), named after
# its version, the compiler's and the flags, so that a fresh clone copies
# them in a moment and a change of any of the three compiles anew.
version="$(dpkg-query -W -f='${source:Version}' libopenmpt-dev 2>/dev/null || true)"
[ -n "$version" ] || { echo "build-web.sh: libopenmpt-dev is not installed" >&2; exit 1; }
mpt_flags="-std=c++17 -O2 -fexceptions -DLIBOPENMPT_BUILD"
key="$(printf '%s\n' "$version" "$(em++ --version | head -n 1)" "$mpt_flags" | sha256sum | cut -c1-12)"
cache="${DRAMOR_WEB_CACHE:-${XDG_CACHE_HOME:-${HOME:-$out}/.cache}/dramor}"
cached="$cache/libopenmpt-$version-$key"
if [ ! -f "$cached/libopenmpt.a" ]; then
  mkdir -p "$cache"
  # Made in a folder of its own and moved into place whole, so that two
  # builds at once never see half of it.
  work="$(mktemp -d "$cache/.libopenmpt-XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  echo "build-web.sh: fetching libopenmpt $version source" >&2
  "$top/tools/apt-source.sh" "$work/src" "libopenmpt=$version"
  src="$(echo "$work"/src/libopenmpt-*/)"
  # The library's own source list, as its Makefile.am gives it to automake
  # (its configure script cannot cross-compile with em++).
  sed -nE 's/^(MPT_FILES_(SRC_MPT|SRC_OPENMPT|COMMON|SOUNDBASE|SOUNDLIB|SOUNDDSP)|libopenmpt_la_SOURCES) \+= (.*\.cpp)$/\3/p' \
    "$src/Makefile.am" >"$work/sources"
  mkdir -p "$work/obj" "$work/entry/include/libopenmpt"
  echo "build-web.sh: compiling libopenmpt ($(wc -l <"$work/sources") files, $jobs jobs)" >&2
  export src work mpt_flags
  xargs -P "$jobs" -I{} sh -c 'o="$work/obj/$(echo {} | tr / _).o";
      em++ $mpt_flags -I"$src" -I"$src/src" -I"$src/common" -I"$src/build/svn_version" -w -c "$src/{}" -o "$o"' \
    <"$work/sources"
  emar rcs "$work/entry/libopenmpt.a" "$work"/obj/*.o
  cp "$src"/libopenmpt/*.h "$src"/libopenmpt/*.hpp "$work/entry/include/libopenmpt/"
  # Another build may have put the same in place meanwhile.
  mv -T "$work/entry" "$cached" 2>/dev/null || [ -f "$cached/libopenmpt.a" ]
  rm -rf "$work"
  trap - EXIT
fi
mpt="$out/openmpt"
if [ "$(cat "$mpt/version" 2>/dev/null)" != "$version-$key" ]; then
  rm -rf "$mpt"
  mkdir -p "$mpt"
  cp -r "$cached/libopenmpt.a" "$cached/include" "$mpt/"
  echo "$version-$key" >"$mpt/version"
fi

# ---- the show and the page -------------------------------------------------
project_version="$(sed -nE 's/^project\(dramor VERSION ([0-9.]+).*/\1/p' "$top/CMakeLists.txt")"
make -s -j "$jobs" -f "$top/tools/web/web.mk" TOP="$top" OUT="$out" NATIVE="$native" VERSION="$project_version"
echo "build-web.sh: the page is in $out/site (serve it with tools/web/serve $out/site)" >&2
