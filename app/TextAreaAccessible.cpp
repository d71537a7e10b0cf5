#include "app/TextAreaAccessible.h"

#include "app/TextArea.h"
#include "app/TextOffsets.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vellomar {

namespace {

using Sci = QsciScintillaBase;

// The most rows a line's text takes in: a longer line (a text of megabytes on one
// line) is read in stretches of this many rows, each the same whatever offset in it
// is asked, so that a reader moving line by line walks it whole.
constexpr long MaxRowsOfALine = 128;

QAccessibleInterface *textAreaAccessible(const QString &, QObject *object)
{
    auto *textArea = qobject_cast<TextArea *>(object);
    return textArea ? new TextAreaAccessible(textArea) : nullptr;
}

// A stretch of the text and the offset it starts at.
struct Stretch
{
    QString text;
    int start = 0;
};

} // namespace

void installTextAreaAccessible()
{
    // Asked before QScintilla's own factory, which the component installed first.
    static const bool installed = [] {
        QAccessible::installFactory(textAreaAccessible);
        return true;
    }();
    (void)installed;
}

TextAreaAccessible::TextAreaAccessible(TextArea *textArea)
    : QAccessibleWidget(textArea, QAccessible::EditableText)
{
}

TextArea *TextAreaAccessible::textArea() const
{
    return static_cast<TextArea *>(widget());
}

void *TextAreaAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextAreaAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !textArea()->isReadOnly();
    state.readOnly = textArea()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void TextAreaAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    TextOffsets &offsets = textArea()->textOffsets();
    *startOffset = int(offsets.offsetOf(textArea()->SendScintilla(Sci::SCI_GETSELECTIONSTART)));
    *endOffset = int(offsets.offsetOf(textArea()->SendScintilla(Sci::SCI_GETSELECTIONEND)));
}

int TextAreaAccessible::selectionCount() const
{
    return textArea()->SendScintilla(Sci::SCI_GETSELECTIONEMPTY) != 0 ? 0 : 1;
}

void TextAreaAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextAreaAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        textArea()->SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                                  static_cast<unsigned long>(textArea()->SendScintilla(Sci::SCI_GETCURRENTPOS)));
}

void TextAreaAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    TextOffsets &offsets = textArea()->textOffsets();
    textArea()->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(offsets.positionOf(startOffset)),
                              offsets.positionOf(endOffset));
}

int TextAreaAccessible::cursorPosition() const
{
    return int(textArea()->textOffsets().offsetOf(textArea()->SendScintilla(Sci::SCI_GETCURRENTPOS)));
}

void TextAreaAccessible::setCursorPosition(int position)
{
    textArea()->SendScintilla(Sci::SCI_GOTOPOS,
                              static_cast<unsigned long>(textArea()->textOffsets().positionOf(position)));
}

QString TextAreaAccessible::text(int startOffset, int endOffset) const
{
    TextOffsets &offsets = textArea()->textOffsets();
    const int count = characterCount();
    if (endOffset < 0 || endOffset > count)
        endOffset = count;
    if (startOffset < 0 || startOffset >= endOffset)
        return {};
    return textArea()->textBetween(offsets.positionOf(startOffset), offsets.positionOf(endOffset));
}

int TextAreaAccessible::characterCount() const
{
    return int(textArea()->textOffsets().count());
}

QString TextAreaAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    *startOffset = *endOffset = -1;
    TextArea &area = *textArea();
    TextOffsets &offsets = area.textOffsets();
    const int count = characterCount();
    if (offset == -1)
        offset = count;
    if (offset < 0 || offset > count)
        return {};
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    }
    const long row
        = area.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(offsets.positionOf(offset)));
    const auto [lineStart, lineEnd] = area.rules().lineStretchOf(row, MaxRowsOfALine);
    const Stretch line{area.textBetween(lineStart, lineEnd), int(offsets.offsetOf(lineStart))};
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        *startOffset = line.start;
        *endOffset = line.start + int(line.text.size());
        return line.text;
    }
    // Characters, words and sentences, as Qt finds them in the line.
    const QTextBoundaryFinder::BoundaryType type = boundaryType == QAccessible::CharBoundary
        ? QTextBoundaryFinder::Grapheme
        : boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                    : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(type, line.text);
    const int within = std::clamp(offset - line.start, 0, int(line.text.size()));
    finder.setPosition(within);
    const int from = finder.isAtBoundary() ? within : int(finder.toPreviousBoundary());
    finder.setPosition(within);
    const int to = int(finder.toNextBoundary());
    if (from < 0 || to < 0)
        return {};
    *startOffset = line.start + from;
    *endOffset = line.start + to;
    return line.text.mid(from, to - from);
}

QString TextAreaAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    int start = 0, end = 0;
    textAtOffset(offset, boundaryType, &start, &end);
    *startOffset = *endOffset = -1;
    if (start <= 0)
        return {};
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString TextAreaAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    int start = 0, end = 0;
    textAtOffset(offset, boundaryType, &start, &end);
    *startOffset = *endOffset = -1;
    if (end < 0 || end >= characterCount())
        return {};
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

QRect TextAreaAccessible::characterRect(int offset) const
{
    TextArea &area = *textArea();
    const long position = area.textOffsets().positionOf(offset);
    const long after = area.SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
    const int x = int(area.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position));
    const int y = int(area.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position));
    const int width = std::max(1, int(area.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, after)) - x);
    const int height = int(area.SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
    return {area.viewport()->mapToGlobal(QPoint(x, y)), QSize(width, height)};
}

int TextAreaAccessible::offsetAtPoint(const QPoint &point) const
{
    TextArea &area = *textArea();
    const QPoint at = area.viewport()->mapFromGlobal(point);
    const long position
        = area.SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(at.x()), long(at.y()));
    return position < 0 ? -1 : int(area.textOffsets().offsetOf(position));
}

void TextAreaAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    TextOffsets &offsets = textArea()->textOffsets();
    textArea()->SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(offsets.positionOf(endIndex)),
                              offsets.positionOf(startIndex));
}

QString TextAreaAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // All of it drawn alike: no attributes of its own.
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

} // namespace vellomar
