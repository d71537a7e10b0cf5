#pragma once

#include "app/ScintillaCallsQt.h"
#include "app/TextOffsets.h"
#include "textarea/DocumentHistory.h"
#include "textarea/TextRules.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QByteArrayView>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPoint>

#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vellomar {

class DocumentLoader;

// The window's text area: a plain, editable multi-line text box, by the rules both
// windows keep (TextRules: UTF-8 read in place by the text engine, CR LF line ends,
// long lines in display pieces). Enter and Shift+Enter type CR LF; Tab and
// Shift+Tab move on to the next control.
class TextArea : public QsciScintilla, private QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    explicit TextArea(QWidget *parent = nullptr);
    ~TextArea() override;

    // The font of the text, the size taken in pixels as the other controls have it.
    void setTextFont(const QFont &font);

    // The whole text, without display breaks (see DisplayPieces).
    QByteArray utf8Text() const;

    // The text as shown, display breaks and all (TextRules::shownText).
    using Parts = TextRules::Parts;
    Parts shownText() const { return m_rules.shownText(); }

    // A loader for a new document of about `bytes`, to be filled on any one thread
    // while this one goes on, then shown with one of the two below.
    std::unique_ptr<DocumentLoader> newDocument(qsizetype bytes);
    // What makes such loaders, for a DocumentSink.
    const scintilla::Calls &documentFactory() const { return m_factoryCalls; }
    // Shows the loaded document as the whole text, with nothing to undo.
    void showLoaded(DocumentLoader &loaded);
    // Shows the loaded document in place of the text as one edit that undo takes
    // back in one step.
    void showReplacement(DocumentLoader &loaded);

    // Undo and redo take back and bring again the typing and the replacements of
    // the whole text alike, from the keyboard, the context menu or here.
    void undo() override;
    void redo() override;
    bool canUndo() const;
    bool canRedo() const;
    void paste() override;

    // For assistive tools (TextAreaAccessible): where the text's characters are, the
    // text between two positions without display breaks, and whether the byte at a
    // position is a display break.
    TextOffsets &textOffsets() { return m_offsets; }
    QString textBetween(long from, long to) const;
    bool isDisplayBreak(long position) const { return m_rules.isDisplayBreak(position); }
    const TextRules &rules() const { return m_rules; }

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override; // the middle button pastes the selection
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // A dropped file is left to the window, which loads it; dropped text is text.
    void dragEnterEvent(QDragEnterEvent *event) override;
    // Copy, cut and drag give the text without display breaks; pasted and dropped
    // text takes CR LF for its line ends.
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;

private:
    void accessibilityActiveChanged(bool active) override;
    void listenToChanges(bool listen);
    void pasteFrom(QClipboard::Mode mode);
    void useNewDocument();
    void turnOffLineCommands();
    void noteChange(int position, int type, int length);
    void tellChanges();
    void switchTo(void *document);

    ScintillaCallsQt m_calls{*this};
    TextRules m_rules{m_calls};
    // Where loaders come from: asking for one resets the asking view's layout.
    std::unique_ptr<QsciScintillaBase> m_loaderFactory;
    ScintillaCallsQt m_factoryCalls{*m_loaderFactory};
    DocumentHistory m_history;
    TextOffsets m_offsets{*this};
    // Changes seen, told to assistive tools once done, and the caret's offset told last.
    struct Change
    {
        bool inserted;
        int offset;
        QString text;
    };
    std::vector<Change> m_changes;
    // The last change when it is an insert, whose text is read once it is in: the
    // component tells no inserted text before.
    struct PendingInsert
    {
        long position = 0;
        long length = 0;
    };
    std::optional<PendingInsert> m_pendingInsert;
    void readPendingInsert();
    int m_toldCaret = -1;
    bool m_listening = false; // an assistive tool listens
    // A press soon after a double click, near it, is a triple click (as the component
    // itself counts them).
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickAt;
};

} // namespace vellomar
