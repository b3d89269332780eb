// The window of the "Demands" category node: its item menu adds heat, electricity,
// cooling and (with the process module) process-heat demands, and loads a demand from
// a ".ede" file (a file of another kind of item is refused).
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "document/Setting.h"

class QAction;

namespace kx {

class TDemandBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TDemandBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDemandBaseForm"); }
    void SetUpMenuLocal() override;
    void LoadItemClick() override;
    TKVBaseData* AddData() override;
    // Adds a demand of the kind below the node; null when nothing was added.
    TKVBaseData* AddDemand(TDemandType Kind);

    QAction* AddHeatDemandItem = nullptr;
    QAction* AddElectricityDemandItem = nullptr;
    QAction* AddCoolingDemandItem = nullptr;
    QAction* Addprocessheatdemand1 = nullptr;
};

// Registers the demand editor and the demands category window.
void RegisterDemandEditorsUi();

}  // namespace kx
