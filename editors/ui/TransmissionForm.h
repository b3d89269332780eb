// The transmission editor and the "Transmissions" category window. A transmission is a
// line between two sites that carries one restricted carrier: simple (a capacity and a
// loss, numbers or formulas) or hydraulic (a pipe whose capacity and loss at the
// calculation start are previewed on a working copy). The category window adds heat,
// process-heat and cooling lines for the next pair of sites not yet connected with that
// carrier, and loads lines from ".trm" files.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kx {

class TAnnualNonAvailForm;
class TEnergyTypeSelectionModule;
class TTransmissionData;

// The messages of the two windows.
namespace trm {
inline constexpr const char* OnlyOneSite = "It is not possible to add transmissions when you have only 1 site";
inline constexpr const char* AllConnected =
    "It is not possible to add more transmission because all sites are already connected";
inline constexpr const char* AlreadyConnected = "Sites are already connected with this resource";
inline constexpr const char* SiteANotSelected = "SiteANotSelected";
inline constexpr const char* SiteBNotSelected = "SiteBNotSelected";
inline constexpr const char* SameSites = "Site A can not be the same as Site B";
inline constexpr const char* OneOfEachType = "You are only allowed to have 1 transmission of each type between 2 sites";
inline constexpr const char* NoZones = "Not enough sites to calculate temperature zones";
inline constexpr const char* MissingSiteTemperatures = "Missing site Supply and Return temperatures";
inline constexpr const char* MissingGroundTemperature = "Missing transmission ground temperature";
}  // namespace trm

// The carrier and the two sites a new line is made with.
struct TSitePair {
    uint32_t lSiteA = 0, lSiteB = 0;
};

class TTransmissionBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TTransmissionBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TTransmissionBaseForm"); }
    void SetUpMenuLocal() override;
    void LoadItemClick() override;
    TKVBaseData* AddData() override;

    // A new line of the carrier between SiteA and SiteB (SiteA 0: the first pair of sites
    // not yet connected with it), opened in its editor when StartEdit is set; null when
    // refused (told in an information box).
    TTransmissionData* AddNew(uint32_t SiteA, uint32_t SiteB, uint32_t CarrierId, bool StartEdit);
    // The diagram's "New Transmission", which reaches this window by name only.
    Q_INVOKABLE void AddNew(uint SiteA, uint SiteB, uint CarrierId) { AddNew(SiteA, SiteB, CarrierId, true); }
    void AddNewHeatItemClick();
    void AddNewProcHeatItemClick();
    void AddNewCoolItemClick();

    QAction* AddNewHeatItem = nullptr;
    QAction* AddNewProcHeatItem = nullptr;
    QAction* AddNewCoolItem = nullptr;
};

class TTransmissionForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TTransmissionForm(QWidget* parent = nullptr);
    ~TTransmissionForm() override;
    QString FormClassName() const override { return QStringLiteral("TTransmissionForm"); }

    void GetData() override;
    void SetData() override;
    void CopyData() override;
    bool CheckDataBeforeClose() override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    void FormShow() override;
    void SetUpMenuLocal() override;

    TTransmissionData* Item() const;
    // The working copy the previews are computed on (unique id 1); null before a load.
    TTransmissionData* TempData() const { return FTempData.get(); }
    // Writes the controls into Target (everything is read before anything is written).
    void StoreControlsInData(TTransmissionData& Target);
    // The hydraulic capacity and loss of the working copy at the calculation start.
    void UpdateCapacityPreview();
    // Whether the zones, site temperatures and ground temperatures the hydraulic figures
    // need are there (each missing one is told once per load).
    bool CanShowAsGraphics();
    // The carrier chosen in cboEnergyTypes (0: none).
    uint32_t ChosenFuelId() const;
    // A live-preview step: the controls into the working copy, the previews again.
    void PreviewChanged();
    void rgIsHydraulicChanged();
    void opRestrictedChanged();
    // The date edits' check: a date outside the calculation period is refused with its
    // message and replaced by the nearest bound; false when refused.
    bool ValidateOperationDate(QDateEdit* Edit);

    QGroupBox* typeGroupBox = nullptr;
    QComboBox* siteAComboBox = nullptr;
    QComboBox* siteBComboBox = nullptr;
    QCheckBox* siteAtoBCheckBox = nullptr;
    QCheckBox* siteBtoACheckBox = nullptr;
    QComboBox* cboEnergyTypes = nullptr;
    QGroupBox* gbCalculationType = nullptr;
    QButtonGroup* rgIsHydraulic = nullptr;
    QRadioButton* rbSimple = nullptr;
    QRadioButton* rbHydraulic = nullptr;
    QGroupBox* capLossGroupBox = nullptr;
    QLineEdit* capacityTextEdit = nullptr;
    QComboBox* capPowerUnitComboBox = nullptr;
    QLineEdit* lossTextEdit = nullptr;
    QComboBox* lossPowerUnitComboBox = nullptr;
    QPushButton* buShowasGraphics = nullptr;
    QGroupBox* transmissionContraintsGroupBox = nullptr;
    QLineEdit* LengthOfTransmissionEdit = nullptr;
    QLabel* lblPipeLength = nullptr;
    QLineEdit* InternalDiameterEdit = nullptr;
    QLabel* lblPipeInternalDiameter = nullptr;
    QLineEdit* PipeRoughnessEdit = nullptr;
    QLabel* lblPipeRoughness = nullptr;
    QLineEdit* SpecificHeatlossEdit = nullptr;
    QLabel* lblPipeSpecHeatLoss = nullptr;
    QLineEdit* GroundTempEdit = nullptr;
    QLabel* lblPipeGroundTemp = nullptr;
    QLineEdit* MaxVelocityEdit = nullptr;
    QLabel* lblPipeMaxVelocity = nullptr;
    QLineEdit* MaxPressureGradientEdit = nullptr;
    QLabel* lblPipeMaxPressureGradient = nullptr;
    QLineEdit* StorageCapicityPreviewEdit = nullptr;
    QLabel* lblStorageCapacityPreviewUnit = nullptr;
    QLineEdit* StorageLossPreviewEdit = nullptr;
    QLabel* lblStorageLossPreviewUnit = nullptr;
    QLabel* lblAsOfDate = nullptr;
    QLineEdit* edZoneIndex = nullptr;
    QLineEdit* edForwardTemp = nullptr;
    QLabel* lbTempForward = nullptr;
    QLineEdit* edReturnTemp = nullptr;
    QLabel* lbTempReturn = nullptr;
    QWidget* paOperation = nullptr;
    QCheckBox* opRestrictedCheckBox = nullptr;
    QDateEdit* opFromDateEdit = nullptr;
    QLabel* fromToLabel = nullptr;
    QDateEdit* opToDateEdit = nullptr;
    QWidget* NonAvailPanel = nullptr;
    TAnnualNonAvailForm* NonAvailEditor() const { return FAnnualNonAvailFrm; }
    TEnergyTypeSelectionModule* EnergyTypeDM() const { return FEnergyTypeDM; }

private:
    void PlaceOperationControls();
    // What the preview told since the last load (each message once).
    QStringList FToldSinceLoad;
    void TellOnce(const char* Message);

    std::unique_ptr<TTransmissionData> FTempData;
    bool SettingFormData = false;
    TAnnualNonAvailForm* FAnnualNonAvailFrm = nullptr;
    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;
};

// The remember-old-values and after-store steps of every transmission store (installed
// at start-up): a line whose colour or sites changed is marked changed and its diagram
// connections are drawn again.
void InstallTransmissionSetDataHooks();

// Registers the transmission editor, the category window and the overview grid.
void RegisterTransmissionEditorsUi();

}  // namespace kx
