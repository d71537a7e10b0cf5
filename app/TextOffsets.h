#pragma once

#include <cstdint>
#include <vector>

class QsciScintillaBase;

namespace vellomar {

// Where the text area's characters are as an assistive tool counts them: UTF-16
// units of the text without its display breaks (DisplayPieces), which the component
// counts as characters of their own. Kept for each of the component's rows (a piece
// of a long line, or a short line) in chunks of rows with their sums, so that a
// position and an offset map to each other, and a change is taken in, in time that
// does not grow with the text: a few thousand additions, and the rows changed
// counted again. Built from the text in one pass when first asked.
class TextOffsets
{
public:
    explicit TextOffsets(QsciScintillaBase &component)
        : m_component(component)
    {
    }

    // A new document, or changes that went by unseen: built again when next asked.
    void reset();
    // The component is about to change its text at `position` (its notices
    // SC_MOD_BEFOREINSERT and SC_MOD_BEFOREDELETE); the rows it changes are counted
    // again when next asked.
    void beforeChange(long position);

    std::int64_t offsetOf(long position);
    long positionOf(std::int64_t offset);
    std::int64_t count();

private:
    struct Chunk
    {
        std::vector<std::int32_t> units; // of each row, without its display break
        std::int64_t sum = 0;
    };
    struct Row
    {
        long start = 0;
        long end = 0;  // of its text, where its line end starts
        long next = 0; // the next row's start, or the text's end
        int lineEndUnits = 0;
    };
    struct Place
    {
        std::size_t chunk;
        std::size_t index;
        std::int64_t before; // units of the rows before
    };

    void settle();
    void build();
    Row rowAt(long row) const;
    std::int32_t unitsBetween(long from, long to) const;
    std::int32_t unitsOfRow(long row) const;
    Place placeOfRow(long row) const;

    QsciScintillaBase &m_component;
    std::vector<Chunk> m_chunks;
    bool m_built = false;
    long m_changedRow = -1; // of a change not yet counted again
    long m_rowsBefore = 0;  // the rows there were before it
};

} // namespace vellomar
