#pragma once

#include "core/pipeline/Cut.h"

#include <QWidget>

#include <functional>
#include <memory>

class QFileDialog;
class QLabel;
class QMimeData;

namespace vellomar {

class BackgroundTask;
class OpenRequests;
class WindowResizing;

namespace Ui {
class MainWindow;
}

// The main window: loads a text, re-divides it into lines of the width asked for,
// shows the new lines and writes them beside the source.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs the open dialog and gives the chosen path, or an empty text when the user
    // cancelled. Tests put their own here.
    using FileChooser = std::function<QString(QFileDialog &)>;
    void setFileChooser(FileChooser chooser);

    QString recordCountText() const;
    QString lineCountText() const;
    // The full path of the last result written, as the status bar's tooltip has it.
    QString resultPathText() const;
    const QString &sourcePath() const { return m_sourcePath; }
    // True while Browse or Process works, or a file waits to be opened.
    bool isBusy() const;
    BackgroundTask &backgroundTask() const { return *m_task; }

    // Loads the file at `path` as Browse loads the file chosen in its dialog.
    void loadFile(const QString &path);
    // The same for a file given on the command line, dropped, or handed over by a
    // later start: the window comes to the front, and the file loads once the window
    // is free (the work under way has ended, no message is open); failures show in
    // the error box, one at a time. Files that come meanwhile wait, the latest few.
    void openFromElsewhere(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showResultPath(const QString &path);
    void browse();
    void process();
    void fillChoices();
    CutJob cutJob() const;
    static QString droppedFile(const QMimeData *data);

    std::unique_ptr<Ui::MainWindow> m_ui;
    QLabel *m_recordCountPanel;
    QLabel *m_lineCountPanel;
    QLabel *m_resultPathPanel; // where the last result was written
    QString m_resultPath;
    std::unique_ptr<WindowResizing> m_resizing;
    FileChooser m_chooseFile;
    BackgroundTask *m_task;
    OpenRequests *m_openRequests;
    bool m_closeWhenIdle = false;

    QString m_sourcePath;                               // the result goes beside it; empty before the first Browse
    TextEncoding m_sourceEncoding = TextEncoding::Utf8; // what Browse read it as
};

} // namespace vellomar
