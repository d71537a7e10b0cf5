/*
 * Lets the text area's rules send Scintilla messages to a QScintilla widget through the
 * scintilla::Calls interface. At compile time it also checks the numbers those rules use against
 * QScintilla's own.
 */
#pragma once

#include "textarea/ScintillaCalls.h"

#include <Qsci/qsciscintillabase.h>

namespace vellomar {

// QScintilla's way to Scintilla's messages, for the text area's rules (TextRules).
class ScintillaCallsQt final : public scintilla::Calls
{
public:
    // Only a reference is kept, so the view must outlive this object.
    explicit ScintillaCallsQt(QsciScintillaBase &view)
        : m_view(view)
    {
    }

    using scintilla::Calls::call;
    std::intptr_t call(scintilla::Message message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const override
    {
        // The casts select the overload of SendScintilla that takes plain integers.
        return m_view.SendScintilla(static_cast<unsigned>(message), static_cast<unsigned long>(wParam), long(lParam));
    }

private:
    QsciScintillaBase &m_view;
};

// The rules' numbers are QScintilla's.
#define VELLOMAR_SCINTILLA_MESSAGE(name, scintillaName, number)                                                        \
    static_assert((number) == QsciScintillaBase::scintillaName, #scintillaName);
// The list included below turns each entry into one check; an entry numbered 5 stops the build,
// naming the constant, unless QScintilla's value is 5 too.
#define VELLOMAR_SCINTILLA_VALUE(name, scintillaName, number)                                                          \
    static_assert((number) == QsciScintillaBase::scintillaName, #scintillaName);
#include "textarea/ScintillaMessages.def"
#undef VELLOMAR_SCINTILLA_MESSAGE
#undef VELLOMAR_SCINTILLA_VALUE

} // namespace vellomar
