// The editor of one time series of a data item: a table of dated values with
// adding, deleting, copying, the paste of clipboard text in three layouts, the
// paste wizard (the import window), the add-line wizard and the settings pop-up,
// the series' symbol and unit, time zone, location, scaling and development.
// It is not opened on its own: a host data form embeds it in a panel, binds it
// and tells it through UpdateTSTable what kind of series it edits.
#pragma once

#include "foundation/GridClock.h"
#include "document/ui/KVBaseSiteForm.h"
#include "formula/KVCTimeValue.h"
#include "foundation/QELTimeZoneRules.h"
#include "timeseries/TimeSeriesSettings.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QAction;
class QChartView;
class QTimer;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace kx {

class TExtCondWeather;

class TTimeSeriesTableModel;
class TTimeSeriesImportForm;
class TCycleGeneratorFrame;
class TDoubleMat;

enum TTSFrom : uint8_t { tsfDemand, tsfTSFunc, tsfTS, tsfFuel, tsfIndex, tsfLocal, tsfFuelAsFunc, tsfDemandAsFunc };

// Points a provider fetched for a series, put into its table lines: a time the lines hold
// already (to half a second) takes the fetched value, other points are added; the lines
// end in time order. Each time stamp is listed once.
void MergeFetchedPoints(TTimeValueAr& Lines, const TTimeValueAr& Fetched);

// The location's "not set" marker: the largest double.
inline constexpr double TSUndefinedLocation = 1.7976931348623157e308;

class TEditTimeSeriesForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TEditTimeSeriesForm(QWidget* parent = nullptr);
    ~TEditTimeSeriesForm() override;
    QString FormClassName() const override { return QStringLiteral("TEditTimeSeriesForm"); }

    // --- what hosts call -------------------------------------------------------------------
    void UpdateTSTable(TTSFrom From);
    void GetTTVAFromTable(TTimeValueAr& Lines) const;
    void TSChange();
    bool SymbolOK();
    double GetLatitude() const;
    double GetLongitude() const;
    void UpdateTimeZoneControls();
    // The provider boxes filled from the program's providers with the series' link
    // selected; a link to a provider that is not there is kept as it is.
    void FillDataProviders(uint32_t ProviderID, uint32_t DataID);
    void GetDataBtnClick();
    void UpdateLocationControls();
    // "Edit" of the time-zone group: the selection dialog on FTimeZone and FTZI.
    void EditTimeZoneBtnClick();
    // The table into TTVA, in display order, Tags 2 for checked changed marks.
    void TSGridExit();

    // --- the buttons ------------------------------------------------------------------------
    void TSAddLineBtnClick();
    void AddWizardBtnClick();
    void DeleteSelectedBtnClick();
    void DeleteAllBtnClick();
    void CopyAllBtnClick();
    void CopySelectedBtnClick();
    void CancelBtnClick();
    void DeselectBtnClick();
    void PopoutSettingsBtnClick();
    void TSPasteBtnClick();
    void TSPasteWizBtnClick();

    // --- the paste layouts (lines of the clipboard text) ------------------------------------
    void HandleCombinedDateTimeData(QStringList Lines);
    void PastedTimesOntoGrid(std::vector<TDateTime>& Dates);
    void HandleSeparateDateTimeData(QStringList Lines);
    void TSMatrixFromClipboard(const QStringList& Lines);
    void PopulateFromImportWizard(const TTimeSeriesImportForm& Dialog);

    // Fields of a clipboard line: ";" or tab separated, runs counting as one.
    static QStringList PasteFields(const QString& Line);
    // A pasted value text as a number (see the paste's number rules).
    static bool PasteTextToFloat(const QString& Text, bool RemoveThousandSeparator, double& Value);
    // The symbol check; empty text when valid.
    static QString SymbolError(const QString& Symbol);
    // The first label's text of the "User defined" time zone.
    static QString UserDefinedTimeZoneText(const TTZI& TZI);

