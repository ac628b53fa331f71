#!/usr/bin/env bash
# Checks the Debian package that make_deb_package.sh made in PACKAGE_DIR with
# lintian, as Debian checks its own: any error, warning or information tag
# fails. Pedantic tags are shown too, and decide nothing.
#   lintian_test.sh PACKAGE_DIR SCRATCH
set -uo pipefail
package_dir=$1
scratch=$2

command -v lintian > /dev/null || { echo "lintian is not installed (scripts/setup.sh installs it)"; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
packages=("$package_dir"/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "no package in $package_dir (make_deb_package.sh makes it)"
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
