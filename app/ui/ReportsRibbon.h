// The report buttons of the ribbon. Each fixed bar button of the "Reports" tab is bound
// by report id to its row of the report register: the button takes the row's root id as
// tag, becomes a toggle for a full-screen report, and gets a drop-down by the row's expand
// type (one entry per calculation year, an extra first entry for a pre-period text, or
// the report's child reports). A click asks the ribbon to open a report id for a year
// index, the entry's position in the drop-down, which is the child order of the report
// tree. A report that is not available, hidden (id above 10,000,000) or whose window is
// not part of the program leaves its button disabled: a click never silently does nothing.
#pragma once

#include "document/RepFormDataRegister.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <set>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace kx {

class TKXRibbon;
class TKXMainForm;
class TKVSubData;

class TRibbonReportButton {
public:
    // Opens report ID for the year index; set by the ribbon.
    using TReportButtonClick = std::function<void(int32_t ID, int32_t YearIndex)>;

    // MenuParent: the widget that keeps the drop-downs; ToggleGroup: the group of the
    // full-screen buttons (one pressed at most).
    TRibbonReportButton(QAction* Button, QWidget* MenuParent, QActionGroup* ToggleGroup);
    virtual ~TRibbonReportButton();
    TRibbonReportButton(const TRibbonReportButton&) = delete;
    TRibbonReportButton& operator=(const TRibbonReportButton&) = delete;

    // Binds (again) to register row ReportIndex (-1: none) and rebuilds the drop-down.
    virtual void Create(int32_t ReportIndex, bool OverrideCaption);
    virtual void CreateItems(const TRepFormDataRegisterData& Row);
    virtual void FreeItems();
    bool HasChildren() const;
    void UncheckChildren();

    // Links Item into the drop-down (made when missing).
    void AddDropDownItem(QAction* Item);
    // A heading entry of the drop-down.
    void AddSeparator(const QString& Text);
    // A sub-entry; its click goes to ButtonClick. Its parent is the drop-down it goes into.
    QAction* CreateChildButton(const QString& Caption, int32_t Tag, QObject* Parent);
    // The click handler of the bar button and of every sub-entry.
    void ButtonClick(QAction* Sender);

    QAction* Button() const { return FButton; }
    QMenu* DropDown() const;
    // The root id of the bound row (0 with none).
    int32_t ReportID() const { return FRow.RootBaseID; }
    int32_t ReportIndex() const { return FReportIndex; }
    bool ProjectReports = false;

    TReportButtonClick OnClick;
    std::function<void(QAction* Sender)> ClearGraphicalRequest;

protected:
    QMenu* EnsureDropDown();
    QAction* FButton;
    QWidget* FMenuParent;
    QActionGroup* FToggleGroup;
    TRepFormDataRegisterData FRow;
    int32_t FReportIndex = -1;
};

// The project reports' button: one drop-down entry per project report of the current
// alternative, each with its own menu (open, edit, copy, delete, save), then "Options"
// with the entries that add a new project report or load one from a file.
class TRibbonProjectReportButton : public TRibbonReportButton {
public:
    using TRibbonReportButton::TRibbonReportButton;
    void CreateItems(const TRepFormDataRegisterData& Row) override;

    // i: the position of the project report in the group.
    void OpenClick(int32_t i);
    void EditClick(int32_t i);
    void CopyClick(int32_t i);
    void DeleteClick(int32_t i);
    void SaveClick(int32_t i);
    void AddClick();
    void LoadClick();
    // The data-tree node of the project report at that position; null when none.
    static TKVSubData* GetProjectReportSubData(int32_t Position);
    // The node of the project-report group; null when the project has none.
    static TKVSubData* ProjectReportGroupNode();

private:
    void UpdateReportTree();
};

class TReportsRibbon : public QObject {
public:
    TReportsRibbon(TKXMainForm& Form, TKXRibbon& Ribbon);
    ~TReportsRibbon() override;
    // False when the register holds no report of that id (the button is then disabled).
    bool CreateReportButton(QAction* Button, int32_t ReportID, bool OverrideCaption);
    // The project reports (id 20095); their drop-down comes with the project reports.
    bool CreateProjectReports(QAction* Button);
    // Opens report ID for YearIndex in the current alternative.
    void ReportButtonClick(int32_t ID, int32_t YearIndex);
    // The main window stops showing its full-screen graphic; the buttons are released.
    void RequestedClearGraphical(QAction* Sender);
    void UncheckReportButtons();
    // The pressed state of a full-screen report's button follows its window: the window
    // closed by any way (its close button, its own "Close", Alt+F4) releases the button, and
    // the window shown again (from the data tree as well) presses it. Called for the
    // current alternative's windows after each opening.
    void WatchFullscreenReportWindows();
    void CollapseDisabledSubGroups(const QString& TabCaption);

    // In binding order, one per bound bar button.
    const std::vector<std::unique_ptr<TRibbonReportButton>>& RibbonReportButtons() const { return FButtons; }
    TRibbonReportButton* ReportButton(const QAction* Button) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Bind(QAction* Button, int32_t ReportID, bool OverrideCaption, bool ProjectReports);
    // Presses (Shown) or releases the buttons of the report whose window is Window.
    void FollowWindow(const QObject* Window, bool Shown);
    TKXMainForm& FForm;
    TKXRibbon& FRibbon;
    QActionGroup* FToggleGroup;
    std::vector<std::unique_ptr<TRibbonReportButton>> FButtons;
    // The report windows watched, each with the register row of its report.
    std::set<std::pair<const QObject*, int32_t>> FWatched;
};

// The first row of the register with that root id; -1 when there is none.
int32_t ReportRowIndexOfID(int32_t ReportID);
// The calculation years' captions from Start (12 months each while before End):
// "2024" for a year from 1 January, "2023/2024" otherwise.
QStringList CalculationYearCaptions(double Start, double End);

}  // namespace kx
