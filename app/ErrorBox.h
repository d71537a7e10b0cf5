#pragma once

#include <QString>

#include <functional>

class QMessageBox;

namespace vellomar {

// Every message box of the program is shown through here, so that tests can look
// at a box instead of waiting on it.
using MessageBoxHook = std::function<void(QMessageBox &)>;
void setMessageBoxHook(MessageBoxHook hook);
void execMessageBox(QMessageBox &box);
// Whether a message box is open, waiting for the user.
bool isMessageBoxOpen();

// The message as the error box shows it: a full stop is added unless the last
// character is a full stop or sorts below one (a space, a closing parenthesis).
QString errorBoxText(const QString &message);

// The error box: owned by the active window, captioned with the application title,
// an error icon and one OK button.
void showErrorBox(const QString &message);

// Runs a window's handler; an error it throws ends up in the error box instead of
// crossing the event loop, which cannot carry exceptions.
void runGuarded(const std::function<void()> &handler);

template <typename Handler>
auto guarded(Handler handler)
{
    return [handler]() { runGuarded(handler); };
}

} // namespace vellomar
