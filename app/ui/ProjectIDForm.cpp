/*
 * Builds the five-page window that edits a project's identification data, and moves that data
 * between the widgets and the current TProjectID. The constructor creates the widgets and wires
 * their handlers, GetData fills them, and SetData writes them back. Between those two calls most
 * edits stay in the widgets, but some handlers act on the project at once, such as a change of
 * module, the markets box and the fixed periods entry. Filling a widget can raise the same signals
 * as a user's edit, so GetData sets GetdataInProgress and several handlers test it. Meta
 * information, the module choice and measuring units belong to the reference alternative, so the
 * other alternatives show them without being able to change the module or the units.
 */
#include "app/ui/ProjectIDForm.h"

#include "app/ui/MainFormServices.h"
#include "app/ui/ProjectMetaInformationForm.h"
#include "app/ui/UnitTemplateForm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELDialogs.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "solvers/SolverCalc.h"
#include "solvers/SolverExternalSetups.h"
#include "solvers/rOziDSolver.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// The context is given explicitly because tr() in a Q_OBJECT class would look the text up under
// the qualified class name instead of "ProjectIDForm".
QString TrPidForm(const char* Text) { return QCoreApplication::translate("ProjectIDForm", Text); }

// The order is a contract: the flags array in GetData and item(0) to item(3) in SetData address
// these rows by position, and the list's fixed height assumes four of them. The texts are kept
// untranslated here and pass through TrPidForm where they are used.
const char* const KAdvanced[] = {
    "Starting up of production units is slow and expensive",
    "Enable units to operate in fixed periods",
    "Including pressure and velocity hydraulic constraints in transmission pipes",
    "Include zero sum values in reports",
};
// Row of the fixed periods entry in KAdvanced; it must follow if the rows are reordered.
constexpr int FixedPeriodsEntry = 1;

// Runs Body with Alt as the current alternative and restores the previous one after.
template <class F>
void WithCurrent(TKVMain* Alt, F&& Body)
{
    // The guard lives until the end of the function, so the previous alternative comes back even
    // if Body throws. With a null Alt, Body runs on the alternative that is already current.
    TCurrentKVMainGuard keep;
    if (Alt) SetCurrentKVMain(Alt);
    Body();
}

}  // namespace

