#!/usr/bin/env bash
# tools/apt-source.sh DIR PACKAGE=VERSION...: fetches Debian's source
# packages (their patches applied) into DIR, with apt through a private
# configuration: a deb-src entry of our own in a state folder of its own
# (DIR/.apt), so that the system's lists stay untouched. For the builds that
# compile a library of the native version for another target (the web page,
# Windows).
set -euo pipefail
dir="$1"
shift
apt_dir="$dir/.apt"
mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,parts}
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
echo "deb-src http://deb.debian.org/debian $suite main" >"$apt_dir/sources.list"
cat >"$apt_dir/apt.conf" <<EOF2
Dir::Etc::sourcelist "$apt_dir/sources.list";
Dir::Etc::sourceparts "$apt_dir/parts";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF2
export APT_CONFIG="$apt_dir/apt.conf"
apt-get -qq update >&2
(cd "$dir" && apt-get -qq source "$@" >/dev/null)
rm -rf "$apt_dir"
