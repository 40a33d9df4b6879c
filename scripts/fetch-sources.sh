#!/usr/bin/env bash
# Fetches the source of the libraries the DLLs link statically that Debian
# ships for Linux only (libdeflate), from Debian's source packages, into
# build/deps/. A source list of its own under build/apt/ leaves the
# system's lists untouched. Idempotent; scripts/setup.sh runs it.
#   scripts/fetch-sources.sh
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
  "") ;;
  *) echo "fetch-sources.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps=$root/build/deps
apt=$root/build/apt
version=1.14
[ -f "$deps/libdeflate-$version/libdeflate.h" ] && exit 0
mkdir -p "$deps" "$apt/sources" "$apt/lists/partial" "$apt/archives/partial"
sed 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt/sources/debian.sources"
opts=(-o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources" -o Dir::State::Lists="$apt/lists"
  -o Dir::Cache::Archives="$apt/archives" -o Debug::NoLocking=1)
apt-get "${opts[@]}" update -qq
(cd "$apt" && apt-get "${opts[@]}" source --download-only -qq "libdeflate=$version-1")
tar -xzf "$apt/libdeflate_$version.orig.tar.gz" -C "$deps"
[ -f "$deps/libdeflate-$version/libdeflate.h" ] || { echo "fetch-sources: libdeflate $version not unpacked" >&2; exit 1; }
echo "fetch-sources: libdeflate $version in $deps/libdeflate-$version"
