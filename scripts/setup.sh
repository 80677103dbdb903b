#!/usr/bin/env bash
# Installs everything Ridgelark needs to build, run and test on Debian 12.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6svg6-dev qt6-multimedia-dev libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libqt6opengl6-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  libicu-dev libxcb1-dev libx11-dev libx11-xcb-dev libxcb-shape0-dev libxcb-ewmh-dev libxcb-xinput-dev
  libpulse-dev libssl-dev openssl libical-dev libcanberra-dev libecal2.0-dev evolution-data-server libcanberra-pulse sound-theme-freedesktop pulseaudio pulseaudio-utils
  xvfb xauth xdotool wmctrl x11-utils imagemagick python3 dbus-daemon iproute2 umockdev
  fonts-inter fonts-jetbrains-mono fonts-noto-core fonts-quicksand fonts-noto-color-emoji
  fonts-material-design-icons-iconfont
  qt6-qpa-plugins qt6-translations-l10n
  openbox tint2 xfwm4 xfce4-panel xfconf kwin-x11 x11-xserver-utils zenity
  xwayland kwin-wayland sway qt6-wayland qt6-wayland-dev qt6-wayland-dev-tools libwayland-dev wayland-protocols wl-clipboard
  gnome-shell mutter libglib2.0-bin dconf-gsettings-backend dconf-service
  libglib2.0-dev libfontconfig-dev adwaita-icon-theme gsettings-desktop-schemas
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
