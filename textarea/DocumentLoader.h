#pragma once

#include "core/base/Progress.h"
#include "textarea/DisplayPieces.h"
#include "textarea/ScintillaCalls.h"

#include <cstddef>
#include <string_view>

namespace vellomar {

// Fills a new document for the text area away from the window's thread, through the
// component's loader, which exists for this: the window's thread then only switches
// the document in. The text goes in as the text area shows it (see DisplayPieces).
class DocumentLoader
{
public:
    // Asks `factory` for a loader with room for `bytes` of text, display breaks aside.
    // The factory is a component of its own, used for nothing else, and never by two
    // threads at once: asking for a loader resets the asking view's own layout of its
    // document. Throws std::bad_alloc when there is no memory for the room.
    DocumentLoader(const scintilla::Calls &factory, std::ptrdiff_t bytes);
    ~DocumentLoader(); // drops a document not taken
    DocumentLoader(const DocumentLoader &) = delete;
    DocumentLoader &operator=(const DocumentLoader &) = delete;

    // Adds text in UTF-8. Throws std::bad_alloc when the memory runs out.
    void append(std::string_view utf8);
    // The document, with one reference for the taker to release; the loader is
    // spent.
    void *takeDocument();

private:
    void *m_loader; // the component's ILoader
    DisplayPieces m_pieces;
};

// Fills `document` with `text` in slices, so that the work can report and stop.
void fill(DocumentLoader &document, std::string_view text, Progress &progress);

} // namespace vellomar
