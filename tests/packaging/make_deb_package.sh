#!/usr/bin/env bash
# Builds the Debian package with CPack from the build's CPackConfig.cmake
# into an empty folder, for the tests that check it.
#   make_deb_package.sh CPACK BUILD_DIR OUT
set -uo pipefail
cpack=$1
build=$2
out=$3

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$out.log" 2>&1; then
  cat "$out.log"
  exit 1
fi
packages=("$out"/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "cpack made ${#packages[@]} packages, not one:"
  ls -l "$out"
  exit 1
fi
echo "made $(basename "${packages[0]}")"
