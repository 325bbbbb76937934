#!/usr/bin/env bash
# tools/windows/build-windows.sh [OUT]: builds the show for 64-bit Windows
# with Debian's mingw-w64 into OUT (default build-windows/ at the top of the
# tree), and packs dramor-VERSION-win64.zip there.
#
#   OUT/libs/      zlib, SDL2 and libopenmpt from Debian's own source packages
#                  (the versions of the native -dev packages, so that the
#                  music sounds the same sample for sample), compiled once
#                  into a cache outside the tree (see below) and copied in
#   OUT/build/     the CMake build of the four programs (the packer runs
#                  under Wine at build time)
#   OUT/dist/      what the zip holds: the programs, stripped, the picture
#                  packed into dramor.exe again, the data files, README.txt
#                  and LICENSE
#
# It needs x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64-posix), wine
# and zip.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(realpath -m "${1:-$top/build-windows}")"
jobs="${DRAMOR_JOBS:-$(nproc 2>/dev/null || echo 2)}"
triple=x86_64-w64-mingw32
cxx="$triple-g++-posix"
cc="$triple-gcc-posix"
say() { echo "build-windows.sh: $*" >&2; }
for tool in "$cxx" "$cc" "$triple-windres" "$triple-strip" wine zip; do
  command -v "$tool" >/dev/null || { say "$tool is missing (tools/packages-tests.txt lists the packages)"; exit 1; }
done
# Wine keeps its own Windows folder; a private one beside the build, made
# once, so that the user's is left alone and two builds never share one.
export WINEPREFIX="${WINEPREFIX:-$out/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$out"

# ---- the libraries ---------------------------------------------------------
# Fetched by tools/apt-source.sh (Debian's patches applied), built static
# once per machine into a cache outside the tree (DRAMOR_WIN_CACHE, default
# ~/.cache/dramor), named after the three versions, the compiler's and this
# recipe, so that a fresh clone copies them in a moment.
source_version() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }
zlib_v="$(source_version zlib1g-dev)"
sdl_v="$(source_version libsdl2-dev)"
mpt_v="$(source_version libopenmpt-dev)"
for v in "$zlib_v" "$sdl_v" "$mpt_v"; do
  [ -n "$v" ] || { say "zlib1g-dev, libsdl2-dev and libopenmpt-dev must be installed (their versions are built)"; exit 1; }
