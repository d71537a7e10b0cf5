#include "app/TextArea.h"

#include "app/DisplayPieces.h"
#include "app/DocumentLoader.h"
#include "app/TextAreaAccessible.h"

#include <Qsci/qscicommandset.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace vellomar {

TextArea::TextArea(QWidget *parent)
    : QsciScintilla(parent)
    , m_loaderFactory(std::make_unique<QsciScintillaBase>())
    , m_history(*this, [this](void *document) { switchTo(document); })
{
    installTextAreaAccessible();
    useNewDocument();
    // Pasted text has its line ends made CR LF here, display breaks kept as they are.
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
    turnOffLineCommands();
    QAccessible::installActivationObserver(this);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length) { noteChange(position, type, length); });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &TextArea::tellChanges);
    listenToChanges(QAccessible::isActive());
}

TextArea::~TextArea()
{
    QAccessible::removeActivationObserver(this);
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
}

// Settings of the document shown, which a new one takes on.
void TextArea::setUpDocument()
{
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETLINEENDTYPESALLOWED, static_cast<unsigned long>(SC_LINE_END_TYPE_DEFAULT));
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    // The scroll width grows with the widest line shown, and starts again with
    // each new text.
    setScrollWidth(1);
}

void *TextArea::document() const
{
    return SendScintillaPtrResult(SCI_GETDOCPOINTER);
}

// Shows `document`; the text area holds on to it for as long as it shows it.
void TextArea::switchTo(void *document)
{
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    setUpDocument();
    m_offsets.reset();
    m_changes.clear();
    m_pendingInsert.reset();
    if (m_listening) {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

// Changes are seen only while an assistive tool listens, and only as notices before
// each: QScintilla tells its own accessible of every change done, counting all the
// text before it each time, which costs more than the change itself.
void TextArea::listenToChanges(bool listen)
{
    SendScintilla(SCI_SETMODEVENTMASK, listen ? long(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE) : 0L);
    m_listening = listen;
    m_offsets.reset(); // changes went by unseen
    m_changes.clear();
    m_pendingInsert.reset();
}

void TextArea::accessibilityActiveChanged(bool active)
{
    listenToChanges(active);
}

// A change about to be made: where it is and what it takes out, as assistive tools
// count, worked out while the text is as it was; what an insert puts in is read once
// it is in, before the next change or when the changes are told.
void TextArea::noteChange(int position, int type, int length)
{
    const bool inserted = (type & SC_MOD_BEFOREINSERT) != 0;
    if (!inserted && (type & SC_MOD_BEFOREDELETE) == 0)
        return;
    readPendingInsert();
    const int offset = int(m_offsets.offsetOf(position));
    QString changed;
    if (inserted)
        m_pendingInsert = PendingInsert{position, length};
    else
        changed = textBetween(position, position + length);
    m_offsets.beforeChange(position);
    m_changes.push_back({inserted, offset, std::move(changed)});
}

void TextArea::readPendingInsert()
{
    if (!m_pendingInsert)
        return;
    m_changes.back().text = textBetween(m_pendingInsert->position, m_pendingInsert->position + m_pendingInsert->length);
    m_pendingInsert.reset();
}

// Once the component has made its changes and moved the caret.
void TextArea::tellChanges()
{
    if (!m_listening)
        return;
    readPendingInsert();
    for (const Change &change : m_changes) {
        if (change.text.isEmpty()) // a display break alone
            continue;
        if (change.inserted) {
            QAccessibleTextInsertEvent event(this, change.offset, change.text);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextRemoveEvent event(this, change.offset, change.text);
            QAccessible::updateAccessibility(&event);
        }
    }
    m_changes.clear();
    const int caret = int(m_offsets.offsetOf(SendScintilla(SCI_GETCURRENTPOS)));
    if (caret != m_toldCaret) {
        m_toldCaret = caret;
        QAccessibleTextCursorEvent event(this, caret);
        QAccessible::updateAccessibility(&event);
    }
}

QString TextArea::textBetween(long from, long to) const
{
    if (to <= from)
        return {};
    QByteArray bytes(to - from + 1, Qt::Uninitialized);
    SendScintilla(SCI_GETTEXTRANGE, from, to, bytes.data());
    bytes.truncate(to - from);
    return QString::fromUtf8(DisplayPieces::removed(bytes, byteBefore(from)));
}

char TextArea::byteBefore(long position) const
{
    return position > 0 ? char(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position - 1))) : '\0';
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

QByteArray TextArea::utf8Text() const
{
    const Parts parts = shownText();
    return DisplayPieces::removed(parts.before.toByteArray().append(parts.after));
}

TextArea::Parts TextArea::shownText() const
{
    const long gap = SendScintilla(SCI_GETGAPPOSITION);
    const long length = SendScintilla(SCI_GETLENGTH);
    // Neither range crosses the gap, so the component moves nothing to give it.
    const auto range = [this](long start, long size) {
        const long pointer = SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), size);
        return QByteArrayView(reinterpret_cast<const char *>(pointer), size); // NOLINT(performance-no-int-to-ptr)
    };
    return {gap > 0 ? range(0, gap) : QByteArrayView(), length > gap ? range(gap, length - gap) : QByteArrayView()};
}

