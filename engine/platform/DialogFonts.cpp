// SPDX-License-Identifier: Zlib
#include "platform/DialogFontsInternal.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <system_error>

#include "platform/FontconfigInternal.h"

namespace qel {

namespace {

// Searched in this order for LiberationSans-Regular.ttf; the first folder holding it wins.
const char* const baseFontFolders[] = {
    "/usr/share/fonts/truetype/liberation",
    "/usr/share/fonts/truetype/liberation2",
    "/usr/share/fonts/liberation",
};

std::string BaseFontFile() {
    for (const char* folder : baseFontFolders) {
        const std::string path = std::string(folder) + "/LiberationSans-Regular.ttf";
        std::error_code error;
        // The error_code overload treats an unreadable path as absent instead of throwing.
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return {};
}

bool Covers(FcPattern* font, ImWchar c) {
    // A font pattern without a charset counts as not covering the character.
    FcCharSet* characters = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch &&
           FcCharSetHasChar(characters, c) == FcTrue;
}

std::pair<std::string, int> FileOf(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return {};
    // FC_INDEX is the face within a collection file; when it is absent, 0 stays.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return {reinterpret_cast<const char*>(file), index};
}

// The best font for the character, the dialog's own family first; fontconfig's
// whole sorted list only when its best match lacks the character.
std::pair<std::string, int> FindFontWith(ImWchar c) {
    // Without fontconfig the character gets an empty pair and is then given to the base font.
    if (!FontconfigReady()) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Liberation Sans"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Config and default substitutions are applied before matching, as fontconfig matching
    // expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::pair<std::string, int> found;
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = FcFontMatch(nullptr, pattern, &result)) {
        // The best match can be a family fallback that lacks the character, so its coverage is
        // checked before its file is taken.
        if (Covers(best, c)) found = FileOf(best);
        FcPatternDestroy(best);
    }
    if (found.first.empty()) {
        // Trimming drops fonts that add no coverage over those before them. The first font
        // covering the character is prepared, so its file and face are those used for the request.
        if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && found.first.empty(); ++i)
                if (Covers(sorted->fonts[i], c)) {
                    FcPattern* font = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
                    if (font) {
                        found = FileOf(font);
                        FcPatternDestroy(font);
                    }
                }
            FcFontSetDestroy(sorted);
        }
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

bool DialogFonts::Take(std::string_view utf8) {
    ImFontGlyphRangesBuilder text;
    text.AddText(utf8.data(), utf8.data() + utf8.size());
    bool fresh = false;
    for (int i = 0; i < text.UsedChars.Size; ++i) {
        // `added` holds the bits of this text's characters not yet in seen_. With 'a' seen, the
        // text "ab" adds only the bit for 'b' and returns true.
        const ImU32 added = text.UsedChars[i] & ~seen_.UsedChars[i];
        seen_.UsedChars[i] |= added;
        fresh = fresh || added != 0;
    }
    return fresh;
}

const std::pair<std::string, int>& DialogFonts::FontWith(ImWchar c) {
    auto known = fontOf_.find(c);
    // Misses are cached too (an empty pair), so fontconfig is asked once per character.
    if (known == fontOf_.end()) known = fontOf_.emplace(c, FindFontWith(c)).first;
    return known->second;
}

void DialogFonts::Build(ImFontAtlas& atlas) {
    atlas.Clear();
    const std::string baseFile = BaseFontFile();
    ImFontGlyphRangesBuilder base;
    base.AddRanges(atlas.GetGlyphRangesDefault());
    std::map<std::pair<std::string, int>, ImFontGlyphRangesBuilder> others;
    // Characters below 0x80 come from the default ranges. Each seen character above them goes to
    // the base font or to the font that has it.
    for (int c = 0x80; c <= IM_UNICODE_CODEPOINT_MAX; ++c) {
        if (!seen_.GetBit(std::size_t(c))) continue;
        const auto& font = FontWith(ImWchar(c));
        if (font.first.empty() || font.first == baseFile)
            base.AddChar(ImWchar(c));
        else
            others[font].AddChar(ImWchar(c));
    }
    // The ranges stay in members because the atlas reads them when it is built.
    ranges_.resize(0);  // the builder appends
    base.BuildRanges(&ranges_);
    ImFontConfig config;
    config.GlyphRanges = ranges_.Data;
    // ImGui's built-in font stands in when Liberation Sans is missing or fails to load.
    if (baseFile.empty() || atlas.AddFontFromFileTTF(baseFile.c_str(), pixels_, &config) == nullptr)
        atlas.AddFontDefault(&config);
    mergedRanges_.clear();
    for (auto& [font, characters] : others) {
        ImVector<ImWchar>& ranges = mergedRanges_[font];
        characters.BuildRanges(&ranges);
        ImFontConfig merged;
        // Merge mode adds these glyphs to the base font rather than making a new font. FontNo
        // picks the face within a collection.
        merged.MergeMode = true;
        merged.FontNo = font.second;
        atlas.AddFontFromFileTTF(font.first.c_str(), pixels_, &merged, ranges.Data);
    }
}

}  // namespace qel
