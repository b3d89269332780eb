/*
 * Edits one demand, on a normal page (annual amount, monthly split, weather dependency, season,
 * profile) or on one of two pages that share an embedded time-series editor. GetData fills the
 * widgets from the bound item and then brings the working copy FMyLocData into line with them.
 * While the user edits, StoreWorkingCopy writes the widgets into that copy, which feeds the graphs
 * and the mode switches; SetData writes them into the item itself. Both go through SetDemandData,
 * which takes the input type from the page now showing. GetdataInProgress and fDuringCreate keep
 * handlers from storing while the widgets are still being filled.
 */
#include "editors/ui/DemandForm.h"

#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "editors/DemandProfiles.h"
#include "formula/FunctionList.h"
#include "foundation/KXEventMessagelog.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"

#include <QtCore/QDate>
#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// The order matches the header labels of tvFixedProfile. The last column is hidden and holds the
// sort key of its row as text.
enum TProfileColumn { colNumFixedProfile, colWeekDay, colFixedProfileTime, colFixedProfileValue, colSortDateTime };

TExtCondCalc* Ext()
{
    return GetExtCondCalc();
}

// 0 stands for no planning period; GetData tests for it before it makes a calendar date of the
// value.
TDateTime CalcStart()
{
    TExtCondCalc* e = Ext();
    return e ? e->CalcStartTime() : 0;
}

TDateTime CalcEnd()
{
    TExtCondCalc* e = Ext();
    return e ? e->CalcEndTime() : 0;
}

// False without project data too, in which case the second, market series is simply not
// calculated.
bool MarketModule()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    const TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->MarketModuleSelected();
}

// The time of day is dropped: 1 March 13:00 becomes 1 March, and FromQDate turns that into 1 March
// 0:00.
QDate ToQDate(TDateTime T)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(T, y, m, d);
    return QDate(y, m, d);
}

TDateTime FromQDate(const QDate& D)
{
    return EncodeDate(D.year(), D.month(), D.day());
}

QString Num(double V)
{
    return FloatToStr(V, FormatSettings());
}

// Empty or unreadable text gives Default, so a blank field is stored as 0. Text is read with the
// same FormatSettings that Num writes with, which keeps the decimal separator consistent in both
// directions.
double NumOf(const QLineEdit* E, double Default = 0)
{
    double v = 0;
    return TryStrToFloat(E->text().trimmed(), v, FormatSettings()) ? v : Default;
}

// Four fixed decimals, so 1.5 shows as 1.5000. SetDemandData reads the calculated coefficients
// back from fields filled this way, so four decimals are also the precision a stored coefficient
// keeps.
QString Fixed4(double V)
{
    return FormatFloat(QStringLiteral("0.0000"), V, FormatSettings());
}

QLineEdit* NumberEdit(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}

// The field shows month and year, but the date behind it still has a day, the one GetData put
// there, and SetDemandData stores the whole date.
QDateEdit* MonthEdit(QWidget* Parent, const char* Name)
{
    auto* e = new QDateEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setDisplayFormat(QStringLiteral("MM-yyyy"));
    return e;
}

// Returns a reference, so the empty list is static: it must outlive the call when the data module
// has no such entry.
const TUnitSelectionList& TemperatureUnits()
{
    static const TUnitSelectionList none{QStringLiteral("cboTemperatureRep"), {}};
    const TUnitSelectionList* l = kAloDM().UnitItem(QStringLiteral("cboTemperatureRep"));
    return l ? *l : none;
}

}  // namespace

