/*
 * Creates markets below a category node and runs that node's window. Each menu command passes
 * through AddMarket, which turns it into kinds with NewMarketKind, creates the item and sets the
 * kinds on it in a callback; AddMarketClick then opens the editor. SetUpMenuLocal derives the
 * visible entries from the project's market module and the number of wholesale markets.
 * RegisterStrategyUi ties the class names used here as strings to their factories.
 */
#include "strategy/ui/MarketBaseForm.h"
#include "strategy/ui/SiteDataEditForm.h"
#include "strategy/ui/Strategy.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "editors/ui/FuelBase.h"
#include "sites/MarketsCalc.h"
#include "sites/StrategyData.h"
#include "strategy/ui/KXDataOverviewElecMarketForm.h"
#include "strategy/ui/Prio.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace kx {

namespace {

// False also when there is no project data, so the balancing submenu is then hidden.
bool MarketModuleOn()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->MarketModuleSelected();
}

// Lives on AddMarket's stack and reaches the callback as a void pointer, so it is valid just for
// the length of the NewData call.
struct TNewMarketSetup {
    TNewMarketKind Kind;
};

// The cast of Data is unchecked: it must point to a TNewMarketSetup. An item of another class or a
// null setup leaves the item untouched.
void ApplyNewMarketKind(TKVBaseData* Item, TKVSubData*, void* Data)
{
    auto* market = dynamic_cast<TPriorityPeriods*>(Item);
    const auto* setup = static_cast<const TNewMarketSetup*>(Data);
    if (!market || !setup) return;
    market->SetMarketType(setup->Kind.Kind);
    market->SetMainMarketType(setup->Kind.MainKind);
}

}  // namespace

// Without strategy data this is false, so new markets then get the automatic kinds.
bool UserDefinedStrategy()
{
    TStrategyDataCalc* calc = GetStrategyDataCalc();
    TStrategyData* s = calc ? calc->GetData() : nullptr;
    return s && s->StrategyMode() == smUserDefined;
}

// A fixed tariff command gives mtFixedTariffsUserDef when UserDefined is true and
// mtFixedTariffsAuto otherwise. The two regulation commands share mtNone, so the main kind alone
// tells them apart.
TNewMarketKind NewMarketKind(TAddMarketCommand Command, bool UserDefined)
{
    switch (Command) {
    case amFixedTariff:
        return {QStringLiteral("Fixed tariff market"), UserDefined ? mtFixedTariffsUserDef : mtFixedTariffsAuto,
                mmtWholesale};
    case amDayAhead:
        return {QStringLiteral("Day ahead market"), UserDefined ? mtSpotMarketUserDef : mtSpotMarketAuto, mmtWholesale};
    case amResourceMarket:
        return {QStringLiteral("Resource market"), mtFuelMarket, mmtWholesale};
    case amUpwardRegulation:
        return {QStringLiteral("Upward Regulation"), mtNone, mmtRegPowerUp};
    case amDownwardRegulation:
        return {QStringLiteral("Downward Regulation"), mtNone, mmtRegPowerDown};
    }
    // A value outside the enum gets the struct's defaults: an empty name, mtNone and the wholesale
    // main kind.
    return {};
}

TKVBaseData* AddMarket(TKVMain& Alt, TKVSubData& Node, TAddMarketCommand Command, uint32_t FuelId)
{
    TNewMarketSetup setup{NewMarketKind(Command, UserDefinedStrategy())};
    // The data type argument carries the resource's id; 0 gives the default resource.
    TKVBaseData* made = Alt.NewData(&Node, int32_t(FuelId), true, QStringLiteral("New"), setup.Kind.DefaultName,
                                    QStringLiteral("TPriorityPeriods"), QStringLiteral("TPrio"), ApplyNewMarketKind,
                                    &setup);
    // Open edit forms are stopped after a successful add; a failed one leaves them alone.
    if (made) KVMainList().StopEditFormsAll();
    return made;
}

