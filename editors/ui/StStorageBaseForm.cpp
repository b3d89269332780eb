/*
 * Runs the storage category's form: it extends the inherited popup menu with one entry per storage
 * kind and creates the chosen storage in the current alternative. Each entry leads to AddStorage,
 * which makes the item and then opens it, through the enclosing data window if that has the new
 * node selected and otherwise in this form's own editor. RegisterStorageEditorsUi makes the
 * storage forms creatable by class name and has to run before they are looked up that way.
 */
#include "editors/ui/StStorageBaseForm.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/FuelBase.h"
#include "editors/ui/StStorageFuelForm.h"
#include "overviews/ui/KXDataMainForm.h"
#include "units/StStorageFuelData.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace kx {

namespace {

// False as well when there is no project calculation or no project data, so the process heat entry
// stays hidden then.
bool StorageProcessModuleOn()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->ProcessModuleSelected();
}

}  // namespace

TStStorageBaseForm::TStStorageBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("StStorageBaseForm"));
    FNewLevel = true;
    // Every storage the program makes is a general storage; the older storage classes
    // only come from old files and are converted when read.
    DefFormClassName = QStringLiteral("TStStorageFuelForm");
    DefDataClassName = QStringLiteral("TStStorageFuelData");
    FileExt = QStringLiteral("sto");
    DefName = QStringLiteral("Storage");
    DefNew = QStringLiteral("New");
    paColorBase->show();
    EditBtn->setText(QStringLiteral("Add new storage"));
    QMenu* menu = PopupMenu();
    // Remembered before anything is inserted: each new entry goes in front of this same action, so
    // they keep the order of the calls and stand above the inherited ones. If the menu is empty it
    // is null, and Qt appends instead.
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto entry = [this](QMenu* Menu, QAction* Before, const char* Name, const char* Caption, TStorageKind Kind) {
        auto* a = new QAction(QLatin1String(Caption), Menu);
        a->setObjectName(QLatin1String(Name));
        Menu->insertAction(Before, a);
        // Kind is captured by value because the connection outlives this call; with the form as
        // context, the connection ends when the form is destroyed.
        connect(a, &QAction::triggered, this, [this, Kind] { AddStorage(Kind); });
        return a;
    };
    AddThermalStorage1 = entry(menu, before, "AddThermalStorage1", "Add thermal storage", skThermal);
    Addprocessheatstore1 = entry(menu, before, "Addprocessheatstore1", "Add process heat store", skProcessHeat);
    ElectricalStorageMenu = new QMenu(QStringLiteral("Add electrical storage"), menu);
    ElectricalStorageMenu->setObjectName(QStringLiteral("ElectricalStorageMenu"));
    // The returned action stands for the whole submenu, so hiding it hides the hydro, battery and
    // E-cars entries together.
    Addelectricalstorage1 = menu->insertMenu(before, ElectricalStorageMenu);
    Addelectricalstorage1->setObjectName(QStringLiteral("Addelectricalstorage1"));
    Addhydropowerstation1 =
        entry(ElectricalStorageMenu, nullptr, "Addhydropowerstation1", "Add hydro pumping station", skHydro);
    Addbattery1 = entry(ElectricalStorageMenu, nullptr, "Addbattery1", "Add battery", skBattery);
    AddEcars1 = entry(ElectricalStorageMenu, nullptr, "AddEcars1", "Add E-cars", skECars);
    AddColdStorage1 = entry(menu, before, "AddColdStorage1", "Add cold storage", skCold);
}

void TStStorageBaseForm::SetAddEntriesVisible(bool Visible)
{
    for (QAction* a : {AddThermalStorage1, Addelectricalstorage1, AddColdStorage1}) a->setVisible(Visible);
    // The process heat store needs both the caller's wish and the project's process module, so it
    // can stay hidden while the others show.
    Addprocessheatstore1->setVisible(Visible && StorageProcessModuleOn());
}

void TStStorageBaseForm::SetUpMenuLocal()
{
    SetAddEntriesVisible(true);
    TKVBaseSiteForm::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    // Hidden after the base set-up, so that this has the last word on the generic entries; the
    // entries per kind take the place of the plain add. A name the menu lacks is skipped.
    for (const char* name : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

void TStStorageBaseForm::GetData()
{
    TKVBaseSiteForm::GetData();
    // The panel is updated only when the form's data is a storage; for null or another type the
    // cast gives null.
    if (const auto* item = dynamic_cast<const TStStorageBaseData*>(Data())) TopPanelUpDate(item->GetSiteID(), true, true);
}

// Returns the new item, or null without an alternative or a parent node, or when creation fails.
// An item that got no tree node is returned without being opened.
TKVBaseData* TStStorageBaseForm::AddStorage(TStorageKind Kind)
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return nullptr;
    // The kind goes to the item's presets (carrier, capacity type, temperatures,
    // charging, contents), its text becomes the name.
    TKVBaseData* made = alt->NewData(FKVSubData, int32_t(Kind), FNewLevel, DefNew, StorageKindToText(Kind),
                                     QStringLiteral("TStStorageFuelData"), QStringLiteral("TStStorageFuelForm"));
    TKVSubData* node = made ? alt->GetSubData(made) : nullptr;
    if (!node) return made;
    // The tree has selected the new node: the data window opens it as a click on it
    // would (closing the category's overview); outside a data window its editor shows it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<TKXDataMainForm*>(w)) {
            if (view->SelectedNode() == node) {
                view->TreeView1Click();
                return made;
            }
            break;
        }
    UpdateMenus(node);
    StartEdit(node, true);
    return made;
}

// A plain add names no kind, so it makes a thermal storage.
TKVBaseData* TStStorageBaseForm::AddData() { return AddStorage(skThermal); }

void TStStorageBaseForm::LoadItemClick()
{
    // The filter accepts storage items and classes derived from them, and turns down nodes without
    // such data.
    LoadCheckedItem(*this, [](const TKVSubData& Node) {
        return dynamic_cast<const TStStorageBaseData*>(Node.BaseData()) != nullptr;
    });
}

void RegisterStorageEditorsUi()
{
    RegisterDataFormClass(QStringLiteral("TStStorageBaseForm"), [] { return new TStStorageBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TStStorageBaseDataForm"), [] { return new TStStorageBaseDataForm(); });
    RegisterDataFormClass(QStringLiteral("TStStorageFuelForm"), [] { return new TStStorageFuelForm(); });
    // The index tests keep a repeated call from entering a form twice in this register. The class
    // names must match those given to AddStorage and set in the constructor, as they are linked by
    // text alone.
    TFormDataRegister& reg = FormDataRegister();
    if (reg.NdxFromClassName(QStringLiteral("TStStorageBaseDataForm")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TStStorageBaseDataForm"), QStringLiteral("TStStorageBaseData"),
                             QStringLiteral("Storage"), -1, kdNone);
    if (reg.NdxFromClassName(QStringLiteral("TStStorageFuelForm")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TStStorageFuelForm"), QStringLiteral("TStStorageFuelData"),
                             QString(), -1, kdNone);
}

}  // namespace kx
