// The data view of one alternative inside the main window: its data tree (the
// categories and items) and its report tree. A plain form of the data main window
// that the overview windows replace; the main window keeps one per alternative.
#pragma once

#include <QtWidgets/QWidget>

class QTreeWidget;

namespace kx {

class TKVMain;

class TKXDataMainView : public QWidget {
    Q_OBJECT
public:
    TKXDataMainView(TKVMain& Alt, QWidget* parent = nullptr);

    TKVMain& Alternative() const { return FAlt; }
    // Both trees anew from the alternative.
    void Refresh();
    QTreeWidget* DataTree() const { return FDataTree; }
    QTreeWidget* ReportTree() const { return FReportTree; }
    // Set while the data tree is expanding a node (cleared after creation).
    bool Expanding = true;

private:
    TKVMain& FAlt;
    QTreeWidget* FDataTree = nullptr;
    QTreeWidget* FReportTree = nullptr;
};

}  // namespace kx
