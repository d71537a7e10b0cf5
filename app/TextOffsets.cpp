#include "app/TextOffsets.h"

#include "core/base/Utf8Bytes.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace vellomar {

namespace {

constexpr std::size_t ChunkRows = 1024; // split at twice that

using Sci = QsciScintillaBase;

std::int32_t unitsOf(const char *p, const char *end)
{
    std::int32_t units = 0;
    for (; p != end; ++p)
        units += utf16UnitsOfByte(static_cast<unsigned char>(*p));
    return units;
}

} // namespace

void TextOffsets::reset()
{
    m_built = false;
    m_chunks.clear();
    m_changedRow = -1;
}

void TextOffsets::beforeChange(long position)
{
    if (!m_built)
        return;
    settle();
    m_changedRow = m_component.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    m_rowsBefore = m_component.SendScintilla(Sci::SCI_GETLINECOUNT);
}

// The rows of the component end at LF, CR LF and a lone CR; an LF that does not
// follow a CR is a display break, and no character of the text.
void TextOffsets::build()
{
    m_chunks.assign(1, Chunk{});
    const long gap = m_component.SendScintilla(Sci::SCI_GETGAPPOSITION);
    const long length = m_component.SendScintilla(Sci::SCI_GETLENGTH);
    std::int32_t row = 0;
    char last = 0;
    const auto endRow = [&] {
        if (m_chunks.back().units.size() == ChunkRows)
            m_chunks.emplace_back();
        m_chunks.back().units.push_back(row);
        m_chunks.back().sum += row;
        row = 0;
    };
    // The two parts the component keeps the text in, each without moving anything.
    for (const auto &[start, size] : {std::pair{0L, gap}, std::pair{gap, length - gap}}) {
        if (size <= 0)
            continue;
        const auto *p = reinterpret_cast<const char *>( // NOLINT(performance-no-int-to-ptr)
            m_component.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), size));
        for (const char *end = p + size; p != end; ++p) {
            const char c = *p;
            if (last == '\r' && c != '\n')
                endRow(); // a lone CR ended the row
            if (c == '\n') {
                row += last == '\r' ? 1 : 0; // CR LF: the CR is counted, the LF here
                endRow();
            } else {
                row += utf16UnitsOfByte(static_cast<unsigned char>(c));
            }
            last = c;
        }
    }
    if (last == '\r')
        endRow();
    endRow(); // the last row, empty after a line end
    m_built = true;
    m_changedRow = -1;
}

TextOffsets::Row TextOffsets::rowAt(long row) const
{
    Row shown;
    shown.start = m_component.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(row));
    shown.end = m_component.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(row));
    const long rows = m_component.SendScintilla(Sci::SCI_GETLINECOUNT);
    shown.next = row + 1 < rows
        ? m_component.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(row + 1))
        : m_component.SendScintilla(Sci::SCI_GETLENGTH);
    // CR LF is two units, a lone CR one, a display break none.
    if (shown.next - shown.end == 2)
        shown.lineEndUnits = 2;
    else if (shown.next - shown.end == 1
             && m_component.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(shown.end)) == '\r')
        shown.lineEndUnits = 1;
    return shown;
}

// Copied out, not read in place: a range across the component's gap would move the
// gap, and with it the text that a Process under way reads.
std::int32_t TextOffsets::unitsBetween(long from, long to) const
{
    if (to <= from)
        return 0;
    QByteArray bytes(to - from + 1, Qt::Uninitialized);
    m_component.SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, bytes.data());
    return unitsOf(bytes.constData(), bytes.constData() + (to - from));
}

std::int32_t TextOffsets::unitsOfRow(long row) const
{
    const Row shown = rowAt(row);
    return unitsBetween(shown.start, shown.end) + shown.lineEndUnits;
}

TextOffsets::Place TextOffsets::placeOfRow(long row) const
{
    Place place{0, 0, 0};
    auto left = std::size_t(std::max(row, 0L));
    while (place.chunk + 1 < m_chunks.size() && left >= m_chunks[place.chunk].units.size()) {
        left -= m_chunks[place.chunk].units.size();
        place.before += m_chunks[place.chunk].sum;
        ++place.chunk;
    }
    place.index = std::min(left, m_chunks[place.chunk].units.size());
    const std::vector<std::int32_t> &units = m_chunks[place.chunk].units;
    for (std::size_t i = 0; i < place.index; ++i)
        place.before += units[i];
    return place;
}