std::unique_ptr<DocumentLoader> TextArea::newDocument(qsizetype bytes)
{
    return std::make_unique<DocumentLoader>(*m_loaderFactory, bytes);
}

void TextArea::showLoaded(DocumentLoader &loaded)
{
    void *document = loaded.takeDocument();
    m_history.clear();
    switchTo(document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
}

void TextArea::showReplacement(DocumentLoader &loaded)
{
    void *document = loaded.takeDocument();
    m_history.replacing(this->document());
    switchTo(document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
}

void TextArea::undo()
{
    if (!m_history.undo())
        QsciScintilla::undo();
}

void TextArea::redo()
{
    if (!m_history.redo())
        QsciScintilla::redo();
}

bool TextArea::canUndo() const
{
    return m_history.canUndo();
}

bool TextArea::canRedo() const
{
    return m_history.canRedo();
}

// The component's commands on its lines would act on a piece of a long line, and put
// a real line end after it where they copy one (duplicate, transpose): a plain text
// box has none of them.
void TextArea::turnOffLineCommands()
{
    for (const QsciCommand::Command command :
         {QsciCommand::LineCut, QsciCommand::LineDelete, QsciCommand::LineCopy, QsciCommand::LineTranspose,
          QsciCommand::LineDuplicate, QsciCommand::SelectionDuplicate, QsciCommand::DeleteLineLeft,
          QsciCommand::DeleteLineRight, QsciCommand::MoveSelectedLinesUp, QsciCommand::MoveSelectedLinesDown}) {
        if (QsciCommand *bound = standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
}

// Whether the byte at `position` is a display break: an LF not after a CR.
bool TextArea::isDisplayBreak(long position) const
{
    return position >= 0 && SendScintilla(SCI_GETCHARAT, position) == '\n' && byteBefore(position) != '\r';
}

// Whether the caret stands, with nothing selected, at the end of a line that a
// display break ends.
bool TextArea::atDisplayBreak() const
{
    return SendScintilla(SCI_GETSELECTIONEMPTY) != 0 && isDisplayBreak(SendScintilla(SCI_GETCURRENTPOS));
}

// The component's own keys for undo and redo would reach only its history.
void TextArea::keyPressEvent(QKeyEvent *event)
{
    // Enter at the end of a piece of a long line ends the line there: the display
    // break becomes a real one, rather than a new empty line appearing.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !isReadOnly() && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0
        && atDisplayBreak()) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(caret), caret + 1);
        SendScintilla(SCI_REPLACETARGET, 2UL, "\r\n");
        SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(caret + 2));
        return;
    }
    // Backspace at the start of a piece, and Delete at its end, reach the character
    // beyond the display break: the break goes first (the two pieces are one again,
    // of at most about twice the size), then the key does its work, in one undo step.
    const bool back = event->key() == Qt::Key_Backspace;
    if ((back || event->key() == Qt::Key_Delete) && !isReadOnly()
        && (event->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier)) == 0
        && SendScintilla(SCI_GETSELECTIONEMPTY) != 0) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        const long breakAt = back ? caret - 1 : caret;
        if (isDisplayBreak(breakAt)) {
            SendScintilla(SCI_BEGINUNDOACTION);
            SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(breakAt), 1L);
            SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(breakAt));
            QsciScintilla::keyPressEvent(event);
            SendScintilla(SCI_ENDUNDOACTION);
            return;
        }
    }
    const int key = event->key()
        | int(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QsciCommand *bound = standardCommands()->boundTo(key);
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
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

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void TextArea::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

// The component's own paste would make display breaks real line ends: pasted text
// goes in here, in display pieces, as one edit.
void TextArea::pasteFrom(QClipboard::Mode mode)
{
    const QMimeData *source = QApplication::clipboard()->mimeData(mode);
    if (isReadOnly() || !source || !canInsertFromMimeData(source))
        return;
    bool rectangular = false;
    const QByteArray text = DisplayPieces::applied(fromMimeData(source, rectangular));
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_REPLACESEL, 0UL, "");
    SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_SCROLLCARET);
}

void TextArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        const QPoint at = event->position().toPoint();
        const long position = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(at.x()), long(at.y()));
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
        pasteFrom(QClipboard::Selection);
        return;
    }
    const bool tripleClick = event->button() == Qt::LeftButton && m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()
        && (event->globalPosition().toPoint() - m_doubleClickAt).manhattanLength() < QApplication::startDragDistance();
    m_sinceDoubleClick.invalidate();
    QsciScintilla::mousePressEvent(event);
    if (tripleClick)
        selectWholeLines();
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    QsciScintilla::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_sinceDoubleClick.start();
        m_doubleClickAt = event->globalPosition().toPoint();
    }
}

// A triple click selects the component's line, a piece of a long one: the selection
// grows to the whole lines of the text, their line end included as the component
// includes it.
void TextArea::selectWholeLines()
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const long first = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    long last = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    if (last > first && SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(last)) == end)
        --last; // the selection ends with the line end before
    const auto [from, to] = wholeLinesOf(first, last);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), to);
}

bool TextArea::rowEndsInBreak(long row) const
{
    return isDisplayBreak(SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(row)));
}

// Where rows `first` to `last` start and end, the last one's line end included.
std::pair<long, long> TextArea::rowsBetween(long first, long last) const
{
    const long rows = SendScintilla(SCI_GETLINECOUNT);
    const long from = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(first));
    const long to = last + 1 < rows ? SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(last + 1))
                                    : SendScintilla(SCI_GETLENGTH);
    return {from, to};
}

// The last row of the line that `row` is a piece of, at most `maxRows` from `row`.
long TextArea::lastRowFrom(long row, long maxRows) const
{
    const long rows = SendScintilla(SCI_GETLINECOUNT);
    long last = row;
    while (last + 1 < rows && last + 1 - row < maxRows && rowEndsInBreak(last))
        ++last;
    return last;
}

long TextArea::firstRowOfLine(long row) const
{
    while (row > 0 && rowEndsInBreak(row - 1))
        --row;
    return row;
}

std::pair<long, long> TextArea::wholeLinesOf(long firstRow, long lastRow) const
{
    return rowsBetween(firstRowOfLine(firstRow), lastRowFrom(lastRow, LONG_MAX));
}

std::pair<long, long> TextArea::lineStretchOf(long row, long maxRows) const
{
    const long lineStart = firstRowOfLine(row);
    const long first = lineStart + (row - lineStart) / maxRows * maxRows;
    return rowsBetween(first, lastRowFrom(first, maxRows));
}

QMimeData *TextArea::toMimeData(const QByteArray &text, bool rectangular) const
{
    return QsciScintilla::toMimeData(DisplayPieces::removed(text), rectangular);
}

QByteArray TextArea::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    return DisplayPieces::withCrLf(QsciScintilla::fromMimeData(source, rectangular));
}

bool TextArea::focusNextPrevChild(bool next)
{
    // As a plain text box: Tab leaves it rather than typing a tab.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call): past Scintilla's own
}

} // namespace vellomar
