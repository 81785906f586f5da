#!/usr/bin/env bash
# Installs the Debian packages that Corvane's build and tests need, only those missing.
# Works as root and, for a normal user, through sudo.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build pkg-config
  tcl8.6-dev tk8.6-dev
  coinor-libcbc-dev coinor-cbc
  nlohmann-json3-dev libcurl4-openssl-dev libpcre2-dev libdtl-dev
  libgtest-dev libgmock-dev xvfb xauth x11-utils x11-apps libcpp-httplib-dev python3-scipy
  libstb-dev libtiff-dev libwebp-dev libjpeg-dev libgmp-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
