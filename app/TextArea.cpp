#include "app/TextArea.h"

#include "app/TextAreaAccessible.h"
#include "textarea/DisplayPieces.h"
#include "textarea/DocumentLoader.h"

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
    , m_history(m_calls, [this](void *document) { switchTo(document); })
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

void TextArea::useNewDocument()
{
    m_history.showNew(m_rules.createDocument());
}

// Shows `document`; the text area holds on to it for as long as it shows it.
void TextArea::switchTo(void *document)
{
    m_rules.show(document);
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
    const std::string text
        = DisplayPieces::removed({bytes.constData(), size_t(bytes.size())}, m_rules.byteBefore(from));
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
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
    return QByteArray::fromStdString(m_rules.text());
}

std::unique_ptr<DocumentLoader> TextArea::newDocument(qsizetype bytes)
{
    return std::make_unique<DocumentLoader>(m_factoryCalls, bytes);
}

void TextArea::showLoaded(DocumentLoader &loaded)
{
    m_history.showNew(loaded.takeDocument());
}

void TextArea::showReplacement(DocumentLoader &loaded)
{
    m_history.showReplacement(loaded.takeDocument());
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

// The component's own keys for undo and redo would reach only its history.
void TextArea::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0 && m_rules.enterAtDisplayBreak())
        return;
    const bool back = event->key() == Qt::Key_Backspace;
    if ((back || event->key() == Qt::Key_Delete)
        && (event->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier)) == 0
        && m_rules.deleteAcrossDisplayBreak(back, [&] { QsciScintilla::keyPressEvent(event); }))
        return;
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
    const QByteArray text = fromMimeData(source, rectangular);
    m_rules.insertPasted({text.constData(), size_t(text.size())});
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
        m_rules.selectWholeLines();
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    QsciScintilla::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_sinceDoubleClick.start();
        m_doubleClickAt = event->globalPosition().toPoint();
    }
}

QMimeData *TextArea::toMimeData(const QByteArray &text, bool rectangular) const
{
    const std::string copied = DisplayPieces::removed({text.constData(), size_t(text.size())});
    return QsciScintilla::toMimeData(QByteArray::fromStdString(copied), rectangular);
}

QByteArray TextArea::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    const QByteArray text = QsciScintilla::fromMimeData(source, rectangular);
    return QByteArray::fromStdString(DisplayPieces::withCrLf({text.constData(), size_t(text.size())}));
}

bool TextArea::focusNextPrevChild(bool next)
{
    // As a plain text box: Tab leaves it rather than typing a tab.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call): past Scintilla's own
}

} // namespace vellomar
