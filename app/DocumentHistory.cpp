#include "app/DocumentHistory.h"

#include <Qsci/qsciscintillabase.h>

namespace vellomar {

DocumentHistory::DocumentHistory(QsciScintillaBase &view, std::function<void(void *)> show)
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
    m_view.SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL, document);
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
    if (m_view.SendScintilla(QsciScintillaBase::SCI_CANUNDO) != 0 || m_earlier.empty())
        return false;
    stepTo(m_earlier, m_later);
    // An edit from here on takes the way forward away, as it does within a document.
    m_view.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    return true;
}

bool DocumentHistory::redo()
{
    if (m_view.SendScintilla(QsciScintillaBase::SCI_CANREDO) != 0 || m_later.empty())
        return false;
    if (m_view.SendScintilla(QsciScintillaBase::SCI_GETMODIFY) != 0)
        drop(m_later); // edited since: the way forward is gone
    else
        stepTo(m_later, m_earlier);
    return true;
}

bool DocumentHistory::canUndo() const
{
    return m_view.SendScintilla(QsciScintillaBase::SCI_CANUNDO) != 0 || !m_earlier.empty();
}

bool DocumentHistory::canRedo() const
{
    return m_view.SendScintilla(QsciScintillaBase::SCI_CANREDO) != 0
        || (!m_later.empty() && m_view.SendScintilla(QsciScintillaBase::SCI_GETMODIFY) == 0);
}

// Shows the latest document of `to`, and keeps the one shown now as the latest of
// `from`.
void DocumentHistory::stepTo(std::vector<void *> &to, std::vector<void *> &from)
{
    void *current = m_view.SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER);
    m_view.SendScintilla(QsciScintillaBase::SCI_ADDREFDOCUMENT, 0UL, current);
    from.push_back(current);
    m_show(to.back());
    m_view.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, to.back());
    to.pop_back();
}

void DocumentHistory::drop(std::vector<void *> &documents)
{
    for (void *kept : documents)
        m_view.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, kept);
    documents.clear();
}

} // namespace vellomar
