// Writes a seeded pseudo-random text for the benchmarks:
//   vellomar-make-text chinese|ascii|novel <megabytes> <seed>  > file
// Chinese text is UTF-8 with CR LF lines of 10 to 80 characters and some punctuation;
// ASCII text is words with CR LF lines; a novel is the Chinese text in paragraphs of
// 50 to 500 characters, each indented with two U+3000 and hard-wrapped at 30.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

int main(int argc, char *argv[])
{
    const std::string kind = argc == 4 ? argv[1] : "";
    if (kind != "chinese" && kind != "ascii" && kind != "novel") {
        std::fprintf(stderr, "usage: vellomar-make-text chinese|ascii|novel <megabytes> <seed>\n");
        return 2;
    }
    const bool chinese = kind != "ascii";
    const bool novel = kind == "novel";
    const std::size_t target = std::strtoull(argv[2], nullptr, 10) * 1000 * 1000;
    std::mt19937 random(std::strtoul(argv[3], nullptr, 10));
    std::uniform_int_distribution<int> lineLength(10, 80);
    std::uniform_int_distribution<int> ideograph(0x4E00, 0x9FA5);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> paragraphLength(50, 500);
    constexpr int NovelWrap = 30;

    std::string out;
    out.reserve(1 << 20);
    std::size_t written = 0;
    while (written < target) {
        const int n = novel ? paragraphLength(random) + 2 : lineLength(random);
        for (int i = 0; i < n; ++i) {
            if (novel && i > 0 && i % NovelWrap == 0)
                out += "\r\n";
            if (novel && i < 2) {
                out += "\u3000";
                continue;
            }
            if (chinese) {
                const int p = percent(random);
                const char *punct = p < 5 ? "，" : p < 7 ? "。" : nullptr;
                if (punct) {
                    out += punct;
                    continue;
                }
                const int c = ideograph(random);
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += percent(random) < 15 ? ' ' : char(letter(random));
            }
        }
        out += "\r\n";
        if (out.size() >= (1 << 20) - 512) {
            written += std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
