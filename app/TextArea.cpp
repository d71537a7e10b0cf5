#include "TextArea.h"

#include <QFontInfo>

namespace vellomar {

namespace {

// The component refuses a null text even when it is empty.
const char *nonNull(QByteArrayView text)
{
    return text.isEmpty() ? "" : text.data();
}

} // namespace

TextArea::TextArea(QWidget *parent)
    : QsciScintilla(parent)
{
    setUtf8(true);
    setEolMode(EolWindows);
    // Typed and pasted text alike: a pasted LF or CR ends a line as it is.
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 0UL);
    SendScintilla(SCI_SETLINEENDTYPESALLOWED, static_cast<unsigned long>(SC_LINE_END_TYPE_DEFAULT));
    setMargins(0);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setWrapMode(WrapNone);
    setScrollWidth(1);
    setScrollWidthTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAutoIndent(false);
    setBraceMatching(NoBraceMatch);
}

void TextArea::setTextFont(const QFont &font)
{
    // The text is drawn in a point size, from one family: the one that the font
    // resolves to here.
    QFont drawn(QFontInfo(font).family());
    drawn.setPointSizeF(font.pixelSize() * 72.0 / logicalDpiY());
    QsciScintilla::setFont(drawn);
    QWidget::setFont(font);
}

qsizetype TextArea::lineCount() const
{
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const long lastLineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 1));
    return lastLineStart == SendScintilla(SCI_GETLENGTH) ? lines - 1 : lines;
}

QByteArrayView TextArea::utf8Text() const
{
    const auto *text = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(text, SendScintilla(SCI_GETLENGTH));
}

void TextArea::loadUtf8(QByteArrayView utf8)
{
    // Without undo collection the old text is dropped, not kept for an undo.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), nonNull(utf8));
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_GOTOPOS, 0UL);
}

void TextArea::replaceAllUtf8(QByteArrayView utf8)
{
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), nonNull(utf8));
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_GOTOPOS, 0UL);
}

bool TextArea::focusNextPrevChild(bool next)
{
    // As a plain text box: Tab leaves it rather than typing a tab.
    return QWidget::focusNextPrevChild(next);
}

} // namespace vellomar
