#!/usr/bin/env bash
# tests/windows/run.sh BUILD OUT build: builds the Windows programs and the
# zip (tools/windows/build-windows.sh).
# tests/windows/run.sh BUILD OUT recorder: holds them, run under Wine, to the
# native build BUILD: the recorder's trace, music, frames, standard output
# and exit code for every card word, byte for byte; an output replaced and a
# run repeated onto its own outputs; --video with a stand-in ffmpeg.exe;
# the programs' imported DLLs and the zip's contents. Exit code 77 (skipped) where mingw-w64, Wine or zip is
# missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="$1"
out="$2"
what="$3"
skip() {
  echo "SKIPPED: $1; the Windows test needs g++-mingw-w64-x86-64-posix, wine, wine64, zip and ffmpeg (tools/packages-tests.txt)"
  exit 77
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null || skip "mingw-w64 is missing"
command -v wine >/dev/null || skip "wine is missing"
command -v zip >/dev/null || skip "zip is missing"
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || skip "ffmpeg is missing"

win="${DRAMOR_WIN_BUILD:-$top/build-windows}"
if [ "$what" = build ]; then
  exec "$top/tools/windows/build-windows.sh" "$win"
fi
version="$(sed -nE 's/^project\(dramor VERSION ([0-9.]+).*/\1/p' "$top/CMakeLists.txt")"
name="dramor-$version-win64"
dist="$win/dist/$name"
export WINEPREFIX="$win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

out="$out/$what"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- the zip: four programs that need nothing but Windows' own DLLs --------
listing="$(unzip -Z1 "$win/$name.zip" | LC_ALL=C sort)"
expected="$( (echo "$name/"; for f in dramor.exe dramor-record.exe dramor-pack.exe dramor-compose.exe README.txt \
  LICENSE.txt fnt.dat i01.das g01.das pic.dat intro.GDM resten.GDM blaha.GDM SB2x.MSE gus.mse sb16.mse sbpro.mse \
  sb1x.mse; do echo "$name/$f"; done) | LC_ALL=C sort)"
[ "$listing" = "$expected" ] || fail "the zip holds: $(echo "$listing" | tr '\n' ' ')"
# Windows' own: the system's DLLs (the C runtime msvcrt among them), never
# mingw's runtime, SDL, zlib or libopenmpt as DLLs of their own.
system_dlls=" kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll imm32.dll
  version.dll setupapi.dll winmm.dll dinput8.dll uuid.dll cfgmgr32.dll "
for exe in "$dist"/*.exe; do
  dlls="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p' | tr 'A-Z' 'a-z' | sort -u)"
  echo "$(basename "$exe") imports: $(echo "$dlls" | tr '\n' ' ')"
  for dll in $dlls; do
    [[ "$(echo $system_dlls)" == *"$dll"* ]] || fail "$(basename "$exe") needs $dll, which Windows does not have"
  done
done

# Each program's resources: the manifest (UTF-8 as its code page), its
# version (UTF-16 text) and the icon.
for exe in "$dist"/*.exe; do
  grep -q '<activeCodePage[^>]*>UTF-8<' "$exe" || fail "$(basename "$exe") has no UTF-8 manifest"
  x86_64-w64-mingw32-strings -el -n 3 "$exe" | grep -qx "$version" || fail "$(basename "$exe") has no version $version"
  x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.rsrc' || fail "$(basename "$exe") has no resources"
done

# The same bytes from the same tree: each program's header is dated as the
# last commit (as its files in the zip are), not as the build.
epoch="$(git -C "$top" log -1 --format=%ct 2>/dev/null || echo 946684800)"
dated="$(LC_ALL=C TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')"
for exe in "$dist"/*.exe; do
  header="$(LC_ALL=C TZ=UTC x86_64-w64-mingw32-objdump -p "$exe" | sed -nE 's/^Time\/Date\s+//p')"
  [ "$header" = "$dated" ] || fail "$(basename "$exe") is dated $header, not as the last commit ($dated)"
done

# ---- the recorder under Wine against the native one ------------------------
# Line ends are Windows' own on its standard output; every file is the same.
frames="0,1,700,1500-1502,3000,4500,6000"
native=("$build/dramor-record" --program "$build/dramor")
windows=(wine "$dist/dramor-record.exe")
record() {
  local who="$1" word="$2"
  shift 2
  local code=0
  mkdir -p "$who"
  if [ "$who" = native ]; then
    (cd "$who" && "${native[@]}" --quiet --trace "$word.trace" --wav "$word.wav" --frames "$frames" --png \
      --frames-dir "$word.frames" "$word" >"$word.out" 2>"$word.err") || code=$?
  else
    (cd "$who" && "${windows[@]}" --quiet --trace "$word.trace" --wav "$word.wav" --frames "$frames" --png \
      --frames-dir "$word.frames" "$word" >"$word.raw-out" 2>"$word.err") || code=$?
    tr -d '\r' <"$who/$word.raw-out" >"$who/$word.out"
  fi
  echo "$code" >"$who/$word.code"
}
same() {
  local word="$1" file="$2"
  if [ -d "native/$file" ]; then
    diff -r "native/$file" "windows/$file" >/dev/null || fail "$word: $file differs"
  else
    cmp -s "native/$file" "windows/$file" || fail "$word: $file differs"
  fi
}
for word in nosound gus sb1 sb2 sb16 sbpro; do
  record native "$word"
  record windows "$word"
  for f in "$word.code" "$word.out" "$word.err" "$word.trace" "$word.frames"; do same "$word" "$f"; done
  [ "$word" = nosound ] || same "$word" "$word.wav"
  echo "$word: exit $(cat "windows/$word.code"), $(wc -c <"windows/$word.wav") bytes of music, $(ls "windows/$word.frames" | wc -l) frames"
done
[ "$(ls native/sb16.frames | wc -l)" -eq 9 ] || fail "sb16: $(ls native/sb16.frames | wc -l) frames, not 9"

# A word the show refuses: its message and exit code.
code=0
(cd windows && "${windows[@]}" --quiet bogus >bogus.raw-out 2>bogus.err) || code=$?
ncode=0
(cd native && "${native[@]}" --quiet bogus >bogus.out 2>bogus.err) || ncode=$?
tr -d '\r' <windows/bogus.raw-out >windows/bogus.out
[ "$code" = "$ncode" ] || fail "bogus: exit $code, natively $ncode"
same bogus bogus.out

# The music to standard output: bytes, no line ends made of them.
(cd windows && "${windows[@]}" --quiet --wav - sb16 >stdout.wav 2>/dev/null) || fail "--wav - ended with $?"
(cd native && "${native[@]}" --quiet --wav - sb16 >stdout.wav 2>/dev/null)
same sb16 stdout.wav

# The same run again onto its own outputs (each replaced in place), and an
# output that replaces a file of the user's.
echo "the user's" >windows/sb16.trace
(cd windows && "${windows[@]}" --quiet --trace sb16.trace --wav sb16.wav --frames "$frames" --png \
  --frames-dir sb16.frames sb16 >/dev/null 2>again.err) || fail "a repeated run ended with $?: $(cat windows/again.err)"
for f in sb16.trace sb16.wav sb16.frames; do same "repeated sb16" "$f"; done
leftovers="$(find windows -name '.dramor-record-*' | wc -l)"
[ "$leftovers" -eq 0 ] || fail "$leftovers temporaries left behind"

# A run that fails once the show is over (a frame asked for beyond its
# end): exit code 1, the user's file kept, and the trace and music, still
# open as it fails, not left behind under their temporary names.
mkdir -p failing
echo "the user's" >failing/kept.trace
code=0
(cd failing && "${windows[@]}" --quiet --trace kept.trace --wav new.wav --frames 999999 --frames-dir f nosound \
  >/dev/null 2>failing.err) || code=$?
[ "$code" = 1 ] || fail "frames beyond the end: exit $code, not 1"
[ "$(ls -A failing | tr '\n' ' ')" = "f failing.err kept.trace " ] || fail "a failed run left: $(ls -A failing | tr '\n' ' ')"
[ "$(cat failing/kept.trace)" = "the user's" ] || fail "a failed run replaced the user's kept.trace"

# A path outside the ANSI code page reaches the file system whole (Wine
# names Unix files in UTF-8 only in a UTF-8 locale).
mkdir -p "windows/spår"
(cd windows && LANG=C.UTF-8 "${windows[@]}" --quiet --trace "spår/ö.trace" --frames 3000 --png \
  --frames-dir "spår/bilder" nosound >/dev/null 2>&1) || fail "a UTF-8 path: exit $?"
[ -f "windows/spår/ö.trace" ] && cmp -s "windows/spår/ö.trace" native/nosound.trace &&
  cmp -s "windows/spår/bilder/003000.png" native/nosound.frames/003000.png ||
  fail "the trace and frame in a UTF-8 folder are not the native ones: $(ls -R windows/spår | tr '\n' ' ')"

# ---- --video under Wine ------------------------------------------------------
# A stand-in ffmpeg.exe beside the recorder (the folder the recorder looks
# in after the PATH), built here: it runs the system's ffmpeg. The show is
# ended by Esc after a second and a half, so that the streams stay small.
mkdir -p video
cp "$dist/dramor-record.exe" "$dist/dramor.exe" "$dist"/*.dat "$dist"/*.das "$dist"/*.GDM "$dist"/*.MSE "$dist"/*.mse video/
x86_64-w64-mingw32-gcc-posix -O2 -municode -o video/ffmpeg.exe "$here/ffmpeg_under_wine.c"
windows_video=(env LANG=C.UTF-8 wine ./dramor-record.exe --quiet --keys 1500:esc)
native_video=("${native[@]}" --quiet --keys 1500:esc)
streams() {
  ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames,duration -of csv=p=0 "$1" 2>&1 | tr '\n' ' '
}
# The default container and codecs, into a folder named outside the ANSI
# code page: the same streams as the native video's.
mkdir -p "video/vidéo"
(cd video && "${windows_video[@]}" --video vidéo/show.mp4 --video-size 320x240 sb16 >/dev/null 2>video.err) ||
  fail "--video: $(cat video/video.err)"
(cd native && "${native_video[@]}" --video show.mp4 --video-size 320x240 sb16 >/dev/null)
[ "$(streams video/vidéo/show.mp4)" = "$(streams native/show.mp4)" ] ||
  fail "--video wrote streams $(streams video/vidéo/show.mp4), natively $(streams native/show.mp4)"
echo "--video under Wine: $(streams video/vidéo/show.mp4)($(stat -c %s video/vidéo/show.mp4) bytes)"
# Lossless, in parts made by three workers at once: every picture and the
# music decode to the native video's.
decoded() {
  ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | cut -d, -f6 | md5sum | cut -c1-32
  ffmpeg -v error -i "$1" -map 0:a -f md5 -
}
(cd video && "${windows_video[@]}" --jobs 3 --video-lossless --video lossless.mkv sb16 >/dev/null 2>video.err) ||
  fail "--video-lossless: $(cat video/video.err)"
(cd native && "${native_video[@]}" --video-lossless --video lossless.mkv sb16 >/dev/null)
[ "$(decoded video/lossless.mkv)" = "$(decoded native/lossless.mkv)" ] ||
  fail "the lossless video under Wine decodes otherwise than the native one"
# A part's encoder that fails: its message and the recorder's, exit code 1,
# the user's file kept and none of the recorder's temporaries left.
echo "the user's" >video/failed.mp4
code=0
(cd video && FFMPEG_STAND_IN_FAILS=nut "${windows_video[@]}" --video failed.mp4 sb16 >/dev/null 2>failed.raw-err) ||
  code=$?
tr -d '\r' <video/failed.raw-err >video/failed.err
[ "$code" = 1 ] || fail "a failing encoder: exit $code, not 1"
[ "$(cat video/failed.err)" = "ffmpeg stand-in: told to fail at nut
dramor-record: ffmpeg could not encode the pictures for failed.mp4 (its message is above)" ] ||
  fail "a failing encoder: $(cat video/failed.err)"
[ "$(cat video/failed.mp4)" = "the user's" ] || fail "a failing encoder: the user's failed.mp4 is gone"
# (The stand-in's own files may outlive it: Wine stops its Unix ffmpeg
# a moment after it, out of the recorder's reach.)
left="$(cd video && ls -A . vidéo | grep -E '^\.dramor-record-' | tr '\n' ' ' || true)"
[ -z "$left" ] || fail "--video left: $left"

# ---- the packer and the composer under Wine --------------------------------
# In place: the packed copy replaces the program it was made from.
cp "$dist/dramor-pack.exe" packed.exe
wine "$dist/dramor-pack.exe" packed.exe packed.exe "$top/data/pic.dat" 2>pack.err ||
  fail "the packer, packing in place: $(cat pack.err)"
"$build/dramor-pack" native-packed.exe "$dist/dramor-pack.exe" "$top/data/pic.dat"
cmp -s packed.exe native-packed.exe || fail "the packer under Wine packs otherwise than natively"
wine "$dist/dramor-compose.exe" "$top/data/songs/intro.score" intro.GDM 2>compose.err || fail "the composer: $(cat compose.err)"
cmp -s intro.GDM "$top/data/intro.GDM" || fail "the composer's intro.GDM differs from data/intro.GDM"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "the Windows programs under Wine match the native ones"
