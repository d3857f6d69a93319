/*
 * Decodes UTF-8 text, picks a font face for a family and a text, and opens faces through SDL_ttf.
 * Choosing and opening are separate steps: findSystemFont gives a FontFace, and openFont turns it
 * into a TTF_Font at one pixel size. Both go through a single OpenFonts object, whose mutex guards
 * the open fonts, the reported files and the bundled list. A bundled font ends the search before
 * fontconfig is asked, so setBundledFonts has to run before the lookups it should affect.
 */
#include "engine/draw/FontLibrary.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "engine/core/Log.h"
#ifndef ORCHARD_NO_FONTCONFIG
#include "engine/draw/FontconfigLookup.h"
#endif

namespace engine {
namespace {

constexpr std::string_view kTag = "draw";

struct TtfDeleter {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};

class OpenFonts {
public:
    TTF_Font* open(const FontFace& face, int pixelSize) {
        std::lock_guard lock(mutex_);
        static std::once_flag ttfInit;
        std::call_once(ttfInit, [] {
            if (TTF_Init() != 0) {
                log(LogLevel::Error, kTag,
                    std::string("font renderer not started: ") + TTF_GetError());
            }
        });
        const auto key = std::make_tuple(face.file, face.index, pixelSize);
        if (auto it = open_.find(key); it != open_.end()) {
            return it->second.get();
        }
        TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
        if (font == nullptr) {
            // The set is keyed by file alone, so one bad file asked for at sizes 12 and 24 is
            // reported once. The failure itself is not cached: each call tries to open the file
            // again.
            if (failed_.insert(face.file).second) {
                log(LogLevel::Error, kTag,
                    "font \"" + face.file + "\" cannot be opened: " + TTF_GetError());
            }
            return nullptr;
        }
        // The map owns the font from here on and no method removes an entry, so the returned
        // pointer outlives the call. The lock covers the opening, not what callers later do with
        // the font.
        open_[key].reset(font);
        return font;
    }

    void setBundled(std::vector<FontFace> faces) {
        std::lock_guard lock(mutex_);
        bundled_ = std::move(faces);
    }
    std::optional<FontFace> firstBundled() {
        std::lock_guard lock(mutex_);
        if (bundled_.empty()) {
            return std::nullopt;
        }
        return bundled_.front();
    }

private:
    std::mutex mutex_;
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<TTF_Font, TtfDeleter>> open_;
    std::set<std::string> failed_;
    std::vector<FontFace> bundled_;
};

OpenFonts& fonts() {
    static OpenFonts open;
    return open;
}

}  // namespace

std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E4 B8 AD starts as 4, becomes 0x138, then
            // 0x4E2D.
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Only one byte is skipped, so decoding picks up again at the very next one: a lone E4
            // B8 at the end gives two U+FFFD.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

void setBundledFonts(std::vector<FontFace> faces) {
    fonts().setBundled(std::move(faces));
}

std::optional<FontFace> findSystemFont(const std::string& family, const std::string& text) {
    if (auto bundled = fonts().firstBundled()) {
        return bundled;
    }
#ifdef ORCHARD_NO_FONTCONFIG
    static std::once_flag reported;
    std::call_once(reported, [&] {
        log(LogLevel::Error, kTag, "no font bundled for \"" + family + "\"; text is not drawn");
    });
    (void)text;
    return std::nullopt;
#else
    return findInstalledFont(family, text);
#endif
}

TTF_Font* openFont(const FontFace& face, int pixelSize) {
    return fonts().open(face, pixelSize);
}

}  // namespace engine
