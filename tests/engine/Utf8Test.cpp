/*
 * Runs the UTF-8 check of each vector tier this machine supports against the portable check, over
 * the same generated texts. The portable result is the only yardstick: no expected values are
 * written down, so a mistake shared by both would pass. Texts come from a fault table placed at
 * chosen offsets, plus randomly damaged ones.
 */
#include "core/base/Platform.h"
#include "core/decode/Utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vellomar;

namespace {

using Check = const char *(*)(const char *, const char *, bool &, std::int64_t &);

// Compared as a whole, so two checks must agree on the length of the valid prefix, the fault flag
// and the multi-byte count alike.
struct Outcome
{
    std::ptrdiff_t valid;
    bool invalid;
    std::int64_t multiByte;
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

Outcome run(Check check, const std::string &bytes)
{
    bool invalid = false;
    std::int64_t multiByte = 0;
    const char *valid = check(bytes.data(), bytes.data() + bytes.size(), invalid, multiByte);
    return {valid - bytes.data(), invalid, multiByte};
}

// Each fault of UTF-8, and a sequence cut off, at every offset around the 32-byte
// vectors and 64-byte blocks that the vector code works on, amid ASCII and amid Chinese text.
std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::vector<std::string> faultyTexts()
{
    const std::string faults[] = {
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xC2",
        "\xC2\x41",
        "\xDF\xC0",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xE0\xA0",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xEF\xBF",
        "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF0\x90\x80",
        "\xF4\x90\x80\x80",
        "\xF4\x8F\xBF",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xFE",
        // and valid ones at the edges of their ranges
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
    };
    const std::string chinese = repeated("\xE4\xB8\xAD", 40);
    std::vector<std::string> texts;
    for (const std::string &fault : faults) {
        for (size_t at = 28; at <= 72; ++at) {
            texts.push_back(std::string(at, 'a') + fault + std::string(70, 'b'));
            // Whole three-byte characters, then filler, keep the fault exactly at offset `at`: for
            // 32, ten characters (30 bytes) and "xx".
            std::string amidChinese = chinese.substr(0, at - at % 3);
            amidChinese.append(at % 3, 'x').append(fault).append(chinese);
            texts.push_back(amidChinese);
            texts.push_back(std::string(at, 'a') + fault); // at the very end
        }
    }
    // The fixed seed gives every call the same texts, so each tier meets the same input and a
    // failure can be repeated.
    std::mt19937 random(7);
    // `below` must be at least 1, as 0 would wrap round in `below - 1`.
    const auto bounded
        = [&random](size_t below) { return std::uniform_int_distribution<size_t>(0, below - 1)(random); };
    for (int i = 0; i < 200; ++i) {
        std::string text = chinese + repeated("\xF0\x9F\x98\x80\xC3\xA9z", 20);
        text[bounded(text.size())] = char(bounded(256));
        // The added 1 lets the cut keep the whole text; any shorter cut may split a character.
        texts.push_back(text.substr(0, bounded(text.size() + 1)));
    }
    return texts;
}

TEST(Utf8Check, EveryTiersCodeAgreesWithThePortableCode)
{
    const Tier active = activeTier();
    for (const Tier tier : {Tier::Vector128, Tier::Avx2}) {
        if (tier > bestTier())
            continue;
        useTier(tier);
        for (const std::string &text : faultyTexts()) {
            EXPECT_EQ(run(validUtf8Prefix, text), run(detail::validUtf8PrefixPortable, text))
                << tierName(tier) << ": " << testing::PrintToString(text);
        }
    }
    // The chosen tier outlasts this test, so the earlier one is put back; EXPECT_EQ carries on
    // after a mismatch and still gets here.
    useTier(active);
}

} // namespace
