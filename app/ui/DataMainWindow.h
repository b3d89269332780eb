// What the main window asks of the data main window of one alternative: its trees, its
// page of data-entry forms, and the calls of the main window's commands. The data view
// (overviews/ui) derives the real window from it and registers its factory in
// MainFormServices().CreateDataMainWindow; without one the main window uses this base
// as an empty page, so that every alternative still has its tab (a start without the
// data view, some tests).
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QTreeView;
class QStackedWidget;

namespace kx {

class TKVMain;
class TKVSubData;

// While a calculation runs, the reports of Alt wait for its end where Alt is the one
// being calculated or its results are not up to date (its reports would calculate it):
// true then, with a message that says so.
bool ReportsWaitForTheRun(TKVMain& Alt);

class TKXDataMainWindowBase : public QWidget {
    Q_OBJECT
public:
    TKXDataMainWindowBase(TKVMain& Alt, QWidget* parent = nullptr) : QWidget(parent), FAlt(Alt) {}

    TKVMain& Alternative() const { return FAlt; }

    // The main window's caption update and error-button update, called after tree
    // clicks and whenever a data-tree node's status image is computed.
    std::function<void()> FMainCaptionUpdate;
    std::function<void()> FMainUpdateErrorBtn;
    // A report-tree node is expanding or collapsing: the next report click is ignored.
    bool FExpanding = false;

    // --- the trees -------------------------------------------------------------------
    virtual QTreeView* DataTree() const { return nullptr; }
    virtual QTreeView* ReportTree() const { return nullptr; }
    // The data-form area (one page per data-entry form).
    virtual QStackedWidget* PageControl() const { return nullptr; }
    // The report area: one page per report window the alternative made (never shown
    // as tabs; the reports themselves show in the preview).
    virtual QStackedWidget* ReportPageControl() const { return nullptr; }
    // Both trees anew from the alternative (expanded nodes and the selection stay).
    virtual void Refresh() {}
    // The data tree follows the alternative's edits (the document's tree hooks).
    // AddTreeEntry: false when the view does not show Parent.
    virtual bool AddTreeEntry(TKVSubData* Parent, TKVSubData* Node)
    {
        (void)Parent;
        (void)Node;
        return false;
    }
    virtual void SelectTreeEntry(TKVSubData* Node, bool ExpandParent, bool EditText)
    {
        (void)Node;
        (void)ExpandParent;
        (void)EditText;
    }
    // Before Node and the nodes below it are freed.
    virtual void ReleaseNode(TKVSubData* Node) { (void)Node; }
    virtual void NodeTextChanged(TKVSubData* Node) { (void)Node; }

    // --- the main window's calls ---------------------------------------------------------
    virtual void SaveFormParamTomRegistry() {}
    virtual void InitializeFormParamFromRegistry() {}
    virtual void SetFocusLeftSideMenu() {}
    virtual void UpdateDataTree() {}
    virtual void OpenLeftSideItem(TKVSubData* ItemSubdata) { (void)ItemSubdata; }
    virtual void RepaintLeftSideMenu() {}
    virtual bool ShowingOverview() const { return false; }
    virtual bool TryToCloseOverview() { return true; }
    virtual void ForceCloseOverview() {}
    virtual void UpdateOverview(TKVSubData* DataToFocus) { (void)DataToFocus; }
    virtual void SyncLeftSideExpanded() {}
    virtual void ToggleLeftSide() {}
    // The lower panel of the tree column keeps its height, but at most MaxHeight.
    virtual void LimitLowerPanel(int MaxHeight) { (void)MaxHeight; }
    // Shows the report selected in the report tree.
    virtual void TreeView2PublicClick() {}
    // While a calculation runs the data can be looked at, not changed: the data-entry
    // and overview area is shown read-only and the item menu and the dialogs stay shut.
    virtual void SetLookOnly(bool On) { FLookOnly = On; }
    bool LookOnly() const { return FLookOnly; }

protected:
    bool FLookOnly = false;

private:
    TKVMain& FAlt;
};

}  // namespace kx
