#include "app/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/BackgroundTask.h"
#include "app/ErrorBox.h"
#include "app/ForeignNamesList.h"
#include "app/NativeNames.h"
#include "app/OpenRequests.h"
#include "app/TextArea.h"
#include "app/WebLinks.h"
#include "app/WindowLayout.h"
#include "app/WindowMessages.h"
#include "core/base/IntegerConversion.h"
#include "core/pipeline/Cut.h"
#include "core/pipeline/JobOptions.h"
#include "core/pipeline/ProgramInfo.h"
#include "textarea/DocumentLoader.h"
#include "textarea/DocumentSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTreeView>
#include <QUrl>

#include <new>
#include <optional>

#include <sys/stat.h>

namespace vellomar {

namespace {

Error tooLargeToLoad(const QString &path)
{
    struct stat info
    {
    };
    const qint64 size = ::stat(nativeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
    return errorOf(messages::notEnoughMemoryFor(readableName(fileNameOf(path)), size));
}

Error tooLargeResult(qint64 bytes)
{
    return errorOf(messages::notEnoughMemoryFor({}, bytes));
}

// Said before the work starts, and in the window's words (see isStreamOrDevice()).
void refuseAllButRegularFiles(const QString &path)
{
    if (isStreamOrDevice(pathOf(path)))
        throw fileOpenError(path, messages::windowNeedsRegularFile());
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::MainWindow>())
    , m_chooseFile([](QFileDialog &dialog) {
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    })
    , m_task(new BackgroundTask(this))
    , m_openRequests(new OpenRequests(
          this, [this] { return m_task->isBusy(); }, [this](const QString &path) { loadFile(path); }))
{
    // Before the controls exist: changing the flags later would re-create the window
    // and lose the tab order.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    m_ui->setupUi(this);
    fillChoices();
    resize(506, 508);
    applyFonts(*this, *m_ui);
    placeOptions(*m_ui);
    // It starts at the size it always had, and may be made smaller (a screen of 1024
    // pixels at twice the scale) or larger: the text area takes the room.
    m_resizing = std::make_unique<WindowResizing>(*this, *m_ui);
    setMinimumSize(m_resizing->minimumSize());
    m_ui->versionEdit->setVisible(false);
    m_ui->versionEdit->setText(textOf(programInfo::version));
    m_ui->updateSiteLabel->setText(textOf(programInfo::updateSiteHost));
    setAcceptDrops(true);
    // Enter presses the button that has the focus, as Space does.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->installEventFilter(this);

    m_ui->statusBar->setSizeGripEnabled(false);
    m_recordCountPanel = new QLabel(m_ui->statusBar);
    m_recordCountPanel->setObjectName(QStringLiteral("recordCountPanel"));
    m_recordCountPanel->setFixedWidth(200);
    m_lineCountPanel = new QLabel(m_ui->statusBar);
    m_lineCountPanel->setObjectName(QStringLiteral("lineCountPanel"));
    m_lineCountPanel->setFixedWidth(150);
    m_resultPathPanel = new QLabel(m_ui->statusBar);
    m_resultPathPanel->setObjectName(QStringLiteral("resultPathPanel"));
    m_resultPathPanel->setMinimumWidth(0);
    m_resultPathPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // the path is elided
    m_resultPathPanel->setContentsMargins(0, 0, 6, 0); // its last letter clear of the window's edge
    const auto addDivider = [this] {
        auto *divider = new QFrame(m_ui->statusBar);
        divider->setObjectName(QStringLiteral("statusDivider"));
        divider->setFixedWidth(1);
        m_ui->statusBar->addWidget(divider);
    };
    m_ui->statusBar->addWidget(m_recordCountPanel);
    addDivider();
    m_ui->statusBar->addWidget(m_lineCountPanel);
    addDivider();
    m_ui->statusBar->addWidget(m_resultPathPanel, 1);

    connect(m_ui->exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->updateButton, &QPushButton::clicked, this,
            guarded([this] { openSite(this, textOf(programInfo::updateSiteHost), m_ui->versionEdit->text()); }));
    connect(m_ui->browseButton, &QPushButton::clicked, this, guarded([this] { browse(); }));
    connect(m_ui->processButton, &QPushButton::clicked, this, guarded([this] { process(); }));
    connect(m_ui->toolsButton, &QPushButton::clicked, this,
            guarded([this] { openSite(this, textOf(programInfo::toolsSiteHost), m_ui->versionEdit->text()); }));
    connect(m_ui->countCombo, &QComboBox::currentIndexChanged, this, [this] {
        m_ui->ambiguousWideCheck->setVisible(CountBy(m_ui->countCombo->currentData().toInt()) == CountBy::Columns);
    });
    connect(m_task, &BackgroundTask::finished, this, [this] {
        if (m_closeWhenIdle)
            close();
        else
            m_openRequests->openNext();
    });

    // Every control says what it is to a screen reader; buttons and check boxes by
    // their captions, the boxes here.
    m_ui->pathEdit->setAccessibleName(QStringLiteral("文件路径"));
    m_ui->widthEdit->setAccessibleName(QStringLiteral("分行字符数"));
    m_ui->textArea->setAccessibleName(QStringLiteral("文本"));
    m_ui->versionEdit->setAccessibleName(QStringLiteral("版本"));
    m_ui->pages->setAccessibleName(QStringLiteral("选项卡"));

    // The order of Tab starts at Exit, as it always has; the focus, at Browse, so that
    // Enter or Space right after the start does not end the program.
    m_ui->browseButton->setFocus();

    setWindowTitle(textOf(programInfo::name) + m_ui->versionEdit->text());
    m_ui->pages->setTabText(0, textOf(programInfo::name));

    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

MainWindow::~MainWindow() = default;

namespace {

// The lists of choices and the options of the job they set, whose values they hold.
struct ChoiceList
{
    QComboBox *Ui::MainWindow::*combo;
    std::string_view option;
};
constexpr ChoiceList ChoiceLists[] = {
    {&Ui::MainWindow::countCombo, "count"},
    {&Ui::MainWindow::resultEncodingCombo, "result-encoding"},
    {&Ui::MainWindow::paragraphsCombo, "paragraphs"},
    {&Ui::MainWindow::lineEndCombo, "line-end"},
};

} // namespace

// Each list holds its option's values from the door's table, labelled as the table
// labels them, the default first.
void MainWindow::fillChoices()
{
    for (const ChoiceList &list : ChoiceLists) {
        QComboBox *combo = (*m_ui).*list.combo;
        for (const OptionValue &value : jobOption(list.option)->values)
            combo->addItem(textOf(value.label), value.value);
    }
}

// The job that the controls describe.
CutJob MainWindow::cutJob() const
{
    CutJob job;
    job.width = parseInteger(m_ui->widthEdit->text().toStdString());
    for (const ChoiceList &list : ChoiceLists)
        jobOption(list.option)->set(job, ((*m_ui).*list.combo)->currentData().toInt());
    job.rule.ambiguousWide = job.rule.count == CountBy::Columns && m_ui->ambiguousWideCheck->isChecked();
    job.rule.punctuation = m_ui->punctuationCheck->isChecked();
    job.rule.indent = m_ui->indentCheck->isChecked() ? 2 : KeepIndent;
    return job;
}

void MainWindow::setFileChooser(FileChooser chooser)
{
    m_chooseFile = std::move(chooser);
}

// The result's path in the status bar, elided in its middle to fit, whole in its
// tooltip; nothing when no result was written.
void MainWindow::showResultPath(const QString &path)
{
    m_resultPath = path;
    const QString text = path.isEmpty() ? QString() : messages::writtenTo(path);
    m_resultPathPanel->setText(
        m_resultPathPanel->fontMetrics().elidedText(text, Qt::ElideMiddle, m_resultPathPanel->contentsRect().width()));
    m_resultPathPanel->setToolTip(path);
    m_resultPathPanel->setAccessibleName(text);
}

QString MainWindow::resultPathText() const
{
    return m_resultPath;
}

QString MainWindow::recordCountText() const
{
    return m_recordCountPanel->text();
}

QString MainWindow::lineCountText() const
{
    return m_lineCountPanel->text();
}

bool MainWindow::isBusy() const
{
    return m_task->isBusy() || !m_openRequests->isEmpty();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::openFromElsewhere(const QString &path)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    m_ui->textArea->setFocus(); // the file's text is what comes next
    m_openRequests->add(path);
}

// A file dropped on the window loads as Browse would load it.
void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    openFromElsewhere(path);
}

QString MainWindow::droppedFile(const QMimeData *data)
{
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls[0].isLocalFile())
        return {};
    // The name's own bytes, from the address's escapes: toLocalFile() reads them as UTF-8.
    return nameFromNative(QByteArray::fromPercentEncoding(urls[0].path(QUrl::FullyEncoded).toLatin1()));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_resizing)
        m_resizing->apply(size());
    showResultPath(m_resultPath); // elided anew for the panel's width
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Work under way is cancelled first; the window closes once it has stopped.
    if (m_task->isBusy()) {
        m_closeWhenIdle = true;
        m_task->cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::browse()
{
    // A new dialog each time: one kept from the last Browse would keep its typed name
    // and could leave its completion list on the screen.
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("openDialog"));
    dialog.setNameFilter(QStringLiteral("txt(*.txt)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!m_sourcePath.isEmpty())
        dialog.setDirectory(folderOf(m_sourcePath));
    dialog.resize(dialog.sizeHint().expandedTo(QSize(720, 440)));
    // The details columns as wide as what they show; the names take the rest.
    if (auto *details = dialog.findChild<QTreeView *>()) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Qt's dialog reads names as UTF-8: it leaves out the files whose names are in
    // another encoding, which ForeignNamesList lists below its own; a name that comes
    // back with U+FFFD (from a system dialog) is looked up by its bytes.
    const auto *foreign = new ForeignNamesList(dialog);
    const QString chosen = m_chooseFile(dialog);
    const QString path = foreign->chosen().isEmpty() ? recoverNativeName(chosen) : foreign->chosen();
    if (!path.isEmpty())
        loadFile(path);
}

void MainWindow::loadFile(const QString &path)
{
    refuseAllButRegularFiles(path);
    struct Loaded
    {
        std::unique_ptr<DocumentLoader> document;
        std::int64_t records = 0;
        TextEncoding encoding = TextEncoding::Utf8;
    };
    auto loaded = std::make_shared<Loaded>();
    TextArea *textArea = m_ui->textArea;
    // Reading the file, then filling the new document: the window changes only once
    // both are done, and only if the user did not cancel meanwhile.
    m_task->start(
        messages::reading(readableName(fileNameOf(path))), 2,
        [path, loaded, textArea](Progress &progress) {
            try {
                LoadedText text = loadTextFile(pathOf(path), &progress);
                loaded->records = text.records;
                loaded->encoding = text.encoding;
                loaded->document = textArea->newDocument(qsizetype(text.utf8.size()));
                fill(*loaded->document, text.utf8, progress);
            } catch (const std::bad_alloc &) {
                throw tooLargeToLoad(path);
            }
        },
        [this, path, loaded] {
            m_ui->pathEdit->setText(readableName(path));
            m_sourcePath = path;
            m_sourceEncoding = loaded->encoding;
            m_ui->textArea->showLoaded(*loaded->document);
            m_recordCountPanel->setText(messages::recordCount(loaded->records));
        });
}

void MainWindow::process()
{
    const CutJob job = cutJob();
    // The text area takes no input while the work runs, so its text stays put.
    const TextArea::Parts shown = m_ui->textArea->shownText();
    const QString resultPath = nameOf(resultFileName(pathOf(m_sourcePath)));
    const TextEncoding readFrom = m_sourcePath.isEmpty() ? TextEncoding::Utf8 : m_sourceEncoding;
    TextArea *textArea = m_ui->textArea;
    struct Outcome
    {
        PendingResult result;
        std::unique_ptr<DocumentLoader> document;
        std::int64_t pieces = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    // The cut text goes to the result file, beside its final name, and to a new
    // document; the file and the text area change together at the end, and only if
    // the user did not cancel meanwhile.
    m_task->start(
        messages::processing(), 1,
        [shown, job, readFrom, resultPath, sourcePath = m_sourcePath, outcome, textArea](Progress &progress) {
            const std::string_view parts[] = {{shown.before.data(), size_t(shown.before.size())},
                                              {shown.after.data(), size_t(shown.after.size())}};
            try {
                DocumentSink document(textArea->documentFactory(), cutSizeBound(parts, job));
                // The text area's display breaks are no line ends of the text.
                TextJobDone done = cutTextToFile(
                    {parts, job, LoneLf::IsADisplayBreak, readFrom, pathOf(sourcePath), pathOf(resultPath)}, document,
                    &progress);
                outcome->pieces = done.summary.pieces;
                outcome->result = std::move(done.result);
                outcome->document = document.takeDocument();
            } catch (const std::bad_alloc &) {
                throw tooLargeResult(std::int64_t(shown.before.size() + shown.after.size()));
            }
        },
        [this, outcome, resultPath] {
            outcome->result.commit();
            const std::optional<std::string> &writeError = outcome->result.writeError();
            m_ui->textArea->showReplacement(*outcome->document);
            m_lineCountPanel->setText(messages::lineCount(outcome->pieces));
            showResultPath(writeError ? QString() : readableName(absoluteName(resultPath)));
            if (writeError)
                throw errorOf(textOf(*writeError));
        });
}

} // namespace vellomar
