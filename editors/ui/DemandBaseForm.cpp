/*
 * Builds the window of the demands category node and turns its menu entries into new demands. The
 * constructor sets the class names and defaults that AddDemand passes to the document's NewData,
 * and puts four add actions into the menu, each calling AddDemand with its own kind.
 * SetUpMenuLocal adapts the menu to a category, and RegisterDemandEditorsUi makes the demand forms
 * known under their class names.
 */
#include "editors/ui/DemandBaseForm.h"

#include "editors/DemandProfiles.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDDataCalc.h"
#include "editors/ui/DemandForm.h"
#include "editors/ui/FuelBase.h"
#include "foundation/axsDialogs.h"
#include "sites/DemandData.h"

#include <QtGui/QAction>
#include <QtWidgets/QFileDialog>

#include <functional>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace kx {

namespace {

// Also false while there is no project data, so callers need no null check of their own.
bool ProcessModuleOn()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->ProcessModuleSelected();
}

}  // namespace

TDemandBaseForm::TDemandBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("DemandBaseForm"));
    FNewLevel = true;
    DefFormClassName = QStringLiteral("TDemandForm");
    DefDataClassName = QStringLiteral("TDemandData");
    FileExt = QStringLiteral("ede");
    DefName = QStringLiteral("Demand");
    DefNew = QStringLiteral("New");
    EditBtn->setText(QStringLiteral("Add new demand"));
    QMenu* menu = PopupMenu();
    // All four actions are inserted before this one entry, so they stand above the base form's
    // entries in the order of the add calls. In an empty menu the anchor is null and insertAction
    // appends.
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto add = [&](const char* Name, const char* Caption, TDemandType Kind) {
        auto* a = new QAction(QLatin1String(Caption), menu);
        a->setObjectName(QLatin1String(Name));
        menu->insertAction(before, a);
        connect(a, &QAction::triggered, this, [this, Kind] { AddDemand(Kind); });
        return a;
    };
    AddHeatDemandItem = add("AddHeatDemandItem", "Add heat demand", dtHeat);
    AddElectricityDemandItem = add("AddElectricityDemandItem", "Add electricity demand", dtElectricity);
    AddCoolingDemandItem = add("AddCoolingDemandItem", "Add cooling demand", dtCooling);
    Addprocessheatdemand1 = add("Addprocessheatdemand1", "Add process heat demand", dtProcHeat);
}

void TDemandBaseForm::SetUpMenuLocal()
{
    // Asked anew at each menu set-up, since the project's module selection can differ from the one
    // at construction.
    Addprocessheatdemand1->setVisible(ProcessModuleOn());
    TKVBaseSiteForm::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    for (const char* name : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

TKVBaseData* TDemandBaseForm::AddDemand(TDemandType Kind)
{
    TKVMain* alt = Alternative();
    // Without an open alternative or a bound node there is nothing to add below, and the caller
    // gets null.
    if (!alt || !FKVSubData) return nullptr;
    // The item takes its kind from its carrier: the built-in carrier of the kind.
    return alt->NewData(FKVSubData, int32_t(DemandTypeToFuelId(int32_t(Kind))), FNewLevel, DefNew,
                        DemandTypeNameOf(Kind), DefDataClassName, DefFormClassName, &SetupNewDemand, nullptr);
}

TKVBaseData* TDemandBaseForm::AddData() { return AddDemand(dtHeat); }

void TDemandBaseForm::LoadItemClick()
{
    LoadCheckedItem(*this, [](const TKVSubData& Node) { return Node.FormClassName == QLatin1String("TDemandForm"); });
}

void RegisterDemandEditorsUi()
{
    RegisterDataFormClass(QStringLiteral("TDemandForm"), [] { return new TDemandForm(); });
    RegisterDataFormClass(QStringLiteral("TDemandBaseForm"), [] { return new TDemandBaseForm(); });
    TFormDataRegister& reg = FormDataRegister();
    // The entry is added only while the class has none, so a second call leaves a single entry.
    if (reg.NdxFromClassName(QStringLiteral("TDemandForm")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TDemandForm"), QStringLiteral("TDemandData"), QString(), -1,
                             kdHeatDemand);
}

}  // namespace kx