TMarketBaseForm::TMarketBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("MarketBaseForm"));
    DefName = QStringLiteral("Market");
    FNewLevel = true;
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TPrio");
    DefDataClassName = QStringLiteral("TPriorityPeriods");
    FileExt = QStringLiteral("pop");
    QMenu* menu = PopupMenu();
    auto* addMenu = new QMenu(menu);
    addMenu->setObjectName(QStringLiteral("meAddMarket"));
    // Both submenus go in front of AddItem, whose place they take: SetUpMenuLocal hides that
    // entry.
    miAddMarket = menu->insertMenu(MenuItem(QStringLiteral("AddItem")), addMenu);
    miAddMarket->setObjectName(QStringLiteral("miAddMarket"));
    QAction* fixed = addMenu->addAction(QStringLiteral("Fixed tariff market"));
    fixed->setObjectName(QStringLiteral("miAddFixedTariff"));
    connect(fixed, &QAction::triggered, this, [this] { AddMarketClick(amFixedTariff); });
    QAction* spot = addMenu->addAction(QStringLiteral("Day ahead market"));
    spot->setObjectName(QStringLiteral("miAddDayAhead"));
    connect(spot, &QAction::triggered, this, [this] { AddMarketClick(amDayAhead); });
    auto* balMenu = new QMenu(menu);
    miAddBalancing = menu->insertMenu(MenuItem(QStringLiteral("AddItem")), balMenu);
    miAddBalancing->setText(QStringLiteral("Add balancing market"));
    miAddBalancing->setObjectName(QStringLiteral("miAddBalancing"));
    QAction* up = balMenu->addAction(QStringLiteral("Upward Regulation"));
    up->setObjectName(QStringLiteral("miAddUpward"));
    connect(up, &QAction::triggered, this, [this] { AddMarketClick(amUpwardRegulation); });
    QAction* down = balMenu->addAction(QStringLiteral("Downward Regulation"));
    down->setObjectName(QStringLiteral("miAddDownward"));
    connect(down, &QAction::triggered, this, [this] { AddMarketClick(amDownwardRegulation); });
}

void TMarketBaseForm::GetData() { TKVBaseSiteForm::GetData(); }
void TMarketBaseForm::SetData() { TKVBaseSiteForm::SetData(); }

void TMarketBaseForm::SetUpMenuLocal()
{
    const bool module = MarketModuleOn();
    IMarketsCalc* calc = GetMarketsCalc();
    const bool anyWholesale = calc && calc->GetMarketCount(mmtWholesale) > 0;
    miAddMarket->setText(module ? QStringLiteral("Add main market") : QStringLiteral("Add electricity market"));
    miAddBalancing->setVisible(module);
    // The visibility set below has to come after the base call, or the base could override it.
    TKVBaseSiteForm::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    // With the module, loading is offered at any count. Without it the entry shows just while
    // there is no wholesale market, so a count of 1 already hides it.
    MenuItem(QStringLiteral("LoadItem"))->setVisible(module || !anyWholesale);
    for (const char* name : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        MenuItem(QLatin1String(name))->setVisible(false);
}

TKVBaseData* TMarketBaseForm::AddMarketClick(TAddMarketCommand Command)
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return nullptr;
    TKVBaseData* made = AddMarket(*alt, *FKVSubData, Command, 0);
    // The editor is opened through the item's node. If none is found, the market is still
    // returned, just not opened.
    if (made)
        if (TKVSubData* n = alt->GetSubData(made)) alt->StartEditInDlg(n);
    return made;
}

TKVBaseData* TMarketBaseForm::AddData() { return AddMarketClick(amFixedTariff); }

void TMarketBaseForm::LoadItemClick() { LoadMatchingItem(*this, QStringLiteral("TPrio")); }

void RegisterStrategyUi()
{
    RegisterDataFormClass(QStringLiteral("TPrio"), [] { return new TPrio(); });
    RegisterDataFormClass(QStringLiteral("TMarketBaseForm"), [] { return new TMarketBaseForm(); });
    RegisterStrategyForm();
    RegisterSiteDataEditForm();
    TFormDataRegister& reg = FormDataRegister();
    // Adds the entry just when the register has none for TPrio, so a second call does not add it
    // twice.
    if (reg.NdxFromClassName(QStringLiteral("TPrio")) < 0)
        reg.RegisterDataForm(QStringLiteral("TMarketBaseForm"), QStringLiteral("TPrio"),
                             QStringLiteral("TPriorityPeriods"), QString(), -1, kdPriority);
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewElecMarketForm"),
                                                     [] { return new TKXDataOverviewElecMarketForm(); });
}

}  // namespace kx
