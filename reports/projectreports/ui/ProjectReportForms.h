// The data forms of the project reports: the group form, which only adds and loads
// project reports, and the editor of one project report, where the user picks reports
// from a copy of the report tree, orders them, sets each entry's options and the scale
// of economy amounts. The editor works on a private copy of the entries and writes it
// back when the form stores its data.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx {

class TCombinedReportCollection;
class TSingleReportItem;

class TProjectReportBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TProjectReportBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TProjectReportBaseForm"); }
    void SetUpMenuLocal() override;

protected:
    bool AcceptLoadFile(const QString& File) override;
};

class TProjectReportForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TProjectReportForm(QWidget* parent = nullptr);
    ~TProjectReportForm() override;
    QString FormClassName() const override { return QStringLiteral("TProjectReportForm"); }
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;

    // Adds the report of an available-reports node (no node with children).
    void reportsTreeViewDblClick(QTreeWidgetItem* Node);
    void removeButtonClick();
    // Shows the options of the entry at that row of the selected reports (-1: none).
    void selRepTreeViewChange(int Row);
    // The dragged entry and the entry it was dropped on exchange their places.
    void DropEntryOnto(int DraggedRow, int TargetRow);

    const TCombinedReportCollection& CurrentRepCol() const { return *FCurrentRepCol; }

    // Controls.
    QTreeWidget* reportsTreeView = nullptr;
    QListWidget* selRepTreeView = nullptr;
    QPushButton* removeButton = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget* prodGraphTabSheet = nullptr;
    QWidget* noEditTabSheet = nullptr;
    QWidget* durCurveTabSheet = nullptr;
    QWidget* ecoGenTabSheet = nullptr;
    QWidget* strategyTabSheet = nullptr;
    QDateEdit* prodGraphStartDateEdit = nullptr;
    QSpinBox* prodGraphDaysSpinEdit = nullptr;
    QLabel* SiteLabel = nullptr;
    QComboBox* SiteNdxCombo = nullptr;
    QComboBox* cbEnergyType = nullptr;
    QGroupBox* durCurveRadioGroup = nullptr;
    QButtonGroup* durCurveButtons = nullptr;
    QGroupBox* ecoRepDesignRadioGroup = nullptr;
    QButtonGroup* ecoRepDesignButtons = nullptr;
    QListWidget* strategyMonthSelector = nullptr;
    QGroupBox* ecoCurRadioGroup = nullptr;
    QButtonGroup* ecoCurButtons = nullptr;

private:
    void SaveEditsToData();
    void StoreItemSettings();
    void ShowItemSettings();
    QWidget* PageForItem(const TSingleReportItem& Entry) const;
    void RebuildSelected(int SelectRow);
    void FillRadioGroup(QGroupBox* Box, QButtonGroup* Buttons, const QStringList& Items, int Columns);
    void PlaceSiteSelector(QWidget* Page, int Row);
    TSingleReportItem* EntryAt(int Row) const;

    std::unique_ptr<TCombinedReportCollection> FCurrentRepCol;
    int FCurSelected = -1;
};

// The two forms in the data forms' factory and the editor's register row.
void RegisterProjectReportForms();

}  // namespace kx
