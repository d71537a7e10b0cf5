/*
 * Runs the UTF-8 check on each vector tier the machine has and compares the result with that of
 * the portable code. One list of valid and broken texts is built from fixed parts, and a small
 * wrapper gathers a check's return value and its two out parameters into one comparable value. The
 * active tier outlives a call, so the test sets it before the checks and puts the earlier one back
 * at the end.
 */
#include "core/base/Platform.h"
#include "core/decode/Utf8.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vellomar;

namespace {

using Check = const char *(*)(const char *, const char *, bool &, std::int64_t &);

// Holds the prefix as a length, so the results of two checks compare by value.
struct Outcome
{
    qsizetype valid;
    bool invalid;
    std::int64_t multiByte;
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

Outcome run(Check check, const QByteArray &bytes)
{
    bool invalid = false;
    std::int64_t multiByte = 0;
    const char *valid = check(bytes.constData(), bytes.constData() + bytes.size(), invalid, multiByte);
    return {valid - bytes.constData(), invalid, multiByte};
}

// Each fault of UTF-8, and a sequence cut off, at every offset around the 32-byte
// vectors and 64-byte blocks that the vector code works on, amid ASCII and amid Chinese text.
std::vector<QByteArray> faultyTexts()
{
    const QByteArray faults[] = {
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
    const QByteArray chinese = QByteArray("\xE4\xB8\xAD").repeated(40);
    std::vector<QByteArray> texts;
    for (const QByteArray &fault : faults) {
        for (int at = 28; at <= 72; ++at) {
            texts.push_back(QByteArray(at, 'a') + fault + QByteArray(70, 'b'));
            // The Chinese text is cut only between characters: at 32 gives 30 bytes of it, then
            // two x, so the sequence under test still starts at byte 32.
            texts.push_back(chinese.left(at - at % 3) + QByteArray(at % 3, 'x') + fault + chinese);
            texts.push_back(QByteArray(at, 'a') + fault); // at the very end
        }
    }
    QRandomGenerator random(7);
    for (int i = 0; i < 200; ++i) {
        // 120 bytes of three-byte characters, then 20 groups of 7 bytes, make 260, so the byte
        // replaced below can hit any length of sequence.
        QByteArray text = chinese + QByteArray("\xF0\x9F\x98\x80\xC3\xA9z").repeated(20);
        text[random.bounded(text.size())] = char(random.bounded(256));
        texts.push_back(text.left(random.bounded(text.size() + 1)));
    }
    return texts;
}

TEST(Utf8Check, EveryTiersCodeAgreesWithThePortableCode)
{
    const Tier active = activeTier();
    for (const Tier tier : {Tier::Sse2, Tier::Avx2}) {
        // A tier above the best one would be lowered to it and only repeat its run.
        if (tier > bestTier())
            continue;
        useTier(tier);
        for (const QByteArray &text : faultyTexts()) {
            EXPECT_EQ(run(validUtf8Prefix, text), run(detail::validUtf8PrefixPortable, text))
                << tierName(tier) << ": " << text.toHex().constData();
        }
    }
    useTier(active);
}

} // namespace
