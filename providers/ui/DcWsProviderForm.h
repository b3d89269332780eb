// The DC web provider's window: the service's address and login with a connection test,
// the plant, price area and regulating deadline, and the grid of traded units.
#pragma once

#include "providers/web/DcWsProvider.h"
#include "trading/ui/DataProviderForms.h"

#include <vector>

class QLineEdit;
class QTableWidget;

namespace kx {

class TDataProviderDcWebForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderDcWebForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderDcWebForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderDcWeb* DcWeb() const;

    // The connection test with the texts as typed: "Ok", or the answer in an error dialog.
    void btTestClick();
    void btAddClick();
    void btDeleteClick();

    QGroupBox* gbWebService = nullptr;
    QLineEdit* teURL = nullptr;
    QLineEdit* teUser = nullptr;
    QLineEdit* tePass = nullptr;
    QPushButton* btTest = nullptr;
    QLineEdit* tePlantId = nullptr;
    QLineEdit* tePriceArea = nullptr;
    QCheckBox* cbUseNewProdPlanAPI = nullptr;
    QSpinBox* seRegDeadline = nullptr;
    QGroupBox* gbUnits = nullptr;
    QTableWidget* grUnits = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;

private:
    void FillGrid();
    void GridToUnits();
    std::vector<TDcTradeUnitData> FUnits;
    bool FFilling = false;
};

void RegisterDcWsProviderUi();

}  // namespace kx
