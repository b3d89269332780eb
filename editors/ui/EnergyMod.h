// The base of every energy-conversion-unit editor: the pages "Technical" (filled by the
// descendants) and "Operational" with the operational set-up table (partial load, store
// and transmission permissions per output carrier, operation from start, forced
// operation, the priority choice), the embedded non-availability editor and the host of
// the restricted-period controls. Never registered itself; the concrete editors are.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

class QComboBox;
class QGroupBox;
class QTabWidget;
class QTableWidget;

namespace kx {

class TAnnualNonAvailForm;
class TEnergyPlant;
class TOperState;

// The two process-wide set-data steps of the units: the site remembered before an item is
// overwritten from another one, and its diagram component moved to the new site after.
void StoreOldSiteID(TEnergyPlant& Item);
void MoveDiagramComponentToNewSite(TEnergyPlant& Item);
// Installs both as TEnergyPlant's hooks when they are empty (the program's start-up).
void InstallEnergyPlantSetDataHooks();

// The text of the warning a set-up change gives under the mixed-integer method.
QString MilpRegionsBoilerWarningText();

class TEnergyUnits : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEnergyUnits(QWidget* parent = nullptr);
    ~TEnergyUnits() override;
    QString FormClassName() const override { return QStringLiteral("TEnergyUnits"); }

    // The edited unit (nullptr for none or another kind of item).
    TEnergyPlant* Unit() const;

    void GetData() override;
    QPixmap GetKXFormImage() override;
    // The output carriers the set-up table offers store and transmission rows for.
    virtual std::vector<uint32_t> GetOutputFuelIDs() const;
    // Controls -> item, the part every unit editor shares; descendants run it first.
    virtual void LocSetData();
    QWidget* GetOperationRestrictionControlParent() override;

    // --- the operational set-up table ----------------------------------------------------
    // Row kinds (the table is sorted by them).
    enum TRowKind { rkPartialLoad = 0, rkStore = 1, rkTransmit = 2, rkFromStart = 3, rkForced = 4, rkPriority = 6,
                    rkBoilerSubstitution = 7 };
    struct TSetupRow {
        QString Caption;
        int32_t Kind = -1;
        uint32_t FuelID = 0;
        QString Editor;  // "CheckBox", "ComboBoxSPOS", "ComboBoxMustRun" or empty
        bool Checked = false;
        QString Text;
        bool Shown = true;
    };
    const std::vector<TSetupRow>& SetupRows() const { return FRows; }
    // The row of a kind (and fuel), or -1.
    int SetupRowOf(int32_t Kind, uint32_t FuelID = 0) const;
    // What the user does in the table: a check box, or a list's entry.
    void SetSetupCheck(int Row, bool Checked);
    void SetSetupText(int Row, const QString& Text);

    void FillOperationalSetup();
    void UpdateStoreTransmissionRows();
    // The flags of state 0 as the table shows them; Store/Transmit get the permission
    // lists as the table shows them (0 alone for none).
    int32_t SetControlFlags(std::vector<uint32_t>* Store, std::vector<uint32_t>* Transmit) const;
    // A check box of the table changed: the mixed-integer method's warning, nothing stored.
    void MyChecBoxPropertiesEditValueChanged();

    TAnnualNonAvailForm* FAnnualNonAvailFrm = nullptr;

    QTabWidget* pcTechAndOper = nullptr;
    QWidget* tsTech = nullptr;
    QWidget* tsOper = nullptr;
    QGroupBox* gbOperationalSetUpGenerel = nullptr;
    QTableWidget* tvOperSetUp = nullptr;
    QGroupBox* gbOperationalSetuplocal = nullptr;
    QGroupBox* gbTimeRestrictions = nullptr;
    QGroupBox* gbTimeRestrictionLocal = nullptr;
    QGroupBox* gbTimeRestrictionGeneral = nullptr;
    QWidget* NonAvailPanel = nullptr;
    QGroupBox* gbOperationRestricted = nullptr;

    // Which project switches the editor follows (read at every GetData).
    static bool UseMilp();
    static int32_t StepMinutes();
    static QString LanguageCode();

protected:
    void AddSetupRow(TSetupRow Row);
    void RefreshSetupTable();
    bool RowApplies(const TSetupRow& Row) const;
    bool FTableFilling = false;

private:
    std::vector<TSetupRow> FRows;
};

}  // namespace kx