TProjectIDForm::TProjectIDForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("ProjectIDForm"));
    DefName = TrPidForm("Project identification");
    FNewLevel = false;
    DefDataClassName = QStringLiteral("TProjectID");
    // Synchronising the item to the reference also rebuilds the data trees when the
    // module changes.
    if (!OnProjectIDPreSetData) OnProjectIDPreSetData = [](TProjectID&) { GetProjectIDInterpretor().setPreModuleSelection(); };
    // Both hooks are filled only when empty, so an earlier assignment wins and opening a second
    // form changes nothing. The lambdas capture nothing and therefore outlive this form.
    if (!OnProjectIDPostSetData)
        OnProjectIDPostSetData = [](TProjectID& Item) { GetProjectIDInterpretor().WriteModuleDataToKVMain(Item); };

    pcPages = new QTabWidget(gboxBase);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    // The cast relies on the base form giving gboxBase a QVBoxLayout. Position 0 puts the pages
    // above whatever the base has already placed there.
    static_cast<QVBoxLayout*>(gboxBase->layout())->insertWidget(0, pcPages);

    // 0 "Main settings"
    auto* main = new QWidget;
    auto* ml = new QVBoxLayout(main);
    ml->addWidget(new QLabel(TrPidForm("Project identification  (4 lines maximum)"), main));
    PIDMemo1 = new QPlainTextEdit(main);
    PIDMemo1->setReadOnly(true);
    PIDMemo1->setFixedHeight(PIDMemo1->fontMetrics().lineSpacing() * 4 + 12);
    connect(PIDMemo1, &QPlainTextEdit::textChanged, this, &TProjectIDForm::PIDMemo1Changed);
    ml->addWidget(PIDMemo1);
    ml->addWidget(new QLabel(TrPidForm("Assumptions to be printed in Cataloque of assumptions"), main));
    PIDMemo2 = new QPlainTextEdit(main);
    PIDMemo2->setReadOnly(true);
    ml->addWidget(PIDMemo2);
    rgProjecting = new QGroupBox(TrPidForm("Select calculation module"), main);
    rgProjecting->setObjectName(QStringLiteral("rgProjecting"));
    auto* rl = new QVBoxLayout(rgProjecting);
    rl->addWidget(new QLabel(TrPidForm("Projecting"), rgProjecting));
    auto radio = [this](const char* Name, const char* Text) {
        auto* b = new QRadioButton(TrPidForm(Text), rgProjecting);
        b->setObjectName(QLatin1String(Name));
        // clicked comes from the user and not from setChecked, so GetData and the cancel path of
        // vModuleClick can move the selection without starting this handler.
        connect(b, &QRadioButton::clicked, this, [this, b] { vModuleClick(b); });
        return b;
    };
    vDesign = radio("vDesign", "DESIGN - calculating energy conversion in a specific year, including operational economics");
    vInvest = radio("vInvest", "FINANCE - planning more years, including investments and financing");
    vBudget = radio("vBudget", "ACCOUNTS - plus income statements, balance sheets and tax");
    vOperation = radio("vOperation", "OPERATION - optimising operation  for a short period");
    rl->addWidget(vDesign);
    rl->addWidget(vInvest);
    rl->addWidget(vBudget);
    rl->addWidget(new QLabel(TrPidForm("Optimizing daily operation"), rgProjecting));
    rl->addWidget(vOperation);
    ml->addWidget(rgProjecting);
    cbMarkets = new QCheckBox(TrPidForm("Calculating operation using gate closures in MARKETS"), main);
    cbMarkets->setObjectName(QStringLiteral("cbMarkets"));
    connect(cbMarkets, &QCheckBox::clicked, this, &TProjectIDForm::cbMarketsChanged);
    ml->addWidget(cbMarkets);
    ml->addStretch(1);
    pcPages->addTab(main, TrPidForm("Main settings"));

    // 1 "Calculation method"
    auto* method = new QWidget;
    auto* cl = new QGridLayout(method);
    seMilpMaxSec = new QSpinBox(method);
    seMilpMaxSec->setRange(0, 360000);
    ceMilpRatio = new QDoubleSpinBox(method);
    ceMilpRatio->setDecimals(4);
    ceMilpRatio->setRange(0, 100);
    cl->addWidget(new QLabel(TrPidForm("Max. solution time:"), method), 0, 0);
    cl->addWidget(seMilpMaxSec, 0, 1);
    cl->addWidget(new QLabel(TrPidForm("seconds"), method), 0, 2);
    cl->addWidget(new QLabel(TrPidForm("Wanted precision:"), method), 1, 0);
    cl->addWidget(ceMilpRatio, 1, 1);
    cl->addWidget(new QLabel(QStringLiteral("%"), method), 1, 2);
    cbIgnoreMilpMaxRuntime = new QCheckBox(TrPidForm("Ignore warning when max. runtime is exceeded"), method);
    cl->addWidget(cbIgnoreMilpMaxRuntime, 2, 0, 1, 3);
    rgSolverType = new QGroupBox(TrPidForm("Choice of Solver"), method);
    rgSolverType->setObjectName(QStringLiteral("rgSolverType"));
    // Left empty here; FillSolvers casts this layout to a grid and puts the solver buttons in it
    // at each GetData.
    new QGridLayout(rgSolverType);
    SolverButtons = new QButtonGroup(this);
    cl->addWidget(rgSolverType, 3, 0, 1, 3);
    // The analytic settings page is never shown: the box only carries its value.
    cbEnablePrivateWireOperation =
        new QCheckBox(TrPidForm("Enable private wire operation for electricity consuming units (can be time consuming)"), method);
    // GetData loads the box and SetData writes it back, so the project's setting survives an edit
    // although the user can't see it.
    cbEnablePrivateWireOperation->hide();
    cl->setRowStretch(4, 1);
    pcPages->addTab(method, TrPidForm("Calculation method"));

    // 2 "Advanced settings"
    auto* adv = new QWidget;
    auto* al = new QVBoxLayout(adv);
    cblAdvanced = new QListWidget(adv);
    cblAdvanced->setObjectName(QStringLiteral("cblAdvanced"));
    for (const char* t : KAdvanced) {
        auto* it = new QListWidgetItem(TrPidForm(t), cblAdvanced);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    // Needs the rows to be present already, since the height is taken from the first one.
    cblAdvanced->setFixedHeight(cblAdvanced->sizeHintForRow(0) * 4 + 8);
    // Connected after the rows are filled, so building the list raises no call. itemChanged also
    // fires for setCheckState, hence the test that keeps GetData from showing the warning or
    // resetting plant data.
    connect(cblAdvanced, &QListWidget::itemChanged, this, [this] {
        if (!GetdataInProgress) cblAdvancedClickCheck();
    });
    al->addWidget(cblAdvanced);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(new QLabel(TrPidForm("Length of calculation step"), adv));
    cbPeriodLength = new QComboBox(adv);
    cbPeriodLength->setObjectName(QStringLiteral("cbPeriodLength"));
    stepRow->addWidget(cbPeriodLength);
    stepRow->addStretch(1);
    al->addLayout(stepRow);
    warnTimeStepCheckBox = new QCheckBox(TrPidForm("Warning when time series changes asynchronous with calculation step"), adv);
    al->addWidget(warnTimeStepCheckBox);
    auto* optRow = new QHBoxLayout;
    optRow->addWidget(new QLabel(TrPidForm("Length of optimisation period"), adv));
    rgOptiPeriod = new QComboBox(adv);
    rgOptiPeriod->addItems({TrPidForm("Month (recommended)"), TrPidForm("Year")});
    optRow->addWidget(rgOptiPeriod);
    optRow->addStretch(1);
    al->addLayout(optRow);
    cbTransferStoMonth = new QCheckBox(TrPidForm("Transfer storage content between months"), adv);
    al->addWidget(cbTransferStoMonth);
    auto* check = new QGroupBox(TrPidForm("Check input data"), adv);
    check->setToolTip(TrPidForm("This setting is used to control the amount Kalorimax will check data for errors within the "
                         "project. For larger projects performance may improve by only having local error checking. All "
                         "data is still checked before running a calculation"));
    auto* chl = new QHBoxLayout(check);
    rbFullCheck = new QRadioButton(TrPidForm("Do full data error check"), check);
    rbLocalCheck = new QRadioButton(TrPidForm("Do local data error check"), check);
    connect(rbLocalCheck, &QRadioButton::clicked, this, &TProjectIDForm::rgCheckDataClick);
    chl->addWidget(rbFullCheck);
    chl->addWidget(rbLocalCheck);
    al->addWidget(check);
    paSaveCSV = new QGroupBox(adv);
    paSaveCSV->setObjectName(QStringLiteral("paSaveCSV"));
    auto* csl = new QGridLayout(paSaveCSV);
    cbSaveProdPlan = new QCheckBox(TrPidForm("Save production plan as csv file"), paSaveCSV);
    connect(cbSaveProdPlan, &QCheckBox::clicked, this, &TProjectIDForm::cbSaveProdPlanClick);
    laCsvPath = new QLabel(TrPidForm("Location of file:"), paSaveCSV);
    edCsvPath = new QLineEdit(paSaveCSV);
    buSavePath = new QPushButton(QStringLiteral("..."), paSaveCSV);
    connect(buSavePath, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), edCsvPath->text());
        // A cancelled dialog returns an empty string and leaves the old path. The trailing
        // separator is added so that the text ends as a folder.
        if (!dir.isEmpty()) edCsvPath->setText(QDir::toNativeSeparators(dir) + QDir::separator());
    });
    csl->addWidget(cbSaveProdPlan, 0, 0, 1, 3);
    csl->addWidget(laCsvPath, 1, 0);
    csl->addWidget(edCsvPath, 1, 1);
    csl->addWidget(buSavePath, 1, 2);
    al->addWidget(paSaveCSV);
    auto* extRow = new QHBoxLayout;
    extRow->addWidget(new QLabel(TrPidForm("Extend time series before and after planning period with"), adv));
    edExtendTSDays = new QSpinBox(adv);
    edExtendTSDays->setRange(0, 3660);
    // valueChanged also fires when GetData sets the number; without the test, merely opening the
    // window could request a full update of the time series.
    connect(edExtendTSDays, &QSpinBox::valueChanged, this, [this] {
        if (GetdataInProgress) return;
        if (TKVMain* alt = CurrentKVMain()) alt->FFullUpdateTimeseriesFlag = true;
    });
    extRow->addWidget(edExtendTSDays);
    extRow->addWidget(new QLabel(TrPidForm("Days"), adv));
    extRow->addStretch(1);
    al->addLayout(extRow);
    cbxShowCalcTime = new QCheckBox(TrPidForm("Show calculation time"), adv);
    // Takes effect in the settings at once, while the project's own copy of the flag waits for
    // SetData.
    connect(cbxShowCalcTime, &QCheckBox::toggled, this, [this](bool On) {
        if (!GetdataInProgress)
            if (TSettings* s = Settings()) s->ShowCalctime = On;
    });
    al->addWidget(cbxShowCalcTime);
    al->addStretch(1);
    pcPages->addTab(adv, TrPidForm("Advanced settings"));

    // 3 "Measuring units"
    tsUnits = new QWidget;
    auto* ul = new QVBoxLayout(tsUnits);
    ul->setContentsMargins(0, 0, 0, 0);
    TemplateForm = new TUnitTemplateform(tsUnits);
    ul->addWidget(TemplateForm);
    pcPages->addTab(tsUnits, TrPidForm("Measuring units"));

    // 4 "Meta information"
    tsMeta = new QWidget;
    // Only the layout is made here; the meta form is embedded by the first GetData that finds a
    // project item, because it needs that item's data.
    new QVBoxLayout(tsMeta);
    pcPages->addTab(tsMeta, TrPidForm("Meta information"));
    setMinimumSize(720, 620);
}

