#pragma once

#include "textarea/ScintillaCalls.h"

#include <functional>
#include <vector>

namespace vellomar {

// Undo and redo across replacements of a text area's whole text. A replacement puts
// the text in a new document and keeps the one it replaces, with its own history,
// rather than have the component copy both texts into one history: undo goes back to
// that document once its successor has nothing left to undo, and redo forward again.
class DocumentHistory
{
public:
    // `view` shows the documents; `show` makes one of them the shown one.
    DocumentHistory(const scintilla::Calls &view, std::function<void(void *)> show);
    ~DocumentHistory(); // lets go of the documents kept
    DocumentHistory(const DocumentHistory &) = delete;
    DocumentHistory &operator=(const DocumentHistory &) = delete;

    // `document`, shown now, is about to be replaced by another.
    void replacing(void *document);
    // Nothing before the document shown now, and nothing after it.
    void clear();

    // Each steps to another document where the one shown has nothing left to undo or
    // redo; false when it is for the component's own history.
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

private:
    void stepTo(std::vector<void *> &to, std::vector<void *> &from);
    void drop(std::vector<void *> &documents);

    const scintilla::Calls &m_view;
    std::function<void(void *)> m_show;
    std::vector<void *> m_earlier; // the documents replaced, latest last
    std::vector<void *> m_later;   // the ones undone from, latest last, for redo
};

} // namespace vellomar