done
opt_flags="-O2"
mpt_flags="-std=c++17 $opt_flags -fexceptions -DLIBOPENMPT_BUILD"
recipe="$(sed -n '/^# ---- the libraries/,/^# ---- the programs/p' "${BASH_SOURCE[0]}" | sha256sum | cut -c1-12)"
key="$(printf '%s\n' "$zlib_v" "$sdl_v" "$mpt_v" "$($cxx --version | head -n 1)" "$recipe" | sha256sum | cut -c1-12)"
cache="${DRAMOR_WIN_CACHE:-${XDG_CACHE_HOME:-${HOME:-$out}/.cache}/dramor}"
cached="$cache/win64-libs-$key"
if [ ! -f "$cached/lib/libopenmpt.a" ]; then
  started=$SECONDS
  mkdir -p "$cache"
  # Made in a folder of its own and moved into place whole, so that two
  # builds at once never see half of it.
  work="$(mktemp -d "$cache/.win64-libs-XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  prefix="$work/prefix"
  mkdir -p "$prefix"/{include,lib/pkgconfig}
  say "fetching the sources of zlib $zlib_v, SDL2 $sdl_v and libopenmpt $mpt_v"
  "$top/tools/apt-source.sh" "$work/src" "zlib=$zlib_v" "libsdl2=$sdl_v" "libopenmpt=$mpt_v"

  say "compiling zlib"
  zsrc="$(echo "$work"/src/zlib-*/)"
  # The library's C files alone (Debian's source leaves out zlib's own
  # Windows makefile).
  mkdir -p "$work/zlib-obj"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
           trees uncompr zutil; do
    "$cc" $opt_flags -c "$zsrc/$c.c" -o "$work/zlib-obj/$c.o" &
  done
  wait
  "$triple-ar" rcs "$prefix/lib/libz.a" "$work"/zlib-obj/*.o
  cp "$zsrc/zlib.h" "$zsrc/zconf.h" "$prefix/include/"

  say "compiling SDL2"
  ssrc="$(echo "$work"/src/libsdl2-*/)"
  cmake -S "$ssrc" -B "$work/sdl-build" -DCMAKE_TOOLCHAIN_FILE="$top/tools/windows/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON >"$work/sdl-configure.log" 2>&1 ||
    { tail -n 30 "$work/sdl-configure.log" >&2; exit 1; }
  cmake --build "$work/sdl-build" -j "$jobs" >"$work/sdl-build.log" 2>&1 ||
    { tail -n 30 "$work/sdl-build.log" >&2; exit 1; }
  cmake --install "$work/sdl-build" >/dev/null
  # Found wherever the cache is copied; and the programs are console
  # programs (the exit screen's text goes to the console), not -mwindows.
  sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' -e 's/ -mwindows//g' "$prefix/lib/pkgconfig/sdl2.pc"

  # The library's own source list, as its Makefile.am gives it to automake:
  # the same files as the native library, compiled with the same options.
  say "compiling libopenmpt"
  msrc="$(echo "$work"/src/libopenmpt-*/)"
  sed -nE 's/^(MPT_FILES_(SRC_MPT|SRC_OPENMPT|COMMON|SOUNDBASE|SOUNDLIB|SOUNDDSP)|libopenmpt_la_SOURCES) \+= (.*\.cpp)$/\3/p' \
    "$msrc/Makefile.am" >"$work/mpt-sources"
  mkdir -p "$work/mpt-obj" "$prefix/include/libopenmpt"
  export msrc work mpt_flags cxx
  xargs -P "$jobs" -I{} sh -c 'o="$work/mpt-obj/$(echo {} | tr / _).o";
      $cxx $mpt_flags -I"$msrc" -I"$msrc/src" -I"$msrc/common" -I"$msrc/build/svn_version" -w -c "$msrc/{}" -o "$o"' \
    <"$work/mpt-sources"
  "$triple-ar" rcs "$prefix/lib/libopenmpt.a" "$work"/mpt-obj/*.o
  cp "$msrc"/libopenmpt/*.h "$msrc"/libopenmpt/*.hpp "$prefix/include/libopenmpt/"
  cat >"$prefix/lib/pkgconfig/libopenmpt.pc" <<PC
prefix=\${pcfiledir}/../..
Name: libopenmpt
Description: libopenmpt $mpt_v, static, for Windows
Version: ${mpt_v%%-*}
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lopenmpt
PC
  mv -T "$prefix" "$cached" 2>/dev/null || [ -f "$cached/lib/libopenmpt.a" ]
  rm -rf "$work"
  trap - EXIT
  say "libraries compiled in $((SECONDS - started)) s into $cached"
fi
libs="$out/libs"
if [ "$(cat "$libs/key" 2>/dev/null)" != "$key" ]; then
  rm -rf "$libs"
  cp -r "$cached" "$libs"
  echo "$key" >"$libs/key"
fi

# ---- the programs ----------------------------------------------------------
project_version="$(sed -nE 's/^project\(dramor VERSION ([0-9.]+).*/\1/p' "$top/CMakeLists.txt")"
programs=(dramor dramor-record dramor-pack dramor-compose)
build="$out/build"
started=$SECONDS
# Wine makes its Windows folder at the first program it runs (a few
# seconds); made here, before the build runs the packer under it.
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || true
say "building ${programs[*]} ($jobs jobs)"
log="$out/build.log"
if ! { DRAMOR_WIN_PREFIX="$libs" PKG_CONFIG_LIBDIR="$libs/lib/pkgconfig" PKG_CONFIG_PATH="" \
         cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/tools/windows/mingw-w64.cmake" \
           -DCMAKE_BUILD_TYPE=Release -DDRAMOR_BUILD_TESTS=OFF &&
       cmake --build "$build" -j "$jobs" --target "${programs[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  say "the build failed; the whole log is in $log"
  exit 1
fi

# ---- the zip ---------------------------------------------------------------
# Stripped, and the picture packed into dramor.exe again after (stripping
# drops what was appended behind the program).
name="dramor-$project_version-win64"
dist="$out/dist/$name"
rm -rf "$out/dist"
mkdir -p "$dist"
# The same bytes from the same tree: every file dated as the last commit,
# and the programs' headers too (strip would write the time it runs).
epoch="$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 946684800)"
for p in "${programs[@]}"; do
  SOURCE_DATE_EPOCH="$epoch" "$triple-strip" -o "$dist/$p.exe" "$build/$p.exe"
done
wine "$build/dramor-pack.exe" "$dist/dramor.exe" "$dist/dramor.exe" "$top/data/pic.dat" >/dev/null
data_files="$(sed -n '/^set(DRAMOR_DATA_FILES/,/)/p' "$top/data/CMakeLists.txt" | tr -d '()' | tail -n +2 | tr -s ' \n' ' ')"
for f in $data_files; do
  cp "$top/data/$f" "$dist/"
done
# Notepad wants CRLF line ends.
sed 's/$/\r/' "$top/tools/windows/README.txt" >"$dist/README.txt"
sed 's/$/\r/' "$top/LICENSE" >"$dist/LICENSE.txt"
stamp="$(TZ=UTC date -d "@$epoch" +%Y%m%d%H%M.%S)"
TZ=UTC find "$out/dist" -exec touch -h -t "$stamp" {} +
rm -f "$out/$name.zip"
(cd "$out/dist" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$out/$name.zip" -@)
say "built in $((SECONDS - started)) s: $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
