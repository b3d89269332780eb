// The overview of a category whose own grid is not part of the program (yet): the
// category's items and groups as a plain list, with the group form's context menu
// (the category's commands, "Copy", "Delete").
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

class QTreeWidget;

namespace kx {

class TKVDataGroupForm;

class TKXDataGroupOverview : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataGroupOverview(QWidget* parent = nullptr);

    int GetIdealHeight() const override;
    void UpdateData(TKVSubData* Node, bool Full, void* ExtraData) override;
    QTreeView* tlMain() const override;
    void ClearRows() override;
    QTreeWidget* Rows() const { return FRows; }
    TKVDataGroupForm* GroupForm() const { return FGroupForm; }

private:
    void ShowContextMenu(const QPoint& Pos);

    QTreeWidget* FRows = nullptr;
    TKVDataGroupForm* FGroupForm = nullptr;
};

}  // namespace kx
