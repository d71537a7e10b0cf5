#include "MemoText.h"

#include "Resplit.h"
#include "SourceText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace vellomar {

// The document keeps one block per line and always has a last block, which is empty
// when the text ends with a line break.
int MemoLineCount(const QPlainTextEdit &memo)
{
    const QTextDocument *document = memo.document();
    const int blocks = document->blockCount();
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

TextLines MemoLines(const QPlainTextEdit &memo)
{
    const int count = MemoLineCount(memo);
    TextLines lines;
    lines.reserve(count);
    QTextBlock block = memo.document()->begin();
    for (int i = 0; i < count; ++i, block = block.next())
        lines.append(block.text());
    return lines;
}

void MemoReplaceSel(QPlainTextEdit &memo, const QString &text)
{
    QTextCursor cursor = memo.textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    memo.setTextCursor(cursor);
}

TextLines ResplitMemo(QPlainTextEdit &memo, int width)
{
    TextLines pieces = ResplitLines(MemoLines(memo), width);
    memo.selectAll();
    MemoReplaceSel(memo, lineListText(pieces));
    return pieces;
}

} // namespace vellomar
