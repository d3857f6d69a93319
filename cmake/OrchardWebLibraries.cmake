# The libraries of the browser build, from the prefix web.sh built them into
# (ORCHARD_WEB_PREFIX), under the target names the desktop build finds them by.
# Passed by path: "-lSDL2" would make emcc switch on its own SDL2 port, which downloads.
if(NOT ORCHARD_WEB_PREFIX)
  message(FATAL_ERROR "ORCHARD_WEB_PREFIX: the folder web.sh built the libraries into")
endif()
set(orchard_web_lib "${ORCHARD_WEB_PREFIX}/lib")
set(orchard_web_include "${ORCHARD_WEB_PREFIX}/include")

function(orchard_web_library target archive)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${orchard_web_include};${orchard_web_include}/SDL2"
    INTERFACE_LINK_LIBRARIES "${orchard_web_lib}/${archive};${ARGN}")
endfunction()

orchard_web_library(ORCHARD_WEB_ZLIB libz.a)
orchard_web_library(PkgConfig::LIBPNG libpng16.a ORCHARD_WEB_ZLIB)
orchard_web_library(ORCHARD_WEB_FREETYPE libfreetype.a ORCHARD_WEB_ZLIB)
orchard_web_library(SDL2::SDL2 libSDL2.a)
orchard_web_library(PkgConfig::SDL2_IMAGE libSDL2_image.a SDL2::SDL2 PkgConfig::LIBPNG)
orchard_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a SDL2::SDL2)
orchard_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a SDL2::SDL2 ORCHARD_WEB_FREETYPE)
orchard_web_library(PkgConfig::JSONCPP libjsoncpp.a)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# No threads (a page then needs no cross-origin isolation); exceptions caught, not aborts.
add_compile_definitions(ORCHARD_NO_THREADS)
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sUSE_SDL=0)
