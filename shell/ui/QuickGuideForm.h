#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <array>

class QLabel;
class QPushButton;
class QTabWidget;

namespace kx {

// One step of the quick guide.
struct TQuickGuideTabData {
    int TabIndex;
    int ImageIndex;  // 999: the closing page, without icon
    QString Name;    // tab caption, a line break splits it
    std::array<QString, 2> Texts;  // title\nnavigation\ndescription; the tip box or empty
    QString VideoUrl;
};

// The twelve steps, English texts; the video links come from the settings section
// "QuickGuide" ("Video01" to "Video11"; step 2 shares step 1's).
std::array<TQuickGuideTabData, 12> QuickGuideTabs();

// "Quick Guide": a start page, then one page per step between two disabled fillers,
// with arrows, a counter and "Finish" below.
class TQuickGuideForm : public QWidget {
    Q_OBJECT
public:
    explicit TQuickGuideForm(QWidget* Parent = nullptr);

    QWidget* StartArea = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* BottomBar = nullptr;
    QPushButton* btnLeftArrow = nullptr;
    QPushButton* btnRightArrow = nullptr;
    QPushButton* btnFinish = nullptr;
    QLabel* lbCounter = nullptr;
    QPushButton* btnStart = nullptr;

    void StartButtonClick();
    void PageChanged(int p);

private:
    std::array<TQuickGuideTabData, 12> FTabs;
    void CreateTabs();
};

void ShowQuickGuide(QWidget* Owner);

}  // namespace kx
