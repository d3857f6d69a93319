#!/usr/bin/env bash
# Builds the game's third-party libraries for WebAssembly from Debian's own source
# packages with Debian's emscripten (whose "ports" would download), into PREFIX.
# Usage: build-deps.sh WORK_FOLDER   (WORK/src the sources, WORK/prefix the libraries,
# WORK/logs the tools' output). Needs a deb-src entry (web.sh derives one).
set -euo pipefail
W=$1
P=$W/prefix S=$W/src L=$W/logs
mkdir -p "$P" "$S" "$L"
J=${ORCHARD_WEB_DEP_JOBS:-4}
export NODE_PATH=/usr/share/nodejs  # emcc's JavaScript optimiser needs acorn from there
# Exceptions on throughout: the game catches what jsoncpp throws. The CMake builds
# optimise by their Release flags (-O3, which came after the -O2 once given here too):
# SDL2's configure checks, some three hundred compiles and links of their own, take
# these flags and no others, and unoptimised they link in half the time.
export CFLAGS="-fexceptions" CXXFLAGS="-fexceptions"
common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_FIND_ROOT_PATH="$P"
  -DCMAKE_PREFIX_PATH="$P" -DBUILD_SHARED_LIBS=OFF)

step() { # name srcdir cmake-args...
  local n=$1 d=$2 t0=$SECONDS
  shift 2
  (cd "$d" && emcmake cmake -S . -B build-wasm "${common[@]}" "$@") >"$L/$n-cfg.log" 2>&1 ||
    { echo "  $n: configure FAILED, see $L/$n-cfg.log"; return 1; }
  (cd "$d" && cmake --build build-wasm -j"$J" && cmake --install build-wasm) >"$L/$n-build.log" 2>&1 ||
    { echo "  $n: build FAILED, see $L/$n-build.log"; return 1; }
  echo "  $n: $((SECONDS - t0)) s"
}
fetch() {
  (cd "$S" && apt-get source -q libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype \
    libpng1.6 zlib libjsoncpp) >"$L/fetch.log" 2>&1 ||
    { echo "  fetch: FAILED, see $L/fetch.log"; return 1; }
  echo "  fetch: $(du -sh "$S" | cut -f1) of sources"
}
sdl2() { step sdl2 "$S"/libsdl2-2.*/ -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF; }
zlib() { # Debian's tarball lacks a file zlib's CMake build wants: its own configure then
  local t0=$SECONDS
  (cd "$S"/zlib-1.*/ && CFLAGS="-O2 $CFLAGS" emconfigure ./configure --static --prefix="$P" &&
    emmake make -j"$J" libz.a && emmake make install) >"$L/zlib-build.log" 2>&1 ||
    { echo "  zlib: FAILED, see $L/zlib-build.log"; return 1; }
  echo "  zlib: $((SECONDS - t0)) s"
}
libpng() { step libpng "$S"/libpng1.6-*/ -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_INCLUDE_DIR="$P/include" -DZLIB_LIBRARY="$P/lib/libz.a"; }
# FreeType on the zlib above: its bundled copy would define inflate a second time.
freetype() { step freetype "$S"/freetype-2.*/ -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_INCLUDE_DIR="$P/include" -DZLIB_LIBRARY="$P/lib/libz.a"; }
jsoncpp() { step jsoncpp "$S"/libjsoncpp-1.*/ -DJSONCPP_WITH_TESTS=OFF \
  -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
  -DJSONCPP_WITH_PKGCONFIG_SUPPORT=ON -DJSONCPP_WITH_CMAKE_PACKAGE=ON; }
image() { step sdl2_image "$S"/libsdl2-image-2.*/ -DSDL2_DIR="$P/lib/cmake/SDL2" \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF; }
# MP3 through the bundled decoder: Debian's mpg123 source cannot be fetched.
mixer() { step sdl2_mixer "$S"/libsdl2-mixer-2.*/ -DSDL2_DIR="$P/lib/cmake/SDL2" \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF; }
ttf() { step sdl2_ttf "$S"/libsdl2-ttf-2.*/ -DSDL2_DIR="$P/lib/cmake/SDL2" -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF -Dfreetype_DIR="$P/lib/cmake/freetype" \
  -DFREETYPE_INCLUDE_DIRS="$P/include/freetype2" -DFREETYPE_LIBRARY="$P/lib/libfreetype.a"; }

t0=$SECONDS
ls -d "$S"/libsdl2-2.*/ >/dev/null 2>&1 || fetch
# SDL2's configure runs its checks one after another: the others build beside it.
sdl2 & s2=$!
zlib
libpng & a=$!
freetype & b=$!
jsoncpp & c=$!
rc=0
wait $b || rc=1
wait $s2 || { echo "  sdl2 failed"; exit 1; }
image & d=$!
mixer & e=$!
ttf & f=$!
for p in $a $c $d $e $f; do wait $p || rc=1; done
echo "  libraries: $((SECONDS - t0)) s"
exit $rc
