#include "gui/WindowTest.h"

#include "app/TextArea.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <vector>

namespace {

// The controls as a user meets them: kind, where they sit, caption, and whether they
// show at first.
struct ControlRow
{
    const char *name;
    const char *className;
    const char *parent;
    const char16_t *text;
    bool visible;
};

const ControlRow controls[] = {
    {"statusBar", "QStatusBar", "MainWindow", nullptr, true},
    {"exitButton", "QPushButton", "MainWindow", u"退出", true},
    {"versionEdit", "QLineEdit", "MainWindow", u"1.0", false},
    {"updateButton", "QPushButton", "MainWindow", u"软件更新", true},
    {"pages", "QTabWidget", "MainWindow", nullptr, true},
    {"mainPage", "QWidget", "pages", nullptr, true},
    {"commandGroup", "QGroupBox", "mainPage", u"", true},
    {"widthLabel", "QLabel", "commandGroup", u"分行字符数", true},
    {"pathEdit", "QLineEdit", "commandGroup", u"", true},
    {"browseButton", "QPushButton", "commandGroup", u"浏览", true},
    {"processButton", "QPushButton", "commandGroup", u"处理", true},
    {"widthEdit", "QLineEdit", "commandGroup", u"10", true},
    {"countCombo", "QComboBox", "commandGroup", u"UTF-16 单位", true},
    {"punctuationCheck", "QCheckBox", "commandGroup", u"标点避头尾", true},
    {"ambiguousWideCheck", "QCheckBox", "commandGroup", u"模糊全宽", false}, // with the count in columns only
    {"resultEncodingLabel", "QLabel", "commandGroup", u"结果编码", true},
    {"resultEncodingCombo", "QComboBox", "commandGroup", u"UTF-8", true},
    {"paragraphsLabel", "QLabel", "commandGroup", u"段落", true},
    {"paragraphsCombo", "QComboBox", "commandGroup", u"合并全文", true},
    {"indentCheck", "QCheckBox", "commandGroup", u"段首空两格", true},
    {"lineEndLabel", "QLabel", "commandGroup", u"行尾", true},
    {"lineEndCombo", "QComboBox", "commandGroup", u"CR LF", true},
    {"textGroup", "QGroupBox", "mainPage", u"", true},
    {"textArea", "vellomar::TextArea", "textGroup", u"", true},
    {"aboutPage", "QWidget", "pages", nullptr, false},
    {"updateSiteLabel", "QLabel", "aboutPage", u"update.example.com", false},
    {"toolsButton", "QPushButton", "MainWindow", u"在线文本工具", true},
};

QString textOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *t = qobject_cast<vellomar::TextArea *>(w))
        return t->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return {};
}

// The first parent that is one of the named controls (Qt puts tab pages inside a
// stack of its own).
QString namedParent(QWidget *w, const QWidget &form)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p == &form)
            return QStringLiteral("MainWindow");
        for (const ControlRow &row : controls)
            if (p->objectName() == QLatin1String(row.name))
                return p->objectName();
    }
    return {};
}

class WindowLayout : public testing::Test
{
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    MainWindow form;
};

TEST_F(WindowLayout, EveryControlAsTheTableHasIt)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("MainWindow"));
    for (const ControlRow &row : controls) {
        SCOPED_TRACE(row.name);
        QWidget *w = child(form, row.name);
        if (!w)
            continue;
        EXPECT_STREQ(w->metaObject()->className(), row.className);
        EXPECT_EQ(namedParent(w, form), QLatin1String(row.parent));
        if (row.text) {
            EXPECT_EQ(textOf(w), QString::fromUtf16(row.text));
        }
        EXPECT_EQ(w->isVisible(), row.visible);
    }
}

// Every visible control lies whole inside its parent and clear of its siblings, and
// a caption fits its control.
TEST_F(WindowLayout, ControlsLieInsideTheirParentsAndClearOfEachOther)
{
    // With every option shown, and every choice of each list in its box.
    child<QComboBox>(form, "countCombo")->setCurrentIndex(3);
    ASSERT_TRUE(child(form, "ambiguousWideCheck")->isVisible());
    std::vector<QWidget *> shown;
    for (const ControlRow &row : controls) {
        QWidget *w = child(form, row.name);
        if (w && w->isVisible() && QLatin1String(row.parent) != u"pages")
            shown.push_back(w);
    }
    for (QWidget *w : shown) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()));
        for (QWidget *other : shown) {
            if (other != w && other->parentWidget() == w->parentWidget()) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            EXPECT_LE(button->sizeHint().width(), button->width());
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->contentsRect().width());
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        }
        if (auto *list = qobject_cast<QComboBox *>(w)) {
            EXPECT_LE(list->sizeHint().width(), list->width()); // room for its longest choice
        }
    }
}

