/*
 * Keeps an editor form's carrier combo and its unit combos in step. A carrier arrives either from
 * the user's pick, through repEnergyTypePropertiesChange, or from code, through SelectEnergyType;
 * both end in ApplyCarrier, which rebuilds the two unit lists and refills the linked combos. Fills
 * run with the combo's signals blocked. The combos are held as plain pointers that the module does
 * not own, so each is dropped when its destroyed signal arrives.
 */
#include "overviews/ui/EnergyTypeSelectionModule.h"

#include "document/ui/kALODataModule.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>

namespace kx {

namespace {

TUnitEntries StandardUnits(const char* ListName)
{
    TUnitEntries units;
    if (const TUnitSelectionList* list = kAloDM().UnitItem(QLatin1String(ListName)))
        for (const TUnitListItem& item : list->Items) units.push_back({item.Text, uekStandard});
    return units;
}

// Builds the list in order of preference, because the first entry is the fallback of Resolve and
// FillUnitCombo. With user unit t, one further unit kg and standard units MWh and GWh, the result
// is t, kg, MWh, GWh when the heat value is checked, and t, kg when it is not.
TUnitEntries UnitsOf(const TFuels* Fuel, bool Power)
{
    const TUnitEntries standard = StandardUnits(Power ? "cboPowerRep" : "cboEnergyRep");
    // No carrier gives an empty list, which Resolve takes as "leave the text as it is".
    if (!Fuel) return {};
    if (!Fuel->UseUserUnit()) return standard;
    TUnitEntries units{{Power ? Fuel->PowerUnitStr() : Fuel->GetUnitName(), uekUserUnit}};
    const TFuelUnitCollection& more = Fuel->MoreUnits();
    for (int32_t i = 0; i < more.Count(); ++i)
        units.push_back({Power ? more.GetItems(i).GetAsPowerUnitStr() : more.GetItems(i).NameStr, uekFurtherUnit});
    if (Fuel->GetHeatValueChecked()) units.insert(units.end(), standard.begin(), standard.end());
    return units;
}

TFuels* Carrier(uint32_t Id)
{
    TFuelDataCalc* calc = GetFuelDataCalc();
    return calc ? calc->GetDataUID(Id) : nullptr;
}

// A match returns the caller's own spelling: "mwh" against an entry "MWh" comes back as "mwh".
QString Resolve(const TUnitEntries& List, const QString& AUnitStr)
{
    if (List.empty()) return AUnitStr;
    for (const TUnitEntry& e : List)
        if (e.Text.compare(AUnitStr, Qt::CaseInsensitive) == 0) return AUnitStr;
    return List.front().Text;
}

}  // namespace

TUnitEntries EnergyUnitsOf(const TFuels* Fuel) { return UnitsOf(Fuel, false); }
TUnitEntries PowerUnitsOf(const TFuels* Fuel) { return UnitsOf(Fuel, true); }

TEnergyTypeSelectionModule::TEnergyTypeSelectionModule(QObject* Owner) : QObject(Owner)
{
    setObjectName(QStringLiteral("EnergyTypeSelectionModule"));
    // No combo is registered yet, so this fills just the entry list; RegisterEnergyTypeCombo shows
    // it later.
    RefreshFuels();
    FPowerUnits = StandardUnits("cboPowerRep");
    FEnergyUnits = StandardUnits("cboEnergyRep");
}

TEnergyTypeSelectionModule::~TEnergyTypeSelectionModule() = default;

void TEnergyTypeSelectionModule::AllowAll()
{
    ValidEnergyTypes = vetAll;
    RefreshFuels();
}

void TEnergyTypeSelectionModule::AllowOnlyRestricted()
{
    ValidEnergyTypes = vetRestricted;
    RefreshFuels();
}

void TEnergyTypeSelectionModule::AllowMarketLegal(uint32_t AOwnFuelID)
{
    ValidEnergyTypes = vetMarketLegal;
    // Stored before the refresh, because RefreshFuels passes it to the market query.
    FOwnFuelID = AOwnFuelID;
    RefreshFuels();
}

void TEnergyTypeSelectionModule::RefreshFuels()
{
    // Cleared first, so without a carrier calculation both the list and the combo end up empty.
    FEnergyTypes.clear();
    if (TFuelDataCalc* calc = GetFuelDataCalc()) {
        TObjectStringList list;
        switch (ValidEnergyTypes) {
        case vetAll: calc->FuelNames(list); break;
        case vetRestricted: calc->FuelWithTransRestrictionNames(list); break;
        case vetMarketLegal: calc->FuelNamesMarketLegal(list, FOwnFuelID); break;
        }
        // The object slot of each string carries the carrier's id.
        for (int32_t i = 0; i < list.Count(); ++i) FEnergyTypes.push_back({list.Strings[i], uint32_t(list.Objects[i])});
    }
    FillCarrierCombo();
}

void TEnergyTypeSelectionModule::FillCarrierCombo()
{
    if (!FEnergyTypeCombo) return;
    const QSignalBlocker block(FEnergyTypeCombo);
    // Read before clear(), which would lose it. The selection follows the id, not the row; if the
    // id is no longer listed, findData gives -1 and nothing is selected. The unit lists are not
    // touched here.
    const uint32_t selected = SelectedFuelId();
    FEnergyTypeCombo->clear();
    for (const TCarrierEntry& e : FEnergyTypes) FEnergyTypeCombo->addItem(e.Name, QVariant::fromValue(e.Id));
    FEnergyTypeCombo->setCurrentIndex(FEnergyTypeCombo->findData(QVariant::fromValue(selected)));
}

void TEnergyTypeSelectionModule::RegisterEnergyTypeCombo(QComboBox* AEnergyTypeCombo)
{
    // Drops the old combo's connections. Otherwise its later destruction would null the pointer to
    // the new combo, and registering one combo twice would handle each pick twice.
    if (FEnergyTypeCombo) disconnect(FEnergyTypeCombo, nullptr, this, nullptr);
    FEnergyTypeCombo = AEnergyTypeCombo;
    if (!AEnergyTypeCombo) return;
    AEnergyTypeCombo->setEditable(false);
    FillCarrierCombo();
    // Only the user's choice: the module's own selections do not count.
    connect(AEnergyTypeCombo, &QComboBox::activated, this, [this, AEnergyTypeCombo] {
        repEnergyTypePropertiesChange(AEnergyTypeCombo);
    });
    connect(AEnergyTypeCombo, &QObject::destroyed, this, [this] { FEnergyTypeCombo = nullptr; });
}

void TEnergyTypeSelectionModule::LinkPowerCombo(QComboBox* APowerCombo)
{
    if (!APowerCombo) return;
    FPowerCombos.push_back(APowerCombo);
    APowerCombo->setEditable(false);
    FillUnitCombo(APowerCombo, FPowerUnits, APowerCombo->currentText());
    // The captured pointer serves only as a value to compare, since the combo is already being
    // destroyed. std::erase removes each occurrence, so a combo linked twice leaves completely.
    connect(APowerCombo, &QObject::destroyed, this, [this, APowerCombo] { std::erase(FPowerCombos, APowerCombo); });
}

void TEnergyTypeSelectionModule::LinkPowerCombo(const std::vector<QComboBox*>& APowerComboList)
{
    for (QComboBox* c : APowerComboList) LinkPowerCombo(c);
}

void TEnergyTypeSelectionModule::LinkEnergyCombo(QComboBox* AEnergyCombo)
{
    if (!AEnergyCombo) return;
    FEnergyCombos.push_back(AEnergyCombo);
    AEnergyCombo->setEditable(false);
    FillUnitCombo(AEnergyCombo, FEnergyUnits, AEnergyCombo->currentText());
    connect(AEnergyCombo, &QObject::destroyed, this, [this, AEnergyCombo] { std::erase(FEnergyCombos, AEnergyCombo); });
}

void TEnergyTypeSelectionModule::LinkEnergyCombo(const std::vector<QComboBox*>& AEnergyComboList)
{
    for (QComboBox* c : AEnergyComboList) LinkEnergyCombo(c);
}

void TEnergyTypeSelectionModule::FillUnitCombo(QComboBox* Combo, const TUnitEntries& List, const QString& Keep)
{
    const QSignalBlocker block(Combo);
    Combo->clear();
    for (const TUnitEntry& e : List) Combo->addItem(e.Text, e.Kind);
    // A single unit is shown but leaves nothing to choose, so the combo is disabled.
    Combo->setEnabled(List.size() > 1);
    if (List.empty()) return;
    // A text missing from the new list falls back to row 0, the carrier's preferred unit.
    const int at = Combo->findText(Keep, Qt::MatchExactly);
    Combo->setCurrentIndex(at >= 0 ? at : 0);
}

void TEnergyTypeSelectionModule::ApplyCarrier(uint32_t C)
{
    const TFuels* fuel = Carrier(C);
    // An unknown carrier leaves the units, the combos and FOwnFuelID as they were.
    if (!fuel) return;
    FOwnFuelID = C;
    std::vector<QString> power, energy;
    // The shown texts are saved by position before the refill clears them, so power[i] belongs to
    // FPowerCombos[i].
    for (QComboBox* c : FPowerCombos) power.push_back(c->currentText());
    for (QComboBox* c : FEnergyCombos) energy.push_back(c->currentText());
    FPowerUnits = PowerUnitsOf(fuel);
    for (size_t i = 0; i < FPowerCombos.size(); ++i) FillUnitCombo(FPowerCombos[i], FPowerUnits, power[i]);
    FEnergyUnits = EnergyUnitsOf(fuel);
    for (size_t i = 0; i < FEnergyCombos.size(); ++i) FillUnitCombo(FEnergyCombos[i], FEnergyUnits, energy[i]);
}

void TEnergyTypeSelectionModule::SelectEnergyType(uint32_t AFuelID)
{
    FOwnFuelID = AFuelID;
    uint32_t apply = AFuelID;
    if (FEnergyTypeCombo) {
        const QSignalBlocker block(FEnergyTypeCombo);
        const int at = FEnergyTypeCombo->findData(QVariant::fromValue(AFuelID));
        FEnergyTypeCombo->setCurrentIndex(at >= 0 ? at : (FEnergyTypeCombo->count() > 0 ? 0 : -1));
        // The combo decides what is applied. Asked for 12 with only 3 and 5 listed, it shows 3,
        // and ApplyCarrier then changes FOwnFuelID from 12 to 3. Without a combo the requested id
        // is applied directly.
        apply = SelectedFuelId();
    }
    ApplyCarrier(apply);
}

uint32_t TEnergyTypeSelectionModule::SelectedFuelId() const
{
    if (!FEnergyTypeCombo || FEnergyTypeCombo->currentIndex() < 0) return 0;
    return FEnergyTypeCombo->currentData().value<uint32_t>();
}

QString TEnergyTypeSelectionModule::ResolvePowerUnitStr(uint32_t AFuelID, const QString& AUnitStr) const
{
    // Works from the given carrier's own units, not from FPowerUnits, so the carrier need not be
    // the one shown.
    return Resolve(PowerUnitsOf(Carrier(AFuelID)), AUnitStr);
}

QString TEnergyTypeSelectionModule::ResolveEnergyUnitStr(uint32_t AFuelID, const QString& AUnitStr) const
{
    return Resolve(EnergyUnitsOf(Carrier(AFuelID)), AUnitStr);
}

void TEnergyTypeSelectionModule::repEnergyTypePropertiesChange(QObject* Sender)
{
    auto* combo = qobject_cast<QComboBox*>(Sender);
    if (!combo || combo->currentIndex() < 0) return;
    const uint32_t id = combo->currentData().value<uint32_t>();
    // Units come first, so the callback already sees the new lists and OwnFuelID. The activated
    // signal also fires when the user picks the entry already selected, so the callback can
    // receive an unchanged id.
    ApplyCarrier(id);
    if (OnEnergyTypeChanged) OnEnergyTypeChanged(id);
}

void TEnergyTypeSelectionModule::SetNewDataFuelId(TEnergyTypeUnitData* NewItem, int Value)
{
    if (NewItem && Value != 0) NewItem->SetFuelId(uint32_t(Value));
}

}  // namespace kx
