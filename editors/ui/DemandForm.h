// The demand editor: one demand of one energy carrier at one site, entered as an annual
// amount of a specified year (fixed or from a temperature dependency, with monthly
// amounts, weather dependence, a restricted season, a daily or weekly profile and the
// development over the planning period by an index), as a time series or as a time-series
// function in the embedded time-series editor. Every edit goes into a working copy of the
// item, from which the previews are drawn; the item changes only when the form stores.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "editors/DemandProfiles.h"
#include "sites/DemandData.h"

#include <map>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace kx {

class TEditTimeSeriesForm;
class TEnergyTypeSelectionModule;

inline constexpr const char* NoLineSelectedText = "No line selected";
inline constexpr const char* SeasonDatesEqualText = "Dates for season dependent demands must be different";

class TDemandForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TDemandForm(QWidget* parent = nullptr);
    ~TDemandForm() override;
    QString FormClassName() const override { return QStringLiteral("TDemandForm"); }

    void AddItemClick() override;
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    bool CheckDataBeforeClose() override;
    void ShowAsGraphics() override;
    void ShowAsDurationCurve() override;
    void ShowAsCarpet() override;
    void ShowFunctionList() override;
    void CheckFormula() override;
    QWidget* GetOperationRestrictionControlParent() override;
    void OnOperationRestrictionsChanged(QObject* Sender) override;

    // The controls into Target (the bound item or the working copy).
    void SetDemandData(TDemandData* Target);
    TDemandData* MyLocData() const { return FMyLocData.get(); }
    TDemandData* Item() const;
    TEditTimeSeriesForm* TimeSeriesEditor() const { return fEditTimeSeriesForm; }
    TEnergyTypeSelectionModule* EnergyTypeDM() const { return FEnergyTypeDM; }
    TDemandInputType ActiveInputType() const;
    // The monthly amounts were redistributed at the load; the store writes them.
    bool MonthlyAmountsCorrected() const { return FMonthlyCorrected; }
    bool DevelopingIndexLost() const { return FDevelopingIndexLost; }

    // --- mode switches -------------------------------------------------------------------
    void btnConvertToTimeSeriesClick();
    void buTimeSeriesFuncClick();
    void TimeSeriesEditorReturned();

    // --- the normal page's handlers ------------------------------------------------------
    void vDemandExit();
    void VDemandFromChanged(bool FromUser);
    void MonthlyAmountChanged();
    void WeatherDependendClick();
    void CalcTypeChanged();
    void DependencyChanged();
    void RestrictedSeasonClick();
    // The season editors as the check box and the weather dependence say (no store).
    void ApplySeason();
    void UpdateDependencyFormula();
    void UpdateVisibility();
    void MonthlyDistribution();
    std::array<double, 12> MonthlyGridValues() const;

    // --- the profile table -----------------------------------------------------------------
    const std::vector<TProfileRow>& ProfileRows() const { return FProfileRows; }
    void SetProfileRows(std::vector<TProfileRow> Rows);
    bool WeeklyProfile() const;
    void ProfileAddLine();
    void ProfileDeleteLine();
    void ProfileCopy();
    void ProfilePaste();
    void DailyWeeklyChanged();
    void FixedProfileClick();
    double CycleTestval() const { return FCycleTestval; }

    // --- previews -------------------------------------------------------------------------
    void GraphBtnClick();
    void buCarpetClick();
    void ProfileGraphClick();
    // The specified year (and with the market module its prognosis) of the working copy.
    void GenerateGraphTS(std::vector<TTimeValueAr>& Series);

    // Controls.
    QComboBox* cboEnergyTypes = nullptr;
    QStackedWidget* cxPageControl2 = nullptr;
    QWidget* tsNormal = nullptr;
    QWidget* tsDemTimeSeries = nullptr;
    QWidget* tsDemTimeSeriesFunc = nullptr;
    QGroupBox* gbDemandiInPlanningPeriod = nullptr;
    QRadioButton* rbFixed = nullptr;
    QRadioButton* rbCalculated = nullptr;
    QLineEdit* vDemand = nullptr;
    QComboBox* vDemandUnit = nullptr;
    QDateEdit* VDemandFrom = nullptr;
    QDateEdit* vDemandTo = nullptr;
    QCheckBox* vWeatherDependend = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rbDependLinear = nullptr;
    QRadioButton* rbDependUserdefined = nullptr;
    QWidget* paLinear = nullptr;
    QLineEdit* vReferenceTemperature = nullptr;
    QComboBox* cboTemperatureUnit = nullptr;
    QComboBox* vOutDoorTempSymbol = nullptr;
    QComboBox* cboTempCorrelation = nullptr;
    QLineEdit* vDaylyRatioFormular = nullptr;
    QLabel* laPUConstant = nullptr;
    QLabel* laPUMultiplicator = nullptr;
    QLabel* laDegree = nullptr;
    QLineEdit* edPUConstant = nullptr;
    QLineEdit* edPUMultiplicator = nullptr;
    QWidget* panel1 = nullptr;
    QLineEdit* vWeatherDepFraction = nullptr;
    QGroupBox* gbDemandCalcSpec = nullptr;
    QLineEdit* edDependentDemandPU = nullptr;
    QLineEdit* edInDependentDemandPU = nullptr;
    QLabel* laDependentdemandUnit = nullptr;
    QLabel* laIndepDamandUnit = nullptr;
    QCheckBox* cbRestrictedSeason = nullptr;
    QLineEdit* vWeatherDepSeasonFrom = nullptr;
    QLineEdit* vWeatherDepSeasonTo = nullptr;
    QLabel* Label13 = nullptr;
    QGroupBox* Panel3 = nullptr;
    QTableWidget* tvMonthlyAmounts = nullptr;
    QLabel* laCorrection = nullptr;
    QCheckBox* chbFixedDemandProfile = nullptr;
    QWidget* paFixedDemand2 = nullptr;
    QRadioButton* rbDaily = nullptr;
    QRadioButton* rbWeekly = nullptr;
    QTableWidget* tvFixedProfile = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* GraphBtn = nullptr;
    QPushButton* buCarpet = nullptr;
    QPushButton* btnConvertToTimeSeries = nullptr;
    QPushButton* buTimeSeriesFunc = nullptr;
    QCheckBox* cbDeveloping = nullptr;
    QComboBox* vDevelopingIndex = nullptr;
    QRadioButton* rbWeekBasis = nullptr;
    QRadioButton* rbDateBasis = nullptr;
    QLineEdit* vSymbol = nullptr;
    QWidget* paDemandTS = nullptr;
    QWidget* panRestricted = nullptr;
    QAction* actAddLine = nullptr;
    QAction* actDeleteLine = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QLineEdit* LastFocussedTextEdit = nullptr;

