// Writes the GB18030 decoding tables of the Basic Multilingual Plane as C++ data, as
// ICU's converter reads each code: the engine then needs no converter at run time,
// and decodes alike wherever it is built. Run by the build:
//   vellomar-make-gb18030-tables OUT.inc

#include <unicode/ucnv.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char16_t Replacement = 0xFFFD;

// What the converter reads `code` as: one unit of the BMP, or U+FFFD.
char16_t decodeOne(UConverter *converter, const char *code, int length)
{
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    const int32_t n = ucnv_toUChars(converter, out, 4, code, length, &status);
    if (U_FAILURE(status) || n != 1 || U16_IS_SURROGATE(out[0]))
        return Replacement;
    return out[0];
}

void writeTable(std::FILE *file, const char *name, const std::vector<char16_t> &units)
{
    std::fprintf(file, "inline constexpr char16_t %s[%zu] = {", name, units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        std::fprintf(file, "%s0x%04X,", i % 12 == 0 ? "\n    " : " ", unsigned(units[i]));
    std::fprintf(file, "\n};\n\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.inc\n", argv[0]);
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open("GB18030", &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "%s: no GB18030 converter: %s\n", argv[0], u_errorName(status));
        return 1;
    }

    // Two-byte codes: leads 81..FE, trails 40..7E and 80..FE.
    std::vector<char16_t> twoByte;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const char code[] = {char(lead), char(trail)};
            twoByte.push_back(decodeOne(converter, code, 2));
        }
    }
    // Four-byte codes of the BMP, in their linear order: 81 30 81 30 .. 84 31 A4 39.
    std::vector<char16_t> fourByte;
    for (int i = 0; i < 39420; ++i) {
        const char code[]
            = {char(0x81 + i / 12600), char(0x30 + i / 1260 % 10), char(0x81 + i / 10 % 126), char(0x30 + i % 10)};
        fourByte.push_back(decodeOne(converter, code, 4));
    }
    ucnv_close(converter);

    std::FILE *file = std::fopen(argv[1], "w");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(file, "// Made by vellomar-make-gb18030-tables from ICU %s's GB18030 converter.\n\n", U_ICU_VERSION);
    writeTable(file, "Gb18030TwoByte", twoByte);
    writeTable(file, "Gb18030FourByteBmp", fourByte);
    return std::fclose(file) == 0 ? 0 : 1;
}
