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
    clear();
}

void DocumentHistory::replacing(void *document)
{
    m_view.call(Message::AddRefDocument, 0, document);
    m_earlier.push_back(document);
    drop(m_later);
}

void DocumentHistory::clear()
{
    drop(m_earlier);
    drop(m_later);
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

// Shows the latest document of `to`, and keeps the one shown now as the latest of
// `from`.
void DocumentHistory::stepTo(std::vector<void *> &to, std::vector<void *> &from)
{
    // The component hands its documents out as integers.
    void *current = reinterpret_cast<void *>(m_view.call(Message::GetDocPointer)); // NOLINT(performance-no-int-to-ptr)
    m_view.call(Message::AddRefDocument, 0, current);
    from.push_back(current);
    m_show(to.back());
    m_view.call(Message::ReleaseDocument, 0, to.back());
    to.pop_back();
}

void DocumentHistory::drop(std::vector<void *> &documents)
{
    for (void *kept : documents)
        m_view.call(Message::ReleaseDocument, 0, kept);
    documents.clear();
}

} // namespace vellomar
