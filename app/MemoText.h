#pragma once

#include "TextLines.h"

class QPlainTextEdit;

namespace vellomar {

// The text area seen as lines: CR LF, a lone CR and a lone LF each end a line, and a
// final empty line is not counted, so an empty text area has no lines.
int MemoLineCount(const QPlainTextEdit &memo);
TextLines MemoLines(const QPlainTextEdit &memo);

// Replaces the selection with `text` as one edit that undo takes back in one step.
void MemoReplaceSel(QPlainTextEdit &memo, const QString &text);

// Re-divides the text area's text into lines of `width` and shows them, as one
// undoable edit. Returns the new lines. Throws, leaving the text area as it was,
// when the width is refused.
TextLines ResplitMemo(QPlainTextEdit &memo, int width);

} // namespace vellomar