TProjectIDForm::~TProjectIDForm()
{
    // Runs before the base destructor deletes the child widgets, so the embedded form still exists
    // at this point.
    if (TemplateForm) TemplateForm->Close();
}

// Null when the form has no data or the data is of another type, which is why the callers test the
// result.
TProjectID* TProjectIDForm::Item() const { return dynamic_cast<TProjectID*>(Data()); }

QRadioButton* TProjectIDForm::ModuleButton(TModuleTypes Module) const
{
    switch (Module) {
    case DESIGN: return vDesign;
    case FINANCE: return vInvest;
    case ACCOUNTING: return vBudget;
    case OPERATION: return vOperation;
    }
    return vDesign;
}

void TProjectIDForm::ShowCsvGroup(bool Visible)
{
    paSaveCSV->setVisible(Visible);
}

// Fills the captions and PeriodMinuteList together, so that a row in the combo box is also an
// index into the list of minutes. SetData depends on that match.
void TProjectIDForm::FillcbPeriodLength()
{
    QStringList captions;
    TProjectIDInterpretor::GenerateCalcStepLengths(captions, PeriodMinuteList);
    cbPeriodLength->clear();
    cbPeriodLength->addItems(captions);
    // A stored length without a matching caption gives index -1, which leaves the box without a
    // selection; SetData then keeps the stored length.
    if (TProjectID* pid = Item())
        cbPeriodLength->setCurrentIndex(captions.indexOf(TProjectIDInterpretor::CalcStepCaption(pid->CalcPeriodLengthMinutes())));
}

