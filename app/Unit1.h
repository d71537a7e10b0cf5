#pragma once

#include "TextLines.h"

#include <QWidget>

#include <functional>
#include <memory>

class QFileDialog;
class QLabel;

namespace Ui {
class TForm1;
}

// The main window: loads a text, re-divides it and writes the result beside it.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Runs the open dialog and gives the chosen path, or an empty text when the user
    // cancelled. Tests put their own here.
    using FileChooser = std::function<QString(QFileDialog &)>;
    void setFileChooser(FileChooser chooser);

    QString statusText(int panel) const;
    const QString &srcFileName() const { return SrcFileName; }

private:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

    void openSite(const QString &host) const;

    std::unique_ptr<Ui::TForm1> ui;
    QLabel *m_panels[2];
    QFileDialog *OpenDialog1;
    FileChooser m_chooseFile;

    QString SoftCode;
    QString SoftName;
    QString SrcFileName;
    vellomar::TextLines SrcLines;
};
