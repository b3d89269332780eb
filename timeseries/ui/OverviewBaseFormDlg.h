// The base of the overview dialogs (time series, capacity optimiser, comparison of
// alternatives): a content area, a bottom band with OK, Update and Cancel, and a toolbar
// whose buttons the descendants switch on through the matching classic buttons.
//
// A descendant leaves a classic button visible (or hides it) and gives it a click handler
// with SetClickHandler before the dialog is first shown; showing the dialog then hides
// every classic button, shows the toolbar button of each visible one and hands it the
// handler. Help's toolbar button is shown in any case.
#pragma once

#include <QtWidgets/QDialog>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QGroupBox;
class QPushButton;
class QToolBar;

namespace kx {

// What the overview dialogs ask of the main window; empty members are skipped.
struct TOverviewDialogHooks {
    // The main window shows a help topic.
    std::function<void(int32_t Context)> ShowHelpContext;
};
TOverviewDialogHooks& OverviewDialogHooks();

class TKVOverviewBaseFormDialog : public QDialog {
public:
    explicit TKVOverviewBaseFormDialog(QWidget* Parent = nullptr);

    QGroupBox* cxGroupBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* panBottom = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* buUpdate = nullptr;
    QPushButton* CancelBtn = nullptr;
    QToolBar* barManagerBar1 = nullptr;

    QPushButton* copyWindowButton = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* buSingleGraph = nullptr;
    QPushButton* buMultipleGraphs = nullptr;
    QPushButton* buCarpet = nullptr;
    QPushButton* buDurationCurve = nullptr;
    QPushButton* buExportTSToClipbord = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* buFx = nullptr;
    QPushButton* buFxTest = nullptr;

    QAction* bbtCopy = nullptr;
    QAction* bbtHelp = nullptr;
    QAction* bbtGraph = nullptr;
    QAction* bbtMultiGraph = nullptr;
    QAction* bbtCarpet = nullptr;
    QAction* bbtCurve = nullptr;
    QAction* bbtClipboard = nullptr;
    QAction* bbtOpen = nullptr;
    QAction* bbtPrint = nullptr;
    QAction* bbtFx = nullptr;
    QAction* bbtFxTest = nullptr;

    // The help topic the help button shows (0: none).
    int32_t HelpContext = 0;

    // The classic button's click handler, which its toolbar button takes when shown.
    void SetClickHandler(QPushButton* Classic, std::function<void()> Handler);
    bool HasClickHandler(const QPushButton* Classic) const;
    // The toolbar button a classic button stands for.
    QAction* ToolButtonOf(const QPushButton* Classic) const;
    // The toolbar buttons from left to right.
    std::vector<QAction*> ToolButtons() const;

    // The screen copy of the content area on the clipboard.
    virtual void copyWindowButtonClick();
    virtual void helpButtonClick();

protected:
    void showEvent(QShowEvent* e) override;
    // Pairs the classic buttons with their toolbar buttons (once, at the first showing).
    void FormShow();

private:
    struct TPair {
        QPushButton* Classic;
        QAction* Tool;
    };
    std::vector<TPair> FPairs;
    std::map<const QPushButton*, std::function<void()>> FHandlers;
    bool FShown = false;
};

}  // namespace kx
