// The energy-carrier choice of an editor form: one combo box of carriers (all of them,
// those with restricted transmission, or those that may carry a market) and the form's
// power- and energy-unit combo boxes, whose lists follow the chosen carrier. Each
// editor form of demands, storages, transmissions, markets and blow-off units makes
// one for itself; the linked combos of one kind always show the same list.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;

namespace kx {

class TEnergyTypeUnitData;
class TFuels;

enum TValidEnergyTypes { vetAll, vetRestricted, vetMarketLegal };

// The object of a unit-list entry.
enum TUnitEntryKind : int { uekStandard = 0, uekUserUnit = 1, uekFurtherUnit = 3 };

struct TUnitEntry {
    QString Text;
    int Kind = uekStandard;
    bool operator==(const TUnitEntry&) const = default;
};
using TUnitEntries = std::vector<TUnitEntry>;

// The unit lists of a carrier; empty for none.
TUnitEntries EnergyUnitsOf(const TFuels* Fuel);
TUnitEntries PowerUnitsOf(const TFuels* Fuel);

// A carrier-list entry: the carrier's data name and unique id.
struct TCarrierEntry {
    QString Name;
    uint32_t Id = 0;
};

class TEnergyTypeSelectionModule : public QObject {
    Q_OBJECT
public:
    explicit TEnergyTypeSelectionModule(QObject* Owner);
    ~TEnergyTypeSelectionModule() override;

    TValidEnergyTypes ValidEnergyTypes = vetAll;

    void AllowAll();
    void AllowOnlyRestricted();
    void AllowMarketLegal(uint32_t AOwnFuelID);
    // The carrier list again from the current alternative's carriers.
    void RefreshFuels();

    void RegisterEnergyTypeCombo(QComboBox* AEnergyTypeCombo);
    void LinkPowerCombo(QComboBox* APowerCombo);
    void LinkPowerCombo(const std::vector<QComboBox*>& APowerComboList);
    void LinkEnergyCombo(QComboBox* AEnergyCombo);
    void LinkEnergyCombo(const std::vector<QComboBox*>& AEnergyComboList);

    // Shows the carrier (the registered combo falls back to its first entry when it does
    // not list it) and its units; never raises OnEnergyTypeChanged.
    void SelectEnergyType(uint32_t AFuelID);
    // AUnitStr when the carrier's list holds it (case ignored) or is empty; else the
    // list's first entry.
    QString ResolvePowerUnitStr(uint32_t AFuelID, const QString& AUnitStr) const;
    QString ResolveEnergyUnitStr(uint32_t AFuelID, const QString& AUnitStr) const;
    // The user picked an entry of Sender (a carrier combo).
    void repEnergyTypePropertiesChange(QObject* Sender);
    // The new-data callback: a value other than 0 becomes the new item's carrier.
    static void SetNewDataFuelId(TEnergyTypeUnitData* NewItem, int Value);

    // The carrier id of the registered combo's selected entry; 0 for none.
    uint32_t SelectedFuelId() const;
    uint32_t OwnFuelID() const { return FOwnFuelID; }
    const std::vector<TCarrierEntry>& EnergyTypes() const { return FEnergyTypes; }
    const TUnitEntries& PowerUnits() const { return FPowerUnits; }
    const TUnitEntries& EnergyUnits() const { return FEnergyUnits; }

    // After the user picked another carrier in the registered combo.
    std::function<void(uint32_t FuelId)> OnEnergyTypeChanged;

private:
    void ApplyCarrier(uint32_t C);
    void FillCarrierCombo();
    static void FillUnitCombo(QComboBox* Combo, const TUnitEntries& List, const QString& Keep);

    QComboBox* FEnergyTypeCombo = nullptr;
    std::vector<QComboBox*> FPowerCombos;
    std::vector<QComboBox*> FEnergyCombos;
    uint32_t FOwnFuelID = 0;
    std::vector<TCarrierEntry> FEnergyTypes;
    TUnitEntries FPowerUnits;
    TUnitEntries FEnergyUnits;
};

}  // namespace kx