// Read as the eye reads: the file row, then the width row below it; the buttons at
// the foot of the window below the pages.
TEST_F(WindowLayout, ControlsReadLeftToRightTopToBottom)
{
    const auto at = [&](const char *name) { return child(form, name)->geometry(); };
    EXPECT_LT(at("pathEdit").right(), at("browseButton").left());
    EXPECT_LT(at("browseButton").right(), at("processButton").left());
    EXPECT_LT(at("widthLabel").right(), at("widthEdit").left());
    EXPECT_LT(at("widthEdit").right(), at("countCombo").left());
    EXPECT_LT(at("countCombo").right(), at("punctuationCheck").left());
    EXPECT_LT(at("punctuationCheck").right(), at("resultEncodingLabel").left());
    EXPECT_LT(at("resultEncodingLabel").right(), at("resultEncodingCombo").left());
    EXPECT_LT(at("processButton").right(), at("ambiguousWideCheck").left());
    EXPECT_LT(at("pathEdit").bottom(), at("widthEdit").top());
    EXPECT_LT(at("widthEdit").bottom(), at("paragraphsCombo").top());
    EXPECT_LT(at("resultEncodingCombo").bottom(), at("indentCheck").top());
    EXPECT_LT(at("paragraphsLabel").right(), at("paragraphsCombo").left());
    EXPECT_LT(at("paragraphsCombo").right(), at("indentCheck").left());
    EXPECT_LT(at("indentCheck").right(), at("lineEndLabel").left());
    EXPECT_LT(at("lineEndLabel").right(), at("lineEndCombo").left());
    EXPECT_LT(at("resultEncodingCombo").bottom(), at("lineEndCombo").top());
    EXPECT_LT(at("commandGroup").bottom(), at("textGroup").top() + 1);
    EXPECT_LT(at("toolsButton").right(), at("updateButton").left());
    EXPECT_LT(at("updateButton").right(), at("exitButton").left());
    EXPECT_LT(at("pages").bottom(), at("exitButton").top());
    EXPECT_LT(at("exitButton").bottom(), at("statusBar").top());
}

TEST_F(WindowLayout, TabOrder)
{
    // From Exit, as it always was; the bottom row left to right.
    const QStringList expected = {
        QStringLiteral("exitButton"),         QStringLiteral("versionEdit"),         QStringLiteral("pages"),
        QStringLiteral("pathEdit"),           QStringLiteral("browseButton"),        QStringLiteral("processButton"),
        QStringLiteral("ambiguousWideCheck"), QStringLiteral("widthEdit"),           QStringLiteral("countCombo"),
        QStringLiteral("punctuationCheck"),   QStringLiteral("resultEncodingCombo"), QStringLiteral("paragraphsCombo"),
        QStringLiteral("indentCheck"),        QStringLiteral("lineEndCombo"),        QStringLiteral("textArea"),
        QStringLiteral("toolsButton"),        QStringLiteral("updateButton")};
    QStringList chain;
    QWidget *w = child(form, "exitButton");
    do {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != child(form, "exitButton"));
    EXPECT_EQ(chain, expected);
    // Each says what it is to a screen reader: by its caption, or by a name of its own.
    for (const QString &name : expected) {
        QWidget *control = child(form, name.toLatin1().constData());
        const auto *button = qobject_cast<QAbstractButton *>(control);
        EXPECT_TRUE(!control->accessibleName().isEmpty() || (button && !button->text().isEmpty()))
            << name.toStdString();
        // A list's name there is its current choice: a label whose buddy it is says what it is for.
        if (qobject_cast<QComboBox *>(control)) {
            const auto labels = QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1) << name.toStdString();
            EXPECT_FALSE(labels[0].first->text(QAccessible::Name).isEmpty()) << name.toStdString();
        }
    }
    // The focus starts at Browse, not at Exit, where Enter or Space would end the program.
    EXPECT_EQ(form.focusWidget(), child(form, "browseButton"));
}

TEST_F(WindowLayout, CaptionsEntryAndEmptyStatusBar)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vellomar1.0"));
    auto *pages = child<QTabWidget>(form, "pages");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Vellomar"));
    EXPECT_EQ(pages->tabText(1), QString::fromUtf16(u"关于"));
    EXPECT_EQ(child<QLineEdit>(form, "widthEdit")->text(), QStringLiteral("10"));
    EXPECT_EQ(form.recordCountText(), QString());
    EXPECT_EQ(form.lineCountText(), QString());
    EXPECT_EQ(child(form, "recordCountPanel")->width(), 200);
    EXPECT_EQ(child(form, "lineCountPanel")->width(), 150);
    EXPECT_GT(child(form, "resultPathPanel")->width(), 100); // the rest of the bar
    EXPECT_EQ(form.resultPathText(), QString());
}

