#include "app/TextArea.h"

#include <QDragEnterEvent>
#include <QFontInfo>
#include <QMimeData>

#include <new>

#include <sys/mman.h>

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
    // A document without styling: a plain text box draws all its text alike, and
    // needs no style byte beside every byte of text. The encoding and the line ends
    // belong to the document, so they follow.
    // The component hands its documents out as integers.
    void *document = reinterpret_cast<void *>( // NOLINT(performance-no-int-to-ptr)
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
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
    QAccessible::installActivationObserver(this);
    accessibilityActiveChanged(QAccessible::isActive());
}

TextArea::~TextArea()
{
    QAccessible::removeActivationObserver(this);
}

// Each change of the text is told to assistive tools with its whole text, copied and
// converted: for a large text that costs more than the change itself. Nothing else
// here listens to changes, so they are told only while such a tool listens.
void TextArea::accessibilityActiveChanged(bool active)
{
    SendScintilla(SCI_SETMODEVENTMASK, active ? long(SC_MODEVENTMASKALL) : 0L);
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
    // Room to spare, so that a result a little longer than the text, as re-dividing
    // tends to give, takes the text's place without moving it all.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + utf8.size() / 8 + 1));
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), nonNull(utf8));
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_GOTOPOS, 0UL);
    try {
        checkMemory();
    } catch (const std::bad_alloc &) {
        SendScintilla(SCI_CLEARALL); // rather than a part of the text
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        throw;
    }
}

void TextArea::replaceAllUtf8(QByteArrayView utf8)
{
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), nonNull(utf8));
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_GOTOPOS, 0UL);
    checkMemory();
}

// Scintilla catches a failed allocation itself and keeps a note of it.
void TextArea::checkMemory()
{
    if (SendScintilla(SCI_GETSTATUS) != SC_STATUS_BADALLOC)
        return;
    SendScintilla(SCI_SETSTATUS, 0UL);
    throw std::bad_alloc();
}

bool TextArea::hasRoomFor(qsizetype bytes, qsizetype lines, qsizetype undoBytes)
{
    // The text with the room that loadUtf8() leaves to spare, two positions for each
    // line in Scintilla's index of lines, and the copy that undo keeps.
    const qsizetype need = bytes + bytes / 8 + lines * 2 * qsizetype(sizeof(qsizetype)) + undoBytes;
    // Mapped and given back at once: never touched, it costs no memory, but a
    // limit on the process's memory refuses it as it would refuse the text.
    void *probe = ::mmap(nullptr, size_t(need) + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    ::munmap(probe, size_t(need) + 1);
    return true;
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

bool TextArea::focusNextPrevChild(bool next)
{
    // As a plain text box: Tab leaves it rather than typing a tab.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call): past Scintilla's own
}

} // namespace vellomar
