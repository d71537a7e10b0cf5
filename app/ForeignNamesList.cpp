#include "app/ForeignNamesList.h"

#include "app/NativeNames.h"
#include "app/WindowMessages.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vellomar {

namespace {

// The names in `folder` that are not UTF-8 and end in .txt, of files (or links to
// files): what the dialog leaves out of what its filter shows.
std::vector<QString> foreignTextFiles(const QString &folder)
{
    std::vector<QString> names;
    DIR *entries = ::opendir(nativeName(folder).constData());
    if (!entries)
        return names;
    while (const dirent *entry = ::readdir(entries)) {
        const QString name = nameFromNative(entry->d_name);
        if (!holdsForeignBytes(name) || !name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
            continue;
        struct stat status
        {
        };
        const QByteArray path = nativeName(folder + u'/' + name);
        if (::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode))
            names.push_back(name);
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return readableName(a) < readableName(b); });
    return names;
}

} // namespace

ForeignNamesList::ForeignNamesList(QFileDialog &dialog)
    : QWidget(&dialog)
    , m_dialog(dialog)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("foreignNames"));
    auto *label = new QLabel(messages::foreignNames() + u'：', this);
    label->setBuddy(m_list);
    m_list->setObjectName(QStringLiteral("foreignNamesList"));
    m_list->setAccessibleName(messages::foreignNames());
    m_list->setToolTip(messages::openByDoubleClick());
    m_list->setMaximumHeight(m_list->fontMetrics().height() * 5);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_list);
    // Qt's own dialog lays its parts out in a grid; a system dialog has none of them.
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid) {
        hide();
        return;
    }
    grid->addWidget(this, grid->rowCount(), 0, 1, grid->columnCount());
    // Every way to a folder (a double-click, a path typed and Enter, the buttons) sets
    // the root of the dialog's model; only some of them say directoryEntered.
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        connect(model, &QFileSystemModel::rootPathChanged, this, &ForeignNamesList::listFolder);
    connect(&dialog, &QFileDialog::directoryEntered, this, &ForeignNamesList::listFolder);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        m_chosen = m_folder + u'/' + item->data(Qt::UserRole).toString();
        static_cast<QDialog &>(m_dialog).done(QDialog::Accepted); // public there
    });
    listFolder(dialog.directory().absolutePath());
}

void ForeignNamesList::listFolder(const QString &folder)
{
    m_folder = folder;
    m_list->clear();
    for (const QString &name : foreignTextFiles(folder)) {
        auto *item = new QListWidgetItem(readableName(name), m_list);
        item->setData(Qt::UserRole, name);
    }
    setVisible(m_list->count() > 0);
}

} // namespace vellomar
