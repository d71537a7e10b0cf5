#include "app/TextArea.h"

#include <Qsci/qscicommandset.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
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
    useNewDocument();
    // Typed and pasted text alike: a pasted LF or CR ends a line as it is.
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 0UL);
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
    dropDocuments(m_earlier);
    dropDocuments(m_later);
}

// A document without styling: a plain text box draws all its text alike, and needs
// no style byte beside every byte of text. The encoding and the line ends belong to
// the document, so they follow.
void TextArea::useNewDocument()
{
    // The component hands its documents out as integers.
    void *created = reinterpret_cast<void *>( // NOLINT(performance-no-int-to-ptr)
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE)));
    switchTo(created);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, created);
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETLINEENDTYPESALLOWED, static_cast<unsigned long>(SC_LINE_END_TYPE_DEFAULT));
}

void *TextArea::document() const
{
    return SendScintillaPtrResult(SCI_GETDOCPOINTER);
}

// Holds on to `document` after the text area lets go of it.
void TextArea::keepDocument(void *document) const
{
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, document);
}

// Shows `document`; the text area holds on to it for as long as it shows it.
void TextArea::switchTo(void *document)
{
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
}

void TextArea::dropDocuments(std::vector<void *> &documents)
{
    for (void *kept : documents)
        SendScintilla(SCI_RELEASEDOCUMENT, 0UL, kept);
    documents.clear();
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
    dropDocuments(m_earlier);
    dropDocuments(m_later);
    // Without undo collection the old text is dropped, not kept for an undo.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + 1));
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
    void *replaced = document();
    keepDocument(replaced);
    useNewDocument();
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + 1));
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), nonNull(utf8));
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    try {
        checkMemory();
    } catch (const std::bad_alloc &) {
        switchTo(replaced);
        SendScintilla(SCI_RELEASEDOCUMENT, 0UL, replaced);
        throw;
    }
    m_earlier.push_back(replaced);
    dropDocuments(m_later);
}

void TextArea::undo()
{
    if (SendScintilla(SCI_CANUNDO) != 0 || m_earlier.empty()) {
        QsciScintilla::undo();
        return;
    }
    stepTo(m_earlier, m_later);
    // An edit from here on takes the way forward away, as it does within a document.
    SendScintilla(SCI_SETSAVEPOINT);
}

void TextArea::redo()
{
    if (SendScintilla(SCI_CANREDO) != 0 || m_later.empty()) {
        QsciScintilla::redo();
        return;
    }
    if (SendScintilla(SCI_GETMODIFY) != 0) {
        dropDocuments(m_later);
        return;
    }
    stepTo(m_later, m_earlier);
}

// Shows the latest document of `to`, and keeps the one shown now as the latest of
// `from`.
void TextArea::stepTo(std::vector<void *> &to, std::vector<void *> &from)
{
    void *current = document();
    keepDocument(current);
    from.push_back(current);
    switchTo(to.back());
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, to.back());
    to.pop_back();
}

bool TextArea::canUndo() const
{
    return SendScintilla(SCI_CANUNDO) != 0 || !m_earlier.empty();
}

bool TextArea::canRedo() const
{
    return SendScintilla(SCI_CANREDO) != 0 || (!m_later.empty() && SendScintilla(SCI_GETMODIFY) == 0);
}

// The component's own keys for undo and redo would reach only its history.
void TextArea::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key()
        | int(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QsciCommand *bound = standardCommands()->boundTo(key);
    if (event->matches(QKeySequence::Undo) || (bound && bound->command() == QsciCommand::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo) || (bound && bound->command() == QsciCommand::Redo)) {
        redo();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Its first two entries are Undo and Redo, which call undo() and redo().
    const QList<QAction *> actions = menu->actions();
    if (!isReadOnly() && actions.size() >= 2) {
        actions[0]->setEnabled(canUndo());
        actions[1]->setEnabled(canRedo());
    }
    menu->popup(event->globalPos());
}

// Scintilla catches a failed allocation itself and keeps a note of it.
void TextArea::checkMemory()
{
    if (SendScintilla(SCI_GETSTATUS) != SC_STATUS_BADALLOC)
        return;
    SendScintilla(SCI_SETSTATUS, 0UL);
    throw std::bad_alloc();
}

bool TextArea::hasRoomFor(qsizetype bytes, qsizetype lines)
{
    // The text, and two positions for each line in Scintilla's index of lines.
    const qsizetype need = bytes + lines * 2 * qsizetype(sizeof(qsizetype));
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
