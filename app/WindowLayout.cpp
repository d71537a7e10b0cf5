#include "app/WindowLayout.h"

#include "ui_MainWindow.h"

#include "app/NativeNames.h"
#include "core/pipeline/ProgramInfo.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace vellomar {

namespace {

// The layout's boxes were drawn for SimSun, whose lines are short. The CJK fonts of a
// Linux system draw taller lines at the same size, which would lose their descenders
// at the box's edge: the size comes down until a line fits `height` (and `text`
// fits `width`, when given).
QFont fitted(QFont font, int height, const QString &text = {}, int width = 0)
{
    const auto fits = [&] {
        const QFontMetrics metrics(font);
        return metrics.height() <= height && (width <= 0 || metrics.horizontalAdvance(text) <= width);
    };
    while (font.pixelSize() > 8 && !fits())
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace

QFont songTi(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelSize);
    return font;
}

void applyFonts(QWidget &window, Ui::MainWindow &ui)
{
    // The font goes to every control by name: the platform gives some kinds of
    // control (the text area among them) a font of their own otherwise.
    const QFont font = songTi(12);
    window.setFont(font);
    for (QWidget *control : window.findChildren<QWidget *>())
        control->setFont(font);
    ui.textArea->setTextFont(font);
    for (QLineEdit *entry : {ui.pathEdit, ui.widthEdit, ui.versionEdit}) {
        // Inside the border, a line edit keeps one pixel above and below the text.
        entry->setFont(fitted(font, entry->height() - 4));
    }
    ui.statusBar->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    ui.updateSiteLabel->setFont(fitted(songTi(16), ui.updateSiteLabel->height(), textOf(programInfo::updateSiteHost),
                                       ui.updateSiteLabel->width()));
}

// The count, the punctuation rule and the result's encoding to the right of the
// width, the columns' option, shown only with that count, to the right of Process,
// and the paragraphs' options on a row below. The controls of the group stay where
// they were.
void placeOptions(Ui::MainWindow &ui)
{
    const std::initializer_list<QWidget *> row
        = {ui.countCombo, ui.punctuationCheck, ui.resultEncodingLabel, ui.resultEncodingCombo};
    const QRect widthRow = ui.widthEdit->geometry();
    const int from = widthRow.right() + 1 + 4;
    const int to = ui.commandGroup->width() - ui.widthLabel->x(); // as far from the frame as on the left
    int needed = 0;
    for (const QWidget *option : row)
        needed += option->sizeHint().width();
    // What room is left goes between the count, the rule and the encoding; its label
    // stays by its list.
    const int gap = std::max(2, (to - from - needed - 1) / 2);
    int x = from;
    for (QWidget *option : row) {
        const QSize size = option->sizeHint();
        option->setGeometry(x, widthRow.center().y() - size.height() / 2 + 1, size.width(), size.height());
        x += size.width() + (option == ui.resultEncodingLabel ? 1 : gap);
    }
    const QRect process = ui.processButton->geometry();
    const QSize columns = ui.ambiguousWideCheck->sizeHint();
    ui.ambiguousWideCheck->setGeometry(process.right() + 1 + 4, process.center().y() - columns.height() / 2 + 1,
                                       columns.width(), columns.height());
    ui.ambiguousWideCheck->setVisible(false);
    // The paragraphs' options on a row of their own below, in the middle of what is
    // left of the group, lined up with the width's label, its box and the count; the
    // result's line ends under its encoding, their lists right-aligned.
    const int paragraphsY = (widthRow.bottom() + ui.commandGroup->height() - 2) / 2;
    const auto placeAt = [paragraphsY](QWidget *control, int left) {
        const QSize size = control->sizeHint();
        control->setGeometry(left, paragraphsY - size.height() / 2 + 1, size.width(), size.height());
    };
    placeAt(ui.paragraphsLabel, ui.widthLabel->x());
    placeAt(ui.paragraphsCombo, widthRow.left());
    placeAt(ui.indentCheck, std::max(ui.countCombo->x(), ui.paragraphsCombo->geometry().right() + 1 + 4));
    placeAt(ui.lineEndCombo, ui.resultEncodingCombo->geometry().right() + 1 - ui.lineEndCombo->sizeHint().width());
    placeAt(ui.lineEndLabel, ui.lineEndCombo->x() - 1 - ui.lineEndLabel->sizeHint().width());
    // Left to right, top to bottom.
    QWidget::setTabOrder(ui.processButton, ui.ambiguousWideCheck);
    QWidget::setTabOrder(ui.ambiguousWideCheck, ui.widthEdit);
    QWidget::setTabOrder(ui.widthEdit, ui.countCombo);
    QWidget::setTabOrder(ui.countCombo, ui.punctuationCheck);
    QWidget::setTabOrder(ui.punctuationCheck, ui.resultEncodingCombo);
    QWidget::setTabOrder(ui.resultEncodingCombo, ui.paragraphsCombo);
    QWidget::setTabOrder(ui.paragraphsCombo, ui.indentCheck);
    QWidget::setTabOrder(ui.indentCheck, ui.lineEndCombo);
    QWidget::setTabOrder(ui.lineEndCombo, ui.textArea);
    // The bottom row left to right, then round to Exit, where the order began.
    QWidget::setTabOrder(ui.textArea, ui.toolsButton);
    QWidget::setTabOrder(ui.toolsButton, ui.updateButton);
    QWidget::setTabOrder(ui.updateButton, ui.exitButton);
}

WindowResizing::WindowResizing(QWidget &window, Ui::MainWindow &ui)
    : m_start(window.size())
    , m_textAreaHeight(ui.textArea->height())
{
    const auto follow = [this](QWidget *widget, bool widens, bool deepens, bool movesRight, bool movesDown) {
        m_followers.push_back({widget, widget->geometry(), widens, deepens, movesRight, movesDown});
    };
    follow(ui.pages, true, true, false, false);
    follow(ui.commandGroup, true, false, false, false);
    follow(ui.textGroup, true, true, false, false);
    follow(ui.textArea, true, true, false, false);
    for (QWidget *bottom : {static_cast<QWidget *>(ui.toolsButton), static_cast<QWidget *>(ui.updateButton),
                            static_cast<QWidget *>(ui.exitButton)})
        follow(bottom, false, false, true, true);
    follow(ui.versionEdit, false, false, false, true);
    follow(ui.statusBar, true, false, false, true);
}

void WindowResizing::apply(QSize size)
{
    const QSize grown = size - m_start;
    for (const Follower &f : m_followers) {
        QRect r = f.start;
        r.setSize(r.size() + QSize(f.widens ? grown.width() : 0, f.deepens ? grown.height() : 0));
        r.translate(f.movesRight ? grown.width() : 0, f.movesDown ? grown.height() : 0);
        f.widget->setGeometry(r);
    }
}

QSize WindowResizing::minimumSize() const
{
    constexpr int TextAreaLeast = 80;
    return {m_start.width(), m_start.height() - std::max(0, m_textAreaHeight - TextAreaLeast)};
}

} // namespace vellomar
