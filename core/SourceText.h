#pragma once

#include "Progress.h"
#include "TextLines.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

class QFile;

namespace vellomar {

enum class SourceEncoding {
    Utf8,       // after an EF BB BF mark: must be valid
    Utf16LE,    // after FF FE
    Utf16BE,    // after FE FF
    Unmarked,   // UTF-8 when the whole input is valid UTF-8, otherwise GB18030
};

struct ByteOrderMark
{
    SourceEncoding encoding;
    int length;
};

// The mark at the start of `head`, tested as EF BB BF, then FF FE, then FE FF.
ByteOrderMark detectByteOrderMark(QByteArrayView head);

QString encodingErrorMessage();

// Puts `units` UTF-16 code units, read as byte pairs from `bytes`, at `out`.
void utf16FromBytes(const char *bytes, qsizetype units, bool littleEndian, char16_t *out);

// The text of a whole source file's bytes. Throws the encoding error when the text
// after a UTF-8 mark is not valid UTF-8 or a UTF-16 mark is followed by one byte;
// an odd final byte after a UTF-16 mark is otherwise ignored.
QString decodeSource(QByteArrayView bytes);

// Cuts text into lines at CR LF, a lone CR or a lone LF.
TextLines splitLines(QStringView text);

// Every line followed by CR LF, the last one included; no lines give the empty text.
QString lineListText(const TextLines &lines);

// Opens `path` for reading or throws "Cannot open file" with the full path and reason.
void openSourceFile(QFile &file, const QString &path);

// Reads a whole source file into lines.
TextLines LoadSourceFile(const QString &path);

// A source's text as the window shows it: its lines in line-list form, in UTF-8.
struct LoadedText
{
    QByteArray utf8;
    std::int64_t records = 0; // the lines of the source
};

// Reads the source file at `path` into its line-list form. With a `progress`,
// reports the bytes read and stops with Cancelled when asked to.
LoadedText readSourceText(const QString &path, Progress *progress = nullptr);

} // namespace vellomar
