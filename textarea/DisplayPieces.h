#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellomar {

// The text area's text form. The text area never gives its component a line much
// longer than PieceBytes: the component lays out a whole line at each paint and each
// key, which for a line of megabytes takes seconds. A longer line is shown in pieces,
// each ended by a lone LF, a display break. The text's own line ends are CR LF (as
// loaded, processed, typed and pasted), so a lone LF is always a display break;
// Process removes it like every line end, and copy, cut and drag leave it out.
class DisplayPieces
{
public:
    static constexpr std::ptrdiff_t PieceBytes = 1024;

    // Passes `utf8` on to `out(const char *, std::ptrdiff_t)` with display breaks put in,
    // the line under way carried over from the last call. A break goes only between
    // two characters of a line, never after a CR.
    template <typename Out>
    void feed(const char *p, const char *const end, Out &&out)
    {
        while (p != end) {
            const char *due = m_lineBytes >= PieceBytes ? p : p + (PieceBytes - m_lineBytes);
            if (due >= end) {
                takeWhole(p, end, out);
                return;
            }
            if (const char *lineEnd = lastLf(p, due)) {
                takeWhole(p, lineEnd + 1, out);
                p = lineEnd + 1;
                continue;
            }
            // The piece is full: it ends at the next place where a break may go.
            const char *at = due;
            while (at != end && *at != '\n' && !breakFits(at, p))
                ++at;
            if (at == end) {
                takeWhole(p, end, out);
                return;
            }
            if (*at == '\n') { // the line ended there of itself
                takeWhole(p, at + 1, out);
                p = at + 1;
                continue;
            }
            out(p, at - p);
            out("\n", 1);
            m_lineBytes = 0;
            m_lastByte = '\n';
            p = at;
        }
    }

    // `utf8` in display form, as one text.
    static std::string applied(std::string_view utf8)
    {
        std::string shown;
        shown.reserve(utf8.size() + utf8.size() / PieceBytes + 1);
        DisplayPieces pieces;
        pieces.feed(utf8.data(), utf8.data() + utf8.size(),
                    [&shown](const char *data, std::ptrdiff_t size) { shown.append(data, std::size_t(size)); });
        return shown;
    }

    // `shown` without its display breaks: the text itself. `before` is the byte shown
    // before it, when it is a part of the text: an LF first after a CR there is a line
    // end.
    static std::string removed(std::string_view shown, char before = 0)
    {
        std::string text;
        text.reserve(shown.size());
        char last = before;
        for (const char c : shown) {
            if (c != '\n' || last == '\r')
                text += c;
            last = c;
        }
        return text;
    }

    // Text from elsewhere (pasted, dropped) with its line ends made CR LF: a lone LF
    // in the text area is a display break.
    static std::string withCrLf(std::string_view text)
    {
        std::string crLf;
        crLf.reserve(text.size() + text.size() / 8);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                crLf += "\r\n";
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                crLf += text[i];
            }
        }
        return crLf;
    }

private:
    // The last LF in [p, end), or null.
    static const char *lastLf(const char *p, const char *end)
    {
        const std::size_t at = std::string_view(p, std::size_t(end - p)).rfind('\n');
        return at == std::string_view::npos ? nullptr : p + at;
    }

    // A break may go before `at` when it starts a character that is not a line end,
    // and the byte before it is no CR, which a LF would join.
    bool breakFits(const char *at, const char *start) const
    {
        const auto byte = static_cast<unsigned char>(*at);
        const char before = at == start ? m_lastByte : at[-1];
        return (byte & 0xC0) != 0x80 && byte != '\r' && before != '\r';
    }

    template <typename Out>
    void takeWhole(const char *p, const char *end, Out &out)
    {
        if (p == end)
            return;
        const char *lineEnd = lastLf(p, end);
        m_lineBytes = lineEnd ? end - (lineEnd + 1) : m_lineBytes + (end - p);
        m_lastByte = end[-1];
        out(p, end - p);
    }

    std::ptrdiff_t m_lineBytes = 0; // of the line under way, since its last break
    char m_lastByte = 0;
};

} // namespace vellomar
