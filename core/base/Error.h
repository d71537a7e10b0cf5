#pragma once

#include <stdexcept>
#include <string>

namespace vellomar {

// The one failure type of the text logic. Its message, in UTF-8, is shown to the
// user as it stands. The engine's messages are in Messages.h; those that name files
// are made where files are opened and written.
class Error : public std::runtime_error
{
public:
    explicit Error(const std::string &message)
        : std::runtime_error(message)
    {
    }

    std::string message() const { return what(); }
};

} // namespace vellomar