    // --- the function page, the planning-period series and the graphs ---------------------
    // The series of the whole planning period derived from the table (nothing while the
    // development index is illegal or when the calculation fails).
    void GetTTVAPlanningPeriod(TTimeValueAr& Lines);
    // That series at the calculation step on the clipboard.
    void DumpPlanningPeriodsToClipboard();
    // The graph (or duration curve) of the series; Tag != 0: a whole-period button.
    void TSGraphicsBtnClick(int Tag = 0, bool DurationCurve = false);
    // The carpet of the table (Tag 0) or of the whole period (Tag != 0).
    void buCarpetClick(int Tag = 0);
    // Arranges the function page for rgConversion's item.
    void rgConversionPropertiesEditValueChanged();
    // Writes the page into the bound weather series.
    void LocsetTSdata();
    int ConversionIndex() const;
    void SetConversionIndex(int Index);
    // The one-parameter table (input, output) and the two-parameter grid.
    std::vector<std::pair<double, double>> ConversionRows() const;
    void SetConversionRows(const std::vector<std::pair<double, double>>& Rows);
    void SetBilinearGrid(const TDoubleMat& Mat);
    // The grid's rows (row 0 holds the second parameter's values, column 0 the function's).
    std::vector<std::vector<double>> BilinearGrid() const;
    // The panel named "paTSFunc" hosts the editor of a time-series function.
    bool InFunctionHost() const;
    // The unit of the carpet: the unit box's value when shown, else the free text.
    QString ShownUnit() const;

    // --- state -----------------------------------------------------------------------------
    std::unique_ptr<TSerializedEditTimeSeriesSettings> SerializedSettings;
    // What the graph window of the table shows (it lives as long as the window can
    // rebuild from it); never the project's item.
    std::unique_ptr<TExtCondWeather> FGraphData;
    double FLatitudeUI = TSUndefinedLocation;
    double FLongitudeUI = TSUndefinedLocation;
    TTimeValueAr TTVA;
    // The clock of the pasted times: the project zone's local clock, unless the text's
    // first line names another (as "Copy all" writes it).
    TSourceClock PasteClock = TSourceClock::LocalClock;
    // The zone of that clock: the project's, unless the head names another.
    TTZI PasteZone;
    // "standard time, UTC+01:00": the grid's clock.
    QString GridClock() const;
    // The clock the series' stamps are written in (its own zone where it has one, summer
    // time where it is marked so), which the table shows and "Copy all" names.
    TTZI StampZone() const;
    QString StampClock() const;
    // The date column's head naming that clock.
    void UpdateDateCaption();
    // Grid times (the wizard's, a paste's) as the series' stamps. A series marked as in
    // summer time that is to hold both of the autumn's repeated hours (its summer clock
    // shows that hour once) keeps them on its standard time: the mark is taken off, the
    // table's first Kept lines are moved onto that clock too, and the person is told.
    void GridTimesToStamps(std::vector<TDateTime>& Times, size_t Kept);
    std::vector<TTimeValueAr> TTVArofAr;
    QString Header;
    bool DChanged = false;
    QString BtnText1, BtnText2;
    bool CheckCancel = true;
    TKVBaseData* lData = nullptr;
    TTSFrom lFrom = tsfTS;
    QString FTimeZone;
    TTZI FTZI;
    bool SymbolErrorRaisedOnExit = false;
    std::function<void()> OnReturn;

