#!/usr/bin/env bash
# Builds the release package dist/Dummy-x64-<version>.zip from the sources
# alone (a product-only tree, build/package): the stripped Dummy_x64.dll,
# the installer Dummy_x64_Setup.exe, the install guide, the licence and the
# notices, and the support libraries and fonts in "Optional shared files".
# The debug information of every file goes to
# dist/Dummy-x64-<version>-debug.zip, for the maintainer.
#   scripts/package.sh [--check]   --check also installs from the zip under
#                                  Wine and checks it (tests/package/check_package.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
check=0
case "${1:-}" in
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  --check) check=1 ;;
  "") ;;
  *) echo "package: unknown option $1 (see --help)" >&2; exit 2 ;;
esac
scripts/setup.sh
version=$(sed -n 's/^project(DummyX64 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
name=Dummy-x64-$version
tree=build/package
if command -v ninja >/dev/null; then export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}; fi
cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDUMMY_BUILD_TESTS=OFF >/dev/null
cmake --build "$tree" -j"${PACKAGE_JOBS:-8}"

stage=dist/stage
rm -rf "$stage" "dist/$name.zip" "dist/$name-debug.zip"
mkdir -p "$stage/$name-debug"
cmake --install "$tree" --prefix "$stage/$name" >/dev/null
objcopy=x86_64-w64-mingw32-objcopy
# objcopy writes the current time into a PE header it rewrites unless it is
# given a date: 0, as the linker leaves it.
while IFS= read -r -d '' file; do
  base=$(basename "$file")
  debug="$stage/$name-debug/$base.debug"
  SOURCE_DATE_EPOCH=0 "$objcopy" --only-keep-debug "$file" "$debug"
  SOURCE_DATE_EPOCH=0 "$objcopy" --strip-all "$file"
  # The link names the debug file and its checksum; a debugger finds it
  # beside the file or in its debug folder.
  (cd "$(dirname "$debug")" && SOURCE_DATE_EPOCH=0 "$objcopy" --add-gnu-debuglink="$base.debug" "$root/$file")
done < <(find "$stage/$name" \( -name '*.dll' -o -name '*.exe' \) -print0)

# The sources' date on every entry and nothing of the build machine (no
# access times, owners or modes), so that the same sources give the same zip.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
zip_tree() {
  python3 - "$stage" "$1" "dist/$1.zip" "$epoch" <<'PY'
import os, sys, time, zipfile
stage, top, out, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
stamp = time.gmtime(max(epoch, 315532800))[:6]   # zip dates start in 1980
files = sorted(os.path.relpath(os.path.join(d, f), stage)
               for d, _, names in os.walk(os.path.join(stage, top)) for f in names)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in files:
        info = zipfile.ZipInfo(name.replace(os.sep, "/"), stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(stage, name), "rb") as f:
            z.writestr(info, f.read())
PY
}
zip_tree "$name"
zip_tree "$name-debug"
echo "package: dist/$name.zip"
(cd "$stage/$name" && find . -type f | LC_ALL=C sort | while read -r f; do printf '  %10d  %s\n' "$(stat -c %s "$f")" "${f#./}"; done)
echo "package: dist/$name-debug.zip (debug information)"
if [ "$check" = 1 ]; then tests/package/check_package.sh "dist/$name.zip"; fi
