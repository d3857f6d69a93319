#!/usr/bin/env bash
# Debian packages the game needs to build and play, and the extra ones the tests need.
ORCHARD_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libpng-dev libjsoncpp-dev libfontconfig-dev
  fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
)
ORCHARD_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev git
  openjdk-17-jdk-headless
  xvfb xauth
  dpkg-dev desktop-file-utils appstream lintian
)
# Tools that regenerate the committed content (tools/make_*.py); the build and the tests
# never run them.
ORCHARD_CONTENT_PACKAGES=(
  sox libsox-fmt-mp3 lame python3 python3-pil python3-numpy python3-matplotlib qrencode zbar-tools
  fonts-noto-color-emoji fonts-noto-cjk fonts-dejavu-core
)