// Rebuilds the solver choice from what is available now. A button's id in the group equals its
// index in SolverTags, and SetData uses that id to find the tag again.
void TProjectIDForm::FillSolvers(TProjectID& Pid)
{
    // buttons() returns a list by value, so removing buttons inside the loop doesn't disturb it.
    // Deleting a button also takes it out of the grid.
    for (QAbstractButton* b : SolverButtons->buttons()) {
        SolverButtons->removeButton(b);
        delete b;
    }
    SolverTags.clear();
    auto* grid = static_cast<QGridLayout*>(rgSolverType->layout());
    auto add = [&](const QString& Text, int32_t Tag) {
        auto* b = new QRadioButton(Text, rgSolverType);
        const int n = int(SolverTags.size());
        // Three buttons to a row: the fifth one, n = 4, lands in row 1, column 1.
        grid->addWidget(b, n / 3, n % 3);
        SolverButtons->addButton(b, n);
        SolverTags.push_back(Tag);
    };
    // A built-in engine is offered only when a local path is known for it.
    for (TKxSolverEngine e : {solvEngCbc, solvEngHiGHS, solvEngGurobiLocal, solvEngCplex})
        if (!GetMilpSolverLocalPath(e).isEmpty()) add(MilpSolverTypeName(int32_t(e)), int32_t(e));
    TQELVerReg* reg = QELVerRegOrNil();
    // External set-ups appear only when the registry switch is on; a missing registry object
    // counts as off.
    if (reg && reg->AXReadBoolean(QStringLiteral("Solver"), QStringLiteral("EnableExternal"), false, false)) {
        const TKxDSolverExternalSetups& setups = GetExternalSolverSetups();
        for (int32_t i = 0; i < setups.Count(); ++i) add(setups.Items(i).Name(), setups.Items(i).Handle());
    }
    // For an external solver the engine number is the same for all set-ups, so the handle is what
    // identifies the button.
    const int32_t wanted =
        Pid.SolverEngine() == solvEngExternal ? Pid.SolverEngineExternalHandle() : int32_t(Pid.SolverEngine());
    int chosen = -1;
    for (size_t i = 0; i < SolverTags.size() && chosen < 0; ++i)
        if (SolverTags[i] == wanted) chosen = int(i);
    // If the stored solver is no longer offered, the first one is checked instead, and the next
    // SetData stores that choice. With no solver at all nothing is checked and SetData leaves the
    // engine alone.
    if (chosen < 0 && !SolverTags.empty()) chosen = 0;
    if (chosen >= 0) SolverButtons->button(chosen)->setChecked(true);
}

void TProjectIDForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TProjectID* pid = Item();
    TKVMain* alt = Alternative();
    const bool reference = !alt || alt->IsReference();
    if (pid) {
        // The first entry of the list is taken as the reference. Without one, or if it has no
        // identification item, the form falls back to its own item.
        TKVMain* ref = KVMainList().Count() > 0 ? KVMainList().Items(0) : nullptr;
        TProjectID* refPid = ref ? ProjectIDOf(*ref) : pid;
        if (!refPid) refPid = pid;
        if (TProjectIDCalc* calc = GetProjectIDCalc()) calc->FillMetaInformation();
        // The texts shown below come from the reference, so its meta information has to be filled
        // too. The calculation object is fetched inside WithCurrent, while the reference is the
        // current alternative.
        if (refPid != pid && ref)
            WithCurrent(ref, [] {
                if (TProjectIDCalc* calc = GetProjectIDCalc()) calc->FillMetaInformation();
            });
        // The form is embedded once; later calls only reload it, since a second embedding would
        // stack another copy on the page.
        if (!MetaInfoFrm)
            MetaInfoFrm = EmbedProjectMetaInformationForm(tsMeta, &refPid->ProjMetaInfo());
        else
            MetaInfoFrm->GetData();
        // MyTag selects the page to open, 0 to 4 with the present pages. A value outside that
        // range keeps the page that is showing.
        if (pid->MyTag >= 0 && pid->MyTag < pcPages->count()) pcPages->setCurrentIndex(pid->MyTag);
        // Set before the first widget is filled. TFinally clears it when the block is left,
        // including by an exception, as a flag left on would silence the handlers for good.
        GetdataInProgress = true;
        TFinally done([this] { GetdataInProgress = false; });
        cbTransferStoMonth->setChecked(pid->TransferInMonthCalc());
        rgOptiPeriod->setCurrentIndex(pid->OptimizationPeriodLength() == oplYear ? 1 : 0);
        const TSettings* s = Settings();
        (s && s->AutoCalc ? rbFullCheck : rbLocalCheck)->setChecked(true);
        PIDMemo1->setPlainText(refPid->ProjMetaInfo().Data.ShortDesc);
        PIDMemo2->setPlainText(refPid->ProjMetaInfo().Data.LongDesc);
        const bool flags[] = {pid->StartingUPSelected(), pid->AllowOperationInFixedPeriods(),
                              pid->IncludeTransmissionConstraints(), pid->UseZeroSumValuesInReports()};
        for (int i = 0; i < 4; ++i) cblAdvanced->item(i)->setCheckState(flags[i] ? Qt::Checked : Qt::Unchecked);
        FillcbPeriodLength();
        warnTimeStepCheckBox->setChecked(pid->WarnTimeStepResolution());
        // The flags are tested in this order, and ACCOUNTING is what remains when none of the
        // other three is selected.
        QRadioButton* module = pid->OperationModuleSelected() ? vOperation
                               : pid->DesignModuleSelected()  ? vDesign
                               : pid->InvestModuleSelected()  ? vInvest
                                                              : vBudget;
        // Called with GetdataInProgress set, so it can show the module's warning and switches the
        // export group, but doesn't update the project's module.
        vModuleClick(module);
        module->setChecked(true);
        const bool markets = (s && (s->TestversionCMD || s->BetaversionCMD)) || (s && s->MainApplication == maKaloriMARKT);
        cbMarkets->setEnabled(markets);
        cbMarkets->setVisible(markets);
        // Where the box isn't available it is also unchecked, so SetData stores the market module
        // as off.
        cbMarkets->setChecked(markets && pid->MarketModuleSelected());
        ShowCsvGroup(vOperation->isChecked());
        cbSaveProdPlan->setChecked(pid->CsvDumpEnabled());
        // Has to follow the box's new state: it shows or hides the path widgets and empties the
        // path when the export is off. The next line then loads the stored path only when it is
        // on.
        cbSaveProdPlanClick();
        if (!paSaveCSV->isHidden() && cbSaveProdPlan->isChecked()) edCsvPath->setText(pid->CSVDumpPath());
        cbEnablePrivateWireOperation->setChecked(pid->PrivateWireOperationEnabled());
        cbxShowCalcTime->setChecked(pid->ShowCalcTime());
        edExtendTSDays->setValue(pid->ExtendTSDays());
        // The project stores a fraction and the window shows per cent: 0.005 appears as 0.5, and
        // SetData divides by 100 again.
        ceMilpRatio->setValue(pid->MilpCbcRatio() * 100);
        seMilpMaxSec->setValue(pid->MilpMaxSec());
        cbIgnoreMilpMaxRuntime->setChecked(pid->MilpIgnoreMaxRunTimeExceed());
        FillSolvers(*pid);
    }
    if (TSettings* s = Settings()) TemplateForm->AddConversionUnitsToTable(s->GetProjectTemplateIndex(), true);
    TemplateForm->setEnabled(reference);
    rgProjecting->setEnabled(reference);
    GetdataInProgress = false;
}