// It starts at the size it always had, centred; it may be made smaller, down to a
// text area of a few rows (a 1024-pixel screen at twice the scale), or larger: the text
// area takes the room, the bottom row stays at the bottom right.
TEST_F(WindowLayout, StartsAtItsSizeCentredAndTheTextAreaTakesTheRoom)
{
    EXPECT_EQ(form.size(), QSize(506, 508));
    EXPECT_LT(form.minimumHeight(), 508);
    EXPECT_LE(form.minimumHeight() * 2, 1024 - 60); // with a title bar and a panel at twice the scale
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QPoint centre = form.screen()->availableGeometry().center();
    // Placed before the platform draws its frame around it: off by the frame at most.
    const QSize frame = form.frameGeometry().size() - form.size();
    EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), frame.width() + frame.height());

    const auto at = [&](const char *name) { return child(form, name)->geometry(); };
    const QRect textArea = at("textArea");
    const QRect exit = at("exitButton");
    const QRect width = at("widthEdit");
    for (const QSize size : {QSize(800, 700), form.minimumSize(), QSize(506, 508)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        form.resize(size);
        const QSize grown = form.size() - QSize(506, 508);
        EXPECT_EQ(at("textArea").size(), textArea.size() + grown);
        EXPECT_EQ(at("exitButton"), exit.translated(grown.width(), grown.height()));
        EXPECT_EQ(at("widthEdit"), width);
        EXPECT_EQ(at("statusBar").bottom(), form.height() - 1);
        EXPECT_GE(at("textArea").height(), 80);
    }
}

TEST_F(WindowLayout, TextAreaAndFonts)
{
    // A plain text box: no margins, no highlighting, no wrapping, both scroll bars.
    auto *textArea = child<vellomar::TextArea>(form, "textArea");
    EXPECT_EQ(textArea->wrapMode(), QsciScintilla::WrapNone);
    EXPECT_EQ(textArea->lexer(), nullptr);
    for (int margin = 0; margin < 5; ++margin)
        EXPECT_EQ(textArea->marginWidth(margin), 0) << margin;
    EXPECT_TRUE(textArea->isUtf8());
    EXPECT_EQ(textArea->eolMode(), QsciScintilla::EolWindows);
    EXPECT_EQ(textArea->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(textArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.font().families().value(0), QString::fromUtf16(u"宋体"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    for (const ControlRow &row : controls) {
        const QString name = QLatin1String(row.name);
        if (name != u"updateSiteLabel" && name != u"statusBar" && !name.endsWith(u"Edit")) {
            EXPECT_EQ(child(form, row.name)->font().pixelSize(), 12) << row.name;
        }
    }
    EXPECT_TRUE(child<QLabel>(form, "updateSiteLabel")->wordWrap());
    EXPECT_NE(child(form, "statusBar")->font().pixelSize(), 12);
}

// The entries and the host name keep their sizes of 12 and 16 pixels where a line of
// that size fits their boxes, and are drawn smaller only where it would not.
TEST_F(WindowLayout, EveryTextFitsItsBox)
{
    for (const char *name : {"pathEdit", "widthEdit"}) {
        auto *entry = child<QLineEdit>(form, name);
        const QFontMetrics metrics(entry->font());
        EXPECT_LE(metrics.height(), entry->contentsRect().height() - 2) << name;
        EXPECT_GE(entry->font().pixelSize(), 9) << name;
        EXPECT_LE(entry->font().pixelSize(), 12) << name;
    }
    auto *host = child<QLabel>(form, "updateSiteLabel");
    const QFontMetrics metrics(host->font());
    EXPECT_LE(metrics.height(), host->height());
    EXPECT_LE(metrics.horizontalAdvance(host->text()), host->width());
    EXPECT_LE(host->font().pixelSize(), 16);
}

TEST_F(WindowLayout, IconIs128PixelsWith32BitColour)
{
    const QImage icon(QStringLiteral(":/icons/vellomar.png"));
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(icon.depth(), 32);
    EXPECT_TRUE(icon.hasAlphaChannel());
}

TEST_F(WindowLayout, ExitClosesTheWindow)
{
    click(form, "exitButton");
    EXPECT_FALSE(form.isVisible());
}

} // namespace
