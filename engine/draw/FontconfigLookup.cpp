/*
 * Finds an installed font for a family and a text by asking fontconfig, and remembers the answers.
 * find first tries the family's own face, then the cached answer for that family and set of
 * characters, and only then runs a query for the text. query takes fontconfig's best match when it
 * is usable and covers the text, and otherwise searches the sorted list for the font with the
 * fewest gaps. One static object holds both caches, and its mutex is held while they are used and
 * while fontconfig is queried.
 */
#include "engine/draw/FontconfigLookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "draw";

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
struct CharSetDeleter {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using CharSetPtr = std::unique_ptr<FcCharSet, CharSetDeleter>;
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// One such character makes query ask for zh-cn. The ranges take in kana and full-width forms as
// well as Han characters, but not Hangul syllables, which start at U+AC00.
bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

// Whether the face covers every character, and how many it misses.
std::size_t missing(FcPattern* font, const std::set<char32_t>& chars) {
    FcCharSet* covered = nullptr;
    // The pattern keeps ownership of this charset. A font that lists none counts as missing every
    // character.
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch) {
        return chars.size();
    }
    return static_cast<std::size_t>(std::count_if(chars.begin(), chars.end(), [&](char32_t c) {
        return !FcCharSetHasChar(covered, static_cast<FcChar32>(c));
    }));
}

bool usable(FcPattern* font) {
    // Colour bitmap faces (emoji) cannot be drawn at any size by the text renderer.
    FcBool colour = FcFalse;
    FcBool scalable = FcTrue;
    // A property the pattern lacks leaves its variable as set above, so such a font counts as
    // scalable and not coloured.
    FcPatternGetBool(font, FC_COLOR, 0, &colour);
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    return colour == FcFalse && scalable == FcTrue;
}

std::optional<FontFace> faceOf(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return std::nullopt;
    }
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontFace{reinterpret_cast<const char*>(file), index};
}

class FontconfigLookup {
public:
    FontconfigLookup() = default;
    FontconfigLookup(const FontconfigLookup&) = delete;
    FontconfigLookup& operator=(const FontconfigLookup&) = delete;
    ~FontconfigLookup() {
        // Fontconfig keeps its configuration until told to let go; the charsets held here
        // reference its cache, so they go first.
        families_.clear();
        choices_.clear();
        if (fontconfigStarted_) {
            FcFini();
        }
    }

    std::optional<FontFace> find(const std::string& family, const std::string& text) {
        std::set<char32_t> chars;
        bool cjk = false;
        for (char32_t c : decodeUtf8(text)) {
            // Control characters such as a line break need no glyph, so they must not count as
            // gaps.
            if (c >= 0x20) {
                chars.insert(c);
                cjk = cjk || isCjk(c);
            }
        }
        std::lock_guard lock(mutex_);
        // Most texts (scores, Latin words) are covered by the family's own face, asked for
        // once; only texts it misses cost a query of their own.
        auto known = families_.find(family);
        if (known == families_.end()) {
            known = families_.emplace(family, query(family, {}, false)).first;
        }
        if (known->second && covers(*known->second, chars)) {
            return known->second->face;
        }
        // The set is sorted and free of duplicates, so "100" and "010" share one entry, with the
        // characters "01" in its key.
        const auto key = std::make_pair(family, std::u32string(chars.begin(), chars.end()));
        if (auto it = choices_.find(key); it != choices_.end()) {
            return it->second;
        }
        std::optional<Choice> choice = query(family, chars, cjk);
        std::optional<FontFace> face;
        if (choice) {
            face = choice->face;
        } else if (known->second) {
            // The family's own face still draws the characters it has when the wider query gives
            // nothing.
            face = known->second->face;
        }
        if (!face && !reportedNoFont_) {
            reportedNoFont_ = true;
            log(LogLevel::Error, kTag,
                "no installed font found for \"" + family + "\"; text is not drawn");
        }
        // Changing texts would otherwise grow the cache without end. At 257 entries it is emptied
        // before the new one goes in, which costs only repeated queries.
        if (choices_.size() > 256) {
            choices_.clear();
        }
        choices_[key] = face;
        return face;
    }

private:
    struct Choice {
        FontFace face;
        // Shared so that a Choice can be copied while the charset is still destroyed once. Null
        // when the font lists no charset, and covers then says no.
        std::shared_ptr<FcCharSet> covered;
    };

    static bool covers(const Choice& choice, const std::set<char32_t>& chars) {
        return choice.covered && std::all_of(chars.begin(), chars.end(), [&](char32_t c) {
                   return FcCharSetHasChar(choice.covered.get(), static_cast<FcChar32>(c)) !=
                          FcFalse;
               });
    }

    static std::optional<Choice> choiceOf(FcPattern* font) {
        std::optional<FontFace> face = faceOf(font);
        if (!face) {
            return std::nullopt;
        }
        FcCharSet* covered = nullptr;
        std::shared_ptr<FcCharSet> copy;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) == FcResultMatch) {
            // The pattern is destroyed when query returns, so the Choice takes its own reference
            // to the charset.
            copy.reset(FcCharSetCopy(covered), CharSetDeleter());
        }
        return Choice{*face, std::move(copy)};
    }

    std::optional<Choice> query(const std::string& family, const std::set<char32_t>& chars,
                                bool cjk) {
        if (FcInit() == FcFalse) {
            return std::nullopt;
        }
        fontconfigStarted_ = true;
        PatternPtr pattern(FcPatternCreate());
        if (!pattern) {
            return std::nullopt;
        }
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
        if (cjk) {
            FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        }
        CharSetPtr wanted(FcCharSetCreate());
        for (char32_t c : chars) {
            FcCharSetAddChar(wanted.get(), static_cast<FcChar32>(c));
        }
        if (!chars.empty()) {
            FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
        }
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        // Fontconfig expects both substitutions before matching: the first applies the
        // configuration's rules, the second fills in what is still unset.
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());

        FcResult result = FcResultNoMatch;
        PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
        if (match && usable(match.get()) && missing(match.get(), chars) == 0) {
            return choiceOf(match.get());
        }
        // The best match does not cover the text: take the first font in fontconfig's
        // order that covers most of it.
        FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
        std::optional<Choice> best;
        // One more than the worst count, so a font missing every character still beats having
        // none. With 3 characters the start is 4; gaps of 3, then 1, then 1 keep the first font
        // with 1, and a 0 ends the loop.
        std::size_t fewest = chars.size() + 1;
        if (sorted) {
            for (int i = 0; i < sorted->nfont && fewest > 0; ++i) {
                FcPattern* font = sorted->fonts[i];
                if (!usable(font)) {
                    continue;
                }
                const std::size_t gaps = missing(font, chars);
                if (gaps < fewest) {
                    fewest = gaps;
                    best = choiceOf(font);
                }
            }
        }
        if (!best && match) {
            // With nothing chosen from the list, the best match is taken even though it may be a
            // colour or fixed-size face.
            best = choiceOf(match.get());
        }
        return best;
    }

    std::mutex mutex_;
    std::map<std::string, std::optional<Choice>> families_;
    std::map<std::pair<std::string, std::u32string>, std::optional<FontFace>> choices_;
    bool reportedNoFont_ = false;
    bool fontconfigStarted_ = false;
};

FontconfigLookup& lookup() {
    static FontconfigLookup fonts;
    return fonts;
}

}  // namespace

std::optional<FontFace> findInstalledFont(const std::string& family, const std::string& text) {
    return lookup().find(family, text);
}

}  // namespace engine