void TProjectIDForm::SetData()
{
    TKVBaseSiteForm::SetData();
    // When _Exit is set after the base has run, nothing below is stored.
    if (_Exit) return;
    TProjectID* pid = Item();
    if (!pid) return;
    TProjectIDInterpretor& rules = GetProjectIDInterpretor();
    // Paired with WriteModuleDataToKVMain further down. The module flags change between the two
    // calls, in the same order as the pre and post hooks set by the constructor.
    rules.setPreModuleSelection();
    pid->SetWarnTimeStepResolution(warnTimeStepCheckBox->isChecked());
    pid->SetStartingUPSelected(cblAdvanced->item(0)->checkState() == Qt::Checked);
    pid->SetAllowOperationInFixedPeriods(cblAdvanced->item(1)->checkState() == Qt::Checked);
    pid->SetIncludeTransmissionConstraints(cblAdvanced->item(2)->checkState() == Qt::Checked);
    pid->SetUseZeroSumValuesInReports(cblAdvanced->item(3)->checkState() == Qt::Checked);
    pid->SetTransferInMonthCalc(cbTransferStoMonth->isChecked());
    pid->SetPrivateWireOperationEnabled(cbEnablePrivateWireOperation->isChecked());
    pid->SetShowCalcTime(cbxShowCalcTime->isChecked());
    // Applied at every store while the constraint is ticked, not just when it is switched on.
    if (pid->IncludeTransmissionConstraints())
        if (TSitesDataCalc* sites = GetSitesDataCalc()) sites->ApplyHydraulicTemperatureDefaults();
    const TModuleTypes module = vInvest->isChecked()      ? FINANCE
                                : vBudget->isChecked()    ? ACCOUNTING
                                : vOperation->isChecked() ? OPERATION
                                                          : DESIGN;
    SetModuleFlag(*pid, module);
    pid->SetMarketModuleSelected(cbMarkets->isChecked());
    rules.WriteModuleDataToKVMain(*pid);
    const int step = cbPeriodLength->currentIndex();
    // The comparison with the stored length keeps the full update of the time series for a real
    // change of step. An index of -1 or one beyond the list changes nothing.
    if (step >= 0 && size_t(step) < PeriodMinuteList.size() && pid->CalcPeriodLengthMinutes() != PeriodMinuteList[size_t(step)]) {
        pid->SetCalcPeriodLengthMinutes(PeriodMinuteList[size_t(step)]);
        if (TExtCondCalc* ext = GetExtCondCalc()) ext->TimeSeriesFullUpdate();
    }
    pid->SetOptimizationPeriodLength(rgOptiPeriod->currentIndex() == 0 ? oplMonth : oplYear);
    const bool full = rbFullCheck->isChecked();
    if (KVMainHooks().SetAutoCalc) KVMainHooks().SetAutoCalc(full);
    if (TSettings* s = Settings()) s->AutoCalc = full;
    pid->SetExtendTSDays(edExtendTSDays->value());
    // isHidden tells whether the group itself was hidden by ShowCsvGroup. isVisible would also be
    // false whenever another page is in front, and the export settings would then be erased.
    if (!paSaveCSV->isHidden()) {
        pid->SetCsvDumpEnabled(cbSaveProdPlan->isChecked());
        pid->SetCSVDumpPath(cbSaveProdPlan->isChecked() ? edCsvPath->text() : QString());
    } else {
        // The group is hidden for every module but OPERATION, so storing under another module
        // drops the path and switches the export off.
        pid->SetCSVDumpPath(QString());
        pid->SetCsvDumpEnabled(false);
    }
    TKVMain* alt = Alternative();
    const bool reference = !alt || alt->IsReference();
    // The units are the project's: only the reference, where the editor is enabled,
    // applies them.
    if (reference && TemplateForm->isEnabled())
        if (TSettings* s = Settings()) {
            TemplateForm->SetUnitSettings();
            s->SetConversionUnits();
            const int t = TemplateForm->cbProjectSpecificTemplate->currentIndex();
            // The first three rows are built-in templates whose index is the TUnitTemplate value.
            // Later rows carry their name as item data: row 1 uses TemplateName, row 5 reads
            // itemData(5). An index of -1 leaves the name unchanged.
            if (t >= 0 && t <= 2)
                s->UnitTemplateStr = TSettings::TemplateName(TUnitTemplate(t));
            else if (t > 2)
                s->UnitTemplateStr = TemplateForm->cbProjectSpecificTemplate->itemData(t).toString();
        }
    // Storing the reference turns the MILP solver on in every alternative that has an
    // identification item, not only in this one.
    if (reference)
        for (int32_t i = 0; i < KVMainList().Count(); ++i)
            if (TProjectID* p = ProjectIDOf(*KVMainList().Items(i))) p->SetUseMilpSolver(true);
    pid->SetMilpCbcRatio(ceMilpRatio->value() / 100);
    pid->SetMilpMaxSec(seMilpMaxSec->value());
    pid->SetMilpIgnoreMaxRunTimeExceed(cbIgnoreMilpMaxRuntime->isChecked());
    const int chosen = SolverButtons->checkedId();
    if (chosen >= 0 && size_t(chosen) < SolverTags.size()) {
        const int32_t tag = SolverTags[size_t(chosen)];
        // Tags up to 4 are engine numbers and larger ones are handles: tag 2 is stored as engine
        // 2, tag 7 as solvEngExternal with handle 7. For a built-in engine the old handle stays in
        // the item.
        if (tag > 4) {
            pid->SetSolverEngine(solvEngExternal);
            pid->SetSolverEngineExternalHandle(tag);
        } else {
            pid->SetSolverEngine(TKxSolverEngine(tag));
        }
    }
    if (MetaInfoFrm) MetaInfoFrm->SetData();
}

