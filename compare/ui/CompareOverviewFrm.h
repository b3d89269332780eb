// The compare overview ("COMPARE overview"): a read-only grid of every item that some
// alternative adds, changes or deletes against the reference, one column per alternative
// (the reference's hidden), filled once before the window shows.
#pragma once

#include "compare/CompareOverview.h"
#include "timeseries/ui/OverviewBaseFormDlg.h"

class QTableWidget;

namespace kx {

class TCompareOverviewform : public TKVOverviewBaseFormDialog {
public:
    explicit TCompareOverviewform(QWidget* Parent = nullptr);

    QTableWidget* tvChangedModified = nullptr;  // stands for the grid grChangedModified
    TChangedModifiedList ChangedModifiedList;

    void GenerateChangedModifiedList();
    void FillChangedModifiedGrid();
    void helpButtonClick() override;
};

// The window over Owner (the main window), modal; the current alternative is the same
// afterwards, also when an exception passes, and Owner has the focus again.
bool ShowCompareOverview(QWidget* Owner);
// The window while ShowCompareOverview shows it, else nullptr.
TCompareOverviewform* CompareOverviewform();

}  // namespace kx
