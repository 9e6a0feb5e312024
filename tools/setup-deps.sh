#!/bin/sh
# Checks for the Debian packages the build needs; installs the missing ones when run as root.
set -e
need=""
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in cmake g++ clang make libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev \
    libfreetype-dev fonts-dejavu-core ccache libvorbis-dev libpng-dev pkg-config \
    espeak-ng libespeak-ng-dev; do
    have "$p" || need="$need $p"
done
[ -z "$need" ] && exit 0
if [ "$(id -u)" = 0 ]; then
    echo "Installing:$need"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
else
    echo "Missing Debian packages:$need"
    echo "Install them with:  sudo apt-get install$need"
    exit 1
fi
