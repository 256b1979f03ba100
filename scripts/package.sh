#!/usr/bin/env bash
# Installs what is missing, builds the console as a release and packs it for Debian:
# build-package/stakeboard_<version>-1_<arch>.deb (STAKEBOARD_PACKAGE_DIR picks another build directory).
# The package holds the console, its desktop entry, icons, AppStream file and copyright file; its dependencies
# are the packages of the libraries the binary links, found by dpkg-shlibdeps, and the CJK font.
#
#   bash scripts/package.sh && sudo apt-get install ./build-package/stakeboard_0.0.1-1_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${STAKEBOARD_PACKAGE_DIR:-build-package}

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSTAKEBOARD_BUILD_TESTS=OFF -DSTAKEBOARD_BUILD_BENCH=OFF -DSTAKEBOARD_BUILD_SIM=OFF
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/stakeboard_*.deb
(cd "$build" && cpack -G DEB)

for deb in "$build"/stakeboard_*.deb; do
  echo "package: $deb"
  dpkg-deb --field "$deb" Package Version Architecture Depends
done
