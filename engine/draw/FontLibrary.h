#pragma once

#include <SDL_ttf.h>

#include <optional>
#include <string>
#include <vector>

namespace engine {

// An installed font file (and the face inside a collection).
struct FontFace {
    std::string file;
    int index = 0;
    bool operator==(const FontFace&) const = default;
};

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text);

// The installed font that fontconfig finds for `family` and the language of `text`, one
// that covers every character of the text when any installed font does (so Chinese text
// asked for in a Latin family gets a Chinese font). nullopt when no font is installed.
// Fonts shipped with the game (where no fontconfig exists, a browser) are used before any
// installed one: the first of them is every family's face.
std::optional<FontFace> findSystemFont(const std::string& family, const std::string& text);
void setBundledFonts(std::vector<FontFace> faces);

// The face opened at a pixel size; kept open for the life of the process. nullptr (with
// one log line per face) when it cannot be opened.
TTF_Font* openFont(const FontFace& face, int pixelSize);

}  // namespace engine
