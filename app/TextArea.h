#pragma once

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QByteArrayView>

#include <vector>

namespace vellomar {

// The window's text area: a plain, editable multi-line text box. It keeps its text
// as UTF-8, which the text engine works on in place. Lines end in CR, LF or CR LF;
// every other character, U+2028 and U+2029 among them, is text. Enter and
// Shift+Enter type CR LF; Tab and Shift+Tab move on to the next control.
class TextArea : public QsciScintilla, private QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    explicit TextArea(QWidget *parent = nullptr);
    ~TextArea() override;

    // The font of the text, the size taken in pixels as the other controls have it.
    void setTextFont(const QFont &font);

    // The lines of the text; a final empty line is not counted, so an empty text
    // has none.
    qsizetype lineCount() const;

    // The whole text, valid until it next changes.
    QByteArrayView utf8Text() const;

    // Makes `utf8` the whole text, with nothing to undo. Throws std::bad_alloc,
    // the text area left empty, when the memory runs out.
    void loadUtf8(QByteArrayView utf8);

    // Makes `utf8` the whole text as one edit that undo takes back in one step.
    // Throws std::bad_alloc, the text as it was, when the memory runs out.
    void replaceAllUtf8(QByteArrayView utf8);

    // Whether there is memory now for a text of `bytes` in `lines` lines beside the
    // text shown (which undo keeps). Asked before a large text is handed over, so
    // that one too large is refused while nothing has changed; a limit on the
    // process's memory (ulimit -v, a container's) answers here.
    static bool hasRoomFor(qsizetype bytes, qsizetype lines);

    // Undo and redo take back and bring again the typing and the replacements of
    // the whole text alike, from the keyboard, the context menu or here.
    void undo() override;
    void redo() override;
    bool canUndo() const;
    bool canRedo() const;

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // A dropped file is left to the window, which loads it; dropped text is text.
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void accessibilityActiveChanged(bool active) override;
    void checkMemory();
    void useNewDocument();
    void *document() const;
    void keepDocument(void *document) const;
    void switchTo(void *document);
    void dropDocuments(std::vector<void *> &documents);
    void stepTo(std::vector<void *> &to, std::vector<void *> &from);

    // A replacement of the whole text puts the text in a new document and keeps the
    // one it replaces, with its own undo history, rather than have the component
    // copy both texts into the history: undo goes back to that document once its
    // successor has nothing left to undo. The documents replaced, latest last:
    std::vector<void *> m_earlier;
    // and the ones undone from, latest last, for redo.
    std::vector<void *> m_later;
};

} // namespace vellomar