// Runs for a user's click and from GetData. It asks the interpretor whether the module calls for a
// warning, and switches the module only if there is none or the user accepts it.
void TProjectIDForm::vModuleClick(QRadioButton* Sender)
{
    const TModuleTypes module = Sender == vInvest ? FINANCE : Sender == vBudget ? ACCOUNTING
                                : Sender == vOperation                        ? OPERATION
                                                                               : DESIGN;
    TWarningFlagVars w = TWarningFlagVars::create(module, false, QString());
    TProjectIDInterpretor& rules = GetProjectIDInterpretor();
    rules.CheckForWarningFlags(w);
    if (w.warningFlag && axsMessageDlg(w.warningStr, mtInformation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk) {
        TModuleTypes current = DESIGN;
        // On cancel the selection returns to the module the interpretor reports as current. The
        // handler is called again for that button because setChecked raises no clicked signal, and
        // the export group must match the restored module.
        if (TProjectIDInterpretor::CurrentModuleType(current)) {
            QRadioButton* back = ModuleButton(current);
            back->setChecked(true);
            back->setFocus();
            vModuleClick(back);
        }
        return;
    }
    ShowCsvGroup(Sender == vOperation);
    // While the form is loading, the module shown is already the project's own, so there is
    // nothing to update.
    if (!GetdataInProgress) rules.UpdateProjectModule(module);
}

void TProjectIDForm::cbMarketsChanged()
{
    TKVMain* alt = CurrentKVMain();
    // Done before the early return, so the tree is rebuilt when the box is cleared as well as when
    // it is ticked.
    if (alt) alt->InitializeDataTree(true);
    if (!cbMarkets->isChecked()) return;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets) return;
    const int32_t n = markets->GetMarketCount(mmtWholesale);
    int32_t spot = 0;
    // Only wholesale markets are looked at, and empty entries are skipped.
    for (int32_t i = 0; i < n; ++i)
        if (TPriorityPeriods* m = markets->GetData(mmtWholesale, i); m && IsSpotMarket(m->MarketType())) ++spot;
    if (spot >= 2) {
        ReportEventMessage(TrPidForm("Gate closure can only be selected with one and only one day-ahead market"), etError);
        // Takes the tick back; setChecked raises no clicked signal, so this handler isn't entered
        // again. The market intervals below stay as they were.
        cbMarkets->setChecked(false);
        return;
    }
    const TProjectID* pid = Item();
    const int32_t step = pid ? pid->CalcPeriodLengthMinutes() : 60;
    // Each wholesale market gets the stored calculation step as its interval, except that steps
    // under 30 minutes become an hour: 15 gives 60, 30 stays 30. A new step still waiting in the
    // combo box isn't seen here.
    for (int32_t i = 0; i < n; ++i)
        if (TPriorityPeriods* m = markets->GetData(mmtWholesale, i)) m->SetTimeIntervalOfMarketMinutes(step < 30 ? 60 : step);
}

