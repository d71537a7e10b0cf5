/*
 * Packs a character's ICU properties into one byte: a sure grapheme boundary, the display width
 * and the line-edge mark. Characters below U+10000 are answered from a table filled on first use,
 * while those above are worked out again at each call. Both ways go through the same function, so
 * they agree.
 */
#include "core/cut/CharacterInfo.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace vellomar::detail {

namespace {

// Chinese typesetting's marks that never start a line (the closing ones) and never
// end one (the opening ones), with their half-width and Western forms.
constexpr char32_t ClosingMarks[] = {
    U'，', U'。', U'、', U'；', U'：', U'？', U'！', U'）', U'》', U'」', U'』', U'】',
    U'〕', U'〉', U'〗', U'〙', U'］', U'｝', U'”',  U'’',  U'…',  U'—',  U'．', U'·',
    U',',  U'.',  U';',  U':',  U'?',  U'!',  U')',  U']',  U'}',  U'｡',  U'｣',  U'､',
};
constexpr char32_t OpeningMarks[] = {
    U'（', U'《', U'「', U'『', U'【', U'〔', U'〈', U'〖', U'〘', U'［', U'｛', U'“', U'‘', U'(', U'[', U'{', U'｢',
};

unsigned char readCharacterInfo(char32_t c)
{
    const auto u = static_cast<UChar32>(c);
    unsigned char info = 0;
    // L, V and T jamo, CR and LF are left out, as they can join a neighbour of their own kind.
    switch (u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_LV:
    case U_GCB_LVT:
        info |= StandsAlone;
        break;
    default:
        break;
    }

    const auto type = u_charType(u);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR || type == U_CONTROL_CHAR
        || u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
        // takes no column of its own
    } else if (u_hasBinaryProperty(u, UCHAR_EMOJI_PRESENTATION)) {
        // Asked before the East Asian width, which is neutral for regional indicators such as
        // U+1F1E6 and would give them 1.
        info |= 2;
    } else {
        switch (u_getIntPropertyValue(u, UCHAR_EAST_ASIAN_WIDTH)) {
        case U_EA_WIDE:
        case U_EA_FULLWIDTH:
            info |= 2;
            break;
        case U_EA_AMBIGUOUS:
            info |= AmbiguousWidth;
            break;
        default:
            info |= 1;
            break;
        }
    }

    // U+FF0C ends as 4 | 2 | 8 = 14: stands alone, two columns, closing.
    if (std::find(std::begin(ClosingMarks), std::end(ClosingMarks), c) != std::end(ClosingMarks))
        info |= Closing;
    else if (std::find(std::begin(OpeningMarks), std::end(OpeningMarks), c) != std::end(OpeningMarks))
        info |= Opening;
    return info;
}

} // namespace

const unsigned char *bmpCharacterInfo()
{
    // Initialised once even when threads race here; the pointer stays valid until the program's
    // static objects are destroyed.
    static const auto table = [] {
        std::array<unsigned char, 0x10000> t{};
        for (char32_t c = 0; c < t.size(); ++c)
            t[c] = readCharacterInfo(c);
        return t;
    }();
    return table.data();
}

unsigned char characterInfo(char32_t c)
{
    return c < 0x10000 ? bmpCharacterInfo()[c] : readCharacterInfo(c);
}

} // namespace vellomar::detail
