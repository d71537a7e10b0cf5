#pragma once

#include <QAccessibleWidget>

namespace vellomar {

class TextArea;

// The text area as assistive tools see it: its text without the display breaks
// (DisplayPieces), offsets in UTF-16 units of that text, each answer in time that
// does not grow with the text (TextOffsets). QScintilla's own accessible counts every
// character before the caret at each change and shows the breaks as line ends. A
// line is the text's line, not a piece of it (up to 64 pieces either side).
class TextAreaAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TextAreaAccessible(TextArea *textArea);

    using QAccessibleWidget::text; // of the widget: its name and the like
    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    TextArea *textArea() const;
};

// Puts the text area's accessible before QScintilla's own; once is enough.
void installTextAreaAccessible();

} // namespace vellomar
