// Writes a seeded pseudo-random text for the benchmarks:
//   vellomar-make-text chinese|ascii <megabytes> <seed>  > file
// Chinese text is UTF-8 with CR LF lines of 10 to 80 characters and some punctuation;
// ASCII text is words with CR LF lines.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 4 || (std::strcmp(argv[1], "chinese") != 0 && std::strcmp(argv[1], "ascii") != 0)) {
        std::fprintf(stderr, "usage: vellomar-make-text chinese|ascii <megabytes> <seed>\n");
        return 2;
    }
    const bool chinese = std::strcmp(argv[1], "chinese") == 0;
    const std::size_t target = std::strtoull(argv[2], nullptr, 10) * 1000 * 1000;
    std::mt19937 random(std::strtoul(argv[3], nullptr, 10));
    std::uniform_int_distribution<int> lineLength(10, 80);
    std::uniform_int_distribution<int> ideograph(0x4E00, 0x9FA5);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> percent(0, 99);

    std::string out;
    out.reserve(1 << 20);
    std::size_t written = 0;
    while (written < target) {
        const int n = lineLength(random);
        for (int i = 0; i < n; ++i) {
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
