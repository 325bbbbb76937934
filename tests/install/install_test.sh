#!/usr/bin/env bash
# install_test.sh BUILD EXPECTED CONFIGURED_DATA_DIR HARDENED: installs BUILD
# into a temporary prefix as a packager does (stripped) and checks what a
# user of that prefix gets: exactly the expected files, a dramor that still
# carries its picture, programs hardened (HARDENED 1: as the build was
# configured), and a show that runs from an empty folder on the installed
# data alone.
set -euo pipefail
build="$1" expected="$2" configured="$3" hardened="$4"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --strip >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install"; }

(cd "$prefix" && find . ! -type d | sed 's#^\./##' | LC_ALL=C sort) >"$tmp/installed.txt"
diff -u "$expected" "$tmp/installed.txt" || fail "the installed files differ from $expected"

# Stripped like every other program, dramor must still end with the trailer
# of the picture it carries.
signature="(c) Quarnoth 1995 The Quarnoth File Packer"
for program in dramor dramor-terminal; do
  [ "$(tail -c ${#signature} "$prefix/bin/$program")" = "$signature" ] || fail "the installed $program carries no picture"
  if command -v file >/dev/null && file "$prefix/bin/$program" | grep -q "not stripped"; then
    fail "the installed $program is not stripped"
  fi
done

# Hardened as a Debian build is (dpkg-buildflags): position-independent,
# relocations read-only and bound at start, a stack protector and fortified
# libc calls.
for program in dramor dramor-terminal dramor-record dramor-pack dramor-compose; do
  elf="$prefix/bin/$program"
  # Read whole first: grep -q would end the pipe early (pipefail).
  header="$(readelf -h -lW -d --dyn-syms "$elf")"
  sections="$(readelf -S -W "$elf")"
  # Stripped as dh_strip strips: no compiler notes left.
  ! grep -q " \.comment " <<<"$sections" || fail "$program keeps its .comment section"
  [ "$hardened" = 1 ] || continue
  grep -q "Type: *DYN" <<<"$header" || fail "$program is not position-independent"
  grep -q GNU_RELRO <<<"$header" || fail "$program has no read-only relocations"
  grep -q "BIND_NOW" <<<"$header" || fail "$program does not bind at start (BIND_NOW)"
  grep -q "__stack_chk_fail" <<<"$header" || fail "$program has no stack protector"
  grep -q "__[a-z_]*_chk@" <<<"$header" || fail "$program calls no fortified function"
done

for program in dramor dramor-terminal dramor-record dramor-pack dramor-compose; do
  [ "$("$prefix/bin/$program" --version)" = "$program $(sed -n 's/^dramor (\(.*\)).*/\1/p' <(gzip -dc "$prefix/share/doc/dramor/changelog.gz"))" ] ||
    fail "$program --version"
done

# The small icons are drawn for their size: a few flat colours, where the
# picture shrunk that far is hundreds of blended ones.
if command -v identify >/dev/null; then
  for size in 16 22 24 32; do
    colours="$(identify -format %k "$prefix/share/icons/hicolor/${size}x${size}/apps/dramor.png")"
    [ "$colours" -le 8 ] || fail "the ${size}px icon has $colours colours: a shrunk picture, not a drawing"
  done
fi

# Documents as Debian's policy (12.3) wants them: over 4 kB compressed; the
# README a user's, not the developer's (no build steps, no source folders).
big="$(cd "$prefix/share/doc" && find . -type f -size +4k ! -name '*.gz' ! -name copyright)"
[ -z "$big" ] || fail "documents over 4 kB not compressed: $big"
! grep -qE '\./run|build/|emscripten|tools/' "$prefix/share/doc/dramor/README.md" ||
  fail "the installed README is the developer's"
# dramor-compose's examples are the show's scores: one of them makes the
# installed song, and its --help names the folder they are in.
examples="$prefix/share/doc/dramor/examples"
gzip -dc "$examples/resten.score.gz" >"$tmp/resten.score"
"$prefix/bin/dramor-compose" "$tmp/resten.score" "$tmp/resten.GDM" || fail "the example score is refused"
cmp -s "$tmp/resten.GDM" "$prefix/share/dramor/resten.GDM" || fail "the example score does not make the show's song"
grep -qF "in $examples " <<<"$("$prefix/bin/dramor-compose" --help)" || fail "dramor-compose --help does not name its examples"

# The whole show from an empty folder, on the installed data.
mkdir "$tmp/empty"
cd "$tmp/empty"
"$prefix/bin/dramor-record" --trace "$tmp/show.trace" nosound >"$tmp/out.txt" 2>"$tmp/err.txt" ||
  { cat "$tmp/err.txt"; fail "dramor-record nosound from an empty folder"; }
grep -q " Scene EndScroller$" "$tmp/show.trace" || fail "the show did not reach its end scroller"
[ "$(tail -n 1 "$tmp/show.trace")" = "$(tail -n 1 "$tmp/show.trace" | cut -d' ' -f1) Exit 0" ] || fail "the show did not end with exit 0"
[ -z "$(ls -A "$tmp/empty")" ] || fail "the show left files in the current folder"

# Those were the installed files, not the ones of the configured folder: with
# one of them gone the show stops at it.
if [ ! -e "$configured/fnt.dat" ]; then
  rm "$prefix/share/dramor/fnt.dat"
  code=0
  "$prefix/bin/dramor-record" nosound >"$tmp/out.txt" 2>&1 || code=$?
  [ "$code" = 2 ] && grep -q "Runtime error 2 at" "$tmp/out.txt" || fail "without the installed fnt.dat: exit $code"
fi
# The uninstall removes every file and every folder the install made: a
# prefix that did not exist before is gone, a folder that did stays.
mkdir -p "$tmp/kept/bin"
cmake --install "$build" --prefix "$tmp/kept" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install into kept"; }
cmake --build "$build" --target uninstall >"$tmp/uninstall.log" 2>&1 || { cat "$tmp/uninstall.log"; fail "uninstall"; }
left="$(cd "$tmp/kept" && find . -mindepth 1)"
[ "$left" = "./bin" ] || fail "the uninstall left: $left"
echo "install into $prefix: ok"
