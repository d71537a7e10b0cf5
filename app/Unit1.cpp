#include "Unit1.h"

#include "ui_Unit1.h"

#include "ErrorBox.h"
#include "IntegerConversion.h"
#include "MemoText.h"
#include "ResultFile.h"
#include "SiteHosts.h"
#include "SourceText.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QUrl>

using namespace vellomar;

namespace {

// SimSun first, as the layout was drawn for it; the CJK families that Linux systems
// tend to have follow, so the Chinese texts render anywhere.
QFont songTi(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
    , OpenDialog1(new QFileDialog(this))
    , m_chooseFile([](QFileDialog &dialog) {
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    })
{
    // Before the controls exist: changing the flags later would re-create the window
    // and lose the tab order.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    setFixedSize(506, 508);
    // The font goes to every control by name: the platform gives some kinds of
    // control (the text area among them) a font of their own otherwise.
    const QFont font = songTi(12);
    setFont(font);
    for (QWidget *control : findChildren<QWidget *>())
        control->setFont(font);
    ui->Label1->setFont(songTi(16));
    ui->StatusBar1->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    ui->Edit_SoftVer->setVisible(false);
    setWindowIcon(QIcon(QStringLiteral(":/icons/vellomar.png")));
    ui->Label1->setText(QStringLiteral(VELLOMAR_UPDATE_SITE_HOST));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));

    ui->StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(ui->StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    m_panels[0]->setFixedWidth(200);
    ui->StatusBar1->addWidget(m_panels[0]);
    ui->StatusBar1->addWidget(m_panels[1], 1);

    connect(ui->Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
    connect(ui->Button2, &QPushButton::clicked, this, guarded([this] { Button2Click(); }));
    connect(ui->Button3, &QPushButton::clicked, this, guarded([this] { Button3Click(); }));
    connect(ui->Button4, &QPushButton::clicked, this, guarded([this] { Button4Click(); }));
    connect(ui->Button5, &QPushButton::clicked, this, guarded([this] { Button5Click(); }));

    FormCreate();

    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TForm1::~TForm1() = default;

void TForm1::setFileChooser(FileChooser chooser)
{
    m_chooseFile = std::move(chooser);
}

QString TForm1::statusText(int panel) const
{
    return m_panels[panel]->text();
}

void TForm1::FormCreate()
{
    SoftCode = QStringLiteral("xxxxxx");
    SoftName = QStringLiteral("Vellomar");
    setWindowTitle(SoftName + ui->Edit_SoftVer->text());
    ui->PageControl1->setTabText(0, SoftName);
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    openSite(QStringLiteral(VELLOMAR_UPDATE_SITE_HOST));
}

void TForm1::Button5Click()
{
    openSite(QStringLiteral(VELLOMAR_TOOLS_SITE_HOST));
}

// Over https: the update page leads to downloads, which a cleartext page would let
// anyone on the way change.
void TForm1::openSite(const QString &host) const
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + host + QStringLiteral("/?v=") + SoftCode
                                   + ui->Edit_SoftVer->text()));
}

void TForm1::Button3Click()
{
    OpenDialog1->setNameFilter(QStringLiteral("txt(*.txt)"));
    const QString path = m_chooseFile(*OpenDialog1);
    if (path.isEmpty())
        return;
    // The path is taken only once its file has loaded, so that a failed load leaves
    // the next result going where the shown text came from.
    TextLines lines = LoadSourceFile(path);
    ui->Edit1->setText(path);
    SrcFileName = path;
    SrcLines = std::move(lines);
    ui->Memo1->setPlainText(lineListText(SrcLines));
    m_panels[0]->setText(QStringLiteral("总记录:") + QString::number(SrcLines.size()));
}

void TForm1::Button4Click()
{
    const int width = StrToInt(ui->Edit2->text());
    const TextLines pieces = ResplitMemo(*ui->Memo1, width);
    m_panels[1]->setText(QStringLiteral("处理完成共:") + QString::number(MemoLineCount(*ui->Memo1)));
    WriteResultFile(ResultFileName(SrcFileName), pieces);
}
