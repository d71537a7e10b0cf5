#include "textarea/DocumentHistory.h"

namespace vellomar {

using scintilla::Message;

DocumentHistory::DocumentHistory(const scintilla::Calls &view, std::function<void(void *)> show)
    : m_view(view)
    , m_show(std::move(show))
{
}

DocumentHistory::~DocumentHistory()
{
    drop(m_earlier);
    drop(m_later);
}

void DocumentHistory::showNew(void *document)
{
    drop(m_earlier);
    drop(m_later);
    showTaken(document);
}

void DocumentHistory::showReplacement(void *document)
{
    keepShown(m_earlier);
    drop(m_later);
    showTaken(document);
}

bool DocumentHistory::undo()
{
    if (m_view.call(Message::CanUndo) != 0 || m_earlier.empty())
        return false;
    stepTo(m_earlier, m_later);
    // An edit from here on takes the way forward away, as it does within a document.
    m_view.call(Message::SetSavePoint);
    return true;
}

bool DocumentHistory::redo()
{
    if (m_view.call(Message::CanRedo) != 0 || m_later.empty())
        return false;
    if (m_view.call(Message::GetModify) != 0)
        drop(m_later); // edited since: the way forward is gone
    else
        stepTo(m_later, m_earlier);
    return true;
}

bool DocumentHistory::canUndo() const
{
    return m_view.call(Message::CanUndo) != 0 || !m_earlier.empty();
}

bool DocumentHistory::canRedo() const
{
    return m_view.call(Message::CanRedo) != 0 || (!m_later.empty() && m_view.call(Message::GetModify) == 0);
}

void *DocumentHistory::shown() const
{
    // The component hands its documents out as integers.
    return reinterpret_cast<void *>(m_view.call(Message::GetDocPointer)); // NOLINT(performance-no-int-to-ptr)
}

void DocumentHistory::showTaken(void *document)
{
    m_show(document);
    m_view.call(Message::ReleaseDocument, 0, document);
}

void DocumentHistory::keepShown(std::vector<void *> &documents)
{
    void *current = shown();
    m_view.call(Message::AddRefDocument, 0, current);
    documents.push_back(current);
}

// Shows the latest document of `to`, and keeps the one shown now as the latest of
// `from`.
void DocumentHistory::stepTo(std::vector<void *> &to, std::vector<void *> &from)
{
    keepShown(from);
    showTaken(to.back());
    to.pop_back();
}

void DocumentHistory::drop(std::vector<void *> &documents)
{
    for (void *kept : documents)
        m_view.call(Message::ReleaseDocument, 0, kept);
    documents.clear();
}

} // namespace vellomar
