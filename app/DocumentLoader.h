#pragma once

#include "app/DisplayPieces.h"

#include <QByteArrayView>

class ILoader;
class QsciScintillaBase;

namespace vellomar {

// Fills a new document for the text area away from the GUI thread, through the
// component's loader, which exists for this: the GUI thread then only switches the
// document in. The text goes in as the text area shows it (see DisplayPieces).
class DocumentLoader
{
public:
    // Asks `factory` for a loader with room for `bytes` of text, display breaks aside. The factory is a component
    // of its own, used for nothing else, and never by two threads at once: asking
    // for a loader resets the asking view's own layout of its document. Throws
    // std::bad_alloc when there is no memory for the room.
    DocumentLoader(QsciScintillaBase &factory, qsizetype bytes);
    ~DocumentLoader(); // drops a document not taken
    DocumentLoader(const DocumentLoader &) = delete;
    DocumentLoader &operator=(const DocumentLoader &) = delete;

    // Adds text in UTF-8. Throws std::bad_alloc when the memory runs out.
    void append(QByteArrayView utf8);
    // The document, with one reference for the taker to release; the loader is
    // spent.
    void *takeDocument();

private:
    ILoader *m_loader; // the component's
    DisplayPieces m_pieces;
};

} // namespace vellomar
