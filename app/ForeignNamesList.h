#pragma once

#include <QString>
#include <QWidget>

class QFileDialog;
class QListWidget;

namespace vellomar {

// Qt's file dialog reads names as UTF-8 and leaves out every file whose name is not
// (GBK names, from archives made on Chinese Windows). Put into such a dialog, this
// lists the text files of the folder it shows whose names Qt cannot read, readably
// (readableName()); choosing one ends the dialog with that file. It is shown only
// when the folder has such files, and only in Qt's own dialog, not a system one.
class ForeignNamesList : public QWidget
{
public:
    explicit ForeignNamesList(QFileDialog &dialog);

    // The file chosen here, its name's bytes held as nameFromNative() holds them;
    // empty when none was.
    QString chosen() const { return m_chosen; }

private:
    void listFolder(const QString &folder);

    QFileDialog &m_dialog;
    QListWidget *m_list;
    QString m_folder;
    QString m_chosen;
};

} // namespace vellomar
