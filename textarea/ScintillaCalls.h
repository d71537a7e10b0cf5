#pragma once

#include <cstdint>

// How the text area's rules reach a Scintilla view: by its messages, which each
// window sends its own way (QScintilla's SendScintilla, the Win32 control's direct
// function). The rules name the messages as Scintilla does, without its header.

namespace vellomar::scintilla {

enum class Message : unsigned {
#define VELLOMAR_SCINTILLA_MESSAGE(name, scintillaName, number) name = number,
#define VELLOMAR_SCINTILLA_VALUE(name, scintillaName, number)
#include "textarea/ScintillaMessages.def"
#undef VELLOMAR_SCINTILLA_MESSAGE
#undef VELLOMAR_SCINTILLA_VALUE
};

// Values that messages take, as integers.
namespace value {
#define VELLOMAR_SCINTILLA_MESSAGE(name, scintillaName, number)
#define VELLOMAR_SCINTILLA_VALUE(name, scintillaName, number) inline constexpr std::intptr_t name = number;
#include "textarea/ScintillaMessages.def"
#undef VELLOMAR_SCINTILLA_MESSAGE
#undef VELLOMAR_SCINTILLA_VALUE
} // namespace value

// A Scintilla view, or the component that makes documents and their loaders.
class Calls
{
public:
    virtual std::intptr_t call(Message message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const = 0;

    // The pointer that a message takes or gives as an integer.
    template <typename T>
    std::intptr_t call(Message message, std::uintptr_t wParam, T *pointer) const
    {
        return call(message, wParam, reinterpret_cast<std::intptr_t>(pointer));
    }

protected:
    ~Calls() = default;
};

} // namespace vellomar::scintilla