// The change seen last is done: the rows it added or took away go in or out after
// the row it started in, and the rows from the one before that to the last it made
// are counted again.
void TextOffsets::settle()
{
    if (!m_built) {
        build();
        return;
    }
    if (m_changedRow < 0)
        return;
    const long rows = m_component.SendScintilla(Sci::SCI_GETLINECOUNT);
    const long added = rows - m_rowsBefore;
    const long row = m_changedRow;
    m_changedRow = -1;
    // Rows out: from the one after `row` on, across chunks.
    for (long gone = -added; gone > 0;) {
        Place at = placeOfRow(row + 1);
        Chunk &chunk = m_chunks[at.chunk];
        if (at.index == chunk.units.size()) {
            if (at.chunk + 1 == m_chunks.size())
                break;
            at = {at.chunk + 1, 0, 0};
        }
        Chunk &from = m_chunks[at.chunk];
        const auto take = std::min<std::size_t>(std::size_t(gone), from.units.size() - at.index);
        const auto first = from.units.begin() + std::ptrdiff_t(at.index);
        from.sum -= std::accumulate(first, first + std::ptrdiff_t(take), std::int64_t(0));
        from.units.erase(first, first + std::ptrdiff_t(take));
        gone -= long(take);
        // A chunk left small goes into the one before it.
        if (from.units.size() < ChunkRows / 8 && m_chunks.size() > 1) {
            const std::size_t into = at.chunk > 0 ? at.chunk - 1 : 1;
            Chunk &kept = m_chunks[into];
            kept.units.insert(at.chunk > 0 ? kept.units.end() : kept.units.begin(), from.units.begin(),
                              from.units.end());
            kept.sum += from.sum;
            m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(at.chunk));
        }
    }
    // Rows in: after `row`, in its chunk, which is cut in chunks of ChunkRows when it
    // grows past twice that.
    if (added > 0) {
        const Place at = placeOfRow(row);
        std::vector<std::int32_t> &units = m_chunks[at.chunk].units;
        units.insert(units.begin() + std::ptrdiff_t(std::min(at.index + 1, units.size())), std::size_t(added), 0);
        if (units.size() > 2 * ChunkRows) {
            std::vector<Chunk> cut;
            for (std::size_t from = ChunkRows; from < units.size(); from += ChunkRows) {
                Chunk piece;
                piece.units.assign(units.begin() + std::ptrdiff_t(from),
                                   units.begin() + std::ptrdiff_t(std::min(from + ChunkRows, units.size())));
                piece.sum = std::accumulate(piece.units.begin(), piece.units.end(), std::int64_t(0));
                cut.push_back(std::move(piece));
            }
            units.resize(ChunkRows);
            m_chunks[at.chunk].sum = std::accumulate(units.begin(), units.end(), std::int64_t(0));
            m_chunks.insert(m_chunks.begin() + std::ptrdiff_t(at.chunk) + 1, std::make_move_iterator(cut.begin()),
                            std::make_move_iterator(cut.end()));
        }
    }
    // Counted again row after row from the first one's place, across chunks.
    const long last = std::min(row + std::max(added, 0L), rows - 1);
    long r = std::max(row - 1, 0L);
    Place at = placeOfRow(r);
    while (r <= last && at.chunk < m_chunks.size()) {
        Chunk &chunk = m_chunks[at.chunk];
        if (at.index >= chunk.units.size()) {
            ++at.chunk;
            at.index = 0;
            continue;
        }
        const std::int32_t units = unitsOfRow(r++);
        chunk.sum += units - chunk.units[at.index];
        chunk.units[at.index++] = units;
    }
}

std::int64_t TextOffsets::offsetOf(long position)
{
    settle();
    const long row = m_component.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const Row shown = rowAt(row);
    std::int64_t units = unitsBetween(shown.start, std::min(position, shown.end));
    if (position > shown.end) // inside its line end: after the CR of a CR LF, or past it
        units += std::min<long>(position - shown.end, shown.lineEndUnits);
    return placeOfRow(row).before + units;
}

long TextOffsets::positionOf(std::int64_t offset)
{
    settle();
    std::int64_t before = 0;
    long row = 0;
    std::size_t chunk = 0;
    while (chunk + 1 < m_chunks.size() && before + m_chunks[chunk].sum <= offset) {
        before += m_chunks[chunk].sum;
        row += long(m_chunks[chunk].units.size());
        ++chunk;
    }
    const std::vector<std::int32_t> &units = m_chunks[chunk].units;
    std::size_t i = 0;
    while (i + 1 < units.size() && before + units[i] <= offset)
        before += units[i++];
    row += long(i);
    const Row shown = rowAt(row);
    const std::int64_t within = std::max<std::int64_t>(offset - before, 0);
    const std::int64_t textUnits = units.empty() ? 0 : units[i] - shown.lineEndUnits;
    if (within <= textUnits) {
        return within == 0 ? shown.start
                           : long(m_component.SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS,
                                                            static_cast<unsigned long>(shown.start), long(within)));
    }
    // Inside the line end: after the CR of a CR LF, or past it.
    return within - textUnits < shown.lineEndUnits ? shown.end + long(within - textUnits) : shown.next;
}

std::int64_t TextOffsets::count()
{
    settle();
    std::int64_t all = 0;
    for (const Chunk &chunk : m_chunks)
        all += chunk.sum;
    return all;
}

} // namespace vellomar