private:
    void StoreWorkingCopy();
    void EnergyTypeChanged(uint32_t FuelId);
    void SetUnitLabels(const QString& PowerUnit, const QString& PerWhat);
    void FillMonthlyAmounts(const std::array<double, 12>& Values);
    void RefillProfileTable();
    void ProfileCellChanged(int Row, int Column);
    void PlaceEditor(QWidget* Page);
    void LoadTimeSeriesEditor(TDemandData& D, bool Function);
    void ShowPreview(std::unique_ptr<TDemandData> Copy, TDateTime Start, TDateTime End, int ChartKind, bool IsInput);
    std::unique_ptr<TDemandData> PreviewCopy();
    bool ReadSeasonDate(QLineEdit* Edit, TDateTime& Date, bool Report);
    QString PowerUnit() const;

    std::unique_ptr<TDemandData> FMyLocData;
    TEditTimeSeriesForm* fEditTimeSeriesForm = nullptr;
    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;
    std::vector<TProfileRow> FProfileRows;
    double FCycleTestval = 0;
    bool GetdataInProgress = false;
    bool lChanged = false;
    bool fDuringCreate = false;
    bool FMonthlyCorrected = false;
    bool FDevelopingIndexLost = false;
    bool FFillingProfile = false;
    bool FDemandEdited = false;
    // The number fields' last numbers (set by the form or finished by the user): an entry
    // that is no number is refused, named, and the field shows its last number again.
    void GuardNumberField(QLineEdit* Edit, const QString& Field);
    std::map<const QLineEdit*, QString> FLastNumberText;
    uint32_t FoldSiteId = 0;
    TDemandInputType lDemandInputType = ditNormal;
    QString fPUnitStr, fEUnitStr;
};

}  // namespace kx