// Clearing the entry sets the start-up and shut-down periods of the production units to 0 straight
// away, without waiting for SetData; ticking it again doesn't bring the old values back. Ticking
// it only shows a message.
void TProjectIDForm::cblAdvancedClickCheck()
{
    const bool fixed = cblAdvanced->item(FixedPeriodsEntry)->checkState() == Qt::Checked;
    if (!fixed) {
        if (TEnergyPlantCalc* plants = GetEnergyPlantCalc())
            for (int32_t i = 0; i < plants->GetDataCount(); ++i)
                if (TEnergyPlant* p = plants->GetData(i); p && p->IsProdUnit()) {
                    p->SetStartUpPeriod(0);
                    p->SetShutDownPeriod(0);
                }
        return;
    }
    ReportEventMessage(
        TrPidForm("The constraint \"%s\" has not yet been included in the MILP solver, and will thus not necessarily be complied with. ")
                .replace(QLatin1String("%s"), TrPidForm(KAdvanced[FixedPeriodsEntry]))
            + TrPidForm("Shift to the calculation method \"Analytic method\", if you want it to be complied with, or read more "
                 "about it in the How To Guide \"The MILP solver calculation method\""),
        etWarning);
}

// Clears the path as well as hiding it, so ticking the box again starts with an empty field until
// a folder is chosen or GetData reloads the stored one.
void TProjectIDForm::cbSaveProdPlanClick()
{
    const bool on = cbSaveProdPlan->isChecked();
    laCsvPath->setVisible(on);
    edCsvPath->setVisible(on);
    buSavePath->setVisible(on);
    if (!on) edCsvPath->clear();
}

void TProjectIDForm::rgCheckDataClick()
{
    if (GetdataInProgress || !rbLocalCheck->isChecked()) return;
    // Any answer but Yes returns to the full check. The choice itself reaches the settings only in
    // SetData.
    if (axsMessageDlg(TrPidForm("Warning: If deselecting automatic check of input data, there will be NO check of "
                         "data/consistency during editing of data. Do you want to continue without checking?"),
                      mtWarning, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        rbFullCheck->setChecked(true);
}

void TProjectIDForm::PIDMemo1Changed()
{
    QStringList lines = PIDMemo1->toPlainText().split(QLatin1Char('\n'));
    // Text is cut to four lines once the fifth has content. A line break after the fourth line
    // gives an empty fifth entry and is left alone, while "a, b, c, d, e" on separate lines loses
    // the e.
    if (lines.size() > 4 && !lines[4].isEmpty()) {
        lines = lines.mid(0, 4);
        // setPlainText would raise textChanged and enter this handler again.
        const QSignalBlocker block(PIDMemo1);
        PIDMemo1->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

void RegisterProjectIDForm()
{
    RegisterDataFormClass(QStringLiteral("TProjectIDForm"), [] { return new TProjectIDForm(); });
    // The tag chips and skinned panels paint with the skin's colours.
    TSkinnedLayoutPanel::SkinColorLookup() = [](const QString& Name) {
        return MainFormServices().SkinColor ? MainFormServices().SkinColor(Name) : QColor();
    };
}

}  // namespace kx
