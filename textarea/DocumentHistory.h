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

    // Shows `document`, a new one whose reference the history takes over: with nothing
    // before it or after it, or (showReplacement) keeping the one it replaces to undo
    // back to.
    void showNew(void *document);
    void showReplacement(void *document);

    // Each steps to another document where the one shown has nothing left to undo or
    // redo; false when it is for the component's own history.
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

private:
    void *shown() const;
    // Shows `document` and lets go of the caller's reference to it.
    void showTaken(void *document);
    // Keeps the document shown now as the latest of `documents`.
    void keepShown(std::vector<void *> &documents);
    void stepTo(std::vector<void *> &to, std::vector<void *> &from);
    void drop(std::vector<void *> &documents);

    const scintilla::Calls &m_view;
    std::function<void(void *)> m_show;
    std::vector<void *> m_earlier; // the documents replaced, latest last
    std::vector<void *> m_later;   // the ones undone from, latest last, for redo
};

} // namespace vellomar
