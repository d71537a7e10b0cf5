#pragma once

#include <QFont>
#include <QString>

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

} // namespace vellomar
