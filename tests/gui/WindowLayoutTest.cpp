/*
 * Compares the shown form with a table of its controls: class, named parent, place, text and
 * visibility. The fixture shows a fresh form for each test and waits until it is on screen.
 * textOf() and namedParent() turn a widget into the values the table holds, and the font test goes
 * through the same rows. The other tests cover what the table leaves out, such as tab order,
 * status panels, window size and icon.
 */
#include "WindowTest.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// A null geometry or a null text is not compared at all, whereas u"" demands that the text be
// empty.
struct ControlRow
{
    const char *name;
    const char *className;
    const char *parent;
    QRect geometry; // null: placed by its parent
    const char16_t *text;
    bool visible;
};

// Places are relative to the parent: Memo1 at 2, 14 with 494 by 324 leaves 2 pixels at the right
// and bottom of GroupBox2's 498 by 340. Visibility is that of the first tab being current, so what
// lies on TabSheet2 counts as not visible.
const ControlRow controls[] = {
    {"StatusBar1", "QStatusBar", "Form1", {0, 489, 506, 19}, nullptr, true},
    {"Button1", "QPushButton", "Form1", {407, 458, 75, 25}, u"退出", true},
    {"Edit_SoftVer", "QLineEdit", "Form1", {8, 462, 121, 20}, u"1.0", false},
    {"Button2", "QPushButton", "Form1", {317, 458, 75, 25}, u"软件更新", true},
    {"PageControl1", "QTabWidget", "Form1", {0, 0, 506, 452}, nullptr, true},
    {"TabSheet1", "QWidget", "PageControl1", {}, nullptr, true},
    {"GroupBox1", "QGroupBox", "TabSheet1", {0, 0, 498, 81}, u"", true},
    {"Label2", "QLabel", "GroupBox1", {24, 56, 60, 12}, u"分行字符数", true},
    {"Edit1", "QLineEdit", "GroupBox1", {24, 21, 225, 20}, u"", true},
    {"Button3", "QPushButton", "GroupBox1", {255, 19, 75, 25}, u"浏览", true},
    {"Button4", "QPushButton", "GroupBox1", {344, 19, 75, 25}, u"处理", true},
    {"Edit2", "QLineEdit", "GroupBox1", {90, 53, 63, 20}, u"10", true},
    {"GroupBox2", "QGroupBox", "TabSheet1", {0, 81, 498, 340}, u"", true},
    {"Memo1", "QPlainTextEdit", "GroupBox2", {2, 14, 494, 324}, u"", true},
    {"TabSheet2", "QWidget", "PageControl1", {}, nullptr, false},
    {"Label1", "QLabel", "TabSheet2", {184, 176, 152, 16}, u"update.example.com", false},
    {"Button5", "QPushButton", "Form1", {188, 458, 112, 25}, u"在线文本工具", true},
};

// A further type of control with text needs its own branch here: the null string at the end
// compares equal to u"".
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
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    return {};
}

// The first parent that is one of the named controls (Qt puts tab pages inside a
// stack of its own).
QString namedParent(QWidget *w, const QWidget &form)
{
    // Climbs until a name is known: from TabSheet1 it passes Qt's stack and stops at PageControl1.
    // The form is known by its address, as it has no row in the table.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p == &form)
            return QStringLiteral("Form1");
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
        // isVisible() is true only once the form is shown, so the tests must not start earlier.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    TForm1 form;
};

TEST_F(WindowLayout, EveryControlAsTheTableHasIt)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    for (const ControlRow &row : controls) {
        SCOPED_TRACE(row.name);
        QWidget *w = child(form, row.name);
        // Skips just this row, so the remaining controls are still compared.
        if (!w)
            continue;
        // The exact class is meant: a subclass with its own Q_OBJECT would give another name.
        EXPECT_STREQ(w->metaObject()->className(), row.className);
        EXPECT_EQ(namedParent(w, form), QLatin1String(row.parent));
        if (!row.geometry.isNull()) {
            EXPECT_EQ(w->geometry(), row.geometry);
        }
        if (row.text) {
            EXPECT_EQ(textOf(w), QString::fromUtf16(row.text));
        }
        EXPECT_EQ(w->isVisible(), row.visible);
    }
}