TDemandForm::TDemandForm(QWidget* parent) : TKVBaseSiteForm(parent), FMyLocData(std::make_unique<TDemandData>())
{
    // Holds back StoreWorkingCopy and the restriction handler until all widgets exist; both would
    // otherwise reach pointers that are still null. The last line of the constructor lifts it.
    fDuringCreate = true;
    setObjectName(QStringLiteral("DemandForm"));
    paTopPanel->show();
    paColorBase->show();
    FNewLevel = false;
    DefFormClassName = QStringLiteral("TDemandForm");
    DefDataClassName = QStringLiteral("TDemandData");
    FileExt = QStringLiteral("ede");
    DefName = QStringLiteral("Demand");
    DefNew = QStringLiteral("New");
    ShowAsGraphicsEnabled = ShowAsDurationCurveEnabled = ShowAsCarpetsEnabled = true;
    ShowFunctionListEnabled = true;

    auto* body = new QVBoxLayout();
    // Relies on the base form having given gboxBase a QVBoxLayout; the cast isn't checked.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(body, 1);
    auto* res = new QFormLayout();
    cboEnergyTypes = new QComboBox(gboxBase);
    cboEnergyTypes->setObjectName(QStringLiteral("cboEnergyTypes"));
    res->addRow(QStringLiteral("Resource:"), cboEnergyTypes);
    body->addLayout(res);

    gbDemandiInPlanningPeriod = new QGroupBox(QStringLiteral("Development of Demand in Planning Period"), gboxBase);
    gbDemandiInPlanningPeriod->setObjectName(QStringLiteral("gbDemandiInPlanningPeriod"));
    auto* planning = new QVBoxLayout(gbDemandiInPlanningPeriod);
    cxPageControl2 = new QStackedWidget(gbDemandiInPlanningPeriod);
    cxPageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    planning->addWidget(cxPageControl2, 1);
    body->addWidget(gbDemandiInPlanningPeriod, 1);

    // --- the normal page -----------------------------------------------------------------
    tsNormal = new QWidget(cxPageControl2);
    tsNormal->setObjectName(QStringLiteral("tsNormal"));
    auto* normal = new QGridLayout(tsNormal);
    auto* spec = new QGroupBox(QStringLiteral("Demand in Specified year"), tsNormal);
    auto* specL = new QGridLayout(spec);
    rbFixed = new QRadioButton(QStringLiteral("Fixed"), spec);
    rbFixed->setObjectName(QStringLiteral("rbFixed"));
    rbCalculated = new QRadioButton(QStringLiteral("Calculated"), spec);
    rbCalculated->setObjectName(QStringLiteral("rbCalculated"));
    // The group gives one idToggled signal for the pair, from which CalcTypeChanged is run.
    auto* calcType = new QButtonGroup(spec);
    calcType->addButton(rbFixed, 0);
    calcType->addButton(rbCalculated, 1);
    specL->addWidget(rbFixed, 0, 0);
    specL->addWidget(rbCalculated, 0, 1);
    specL->addWidget(new QLabel(QStringLiteral("Demand: "), spec), 1, 0);
    vDemand = NumberEdit(spec, "vDemand");
    specL->addWidget(vDemand, 1, 1);
    vDemandUnit = new QComboBox(spec);
    vDemandUnit->setObjectName(QStringLiteral("vDemandUnit"));
    specL->addWidget(vDemandUnit, 1, 2);
    VDemandFrom = MonthEdit(spec, "VDemandFrom");
    vDemandTo = MonthEdit(spec, "vDemandTo");
    // Not for input: the end month follows the start month, eleven months later.
    vDemandTo->setEnabled(false);
    specL->addWidget(VDemandFrom, 2, 1);
    specL->addWidget(vDemandTo, 2, 2);
    auto* symRow = new QHBoxLayout();
    symRow->addWidget(new QLabel(QStringLiteral("Symbol"), spec));
    vSymbol = new QLineEdit(spec);
    vSymbol->setObjectName(QStringLiteral("vSymbol"));
    symRow->addWidget(vSymbol);
    specL->addLayout(symRow, 3, 0, 1, 3);
    normal->addWidget(spec, 0, 0);

    auto* weather = new QGroupBox(tsNormal);
    auto* wl = new QVBoxLayout(weather);
    vWeatherDependend = new QCheckBox(QStringLiteral("Demand depends on external conditions "), weather);
    vWeatherDependend->setObjectName(QStringLiteral("vWeatherDependend"));
    wl->addWidget(vWeatherDependend);
    GroupBox1 = new QGroupBox(QStringLiteral("Formula for dependency"), weather);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QGridLayout(GroupBox1);
    rbDependLinear = new QRadioButton(QStringLiteral("Depends linear on ambient temperatures"), GroupBox1);
    rbDependLinear->setObjectName(QStringLiteral("rbDependLinear"));
    rbDependUserdefined = new QRadioButton(QStringLiteral("Is user defined"), GroupBox1);
    rbDependUserdefined->setObjectName(QStringLiteral("rbDependUserdefined"));
    gl->addWidget(rbDependLinear, 0, 0, 1, 2);
    gl->addWidget(rbDependUserdefined, 0, 2, 1, 2);
    paLinear = new QWidget(GroupBox1);
    auto* ll = new QGridLayout(paLinear);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("Reference temperature"), paLinear), 0, 0);
    vReferenceTemperature = NumberEdit(paLinear, "vReferenceTemperature");
    ll->addWidget(vReferenceTemperature, 0, 1);
    cboTemperatureUnit = new QComboBox(paLinear);
    cboTemperatureUnit->setObjectName(QStringLiteral("cboTemperatureUnit"));
    ll->addWidget(cboTemperatureUnit, 0, 2);
    ll->addWidget(new QLabel(QStringLiteral("Symbol for ambient temperatures"), paLinear), 1, 0);
    vOutDoorTempSymbol = new QComboBox(paLinear);
    vOutDoorTempSymbol->setObjectName(QStringLiteral("vOutDoorTempSymbol"));
    ll->addWidget(vOutDoorTempSymbol, 1, 1, 1, 2);
    ll->addWidget(new QLabel(QStringLiteral("When temperature increases, demand"), paLinear), 2, 0);
    cboTempCorrelation = new QComboBox(paLinear);
    cboTempCorrelation->setObjectName(QStringLiteral("cboTempCorrelation"));
    cboTempCorrelation->addItems({QStringLiteral("Decreases"), QStringLiteral("Increases")});
    ll->addWidget(cboTempCorrelation, 2, 1, 1, 2);
    gl->addWidget(paLinear, 1, 0, 1, 4);
    vDaylyRatioFormular = new QLineEdit(GroupBox1);
    vDaylyRatioFormular->setObjectName(QStringLiteral("vDaylyRatioFormular"));
    vDaylyRatioFormular->setProperty("tag", FormulaFieldTag);
    gl->addWidget(vDaylyRatioFormular, 2, 0, 1, 4);
    // This row only displays the formula's coefficients. Typing goes into edInDependentDemandPU
    // and edDependentDemandPU, whose handlers copy the text here.
    edPUConstant = NumberEdit(GroupBox1, "edPUConstant");
    edPUConstant->setReadOnly(true);
    laPUConstant = new QLabel(GroupBox1);
    edPUMultiplicator = NumberEdit(GroupBox1, "edPUMultiplicator");
    edPUMultiplicator->setReadOnly(true);
    laPUMultiplicator = new QLabel(GroupBox1);
    laDegree = new QLabel(QStringLiteral("Degrees"), GroupBox1);
    auto* shown = new QHBoxLayout();
    shown->addWidget(edPUConstant);
    shown->addWidget(laPUConstant);
    shown->addWidget(new QLabel(QStringLiteral("+"), GroupBox1));
    shown->addWidget(edPUMultiplicator);
    shown->addWidget(laPUMultiplicator);
    shown->addWidget(new QLabel(QStringLiteral("*"), GroupBox1));
    shown->addWidget(laDegree);
    gl->addLayout(shown, 3, 0, 1, 4);
    wl->addWidget(GroupBox1);
    panel1 = new QWidget(weather);
    panel1->setObjectName(QStringLiteral("panel1"));
    auto* pl = new QHBoxLayout(panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(QStringLiteral("Dependent fraction"), panel1));
    vWeatherDepFraction = NumberEdit(panel1, "vWeatherDepFraction");
    pl->addWidget(vWeatherDepFraction);
    pl->addWidget(new QLabel(QStringLiteral("%"), panel1));
    wl->addWidget(panel1);
    gbDemandCalcSpec = new QGroupBox(weather);
    gbDemandCalcSpec->setObjectName(QStringLiteral("gbDemandCalcSpec"));
    auto* cs = new QGridLayout(gbDemandCalcSpec);
    cs->addWidget(new QLabel(QStringLiteral("Dependent Demand"), gbDemandCalcSpec), 0, 0);
    edDependentDemandPU = NumberEdit(gbDemandCalcSpec, "edDependentDemandPU");
    cs->addWidget(edDependentDemandPU, 0, 1);
    laDependentdemandUnit = new QLabel(gbDemandCalcSpec);
    cs->addWidget(laDependentdemandUnit, 0, 2);
    cs->addWidget(new QLabel(QStringLiteral("Independent Demand"), gbDemandCalcSpec), 1, 0);
    edInDependentDemandPU = NumberEdit(gbDemandCalcSpec, "edInDependentDemandPU");
    cs->addWidget(edInDependentDemandPU, 1, 1);
    laIndepDamandUnit = new QLabel(gbDemandCalcSpec);
    cs->addWidget(laIndepDamandUnit, 1, 2);
    wl->addWidget(gbDemandCalcSpec);
    auto* season = new QHBoxLayout();
    cbRestrictedSeason = new QCheckBox(weather);
    cbRestrictedSeason->setObjectName(QStringLiteral("cbRestrictedSeason"));
    vWeatherDepSeasonFrom = new QLineEdit(weather);
    vWeatherDepSeasonFrom->setObjectName(QStringLiteral("vWeatherDepSeasonFrom"));
    Label13 = new QLabel(QStringLiteral("-"), weather);
    vWeatherDepSeasonTo = new QLineEdit(weather);
    vWeatherDepSeasonTo->setObjectName(QStringLiteral("vWeatherDepSeasonTo"));
    season->addWidget(cbRestrictedSeason);
    season->addWidget(vWeatherDepSeasonFrom);
    season->addWidget(Label13);
    season->addWidget(vWeatherDepSeasonTo);
    wl->addLayout(season);
    normal->addWidget(weather, 1, 0);

    Panel3 = new QGroupBox(QStringLiteral("Monthly amounts"), tsNormal);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* ml = new QVBoxLayout(Panel3);
    tvMonthlyAmounts = new QTableWidget(12, 2, Panel3);
    tvMonthlyAmounts->setObjectName(QStringLiteral("tvMonthlyAmounts"));
    tvMonthlyAmounts->verticalHeader()->hide();
    tvMonthlyAmounts->horizontalHeader()->setStretchLastSection(true);
    ml->addWidget(tvMonthlyAmounts);
    laCorrection = new QLabel(Panel3);
    laCorrection->setObjectName(QStringLiteral("laCorrection"));
    // Hidden until GetData finds monthly amounts that had to be distributed again.
    laCorrection->setWordWrap(true);
    laCorrection->hide();
    ml->addWidget(laCorrection);
    normal->addWidget(Panel3, 0, 1, 2, 1);

    auto* profile = new QGroupBox(tsNormal);
    auto* prl = new QVBoxLayout(profile);
    chbFixedDemandProfile = new QCheckBox(QStringLiteral("Fixed profile of demand"), profile);
    chbFixedDemandProfile->setObjectName(QStringLiteral("chbFixedDemandProfile"));
    prl->addWidget(chbFixedDemandProfile);
    paFixedDemand2 = new QWidget(profile);
    paFixedDemand2->setObjectName(QStringLiteral("paFixedDemand2"));
    auto* p2 = new QVBoxLayout(paFixedDemand2);
    p2->setContentsMargins(0, 0, 0, 0);
    auto* dw = new QHBoxLayout();
    rbDaily = new QRadioButton(QStringLiteral("Daily"), paFixedDemand2);
    rbDaily->setObjectName(QStringLiteral("rbDaily"));
    rbWeekly = new QRadioButton(QStringLiteral("Weekly"), paFixedDemand2);
    rbWeekly->setObjectName(QStringLiteral("rbWeekly"));
    auto* dwGroup = new QButtonGroup(paFixedDemand2);
    dwGroup->addButton(rbDaily, 0);
    dwGroup->addButton(rbWeekly, 1);
    btnAdd = new QPushButton(QStringLiteral("Add line"), paFixedDemand2);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("Delete line"), paFixedDemand2);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    Button1 = new QPushButton(QStringLiteral(" As graphics"), paFixedDemand2);
    Button1->setObjectName(QStringLiteral("Button1"));
    for (QWidget* w : std::initializer_list<QWidget*>{rbDaily, rbWeekly, btnAdd, btnDelete, Button1}) dw->addWidget(w);
    p2->addLayout(dw);
    tvFixedProfile = new QTableWidget(0, 5, paFixedDemand2);
    tvFixedProfile->setObjectName(QStringLiteral("tvFixedProfile"));
    tvFixedProfile->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Day"), QStringLiteral("Time"), QStringLiteral("Ratio"), QString()});
    tvFixedProfile->setColumnHidden(colSortDateTime, true);
    tvFixedProfile->verticalHeader()->hide();
    // Table row r must show FProfileRows[r], because edits and deletions use the row number as
    // index into that vector. Sorting by the table itself would break the match, so SetProfileRows
    // sorts the vector instead.
    tvFixedProfile->setSortingEnabled(false);
    // With this policy Qt builds the context menu from the actions added to the table below.
    tvFixedProfile->setContextMenuPolicy(Qt::ActionsContextMenu);
    actAddLine = new QAction(QStringLiteral("Add line"), tvFixedProfile);
    actDeleteLine = new QAction(QStringLiteral("Delete line"), tvFixedProfile);
    auto* sep = new QAction(tvFixedProfile);
    sep->setSeparator(true);
    actCopy = new QAction(QStringLiteral("&Copy"), tvFixedProfile);
    actPaste = new QAction(QStringLiteral("&Paste"), tvFixedProfile);
    tvFixedProfile->addActions({actAddLine, actDeleteLine, sep, actCopy, actPaste});
    p2->addWidget(tvFixedProfile);
    prl->addWidget(paFixedDemand2);
    normal->addWidget(profile, 2, 0);

    auto* buttons = new QHBoxLayout();
    GraphBtn = new QPushButton(QStringLiteral("Graph"), tsNormal);
    GraphBtn->setObjectName(QStringLiteral("GraphBtn"));
    buCarpet = new QPushButton(QStringLiteral("Carpet"), tsNormal);
    buCarpet->setObjectName(QStringLiteral("buCarpet"));
    btnConvertToTimeSeries = new QPushButton(QStringLiteral("As timeseries"), tsNormal);
    btnConvertToTimeSeries->setObjectName(QStringLiteral("btnConvertToTimeSeries"));
    buTimeSeriesFunc = new QPushButton(QStringLiteral("As timeseries function"), tsNormal);
    buTimeSeriesFunc->setObjectName(QStringLiteral("buTimeSeriesFunc"));
    for (QWidget* w : std::initializer_list<QWidget*>{GraphBtn, buCarpet, btnConvertToTimeSeries, buTimeSeriesFunc})
        buttons->addWidget(w);
    auto* dev = new QHBoxLayout();
    cbDeveloping = new QCheckBox(QStringLiteral("Developing by index"), tsNormal);
    cbDeveloping->setObjectName(QStringLiteral("cbDeveloping"));
    vDevelopingIndex = new QComboBox(tsNormal);
    vDevelopingIndex->setObjectName(QStringLiteral("vDevelopingIndex"));
    // Radio buttons with the same parent exclude each other. These two are the only ones directly
    // on tsNormal, the other pairs having parents of their own, so they need no button group.
    rbWeekBasis = new QRadioButton(QStringLiteral("Weekly basis"), tsNormal);
    rbWeekBasis->setObjectName(QStringLiteral("rbWeekBasis"));
    rbDateBasis = new QRadioButton(QStringLiteral("Date basis"), tsNormal);
    rbDateBasis->setObjectName(QStringLiteral("rbDateBasis"));
    for (QWidget* w : std::initializer_list<QWidget*>{cbDeveloping, vDevelopingIndex, rbWeekBasis, rbDateBasis})
        dev->addWidget(w);
    normal->addLayout(dev, 3, 0, 1, 2);
    normal->addLayout(buttons, 2, 1);
    cxPageControl2->addWidget(tsNormal);

    // --- the two time-series pages: the embedded editor moves between them -------------------
    tsDemTimeSeries = new QWidget(cxPageControl2);
    tsDemTimeSeries->setObjectName(QStringLiteral("tsDemTimeSeries"));
    // PlaceEditor adds the editor panel to the page's layout, so each of the two pages needs one
    // from the start.
    new QVBoxLayout(tsDemTimeSeries);
    tsDemTimeSeriesFunc = new QWidget(cxPageControl2);
    tsDemTimeSeriesFunc->setObjectName(QStringLiteral("tsDemTimeSeriesFunc"));
    new QVBoxLayout(tsDemTimeSeriesFunc);
    cxPageControl2->addWidget(tsDemTimeSeries);
    cxPageControl2->addWidget(tsDemTimeSeriesFunc);
    // One panel serves both time-series pages: it starts here and PlaceEditor moves it to the page
    // that is shown.
    paDemandTS = new QWidget(tsDemTimeSeries);
    paDemandTS->setObjectName(QStringLiteral("paDemandTS"));
    auto* tsl = new QVBoxLayout(paDemandTS);
    tsl->setContentsMargins(0, 0, 0, 0);
    fEditTimeSeriesForm = new TEditTimeSeriesForm(paDemandTS);
    tsl->addWidget(fEditTimeSeriesForm);
    tsDemTimeSeries->layout()->addWidget(paDemandTS);
    // The editor gives control back through this hook. Capturing the form is sound because the
    // editor is its child and is destroyed with it.
    fEditTimeSeriesForm->OnReturn = [this] { TimeSeriesEditorReturned(); };

    // Stays empty here; GetOperationRestrictionControlParent hands it out as the place for the
    // restriction controls.
    panRestricted = new QWidget(gboxBase);
    panRestricted->setObjectName(QStringLiteral("panRestricted"));
    (new QVBoxLayout(panRestricted))->setContentsMargins(0, 0, 0, 0);
    body->addWidget(panRestricted);

    AddFunctionEdits({TFunctionEdit::Create(FlTSFunc, vDaylyRatioFormular)});

    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    // Set before the combo box is registered, so a change reported from then on finds its handler.
    FEnergyTypeDM->OnEnergyTypeChanged = [this](uint32_t Id) { EnergyTypeChanged(Id); };
    FEnergyTypeDM->RegisterEnergyTypeCombo(cboEnergyTypes);
    FEnergyTypeDM->LinkEnergyCombo(vDemandUnit);
    FEnergyTypeDM->LinkPowerCombo(fEditTimeSeriesForm->cboUnit);

    // --- handlers -------------------------------------------------------------------------
    // First: a refused number is put back before the fields' own handlers read it.
    GuardNumberField(vDemand, QStringLiteral("Demand"));
    GuardNumberField(vWeatherDepFraction, QStringLiteral("Dependent fraction"));
    GuardNumberField(vReferenceTemperature, QStringLiteral("Reference temperature"));
    GuardNumberField(edDependentDemandPU, QStringLiteral("Dependent Demand"));
    GuardNumberField(edInDependentDemandPU, QStringLiteral("Independent Demand"));
    // Leaving the demand after typing in it splits it again; leaving it untouched keeps
    // the monthly amounts the user entered.
    connect(vDemand, &QLineEdit::textEdited, this, [this] { FDemandEdited = true; });
    connect(vDemand, &QLineEdit::editingFinished, this, [this] {
        if (!FDemandEdited) return;
        FDemandEdited = false;
        vDemandExit();
    });
    connect(VDemandFrom, &QDateEdit::dateChanged, this, [this] { VDemandFromChanged(!GetdataInProgress); });
    // Fires for typed amounts only, as FillMonthlyAmounts blocks the table's signals while it
    // writes.
    connect(tvMonthlyAmounts, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* I) {
        if (I->column() == 1) MonthlyAmountChanged();
    });
    connect(vWeatherDependend, &QCheckBox::toggled, this, [this] { WeatherDependendClick(); });
    // A switch toggles two buttons, one off and one on. Acting on the one that goes on runs the
    // handler once per switch.
    connect(calcType, &QButtonGroup::idToggled, this, [this](int, bool On) {
        if (On) CalcTypeChanged();
    });
    for (QRadioButton* r : {rbDependLinear, rbDependUserdefined})
        connect(r, &QRadioButton::toggled, this, [this](bool On) {
            if (On) DependencyChanged();
        });
    // textEdited follows typing, not setText, so filling the field from GetData doesn't run this.
    connect(vReferenceTemperature, &QLineEdit::textEdited, this, [this] {
        UpdateDependencyFormula();
        StoreWorkingCopy();
    });
    connect(vOutDoorTempSymbol, &QComboBox::currentTextChanged, this, [this] {
        UpdateDependencyFormula();
        StoreWorkingCopy();
    });
    connect(cboTempCorrelation, &QComboBox::currentIndexChanged, this, [this] {
        UpdateDependencyFormula();
        StoreWorkingCopy();
    });
    for (QLineEdit* e : {vWeatherDepFraction, vDaylyRatioFormular})
        connect(e, &QLineEdit::textEdited, this, [this] { StoreWorkingCopy(); });
    // The caption of the amounts column follows every change of unit, while loading too. Only a
    // change outside loading sets lChanged, which makes the next SetDemandData mark its target for
    // recalculation.
    connect(vDemandUnit, &QComboBox::currentTextChanged, this, [this](const QString& T) {
        tvMonthlyAmounts->setHorizontalHeaderLabels({QStringLiteral("Month"), QStringLiteral("[") + T + QStringLiteral("]")});
        if (GetdataInProgress) return;
        lChanged = true;
        StoreWorkingCopy();
    });
    // The read-only copy follows each keystroke. Storing waits for the calculated mode, since
    // SetDemandData doesn't read the two coefficients in fixed mode.
    connect(edDependentDemandPU, &QLineEdit::textEdited, this, [this](const QString& T) {
        edPUMultiplicator->setText(T);
        if (rbCalculated->isChecked()) StoreWorkingCopy();
    });
    connect(edInDependentDemandPU, &QLineEdit::textEdited, this, [this](const QString& T) {
        edPUConstant->setText(T);
        if (rbCalculated->isChecked()) StoreWorkingCopy();
    });
    // clicked rather than toggled: GetData sets the box from the item, and that must not apply
    // default dates.
    connect(cbRestrictedSeason, &QCheckBox::clicked, this, [this] { RestrictedSeasonClick(); });
    // A warning only; the equal dates stay in the fields.
    connect(vWeatherDepSeasonTo, &QLineEdit::editingFinished, this, [this] {
        if (vWeatherDepSeasonTo->text().trimmed() == vWeatherDepSeasonFrom->text().trimmed())
            ReportEventMessage(QLatin1String(SeasonDatesEqualText), etWarning);
    });
    for (QLineEdit* e : {vWeatherDepSeasonFrom, vWeatherDepSeasonTo})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // An unreadable date is reported and not stored at this point, so the working copy
            // keeps its previous season until a later store.
            TDateTime d = 0;
            if (ReadSeasonDate(e, d, true)) StoreWorkingCopy();
        });
    connect(cbDeveloping, &QCheckBox::toggled, vDevelopingIndex, &QWidget::setVisible);
    connect(chbFixedDemandProfile, &QCheckBox::clicked, this, [this] { FixedProfileClick(); });
    // idClicked comes from the user's clicks and not from setChecked. This matters because
    // DailyWeeklyChanged throws the profile rows away, which must not happen when GetData sets the
    // buttons.
    connect(dwGroup, &QButtonGroup::idClicked, this, [this] { DailyWeeklyChanged(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { ProfileAddLine(); });
    connect(actAddLine, &QAction::triggered, this, [this] { ProfileAddLine(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { ProfileDeleteLine(); });
    connect(actDeleteLine, &QAction::triggered, this, [this] { ProfileDeleteLine(); });
    connect(actCopy, &QAction::triggered, this, [this] { ProfileCopy(); });
    connect(actPaste, &QAction::triggered, this, [this] { ProfilePaste(); });
    connect(tvFixedProfile, &QTableWidget::cellChanged, this, [this](int R, int C) { ProfileCellChanged(R, C); });
    connect(Button1, &QPushButton::clicked, this, [this] { ProfileGraphClick(); });
    connect(GraphBtn, &QPushButton::clicked, this, [this] { GraphBtnClick(); });
    connect(buCarpet, &QPushButton::clicked, this, [this] { buCarpetClick(); });
    connect(btnConvertToTimeSeries, &QPushButton::clicked, this, [this] { btnConvertToTimeSeriesClick(); });
    connect(buTimeSeriesFunc, &QPushButton::clicked, this, [this] { buTimeSeriesFuncClick(); });
    // From here on edits may reach the working copy.
    fDuringCreate = false;
}

TDemandForm::~TDemandForm() = default;

// Keeps the last readable text of a number field and puts it back when the field is left with
// something unreadable. With 12 set by the form, typing 12x and leaving restores 12 and shows the
// validation message for 12x. It must be connected before the field's other editingFinished
// handlers, as Qt calls slots in the order of connection.
void TDemandForm::GuardNumberField(QLineEdit* Edit, const QString& Field)
{
    // What the form sets (not the user's typing) is the number to go back to.
    connect(Edit, &QLineEdit::textChanged, this, [this, Edit](const QString& T) {
        if (!Edit->isModified()) FLastNumberText[Edit] = T;
    });
    connect(Edit, &QLineEdit::editingFinished, this, [this, Edit, Field] {
        const QString typed = Edit->text().trimmed();
        double v = 0;
        // An empty field is accepted as it is; NumOf later reads it as 0.
        if (typed.isEmpty() || TryStrToFloat(typed, v, FormatSettings())) {
            FLastNumberText[Edit] = Edit->text();
            return;
        }
        const auto last = FLastNumberText.find(Edit);
        // 0 is the fallback for a field that never held a readable text.
        Edit->setText(last != FLastNumberText.end() ? last->second : QStringLiteral("0"));
        if (Edit == vDemand) FDemandEdited = false;  // nothing new to split
        ShowFieldValidationMessage(Field, ValidateFloat1(typed));
        // setText emits no textEdited, so the handlers that store on typing don't run for the
        // restored number. Without this call the working copy could keep the value read from the
        // refused text.
        StoreWorkingCopy();
    });
}

// Null when no item is bound or when it isn't a demand; the handlers test this before they work.
TDemandData* TDemandForm::Item() const
{
    return dynamic_cast<TDemandData*>(Data());
}

// MW stands in for an item that names no power unit.
QString TDemandForm::PowerUnit() const
{
    return fPUnitStr.isEmpty() ? QStringLiteral("MW") : fPUnitStr;
}

// The visible page decides, not lDemandInputType. Switching the page therefore changes at once
// what SetDemandData reads and stores, so code that wants the old page's input stored must do it
// before the switch.
TDemandInputType TDemandForm::ActiveInputType() const
{
    QWidget* page = cxPageControl2->currentWidget();
    if (page == tsDemTimeSeries) return ditTimeSeries;
    if (page == tsDemTimeSeriesFunc) return ditTimesSeriesFunc;
    return ditNormal;
}

void TDemandForm::SetUnitLabels(const QString& Unit, const QString& PerWhat)
{
    laPUConstant->setText(Unit);
    laIndepDamandUnit->setText(Unit);
    laDependentdemandUnit->setText(Unit + QLatin1Char('/') + PerWhat);
    laPUMultiplicator->setText(Unit + QStringLiteral("/") + QStringLiteral("Degree"));
}

void TDemandForm::AddItemClick()
{
    TKVBaseSiteForm::AddItemClick();
    // Brings the box into line with the working copy after the base form has added the item.
    vWeatherDependend->setChecked(FMyLocData->WeatherDependend());
}

void TDemandForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    // Adding and loading demands belong to the window of the category node, which offers them for
    // all kinds.
    for (const char* name : {"AddItem", "LoadItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
}

// Moves the shared panel to the page unless it is already there. setParent hides a widget in Qt,
// hence the show at the end, which also undoes the hiding done when the normal page was last
// shown.
void TDemandForm::PlaceEditor(QWidget* Page)
{
    if (paDemandTS->parentWidget() != Page) {
        paDemandTS->setParent(Page);
        Page->layout()->addWidget(paDemandTS);
    }
    paDemandTS->show();
}

// Fills the embedded editor from D, which is the item when GetData calls and the working copy when
// a mode switch does. The editor is bound to the item in both cases, so only the values differ.
// Function selects the formula instead of the plain series.
void TDemandForm::LoadTimeSeriesEditor(TDemandData& D, bool Function)
{
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    ed->lData = Item();
    // The qualified name calls the base class version directly, whatever the editor does in a
    // version of its own.
    ed->TKVBaseForm::SetData(Item());
    // A demand stored as a series shows one Cancel, its window's. The editor's own
    // (back to the demand's other input) comes only with the switches to a series.
    ed->CancelBtn->hide();
    ed->CancelBtn2->hide();
    const TFuels* fuel = D.GetFuelData();
    // The carrier's name leads the title; the name of the demand type replaces it when no carrier
    // is found.
    ed->Header = QStringLiteral("%1 %2").arg(fuel ? fuel->GetDataName() : D.DemandTypeName(), QStringLiteral("demand")) +
                 QStringLiteral(" [MW]");
    // Starts the change record afresh. SetDemandData marks its target for recalculation when the
    // editor has set this by the time a series is stored.
    ed->DChanged = false;
    ed->CheckCancel = true;
    ed->vSymbol->setText(D.Symbol());
    // TTVA is the editor's own array: the series is unpacked into it here and SetDemandData packs
    // it back into the target.
    D.Demands().ExtractArray(ed->TTVA);
    if (Function) ed->edFunctionformula->setText(DemandFormulaToEdit(D.FuncFormular()));
    // The unit first: the table's value column is captioned with it.
    const int at = ed->cboUnit->findText(PowerUnit(), Qt::MatchFixedString);
    if (at >= 0) ed->cboUnit->setCurrentIndex(at);
    ed->UpdateTSTable(Function ? tsfDemandAsFunc : tsfDemand);
    (D.UseWeekConservation() ? ed->rbWeekly : ed->rbDate)->setChecked(true);
    // A function has no development index. Unticking the hidden box makes SetDemandData store no
    // development and index 0 for it.
    ed->cbDeveloping->setChecked(!Function && D.DemandDeveloping());
    ed->cbDeveloping->setVisible(!Function);
    ed->show();
}

// Loads the form from the item. The widgets are filled while GetdataInProgress is set, then the
// page of the item's input type is chosen, and last the working copy is cloned and brought into
// line with the widgets.
void TDemandForm::GetData()
{
    TKVBaseSiteForm::GetData();
    lChanged = false;
    FMonthlyCorrected = false;
    FDevelopingIndexLost = false;
    laCorrection->hide();
    TDemandData* item = Item();
    if (!item) return;
    // The setters below fire handlers. With this flag set they may refresh labels and visibility
    // but don't store, since a store now would write half-filled widgets.
    GetdataInProgress = true;
    FDemandEdited = false;
    TopPanelUpDate(item->GetSiteID(), true, true);
    // Keeps the mode the item came with; the page and the editor contents are chosen from it
    // further down.
    lDemandInputType = item->DemandInputType();
    // Needed before the labels and the editor are set up, because PowerUnit reads this field.
    fPUnitStr = item->PowerUnitAsStr();
    fEUnitStr = item->DemandEUStr();
    {
        const QSignalBlocker block(cboTemperatureUnit);
        cboTemperatureUnit->clear();
        InitUnitComboBox(cboTemperatureUnit, TemperatureUnits(), item->TemperatureUnitStr());
        // A unit missing from the list would leave the box blank, so the first unit is shown
        // instead.
        if (cboTemperatureUnit->currentIndex() < 0 && cboTemperatureUnit->count() > 0) cboTemperatureUnit->setCurrentIndex(0);
    }
    SetUnitLabels(PowerUnit(), item->TemperatureUnitStr());
    item->ShowOption = sdoPlanningPeriod;
    (item->DemandCalcType() == dtcCalc ? rbCalculated : rbFixed)->setChecked(true);
    edDependentDemandPU->setText(Fixed4(item->DemandCalcMultiplicator()));
    // The handlers that copy the coefficients here react to typing only, so loading has to fill
    // both fields of each pair.
    edPUMultiplicator->setText(Fixed4(item->DemandCalcMultiplicator()));
    edInDependentDemandPU->setText(Fixed4(item->DemandCalcConstant()));
    edPUConstant->setText(Fixed4(item->DemandCalcConstant()));
    (item->UseWeekConservation() ? rbWeekBasis : rbDateBasis)->setChecked(true);

    cbRestrictedSeason->setText(QStringLiteral("Restricted season for dependent demand") + QStringLiteral(" (") +
                                SeasonDateFormat() + QLatin1Char(')'));
    // The list is refreshed before the selection is made, so that the selection is looked up among
    // the current carriers.
    FEnergyTypeDM->RefreshFuels();
    FEnergyTypeDM->SelectEnergyType(item->FuelId());
    item->GetStatus();
    vSymbol->setText(item->Symbol());
    lDataName->setText(item->GetDataName() + QStringLiteral("   [") + item->Symbol() + QLatin1Char(']'));

    // Monthly amounts: a sum that misses the annual demand by a rounding slip is
    // redistributed by days. The item keeps its amounts until the form stores; the
    // correction is shown and then marks the item changed.
    std::array<double, 12> months{};
    for (int m = 0; m < 12; ++m) months[size_t(m)] = item->MonthlyAmounts().GetItem(m);
    vDemand->setText(Num(item->Demand()));
    // The start is the item's own date, else the start of the planning period, else 1 January 2000
    // as set below.
    const TDateTime from = item->DemandFrom() != 0 ? item->DemandFrom() : CalcStart();
    {
        // The signal that would move the end month is blocked, so the end is set by hand: a start
        // in July 2023 gives June 2024.
        const QSignalBlocker block(VDemandFrom);
        VDemandFrom->setDate(ToQDate(from > 0 ? from : EncodeDate(2000, 1, 1)));
        vDemandTo->setDate(VDemandFrom->date().addMonths(11));
    }
    // Only such a demand keeps monthly amounts. The others store zeros, whose sum would miss the
    // annual demand and cause a false correction.
    const bool monthlyShown = !item->WeatherDependend() && item->DemandCalcType() == dtcFixed;
    if (monthlyShown && MonthlyAmountsNeedCorrection(item->MonthlyAmounts(), item->Demand())) {
        months = DistributeByDays(item->Demand(), FromQDate(VDemandFrom->date()));
        // The item isn't touched yet. The flag makes SetDemandData mark the item, though not the
        // working copy, as changed when the form stores.
        FMonthlyCorrected = true;
        laCorrection->setText(QStringLiteral("The monthly amounts did not add up to the annual demand and have been "
                                             "distributed again by days; storing keeps the new amounts."));
        laCorrection->show();
    }
    FillMonthlyAmounts(months);
    vDemand->setEnabled(item->DemandCalcType() == dtcFixed);
    const TSettings* s = Settings();
    // In this application a calculated demand starts with the month of the planning period and the
    // user can't move it. Without a planning period the start found above is used.
    if (s && s->MainApplication == maKaloriMARKT && item->DemandCalcType() == dtcCalc) {
        const QSignalBlocker block(VDemandFrom);
        VDemandFrom->setDate(ToQDate(StartOfTheMonth(CalcStart() > 0 ? CalcStart() : from)));
        vDemandTo->setDate(VDemandFrom->date().addMonths(11));
        VDemandFrom->setEnabled(false);
    } else {
        VDemandFrom->setEnabled(true);
    }
    {
        // The handler for the unit stays silent here, so the caption of the amounts column is set
        // by hand afterwards.
        const QSignalBlocker block(vDemandUnit);
        const int at = vDemandUnit->findText(item->DemandEUStr(), Qt::MatchFixedString);
        if (at >= 0) vDemandUnit->setCurrentIndex(at);
        else vDemandUnit->setEditText(item->DemandEUStr());
    }
    tvMonthlyAmounts->setHorizontalHeaderLabels(
        {QStringLiteral("Month"), QStringLiteral("[") + vDemandUnit->currentText() + QStringLiteral("]")});

    // Development: an index that no longer exists is shown as none; the store writes 0.
    cbDeveloping->setChecked(item->DemandDeveloping());
    vDevelopingIndex->setVisible(item->DemandDeveloping());
    vDevelopingIndex->clear();
    if (TExtCondCalc* ext = Ext()) {
        // Each name is added together with its id as item data; the id, not the position, is what
        // SetDemandData stores.
        TObjectStringList names;
        ext->IndexNames(names);
        for (int32_t i = 0; i < names.Count(); ++i)
            vDevelopingIndex->addItem(names.Strings[i], QVariant::fromValue(names.Objects[i]));
    }
    // Looks the id up among the item data. Without a match sel is -1, which leaves the box with
    // nothing selected.
    const int sel = vDevelopingIndex->findData(QVariant::fromValue(quintptr(item->DevelopingIndex())));
    vDevelopingIndex->setCurrentIndex(sel);
    // Tells an index that has vanished from the list from an item that had none, whose id is 0.
    FDevelopingIndexLost = item->DevelopingIndex() != 0 && sel < 0;

    // Weather.
    vWeatherDependend->setChecked(item->WeatherDependend());
    vWeatherDepFraction->setText(Num(item->WeatherDepFraction()));
    vReferenceTemperature->setText(Num(item->ReferenceTemperature()));
    {
        // Clearing and refilling the box would each run UpdateDependencyFormula, which
        // GetdataInProgress doesn't stop. With the signals blocked the formula is built once,
        // below, when all its parts are set.
        const QSignalBlocker block(vOutDoorTempSymbol);
        vOutDoorTempSymbol->clear();
        if (TExtCondCalc* ext = Ext()) {
            TObjectStringList symbols;
            ext->WeatherSymbols(symbols);
            vOutDoorTempSymbol->addItems(symbols.Strings);
        }
        // A symbol that isn't in the list leaves nothing selected; WeatherDependendClick picks the
        // first one when the user turns the dependency on.
        vOutDoorTempSymbol->setCurrentIndex(vOutDoorTempSymbol->findText(item->OutDoorTempSymbol()));
    }
    {
        const QSignalBlocker block(cboTempCorrelation);
        // Position 0 is Decreases and 1 is Increases, the order in which the constructor adds
        // them. UpdateDependencyFormula and SetDemandData read the position the same way.
        cboTempCorrelation->setCurrentIndex(item->TempCorrelation() == corrPositive ? 1 : 0);
    }
    (item->DaylyWeatherRatios() == dwrUserDefined ? rbDependUserdefined : rbDependLinear)->setChecked(true);
    vDaylyRatioFormular->setText(DemandFormulaToEdit(item->DaylyRatioFormular()));
    // Comes after the item's own formula was set: a linear dependency replaces that text with the
    // built formula, a user-defined one keeps it.
    UpdateDependencyFormula();

    // Season.
    const QString seasonFormat = SeasonDateFormat();
    // 0 means no date. One date is enough to count as a restricted season, and the missing one is
    // shown empty.
    cbRestrictedSeason->setChecked(item->WeatherDepSeasonFrom() != 0 || item->WeatherDepSeasonTo() != 0);
    vWeatherDepSeasonFrom->setText(item->WeatherDepSeasonFrom() != 0 ? FormatDateTime(seasonFormat, item->WeatherDepSeasonFrom()) : QString());
    vWeatherDepSeasonTo->setText(item->WeatherDepSeasonTo() != 0 ? FormatDateTime(seasonFormat, item->WeatherDepSeasonTo()) : QString());

    // The profile.
    FCycleTestval = 0;
    // Only the daily and weekly cycles can be edited as rows; any other cycle type is shown as no
    // profile.
    const bool hasProfile = item->TimeCycleType() == tcDayly || item->TimeCycleType() == tcWeekly;
    {
        const QSignalBlocker b1(rbDaily), b2(rbWeekly);
        rbDaily->setAutoExclusive(false);
        rbDaily->setChecked(item->TimeCycleType() == tcDayly);
        rbWeekly->setChecked(item->TimeCycleType() == tcWeekly);
        rbDaily->setAutoExclusive(true);
    }
    chbFixedDemandProfile->setChecked(hasProfile);
    paFixedDemand2->setVisible(hasProfile);
    if (hasProfile && item->TimeCycle().Count() > 0) {
        FCycleTestval = ProfileChecksum(item->TimeCycle());
        // Has to follow the setting of the Daily and Weekly buttons, because filling the table
        // shows or hides the day column by them.
        SetProfileRows(ProfileRowsOf(item->TimeCycle(), item->TimeCycleType() == tcWeekly));
    } else {
        SetProfileRows({});
        // Gives the user a line to type into; a table without rows would offer none.
        ProfileAddLine();
    }

    // The mode.
    switch (lDemandInputType) {
    case ditTimeSeries:
        cxPageControl2->setCurrentWidget(tsDemTimeSeries);
        // The series modes are shown in previews as a time series over the planning period.
        item->ShowOption = sdoAsTimeSeriesPlanningPeriod;
        PlaceEditor(tsDemTimeSeries);
        LoadTimeSeriesEditor(*item, false);
        break;
    case ditTimesSeriesFunc:
        cxPageControl2->setCurrentWidget(tsDemTimeSeriesFunc);
        item->ShowOption = sdoAsTimeSeriesPlanningPeriod;
        PlaceEditor(tsDemTimeSeriesFunc);
        LoadTimeSeriesEditor(*item, true);
        // ShowFunctionList inserts into this field first, so it has to be the formula field of the
        // visible page.
        LastFocussedTextEdit = fEditTimeSeriesForm->edFunctionformula;
        break;
    case ditNormal:
        cxPageControl2->setCurrentWidget(tsNormal);
        LastFocussedTextEdit = vDaylyRatioFormular;
        paDemandTS->hide();
        break;
    }
    UpdateVisibility();
    // Has to be cleared before SetDemandData below, which returns at once while loading is in
    // progress.
    GetdataInProgress = false;

    item->CloneBaseData(*FMyLocData);
    // The id 1 marks a working copy. The clone takes over the item's data, so the id is set
    // afterwards; SetDemandData uses it to keep collation and diagram changes to the item.
    FMyLocData->SetUniqueID(1);
    // Brings the copy to what the widgets show, including monthly amounts that were just
    // redistributed and an index that no longer exists.
    SetDemandData(FMyLocData.get());
}

// Writes the month names and amounts into the grid, row 0 taking the first of LongMonthNames.
// setItem deletes the cell it replaces, so refilling leaks nothing.
void TDemandForm::FillMonthlyAmounts(const std::array<double, 12>& Values)
{
    // Without the blocker each written cell would run MonthlyAmountChanged, which would put the
    // sum of a half-filled grid into the annual demand.
    const QSignalBlocker block(tvMonthlyAmounts);
    const TFormatSettings& fs = FormatSettings();
    for (int m = 0; m < 12; ++m) {
        auto* name = new QTableWidgetItem(fs.LongMonthNames[size_t(m)]);
        // Clears just the edit flag, so the month name can still be selected.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        tvMonthlyAmounts->setItem(m, 0, name);
        // Amounts are stored single precision: three decimals say all they hold.
        tvMonthlyAmounts->setItem(m, 1, new QTableWidgetItem(FormatFloat(QStringLiteral("0.###"), Values[size_t(m)], fs)));
    }
}

// Reads the twelve amounts as typed; a missing or unreadable cell counts as 0.
std::array<double, 12> TDemandForm::MonthlyGridValues() const
{
    std::array<double, 12> v{};
    for (int m = 0; m < 12; ++m) {
        const QTableWidgetItem* c = tvMonthlyAmounts->item(m, 1);
        double x = 0;
        if (c && TryStrToFloat(c->text().trimmed(), x, FormatSettings())) v[size_t(m)] = x;
    }
    return v;
}

// Shows and enables the fields that the chosen calculation type, weather dependency and formula
// kind need. A fixed demand without weather shows the monthly amounts; with weather it shows the
// formula and the dependent fraction instead. It reads nothing but the widgets, so it may be
// called at any time after construction.
void TDemandForm::UpdateVisibility()
{
    const bool weather = vWeatherDependend->isChecked();
    const bool fixed = rbFixed->isChecked();
    const bool linear = rbDependLinear->isChecked();
    GroupBox1->setVisible(weather);
    panel1->setVisible(weather && fixed);
    gbDemandCalcSpec->setVisible(!fixed);
    for (QWidget* w : gbDemandCalcSpec->findChildren<QWidget*>())
        if (w == edDependentDemandPU || w == laDependentdemandUnit) w->setVisible(!fixed && weather);
    // More than display: SetDemandData stores the monthly amounts when this panel is shown and
    // zeros when it is hidden.
    Panel3->setVisible(!weather && fixed);
    cbRestrictedSeason->setVisible(weather);
    const bool season = weather && cbRestrictedSeason->isChecked();
    vWeatherDepSeasonFrom->setVisible(season);
    vWeatherDepSeasonTo->setVisible(season);
    Label13->setVisible(season);
    paLinear->setVisible(linear);
    vDaylyRatioFormular->setEnabled(!linear);
    vDemand->setEnabled(fixed);
    if (!fixed) vDemandUnit->setEnabled(false);
}

// Builds the formula text from symbol, reference temperature and direction for a linear
// dependency. In the user-defined case the text is left alone and the field is opened for typing.
void TDemandForm::UpdateDependencyFormula()
{
    if (vWeatherDependend->isChecked() && rbDependLinear->isChecked()) {
        const TTempCorrelation c = cboTempCorrelation->currentIndex() == 1 ? corrPositive : corrNegative;
        vDaylyRatioFormular->setText(
            LinearDependencyFormula(vOutDoorTempSymbol->currentText(), vReferenceTemperature->text(), c));
    }
    vDaylyRatioFormular->setEnabled(!rbDependLinear->isChecked());
}

// The way edits reach the working copy. It does nothing while the form is built or loaded or has
// no item, so handlers can call it without testing for that.
void TDemandForm::StoreWorkingCopy()
{
    if (GetdataInProgress || fDuringCreate || !Item()) return;
    SetDemandData(FMyLocData.get());
}

// Overwrites all twelve amounts with a split of the annual demand, so callers must first be sure
// that the user's own amounts may go.
void TDemandForm::MonthlyDistribution()
{
    const std::array<double, 12> v = DistributeByDays(NumOf(vDemand), FromQDate(VDemandFrom->date()));
    FillMonthlyAmounts(v);
}

void TDemandForm::vDemandExit()
{
    MonthlyDistribution();
    StoreWorkingCopy();
}

// Keeps the end month eleven months after the start, while loading too. Outside loading the demand
// is split again, as the split depends on the start date.
void TDemandForm::VDemandFromChanged(bool FromUser)
{
    vDemandTo->setDate(VDemandFrom->date().addMonths(11));
    if (GetdataInProgress) return;
    MonthlyDistribution();
    if (FromUser) StoreWorkingCopy();
}

// Typed amounts lead and the annual demand follows. With months adding up to 1200, raising January
// from 100 to 150 makes the demand 1250. setText doesn't count as typing, so FDemandEdited stays
// as it was and leaving the demand field won't split the amounts again.
void TDemandForm::MonthlyAmountChanged()
{
    if (!vWeatherDependend->isChecked()) {
        double sum = 0;
        for (double x : MonthlyGridValues()) sum += x;
        vDemand->setText(Num(sum));
    }
    StoreWorkingCopy();
}

// Runs on every toggle, including those GetData causes. Visibility and formula are then brought up
// to date, while amounts, season and working copy are left to GetData.
void TDemandForm::WeatherDependendClick()
{
    // A linear formula needs a symbol, so the first one is taken when none is selected.
    if (vWeatherDependend->isChecked() && vOutDoorTempSymbol->currentIndex() < 0 && vOutDoorTempSymbol->count() > 0)
        vOutDoorTempSymbol->setCurrentIndex(0);
    UpdateVisibility();
    UpdateDependencyFormula();
    if (GetdataInProgress) return;
    if (!vWeatherDependend->isChecked()) {
        // The amounts the user had stay. Monthly amounts in the grid give the annual
        // demand; a grid without any (a weather-dependent demand stores none) takes the
        // annual demand split by days.
        double sum = 0;
        for (double x : MonthlyGridValues()) sum += x;
        // The grid shows its amounts rounded to three decimals (single precision): a sum
        // within that rounding of the demand is the demand's own split, and the demand
        // stays as typed instead of taking the rounding (20000 would become 20000.001).
        const double demand = NumOf(vDemand);
        // The tolerance is half of the last shown decimal for each of twelve cells plus a share
        // for single precision. For 20000 it is 0.006 + 0.02 = 0.026: a sum of 20000.001 leaves
        // the demand alone, while 20001 replaces it.
        const double rounding = 12 * 0.0005 + std::abs(demand) * 1e-6;
        if (sum == 0)
            MonthlyDistribution();
        else if (std::abs(sum - demand) > rounding)
            vDemand->setText(Num(sum));
    }
    // With the dependency off this empties the season fields, so it has to come before the store.
    ApplySeason();
    StoreWorkingCopy();
}

// Going back to a fixed demand opens the unit box and selects the energy unit from the settings,
// if the list has it. While loading, only the visibility is updated, so the item's own unit is
// kept.
void TDemandForm::CalcTypeChanged()
{
    UpdateVisibility();
    if (GetdataInProgress) return;
    if (rbFixed->isChecked()) {
        vDemandUnit->setEnabled(true);
        if (const TSettings* s = Settings()) {
            const int at = vDemandUnit->findText(s->euFuelStr, Qt::MatchFixedString);
            if (at >= 0) vDemandUnit->setCurrentIndex(at);
        }
    }
    StoreWorkingCopy();
}

// A user-defined formula yields a plain factor, so its coefficient is captioned per Unit, a linear
// one per Degree: MW/Unit against MW/Degree.
void TDemandForm::DependencyChanged()
{
    const bool user = rbDependUserdefined->isChecked();
    const QString per = user ? QStringLiteral("Unit") : QStringLiteral("Degree");
    laDegree->setText(user ? QStringLiteral("Unit") : QStringLiteral("Degrees"));
    laDependentdemandUnit->setText(PowerUnit() + QLatin1Char('/') + per);
    laPUMultiplicator->setText(PowerUnit() + QLatin1Char('/') + per);
    UpdateVisibility();
    UpdateDependencyFormula();
    StoreWorkingCopy();
}

// Fills in or clears the season dates and then stores them.
void TDemandForm::RestrictedSeasonClick()
{
    ApplySeason();
    if (GetdataInProgress) return;
    if (Panel3->isVisible() || (!vWeatherDependend->isChecked() && rbFixed->isChecked())) MonthlyDistribution();
    StoreWorkingCopy();
}

// Puts the season fields into step with the two check boxes. Switched on, only empty fields get a
// default, so dates already typed stay. Switched off, both are emptied, which SetDemandData stores
// as 0.
void TDemandForm::ApplySeason()
{
    const bool on = cbRestrictedSeason->isChecked() && vWeatherDependend->isChecked();
    const QString f = SeasonDateFormat();
    // The defaults run from 1 September to 31 May. Both carry the year 2000, so the end lies
    // before the start and the season spans the turn of the year.
    if (on) {
        if (vWeatherDepSeasonFrom->text().trimmed().isEmpty())
            vWeatherDepSeasonFrom->setText(FormatDateTime(f, EncodeDate(2000, 9, 1)));
        if (vWeatherDepSeasonTo->text().trimmed().isEmpty())
            vWeatherDepSeasonTo->setText(FormatDateTime(f, EncodeDate(2000, 5, 31)));
    } else {
        vWeatherDepSeasonFrom->clear();
        vWeatherDepSeasonTo->clear();
    }
    UpdateVisibility();
}

// Returns whether the text is a date and leaves it to the caller what a failure means. Report is
// true when the user leaves the field and false during a store, which keeps storing free of
// repeated messages.
bool TDemandForm::ReadSeasonDate(QLineEdit* Edit, TDateTime& Date, bool Report)
{
    const QString text = Edit->text().trimmed();
    // Read back in the form the editor shows it (a month name where the format has one).
    const bool ok = ParseSeasonDate(text, Date);
    if (!ok && Report)
        ReportEventMessage(QLatin1Char('"') + text + QStringLiteral("\": is not a valid datetime"), etWarning);
    return ok;
}

// The labels take the default power unit of the new carrier, or keep the present unit when the
// carrier isn't found.
void TDemandForm::EnergyTypeChanged(uint32_t FuelId)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* fuel = fuels ? fuels->GetDataUID(FuelId) : nullptr;
    const QString unit = fuel ? fuel->GetDefaultPowerUnit() : PowerUnit();
    QString temp = cboTemperatureUnit->currentText();
    SetUnitLabels(unit, temp);
    StoreWorkingCopy();
}

// --- the profile -------------------------------------------------------------------------------

bool TDemandForm::WeeklyProfile() const
{
    return rbWeekly->isChecked();
}

// Every change of the rows ends here: sort by key, keep, and rebuild the table. Rows with equal
// keys stay in the order given. The rows arrive by value, so passing FProfileRows itself is
// allowed.
void TDemandForm::SetProfileRows(std::vector<TProfileRow> Rows)
{
    std::stable_sort(Rows.begin(), Rows.end(), [](const TProfileRow& a, const TProfileRow& b) { return a.Key() < b.Key(); });
    FProfileRows = std::move(Rows);
    RefillProfileTable();
}

void TDemandForm::RefillProfileTable()
{
    // The blocker below silences the table but not the day boxes, which are objects of their own.
    // This flag stops their handlers, which would otherwise start another refill from within this
    // one.
    FFillingProfile = true;
    const QSignalBlocker block(tvFixedProfile);
    const bool weekly = WeeklyProfile();
    tvFixedProfile->setColumnHidden(colWeekDay, !weekly);
    tvFixedProfile->setRowCount(int(FProfileRows.size()));
    for (int r = 0; r < int(FProfileRows.size()); ++r) {
        const TProfileRow& row = FProfileRows[size_t(r)];
        auto* num = new QTableWidgetItem(QString::number(r + 1));
        num->setFlags(num->flags() & ~Qt::ItemIsEditable);
        tvFixedProfile->setItem(r, colNumFixedProfile, num);
        // A box already in the cell is kept and only set anew. A refill can be started by that
        // very box, which thus isn't replaced while its signal is still running.
        auto* day = qobject_cast<QComboBox*>(tvFixedProfile->cellWidget(r, colWeekDay));
        if (!day) {
            day = new QComboBox(tvFixedProfile);
            // Days are numbered 2 to 8. The number is stored as item data, and the row's day is
            // found through it rather than by position.
            for (int d = 2; d <= 8; ++d) day->addItem(ProfileDayName(d), d);
            tvFixedProfile->setCellWidget(r, colWeekDay, day);
            connect(day, &QComboBox::currentIndexChanged, this, [this, day] {
                if (FFillingProfile) return;
                // The row is found by looking for the box itself, so the handler doesn't depend on
                // a row number captured when it was connected.
                for (int i = 0; i < tvFixedProfile->rowCount(); ++i)
                    if (tvFixedProfile->cellWidget(i, colWeekDay) == day) ProfileCellChanged(i, colWeekDay);
            });
        }
        day->setCurrentIndex(day->findData(row.Day));
        tvFixedProfile->setItem(r, colFixedProfileTime, new QTableWidgetItem(ProfileTimeText(row.Time)));
        tvFixedProfile->setItem(r, colFixedProfileValue, new QTableWidgetItem(Num(row.Ratio)));
        // 17 significant digits are enough to carry a double through text without loss.
        tvFixedProfile->setItem(r, colSortDateTime, new QTableWidgetItem(QString::number(row.Key(), 'g', 17)));
    }
    FFillingProfile = false;
}

// Takes one edited cell into its row, then sorts and shows all rows again. The edited row may
// move, so Row and the reference r must not be used after SetProfileRows.
void TDemandForm::ProfileCellChanged(int Row, int Column)
{
    if (FFillingProfile || Row < 0 || Row >= int(FProfileRows.size())) return;
    TProfileRow& r = FProfileRows[size_t(Row)];
    if (Column == colWeekDay) {
        if (auto* day = qobject_cast<QComboBox*>(tvFixedProfile->cellWidget(Row, colWeekDay)))
            r.Day = ProfileDayNumber(day->currentText());
    } else if (Column == colFixedProfileTime) {
        // The appended ;0 completes the cell to a full line of a daily profile: 08:30 is parsed as
        // 08:30;0, and only the time of the result is used.
        std::vector<TProfileRow> parsed;
        QString error;
        // The time cell reads as the paste does: "hh:mm" or the locale's form, 0 otherwise.
        if (ParseProfilePaste(tvFixedProfile->item(Row, Column)->text() + QStringLiteral(";0"), false, parsed, error) &&
            !parsed.empty())
            r.Time = parsed.front().Time;
    } else if (Column == colFixedProfileValue) {
        double v = 0;
        // An unreadable ratio becomes 0, and the refill below shows that 0 in the cell.
        r.Ratio = TryStrToFloat(tvFixedProfile->item(Row, Column)->text().trimmed(), v, FormatSettings()) ? v : 0;
    } else {
        // The line number and the hidden key are derived from the row, so a change there is
        // ignored.
        return;
    }
    // A daily profile has the same day, 2, in all rows, so they are ordered by time alone.
    if (!WeeklyProfile()) r.Day = 2;
    SetProfileRows(FProfileRows);
    StoreWorkingCopy();
}

// The new line is day 2, time 0, ratio 0. Sorting puts it behind existing rows with the same key
// and ahead of later times. It reaches the working copy with the next store.
void TDemandForm::ProfileAddLine()
{
    FProfileRows.push_back({2, 0, 0});
    SetProfileRows(FProfileRows);
}

void TDemandForm::ProfileDeleteLine()
{
    const int r = tvFixedProfile->currentRow();
    // currentRow is -1 when no cell is current, as in an empty table.
    if (r < 0 || r >= int(FProfileRows.size())) {
        ReportEventMessage(QLatin1String(NoLineSelectedText), etWarning);
        return;
    }
    // The table row is a valid index because the table shows the vector in its own order.
    FProfileRows.erase(FProfileRows.begin() + r);
    SetProfileRows(FProfileRows);
    StoreWorkingCopy();
}

void TDemandForm::ProfileCopy()
{
    QGuiApplication::clipboard()->setText(ProfileCopyText(FProfileRows, WeeklyProfile()));
}

// Replaces the whole profile by the clipboard's rows. The text is parsed completely into a
// separate list first, so a bad line leaves the present profile as it was.
void TDemandForm::ProfilePaste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    std::vector<TProfileRow> rows;
    QString error;
    if (!ParseProfilePaste(text, WeeklyProfile(), rows, error)) {
        ReportEventMessage(error, etWarning);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetProfileRows(std::move(rows));
    QApplication::restoreOverrideCursor();
    StoreWorkingCopy();
}

// Drops all rows and starts with one empty line: daily rows have no day of their own, so rows of
// one kind can't serve as the other.
void TDemandForm::DailyWeeklyChanged()
{
    SetProfileRows({});
    ProfileAddLine();
    StoreWorkingCopy();
}

// Ticking the box for the first time chooses Daily. setChecked doesn't emit idClicked, so
// DailyWeeklyChanged is called by hand, and it also does the store.
void TDemandForm::FixedProfileClick()
{
    paFixedDemand2->setVisible(chbFixedDemandProfile->isChecked());
    if (chbFixedDemandProfile->isChecked() && !rbDaily->isChecked() && !rbWeekly->isChecked()) {
        rbDaily->setChecked(true);
        DailyWeeklyChanged();
        return;
    }
    StoreWorkingCopy();
}

// --- the store ---------------------------------------------------------------------------------

void TDemandForm::SetData()
{
    TKVBaseSiteForm::SetData();
    // The base form tells through _Exit that the store is called off; the item then keeps its
    // data.
    if (_Exit) return;
    SetDemandData(Item());
}

// Reads the widgets into Target, either the bound item or the working copy. Common fields come
// first, then those of the active input type, then symbol, unit and development index. Changes
// that affect results set CalcChanged on the way, and the recalculation at the end depends on it,
// so new fields have to be compared and stored before that part.
void TDemandForm::SetDemandData(TDemandData* Target)
{
    if (!Target || GetdataInProgress) return;
    TDemandData* item = Item();
    // Collation, the correction flag and the move of the diagram component are meant for the
    // document's item, never for the copy with id 1.
    const bool isItem = Target == item && Target->UniqueID() != 1;
    // Taken before SetSiteID below; the last step compares it with the new site to see whether the
    // item has moved.
    FoldSiteId = Target->SiteIDSimple();
    // An id of 0 means no carrier is selected, and the target then keeps the one it has.
    if (const uint32_t fuel = FEnergyTypeDM->SelectedFuelId()) Target->SetFuelId(fuel);
    // The coefficients are written in calculated mode only, so a fixed demand keeps those it had.
    if (rbCalculated->isChecked()) {
        Target->SetDemandCalcType(dtcCalc);
        Target->SetDemandCalcMultiplicator(NumOf(edDependentDemandPU));
        Target->SetDemandCalcConstant(NumOf(edInDependentDemandPU));
    } else {
        Target->SetDemandCalcType(dtcFixed);
    }
    // The box shows a unit's text while the target stores its key; an empty key leaves the stored
    // unit alone.
    const QString tempKey = SetConvAbbrev(cboTemperatureUnit, cboTemperatureUnit->currentText());
    if (!tempKey.isEmpty()) Target->SetTemperatureUnitStr(tempKey);
    // The new item's window is closed before it stores: the box counts as shown when it
    // is shown within the form.
    if (cboSites->isVisibleTo(this) && cboSites->currentIndex() >= 0) {
        Target->SetSiteID(SetSiteID());
    } else {
        TSitesDataCalc* sites = GetSitesDataCalc();
        const TSitedata* first = sites ? sites->GetSiteData(0) : nullptr;
        Target->SetSiteID(first ? first->UniqueID() : 0);
    }
    if (paColorBase->isVisible()) {
        // Red goes into the lowest byte, then green, then blue: red 255, green 128, blue 0 gives
        // 255 + 128 * 256 = 33023.
        const QColor c = ccbColor->currentData().value<QColor>();
        if (c.isValid()) Target->SetColor(c.red() | (c.green() << 8) | (c.blue() << 16));
    }
    const TDemandInputType input = ActiveInputType();
    // Follows the visible page, so a demand converted to a series takes its new type with the
    // first store after the switch.
    Target->SetDemandInputType(input);
    Target->SetShowAsTimeSeries(input != ditNormal);
    TEditTimeSeriesForm* ed = fEditTimeSeriesForm;
    switch (input) {
    case ditNormal: {
        Target->SetDemandFrom(FromQDate(VDemandFrom->date()));
        Target->SetDemand(NumOf(vDemand));
        Target->SetDemandEUStr(vDemandUnit->currentText());
        if (vWeatherDependend->isChecked()) {
            Target->SetWeatherDependend(true);
            // Narrowed to single precision before it is stored.
            Target->SetWeatherDepFraction(float(NumOf(vWeatherDepFraction)));
            if (rbDependLinear->isChecked()) {
                Target->SetDaylyWeatherRatios(dwrTempDep);
                Target->SetOutDoorTempSymbol(vOutDoorTempSymbol->currentText());
                Target->SetReferenceTemperature(float(NumOf(vReferenceTemperature)));
                Target->SetTempCorrelation(cboTempCorrelation->currentIndex() == 1 ? corrPositive : corrNegative);
            } else {
                // Symbol and reference temperature belong to the linear formula, so they are
                // cleared for a user-defined one.
                Target->SetDaylyWeatherRatios(dwrUserDefined);
                Target->SetOutDoorTempSymbol(QString());
                Target->SetReferenceTemperature(0);
            }
        } else {
            // Without weather dependency the related values go back to their neutral state, so
            // nothing of an earlier setting stays behind in the target.
            Target->SetDaylyWeatherRatios(dwrTempDep);
            Target->SetWeatherDependend(false);
            Target->SetWeatherDepFraction(0);
            Target->SetOutDoorTempSymbol(QString());
            Target->SetReferenceTemperature(0);
        }
        TDateTime from = 0, to = 0;
        if (cbRestrictedSeason->isChecked() && vWeatherDependend->isChecked()) {
            // An unreadable date is stored as 0, the value for no date; the user was told when
            // leaving the field.
            if (!ReadSeasonDate(vWeatherDepSeasonFrom, from, false)) from = 0;
            if (!ReadSeasonDate(vWeatherDepSeasonTo, to, false)) to = 0;
        }
        Target->SetWeatherDepSeasonFrom(from);
        Target->SetWeatherDepSeasonTo(to);
        // lChanged covers edits such as a new unit, which no comparison below would notice.
        if (lChanged) Target->SetCalcChanged(true);
        Target->SetDaylyRatioFormular(DemandFormulaFromEdit(vDaylyRatioFormular->text()));

        // The profile: a change is told by its points (the old weighted checksum can
        // coincide for different profiles).
        TTimeValue profile;
        // Only a real change marks the item: the placeholder point of an item without a
        // profile is no change.
        const TTimeCycleType oldType = Target->TimeCycleType();
        // Stays tcNone when the profile box isn't ticked or neither kind is chosen.
        TTimeCycleType newType = tcNone;
        if (chbFixedDemandProfile->isChecked()) {
            profile = ProfileOfRows(FProfileRows);
            newType = rbDaily->isChecked() ? tcDayly : rbWeekly->isChecked() ? tcWeekly : tcNone;
        } else {
            profile.InsertTimeValue(CalcStart(), 0);
        }
        Target->SetTimeCycleType(newType);
        // Has to be worked out before the Assign below, after which old and new points would be
        // equal. A change from daily to weekly counts even with the same points; without a profile
        // before and after, the points aren't compared.
        const bool profileChanged =
            oldType != newType || (newType != tcNone && !SameProfilePoints(profile, Target->TimeCycle()));
        Target->TimeCycle().Assign(profile);
        if (profileChanged) Target->SetCalcChanged(true);

        // Reset first, so that after the loops the flag speaks of this store alone.
        Target->MonthlyAmounts().SetChanged(false);
        // isVisibleTo asks whether the panel would show if the form did. isVisible would be false
        // once the window is closed, and the store would then replace the amounts with zeros.
        if (Panel3->isVisibleTo(this)) {
            const std::array<double, 12> v = MonthlyGridValues();
            // The grid value is narrowed to float before the comparison, because the target holds
            // floats. A double such as 0.1 would differ from its stored form each time and mark an
            // unedited month as changed.
            for (int m = 0; m < 12; ++m)
                if (Target->MonthlyAmounts().GetItem(m) != float(v[size_t(m)])) {
                    Target->MonthlyAmounts().SetItem(m, float(v[size_t(m)]));
                    Target->MonthlyAmounts().SetChanged(true);
                }
        } else {
            // With the grid hidden there are no amounts to keep. Months that already are 0 are
            // skipped, so a repeated store reports no change.
            for (int m = 0; m < 12; ++m)
                if (Target->MonthlyAmounts().GetItem(m) != 0) {
                    Target->MonthlyAmounts().SetItem(m, 0);
                    Target->MonthlyAmounts().SetChanged(true);
                }
        }
        if (Target->MonthlyAmounts().Changed() || (isItem && FMonthlyCorrected)) Target->SetCalcChanged(true);
        break;
    }
    case ditTimeSeries: {
        // Comes before TTVA is read, so the grid is finished with when the series is taken.
        ed->TSGridExit();
        Target->Demands().Clear();
        Target->Demands().AddArray(ed->TTVA, true);
        if (ed->DChanged) Target->SetCalcChanged(true);
        break;
    }
    case ditTimesSeriesFunc:
        if (lDemandInputType == ditTimesSeriesFunc)
            Target->SetFuncFormular(DemandFormulaFromEdit(ed->edFunctionformula->text()));
        break;
    }
    // On the normal page the unit the item was loaded with is written back; on the series pages
    // the editor's box decides.
    Target->SetPowerUnitAsStr(input == ditNormal ? fPUnitStr : ed->cboUnit->currentText());
    const QString symbol = input == ditNormal ? vSymbol->text() : ed->vSymbol->text();
    // An emptied symbol field leaves the old symbol in place.
    if (!symbol.isEmpty()) Target->SetSymbol(symbol);
    // Development needs both the tick and a selected index. An item whose index has vanished has
    // no selection, so it is stored as not developing with id 0, and the comparison below marks it
    // changed.
    const bool developing = input == ditNormal ? cbDeveloping->isChecked() && vDevelopingIndex->currentIndex() >= 0
                                               : ed->cbDeveloping->isChecked() && ed->vDevelopingIndex->currentIndex() >= 0;
    QComboBox* index = input == ditNormal ? vDevelopingIndex : ed->vDevelopingIndex;
    const uint32_t indexId = developing ? uint32_t(index->currentData().toULongLong()) : 0;
    // Compares with the values still in the target, hence ahead of the two setters.
    if (Target->DemandDeveloping() != developing || Target->DevelopingIndex() != indexId) Target->SetCalcChanged(true);
    Target->SetDemandDeveloping(developing);
    Target->SetDevelopingIndex(indexId);
    Target->SetUseWeekConservation(input == ditNormal ? rbWeekBasis->isChecked() : ed->rbWeekly->isChecked());

    // Collation: only the bound item, never the working copy.
    if (Target->GetCalcChanged()) Target->DemandMinValue = 0;
    // Only a demand with status stOk is calculated; an incomplete one is stored without new
    // results.
    if (Target->GetStatus() == stOk) {
        if (input == ditNormal) {
            Target->UpdateCalcDemandSpecified(FDuringShow, false, Target->CalcDemandSpecified());
            // The second series is calculated only when the project has the market module.
            if (MarketModule()) Target->UpdateCalcDemandSpecified(FDuringShow, true, Target->CalcDemandProgSpecified());
        }
        // The item's changed demands go into the common calculation at once. An item unknown to it
        // has a negative index and is skipped.
        if (isItem && Target->GetCalcChanged())
            if (TDemandCalc* calc = GetDemandCalc()) {
                const int32_t ndx = calc->UIDToNdxDemandAbs(Target->UniqueID());
                if (ndx >= 0) calc->CollateDemands(ndx);
            }
    }
    // Shows the coefficients of the fixed demand as they stand after the calculation above, which
    // is why this comes so late.
    if (rbFixed->isChecked() && input == ditNormal) {
        edPUMultiplicator->setText(Fixed4(Target->DemandCalcMultiplicator()));
        edPUConstant->setText(Fixed4(Target->DemandCalcConstant()));
    }
    Target->ListofTimeSeriesUsed();
    // The item's diagram component follows it to its new site; the working copy has none
    // to move.
    if (isItem && FoldSiteId != Target->SiteIDSimple())
        if (TKVGraphComponent* link = Target->GetPrimaryGraphComponents().GetItemBySiteId(FoldSiteId))
            link->SiteID = Target->SiteIDSimple();
}

// The series pages have a symbol field in the embedded editor, and the window may close from them
// only if the editor accepts that symbol.
bool TDemandForm::CheckDataBeforeClose()
{
    if (!TKVBaseSiteForm::CheckDataBeforeClose()) return false;
    if (ActiveInputType() == ditNormal) return true;
    return fEditTimeSeriesForm->SymbolOK();
}

// --- mode switches -------------------------------------------------------------------------------

void TDemandForm::btnConvertToTimeSeriesClick()
{
    TDemandData* item = Item();
    if (!item) return;
    // Has to come before the page switch. SetDemandData reads the visible page, and after the
    // switch it would store the editor's still unfilled series in place of the normal input.
    StoreWorkingCopy();
    cxPageControl2->setCurrentWidget(tsDemTimeSeries);
    PlaceEditor(tsDemTimeSeries);
    // The specified year becomes the series to start from.
    FMyLocData->UpdateCalcDemandSpecified(true, false, FMyLocData->CalcDemandSpecified());
    // Only the working copy changes; the item stays as it is until the form stores.
    FMyLocData->Demands().Assign(FMyLocData->CalcDemandSpecified());
    LoadTimeSeriesEditor(*FMyLocData, false);
    // After LoadTimeSeriesEditor, which hides the editor's cancel buttons. Here the way back to
    // the normal page is wanted.
    fEditTimeSeriesForm->CancelBtn->show();
    lDataName->setText(item->GetDataName() + QStringLiteral("   [") + item->Symbol() + QLatin1Char(']'));
}

void TDemandForm::buTimeSeriesFuncClick()
{
    TDemandData* item = Item();
    if (!item) return;
    // Stored while the normal page is still the active one, so its input isn't lost to the switch.
    StoreWorkingCopy();
    cxPageControl2->setCurrentWidget(tsDemTimeSeriesFunc);
    PlaceEditor(tsDemTimeSeriesFunc);
    // SetDemandData stores the formula only when this field says function;
    // TimeSeriesEditorReturned takes it back if the user leaves.
    lDemandInputType = ditTimesSeriesFunc;
    FMyLocData->SetShowAsTimeSeries(true);
    LoadTimeSeriesEditor(*FMyLocData, true);
    fEditTimeSeriesForm->CancelBtn2->show();
    fEditTimeSeriesForm->Header = item->GetDataName();
    LastFocussedTextEdit = fEditTimeSeriesForm->edFunctionformula;
}

// Goes back to the normal page, which makes ActiveInputType report normal input again. The mode
// set by buTimeSeriesFuncClick is undone only if the item isn't a function demand itself.
void TDemandForm::TimeSeriesEditorReturned()
{
    cxPageControl2->setCurrentWidget(tsNormal);
    paDemandTS->hide();
    if (lDemandInputType == ditTimesSeriesFunc && Item() && Item()->DemandInputType() != ditTimesSeriesFunc)
        lDemandInputType = Item()->DemandInputType();
    LastFocussedTextEdit = vDaylyRatioFormular;
}

// --- restricted periods, formulas ----------------------------------------------------------------

QWidget* TDemandForm::GetOperationRestrictionControlParent()
{
    // Shown when the place is asked for, so the panel becomes visible together with what is put
    // into it.
    panRestricted->show();
    return panRestricted;
}

// During construction the widgets a store would read don't all exist yet, hence the early return.
// Afterwards the report tree is brought up to date for the planning period.
void TDemandForm::OnOperationRestrictionsChanged(QObject*)
{
    if (fDuringCreate) return;
    StoreWorkingCopy();
    if (TKVMain* alt = Alternative()) alt->UpdateReportTree(CalcStart(), CalcEnd());
}

void TDemandForm::ShowFunctionList()
{
    // The page's own formula field comes first and the base form's last focused one second.
    // Without a field or an installed hook nothing happens.
    QLineEdit* e = LastFocussedTextEdit ? LastFocussedTextEdit : LastFocusedFormulaField();
    if (e && BaseFormHooks().ShowFunctionList) BaseFormHooks().ShowFunctionList(e, FlTSFunc, Data());
}

void TDemandForm::CheckFormula()
{
    TKVBaseSiteForm::CheckFormula();
    // The text is converted from its editing form first, as it is for storing, so the test sees
    // what would be stored.
    if (BaseFormHooks().TestFormula)
        BaseFormHooks().TestFormula(DemandFormulaFromEdit(vDaylyRatioFormular->text()), FlTSFunc, Data());
}

// --- previews ------------------------------------------------------------------------------------

std::unique_ptr<TDemandData> TDemandForm::PreviewCopy()
{
    // Catches up with input that no handler has stored yet, so the preview shows what the widgets
    // say.
    StoreWorkingCopy();
    // The window keeps a copy of its own: the working copy changes with every edit and
    // goes with the form.
    auto copy = std::make_unique<TDemandData>();
    FMyLocData->CloneBaseData(*copy);
    // Set after the clone, which carries data over; the preview copy is marked like a working
    // copy.
    copy->SetUniqueID(1);
    return copy;
}

// Passes ownership on: the copy is released from its pointer and wrapped as TPersistent for the
// window. A ChartKind of 1 gives the duration curve, any other value lines.
void TDemandForm::ShowPreview(std::unique_ptr<TDemandData> Copy, TDateTime Start, TDateTime End, int ChartKind,
                              bool IsInput)
{
    ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TPersistent>(Copy.release()), Start, End,
                                  ChartKind == 1 ? ctDurationCurve : ctLines, IsInput);
}

void TDemandForm::GraphBtnClick()
{
    if (!Item()) return;
    auto copy = PreviewCopy();
    copy->ShowOption = sdoSpecified;
    // The specified year is calculated on the copy itself, so the window doesn't depend on the
    // working copy.
    copy->UpdateCalcDemandSpecified(true, false, copy->CalcDemandSpecified());
    FMyLocData->ShowOption = sdoSpecified;
    // Read before the copy is moved away in the call below. The window spans twelve months: from 1
    // March 2024 to 1 March 2025.
    const TDateTime from = copy->DemandFrom();
    ShowPreview(std::move(copy), from, IncMonth(from, 12), 0, true);
}

// Shows the repeating profile over the planning period. Afterwards the working copy's option is
// set to the planning period.
void TDemandForm::ProfileGraphClick()
{
    if (!Item() || GetdataInProgress) return;
    auto copy = PreviewCopy();
    copy->ShowOption = sdoTimeCycle;
    ShowPreview(std::move(copy), CalcStart(), CalcEnd(), 0, false);
    FMyLocData->ShowOption = sdoPlanningPeriod;
}

// Returns two series in every case. The first is the specified year; the second stays empty
// without the market module, so callers can index both.
void TDemandForm::GenerateGraphTS(std::vector<TTimeValueAr>& Series)
{
    Series.assign(2, {});
    FMyLocData->UpdateCalcDemandSpecified(FDuringShow, false, FMyLocData->CalcDemandSpecified());
    FMyLocData->CalcDemandSpecified().ExtractArray(Series[0]);
    if (MarketModule()) {
        FMyLocData->UpdateCalcDemandSpecified(FDuringShow, true, FMyLocData->CalcDemandProgSpecified());
        FMyLocData->CalcDemandProgSpecified().ExtractArray(Series[1]);
    }
}

void TDemandForm::buCarpetClick()
{
    if (!Item()) return;
    StoreWorkingCopy();
    // Uses the array of the embedded editor as its buffer; the carpet shows the first series in
    // it.
    GenerateGraphTS(fEditTimeSeriesForm->TTVArofAr);
    const TFuels* fuel = FMyLocData->GetFuelData();
    ShowTimeSeriesInvestigator(Item(), fEditTimeSeriesForm->TTVArofAr[0], fuel ? fuel->puFuelEnergyStr() : PowerUnit(),
                               Item()->GetDataName(), QString(), QString());
}

void TDemandForm::ShowAsGraphics()
{
    if (!Item()) return;
    auto copy = PreviewCopy();
    // Calculates the copy over the planning period before the window gets it.
    copy->UpdateInternal(CalcStart(), CalcEnd());
    copy->ShowOption = sdoPlanningPeriod;
    FMyLocData->ShowOption = sdoPlanningPeriod;
    ShowPreview(std::move(copy), CalcStart(), CalcEnd(), 0, false);
}

// The same preparation as ShowAsGraphics, with chart kind 1 for the duration curve.
void TDemandForm::ShowAsDurationCurve()
{
    if (!Item()) return;
    auto copy = PreviewCopy();
    copy->UpdateInternal(CalcStart(), CalcEnd());
    copy->ShowOption = sdoPlanningPeriod;
    FMyLocData->ShowOption = sdoPlanningPeriod;
    ShowPreview(std::move(copy), CalcStart(), CalcEnd(), 1, false);
}

void TDemandForm::ShowAsCarpet()
{
    if (!Item()) return;
    StoreWorkingCopy();
    // Works on the working copy itself, without a preview copy, because the values are taken out
    // into an array. They must be calculated first, or the array would hold results from before
    // the last edit.
    FMyLocData->UpdateInternal(CalcStart(), CalcEnd());
    TTimeValueAr lines;
    FMyLocData->CalcDemands().ExtractArray(lines, CalcStart(), CalcEnd());
    const TFuels* fuel = FMyLocData->GetFuelData();
    ShowTimeSeriesInvestigator(FMyLocData.get(), lines, fuel ? fuel->puFuelEnergyStr() : PowerUnit(),
                               FMyLocData->GetDataName(), QString(), QString());
}

}  // namespace kx
