#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QWidget;

namespace vellomar {

namespace Ui {
class MainWindow;
}

// The main window's look: its fonts fitted to boxes drawn for SimSun, and the
// options placed in the free part of the settings group.

// SimSun first, as the layout was drawn for it; the CJK families that Linux systems
// tend to have follow, so the Chinese texts render anywhere.
QFont songTi(int pixelSize);

// The font for every control of `window`, and the fitted ones for its boxes.
void applyFonts(QWidget &window, Ui::MainWindow &ui);

// The options take the free part of the settings group, each as wide as it needs,
// so that no caption is cut whatever the font; the Tab order runs left to right, top
// to bottom.
void placeOptions(Ui::MainWindow &ui);

// How the controls follow the window's size, from the size it starts at: the text area
// takes the room, the group above it and the pages widen with it, the bottom row
// stays at the bottom right, the status bar at the bottom.
class WindowResizing
{
public:
    // Takes the controls where they stand now, at the start size.
    WindowResizing(QWidget &window, Ui::MainWindow &ui);
    void apply(QSize size);
    // The smallest size that leaves the text area some rows.
    QSize minimumSize() const;

private:
    struct Follower
    {
        QWidget *widget;
        QRect start;
        bool widens, deepens, movesRight, movesDown;
    };
    QSize m_start;
    std::vector<Follower> m_followers;
    int m_textAreaHeight = 0;
};

} // namespace vellomar
