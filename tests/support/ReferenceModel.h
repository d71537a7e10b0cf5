#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <stdexcept>

// The whole job done the obvious way, on a whole text in memory and with Qt's own
// converters: what the engine's streaming and window paths are held against. It
// knows valid sources only; what the engine does with broken ones is tested case by
// case.
namespace reference {

// A UTF-16 half without its other half becomes U+FFFD.
inline QString decodeUtf16(const QByteArray &body, bool littleEndian)
{
    QString text;
    for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
        const auto lo = uchar(body[i]), hi = uchar(body[i + 1]);
        text += QChar(littleEndian ? char16_t(lo | hi << 8) : char16_t(lo << 8 | hi));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

inline QString decode(const QByteArray &source)
{
    if (source.startsWith("\xFF\xFE") || source.startsWith("\xFE\xFF"))
        return decodeUtf16(source.sliced(2), source.startsWith("\xFF\xFE"));
    const QByteArray body = source.startsWith("\xEF\xBB\xBF") ? source.sliced(3) : source;
    // Stateless, so that a sequence cut off by the end is decoded, not kept back; a
    // U+FEFF after the mark is text.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    QString text = utf8.decode(body);
    if (!utf8.hasError() || source.startsWith("\xEF\xBB\xBF"))
        return text;
    return QStringDecoder("GB18030", flags).decode(body);
}

// CR LF, a lone CR and a lone LF each end a line; a final break adds no line.
inline QStringList splitLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.append(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// Pieces of `width` UTF-16 units from the joined lines; a pair is never parted, and
// a blank text gives none.
inline QStringList cut(const QStringList &lines, int width)
{
    const QString text = lines.join(QString());
    bool blank = true;
    for (const QChar c : text)
        blank = blank && c.unicode() <= 0x20;
    if (blank)
        return {};
    if (width <= 0)
        throw std::invalid_argument("width");
    QStringList pieces;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype take = std::min<qsizetype>(width, text.size() - i);
        if (i + take < text.size() && text[i + take - 1].isHighSurrogate() && text[i + take].isLowSurrogate())
            take = take > 1 ? take - 1 : 2;
        pieces.append(text.mid(i, take));
        i += take;
    }
    return pieces;
}

// The result file's bytes: every piece followed by CR LF, in UTF-8.
inline QByteArray resultBytes(const QStringList &pieces)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    for (const QString &piece : pieces)
        bytes += utf8.encode(piece) + "\r\n";
    return bytes;
}

} // namespace reference
