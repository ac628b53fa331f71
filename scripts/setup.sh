#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
  cmake g++ make binutils
  bcc bin86 elks-libc nasm python3
  googletest libgtest-dev libgmock-dev
  libunicorn-dev dosbox tmux
  libpng-dev zlib1g-dev console-data
  groff-base man-db mandoc dpkg-dev zip ninja-build lintian
  libncurses-dev
  clang libclang-rt-14-dev
  emscripten chromium-headless-shell
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