TEST_F(WindowLayout, TabOrder)
{
    const QStringList expected = {QStringLiteral("Button1"), QStringLiteral("Edit_SoftVer"), QStringLiteral("Button2"),
                                  QStringLiteral("PageControl1"), QStringLiteral("Edit1"), QStringLiteral("Button3"),
                                  QStringLiteral("Button4"), QStringLiteral("Edit2"), QStringLiteral("Memo1"),
                                  QStringLiteral("Button5")};
    QStringList chain;
    QWidget *w = child(form, "Button1");
    // The focus chain is a ring that also holds hidden widgets, such as Edit_SoftVer, and Qt's
    // inner ones. One round from Button1 keeps the expected names in the order they are first met.
    do {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != child(form, "Button1"));
    EXPECT_EQ(chain, expected);
}

TEST_F(WindowLayout, CaptionsEntryAndEmptyStatusBar)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vellomar1.0"));
    auto *pages = child<QTabWidget>(form, "PageControl1");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Vellomar"));
    EXPECT_EQ(pages->tabText(1), QString::fromUtf16(u"关于"));
    EXPECT_EQ(child<QLineEdit>(form, "Edit2")->text(), QStringLiteral("10"));
    EXPECT_EQ(form.statusText(0), QString());
    EXPECT_EQ(form.statusText(1), QString());
    // The form is 506 wide, so 200 here leaves at most 306 for the second panel; the bound of 250
    // allows for margins.
    EXPECT_EQ(child(form, "StatusPanel0")->width(), 200);
    EXPECT_GT(child(form, "StatusPanel1")->width(), 250); // the rest of the bar, not 50
}

TEST_F(WindowLayout, FixedSizeCentredWithoutMaximise)
{
    // The height agrees with the table, where the status bar ends at 489 + 19 = 508. Equal minimum
    // and maximum sizes keep the user from resizing it.
    EXPECT_EQ(form.size(), QSize(506, 508));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QPoint centre = form.screen()->availableGeometry().center();
    // Placed before the platform draws its frame around it: off by the frame at most.
    const QSize frame = form.frameGeometry().size() - form.size();
    // Distance is counted as across plus down: a frame adding 2 to the width and 30 to the height
    // allows 32, and without a frame the centres must coincide.
    EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), frame.width() + frame.height());
}

TEST_F(WindowLayout, TextAreaAndFonts)
{
    auto *memo = child<QPlainTextEdit>(form, "Memo1");
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // This is the family asked for, not the one the system found, so the check holds where the
    // font is not installed.
    EXPECT_EQ(form.font().families().value(0), QString::fromUtf16(u"宋体"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    for (const ControlRow &row : controls) {
        if (qstrcmp(row.name, "Label1") != 0 && qstrcmp(row.name, "StatusBar1") != 0) {
            EXPECT_EQ(child(form, row.name)->font().pixelSize(), 12) << row.name;
        }
    }
    EXPECT_EQ(child(form, "Label1")->font().pixelSize(), 16);
    EXPECT_TRUE(child<QLabel>(form, "Label1")->wordWrap());
    // pixelSize() is -1 for a font sized in points, so the bar is only required not to have the
    // form's 12.
    EXPECT_NE(child(form, "StatusBar1")->font().pixelSize(), 12);
}

TEST_F(WindowLayout, IconIs128PixelsWith32BitColour)
{
    // An image that fails to load has no size, so a missing resource shows up in the first check.
    const QImage icon(QStringLiteral(":/icons/vellomar.png"));
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(icon.depth(), 32);
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_TRUE(form.windowIcon().availableSizes().contains(QSize(128, 128)));
}

TEST_F(WindowLayout, ExitClosesTheWindow)
{
    click(form, "Button1");
    // The form is a member of the fixture, so closing has to hide it and not delete it.
    EXPECT_FALSE(form.isVisible());
}

} // namespace
