// The window of the "Storages" category node and the base of the storage editors: its
// item menu adds a thermal store, a process heat store (with the process module), a
// hydro pumping station, a battery, an electric-car fleet or a cold store with the
// kind's presets and opens it, and loads a storage from a ".sto" file (a file of
// another kind of item is refused).
#pragma once

#include "document/ui/KVBaseSiteForm.h"

class QAction;
class QMenu;

namespace kx {

// The storage kinds of the item's presets (TStStorageFuelData::Initialize).
enum TStorageKind : int32_t {
    skStorage = 0,
    skThermal = 1,
    skCold = 2,
    skProcessHeat = 3,
    skHydro = 4,
    skBattery = 5,
    skECars = 6
};

class TStStorageBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TStStorageBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TStStorageBaseForm"); }
    void SetUpMenuLocal() override;
    void LoadItemClick() override;
    void GetData() override;
    TKVBaseData* AddData() override;
    // The storing step of the storage editors; the node itself stores nothing.
    virtual void SetStorageData() {}
    // Adds a storage of the kind with its presets below the node (beside the item in an
    // editor) and opens it; null when nothing was added.
    TKVBaseData* AddStorage(TStorageKind Kind);

    QAction* AddThermalStorage1 = nullptr;
    QAction* Addprocessheatstore1 = nullptr;
    QAction* Addelectricalstorage1 = nullptr;
    QMenu* ElectricalStorageMenu = nullptr;
    QAction* Addhydropowerstation1 = nullptr;
    QAction* Addbattery1 = nullptr;
    QAction* AddEcars1 = nullptr;
    QAction* AddColdStorage1 = nullptr;

protected:
    // The node's own add entries shown or hidden together.
    void SetAddEntriesVisible(bool Visible);
};

// Registers the storage editors and the storages category window.
void RegisterStorageEditorsUi();

}  // namespace kx