    // --- controls ---------------------------------------------------------------------------
    TTimeSeriesTableModel* Model = nullptr;
    QTableView* tvTSTable = nullptr;
    QPushButton* TSAddLineBtn = nullptr;
    QPushButton* DeleteSelectedBtn = nullptr;
    QPushButton* DeleteAllBtn = nullptr;
    QPushButton* TSPasteBtn = nullptr;
    QPushButton* TSCopyAllBtn = nullptr;
    QPushButton* CopySelectedBtn = nullptr;
    QPushButton* TSDeleteLine = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* buDeselect = nullptr;
    QPushButton* GetDataBtn = nullptr;
    QPushButton* PasteWizBtn = nullptr;
    QToolButton* PopoutSettingsBtn = nullptr;
    QPushButton* AddWizardBtn = nullptr;
    QGroupBox* gbTimeZone = nullptr;
    QCheckBox* cbDifferentTimeZone = nullptr;
    QLabel* lbTimeZone = nullptr;
    QLabel* lbTimeZone2 = nullptr;
    QPushButton* btEditTimeZone = nullptr;
    QLineEdit* vSymbol = nullptr;
    QLabel* lSymbol = nullptr;
    QLineEdit* vUnit = nullptr;
    QComboBox* cboUnit = nullptr;
    QGroupBox* gbDataProv = nullptr;
    QComboBox* cbDataProv = nullptr;
    QComboBox* cbDataProvData = nullptr;
    QGroupBox* gbLatLon = nullptr;
    QCheckBox* cbDefineLocation = nullptr;
    QLabel* lLatitude = nullptr;
    QLabel* lLongitude = nullptr;
    QLineEdit* vLatitude = nullptr;
    QLineEdit* vLongitude = nullptr;
    QCheckBox* cbIsInDaylightSaving = nullptr;
    QGroupBox* gbScaling = nullptr;
    QCheckBox* cbModifying = nullptr;
    QLineEdit* vOffset = nullptr;
    QLineEdit* vScale = nullptr;
    QLineEdit* vScaleUnit = nullptr;
    QWidget* paScalingFields = nullptr;
    QGroupBox* rgUseWeekConservation = nullptr;
    QRadioButton* rbWeekly = nullptr;
    QRadioButton* rbDate = nullptr;
    QCheckBox* cbDeveloping = nullptr;
    QComboBox* vDevelopingIndex = nullptr;
    QPushButton* TSGraphicsBtn = nullptr;
    QPushButton* buCarpet = nullptr;
    QAction* GraphicsAction = nullptr;

    // The function page.
    QWidget* tsTimeSeriesFunc = nullptr;
    QGroupBox* rgConversion = nullptr;
    QButtonGroup* rgConversionButtons = nullptr;
    QPushButton* CancelBtn2 = nullptr;
    QLabel* laFunction = nullptr;
    QLabel* la1Parameter = nullptr;
    QLabel* la2Parameter = nullptr;
    QLineEdit* edFunctionformula = nullptr;
    QCheckBox* cbx2Parameter = nullptr;
    QLineEdit* edFunctionformula2Parameter = nullptr;
    QPushButton* buCheckFunction = nullptr;
    QGroupBox* gbModificationParent = nullptr;
    QStackedWidget* ConvTable = nullptr;
    QTableWidget* tsLinear = nullptr;
    QTableWidget* tsBilinear = nullptr;
    // The one-parameter table as a graph (input to output): a double click opens the
    // chart editor, a point's hint shows after the mouse rested on it for 500 ms.
    QChartView* chConversion = nullptr;
    QTimer* FHintTimer = nullptr;
    QString FPendingHint;
    void DrawConversionGraph();
    void ConversionPointHovered(const QPointF& Point, bool State);
    TCycleGeneratorFrame* FixedTariffCyclefrm = nullptr;
    QLineEdit* LastFocussedTextEdit = nullptr;
    // The host's check of the formula (the function form's own); without one the editor
    // writes the page and asks the external conditions.
    std::function<void(bool FromControl)> OnCheckFunction;

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void BuildFunctionPage(QVBoxLayout* Body);
    void vSymbolPropertiesValidate();
    void RefillTable();
    void ChangedColumnVisibility();
    bool ChangedColumnShown() const;
    std::vector<int> SelectedRows() const;
    void CopyLines(bool OnlySelected);
    // Asks about a found date format; true to go on.
    bool ConfirmOtherDateFormat(const QString& FoundFormat, const QString& FirstText, TDateTime FirstDate);
    // The pasted dates resolved (the other-format question asked); false after the
    // message, with the table shown again.
    bool ResolvePasteDates(const QStringList& Texts, const std::vector<double>& Offsets, std::vector<TDateTime>& Dates,
                           const std::function<QString(const QString& Bad)>& NoFormatMessage);
};

}  // namespace kx
