#!/usr/bin/env bash
# tools/setup.sh [show|all]: installs the Debian packages that are missing,
# then configures and builds into build/. "show" (used by ./run) installs only
# what the programs need and builds the show and its recorder (which the show
# names when there is no display; its --video needs ffmpeg, which is left to
# the user); "all" (the default, used by ./run-tests) adds what the tests,
# benchmarks and fuzz targets need and builds everything.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
what="${1:-all}"
lists=("$top/tools/packages.txt")
[ "$what" = all ] && lists+=("$top/tools/packages-tests.txt")

# A package counts as present when it is installed or when an installed
# package provides it (Node.js from its own archive provides npm and
# conflicts with Debian's).
provided=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null |
  sed -nE 's/^ii +//p' | tr ',' '\n' | sed -E 's/^ *//; s/ .*//' | tr '\n' ' ') "
missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" &&
     [[ "$provided" != *" $pkg "* ]]; then
    missing+=("$pkg")
  fi
done < <(cat "${lists[@]}")

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The tests are configured in when they are asked for; a build that has them
# keeps them when only the show is built again.
configure=(-DCMAKE_BUILD_TYPE=Release)
targets=()
if [ "$what" = all ]; then
  configure+=(-DDRAMOR_BUILD_TESTS=ON)
else
  [ -f "$top/build/CMakeCache.txt" ] || configure+=(-DDRAMOR_BUILD_TESTS=OFF)
  targets=(--target dramor dramor-record)
fi

# The build speaks only when it fails, so that the show starts clean.
jobs="$(nproc 2>/dev/null || echo 2)"
[ -x "$top/build/dramor" ] || echo "Building dramor into build/..." >&2
mkdir -p "$top/build"
log="$top/build/setup.log"
if ! { cmake -S "$top" -B "$top/build" "${configure[@]}" &&
       cmake --build "$top/build" -j "$jobs" "${targets[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "The build failed; the whole log is in $log" >&2
  exit 1
fi
