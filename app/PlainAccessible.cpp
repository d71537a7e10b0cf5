#include "app/PlainAccessible.h"

#include "app/TextArea.h"

#include <QAccessibleWidget>

namespace vellomar {

namespace {

bool toolListens = false; // on the GUI thread

QAccessibleInterface *plainAccessible(const QString &, QObject *object)
{
    auto *textArea = qobject_cast<TextArea *>(object);
    return textArea && !toolListens ? new QAccessibleWidget(textArea, QAccessible::EditableText) : nullptr;
}

} // namespace

void installPlainAccessible()
{
    // Asked before QScintilla's own factory, which the component installed first.
    static const bool installed = [] {
        QAccessible::installFactory(plainAccessible);
        return true;
    }();
    (void)installed;
}

void setAssistiveToolListens(bool listens)
{
    toolListens = listens;
}

} // namespace vellomar
