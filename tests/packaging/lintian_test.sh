#!/usr/bin/env bash
# Builds the Debian package with CPack from the build's CPackConfig.cmake and
# checks it with lintian, as Debian checks its own: any error, warning or
# information tag fails. Pedantic tags are shown too, and decide nothing.
#   lintian_test.sh CPACK BUILD_DIR SCRATCH
set -uo pipefail
cpack=$1
build=$2
scratch=$3

command -v lintian > /dev/null || { echo "lintian is not installed (scripts/setup.sh installs it)"; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
packages=("$scratch"/out/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "cpack made ${#packages[@]} packages, not one"
  exit 1
fi
echo "lintian $(lintian --version | awk '{ print $2 }') on $(basename "${packages[0]}"):"
# lintian says on standard error that it runs as root; only its tags matter.
lintian --info --pedantic --show-overrides --fail-on error,warning,info "${packages[0]}" 2> "$scratch/lintian.err"
status=$?
grep -v 'running with root privileges' "$scratch/lintian.err"
if [ $status -ne 0 ]; then
  echo "FAILED: lintian exited with $status"
  exit 1
fi
echo "lintian has no error, warning or information tag for the package"
