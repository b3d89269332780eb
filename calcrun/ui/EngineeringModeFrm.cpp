/*
 * Builds a window of service tools on four tabs: calculation switches, a table of solar
 * calculation values, administration tools, and a list of the properties that classes store.
 * Showing the window reloads the switches and the solar unit list from the running program, and a
 * switch the user changes is written back at once, with FFilling keeping the two directions apart.
 * The solar table is worked out first and copied from the grid afterwards, while the ID dump and
 * the property list go straight to the clipboard. One shared form is created on first request and
 * lives until it is freed.
 */
#include "calcrun/ui/EngineeringModeFrm.h"

#include "document/FormDataRegister.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "foundation/axsDialogs.h"
#include "foundation/QELDialogs.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/ObjectText.h"
#include "platform/stream/Persistent.h"
#include "platform/stream/Streams.h"
#include "platform/stream/TypInfo.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"

#include <QtCore/QFile>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace kx {

// The widgets are owned by their Qt parents, so the fields are plain pointers. No program data is
// read here; showEvent does that, so the form can be built while Settings() is still null.
TEngineeringModeForm::TEngineeringModeForm(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("TEngineeringModeForm"));
    setWindowTitle(QStringLiteral("Engineering Mode"));
    auto* lay = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    lay->addWidget(pcMain);

    cxTabSheet1 = new QWidget(pcMain);
    auto* setupLay = new QVBoxLayout(cxTabSheet1);
    auto* calc = new QGroupBox(QStringLiteral("Calculation"), cxTabSheet1);
    auto* calcLay = new QVBoxLayout(calc);
    debugCheckBox = new QCheckBox(QStringLiteral("Debug"), calc);
    debugWithCodeFlagCheckBox = new QCheckBox(QStringLiteral("Debug with codeflag"), calc);
    cbThreaded = new QCheckBox(QStringLiteral("Threaded"), calc);
    debugVarNamesCheckBox = new QCheckBox(QStringLiteral("Use debug variable names in MILP Solver"), calc);
    seExtraDays = new QSpinBox(calc);
    seExtraDays->setObjectName(QStringLiteral("seExtraDays"));
    seExtraDays->setRange(0, 31);
    for (QWidget* w : std::initializer_list<QWidget*>{debugCheckBox, debugWithCodeFlagCheckBox, cbThreaded,
                                                      debugVarNamesCheckBox, seExtraDays})
        calcLay->addWidget(w);
    setupLay->addWidget(calc);
    setupLay->addStretch();
    pcMain->addTab(cxTabSheet1, QStringLiteral("Calculation Setup"));
    // Each switch acts on the running program's settings at once.
    auto bind = [this](QCheckBox* Box, bool TSettings::*Field) {
        // Field is captured by value because bind and its parameters are gone when the box is
        // toggled. Settings() is asked anew on each toggle; while it is null the change is
        // dropped.
        connect(Box, &QCheckBox::toggled, this, [this, Field](bool On) {
            if (!FFilling && Settings()) Settings()->*Field = On;
        });
    };
    bind(debugCheckBox, &TSettings::DebugversionCMD);
    bind(debugWithCodeFlagCheckBox, &TSettings::DebugWithCodeFlag);
    bind(cbThreaded, &TSettings::Threading);
    bind(debugVarNamesCheckBox, &TSettings::SolverUseDebugVarNames);
    connect(seExtraDays, &QSpinBox::valueChanged, this, [this](int Days) {
        if (!FFilling && Settings()) Settings()->NumExtraDaysInMonthCalc = Days;
    });

    cxTabSheet2 = new QWidget(pcMain);
    auto* solarLay = new QVBoxLayout(cxTabSheet2);
    auto* solarSetup = new QGroupBox(QStringLiteral("Setup"), cxTabSheet2);
    auto* setupRow = new QHBoxLayout(solarSetup);
    setupRow->addWidget(new QLabel(QStringLiteral("Unit:"), solarSetup));
    solarUnitComboBox = new QComboBox(solarSetup);
    solarUnitComboBox->setObjectName(QStringLiteral("solarUnitComboBox"));
    calcButton = new QPushButton(QStringLiteral("Calc!"), solarSetup);
    calcButton->setObjectName(QStringLiteral("calcButton"));
    cxButton1 = new QPushButton(QStringLiteral("Copy to clipboard"), solarSetup);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    setupRow->addWidget(solarUnitComboBox, 1);
    setupRow->addWidget(calcButton);
    setupRow->addWidget(cxButton1);
    auto* solarResult = new QGroupBox(QStringLiteral("Result"), cxTabSheet2);
    auto* resultLay = new QVBoxLayout(solarResult);
    solarResultGrid = new QTableWidget(solarResult);
    solarResultGrid->setObjectName(QStringLiteral("solarResultGrid"));
    // The grid's own headers are hidden because SolarCalcClick writes the titles into row 0, where
    // SolarGridText picks them up together with the values.
    solarResultGrid->horizontalHeader()->hide();
    solarResultGrid->verticalHeader()->hide();
    solarResultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultLay->addWidget(solarResultGrid);
    solarLay->addWidget(solarSetup);
    solarLay->addWidget(solarResult, 1);
    pcMain->addTab(cxTabSheet2, QStringLiteral("Solar Debug"));
    connect(calcButton, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions leaving a slot, so they are caught here and shown as a
        // message; without a dialog service the click ends quietly.
        try {
            SolarCalcClick();
        } catch (const Exception& E) {
            if (IQelDialogsPtr d = GetQelDialogs()) d->ShowMessage(E.Message(), QString(), true);
        }
    });
    connect(cxButton1, &QPushButton::clicked, this, &TEngineeringModeForm::SolarCopyClick);

    // The trading module's logs and stepping: not part of this program yet.
    tsTradeLog = new QWidget(pcMain);
    tsTradeLog->setObjectName(QStringLiteral("tsTradeLog"));

    AdministrationTools = new QWidget(pcMain);
    auto* adminLay = new QVBoxLayout(AdministrationTools);
    buDumpBaseIDs = new QPushButton(QStringLiteral("Dump BaseIDs"), AdministrationTools);
    buDumpBaseIDs->setObjectName(QStringLiteral("buDumpBaseIDs"));
    connect(buDumpBaseIDs, &QPushButton::clicked, this, &TEngineeringModeForm::DumpBaseIDsClick);
    cxButton5 = new QPushButton(QStringLiteral("Object stream as text..."), AdministrationTools);
    cxButton5->setObjectName(QStringLiteral("cxButton5"));
    connect(cxButton5, &QPushButton::clicked, this, &TEngineeringModeForm::ObjectStreamAsTextClick);
    cxMemo1 = new QPlainTextEdit(AdministrationTools);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    Button1 = new QPushButton(QStringLiteral("Forceexception"), AdministrationTools);
    // The error goes the way of every error of the program: a message, the program runs on.
    connect(Button1, &QPushButton::clicked, this, [this] {
        try {
            ForceExceptionClick();
        } catch (const Exception& E) {
            if (IQelDialogsPtr d = GetQelDialogs()) d->ShowMessage(E.Message(), QString(), true);
        }
    });
    adminLay->addWidget(buDumpBaseIDs);
    adminLay->addWidget(cxButton5);
    adminLay->addWidget(cxMemo1);
    adminLay->addWidget(Button1);
    pcMain->addTab(AdministrationTools, QStringLiteral("Administration Tools etc"));

    cxTabSheet3 = new QWidget(pcMain);
    auto* propLay = new QVBoxLayout(cxTabSheet3);
    TreeView1 = new QTreeWidget(cxTabSheet3);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    btnGetStoredPublishedProperties = new QPushButton(QStringLiteral("GetStoredPublishedProperties"), cxTabSheet3);
    btnGetStoredPublishedProperties->setObjectName(QStringLiteral("btnGetStoredPublishedProperties"));
    connect(btnGetStoredPublishedProperties, &QPushButton::clicked, this,
            &TEngineeringModeForm::GetStoredPublishedPropertiesClick);
    propLay->addWidget(TreeView1, 1);
    propLay->addWidget(btnGetStoredPublishedProperties);
    pcMain->addTab(cxTabSheet3, QStringLiteral("Published properties"));
    resize(520, 420);
}

void TEngineeringModeForm::showEvent(QShowEvent* Event)
{
    pcMain->setCurrentIndex(0);
    if (const TSettings* s = Settings()) {
        // setChecked and setValue emit the same signals as a user's change. Without the flag,
        // filling the boxes would write into the settings being read.
        FFilling = true;
        debugCheckBox->setChecked(s->DebugversionCMD);
        debugWithCodeFlagCheckBox->setChecked(s->DebugWithCodeFlag);
        debugVarNamesCheckBox->setChecked(s->SolverUseDebugVarNames);
        // A stored number outside the box's 0 to 31 is shown clamped but not written back, since
        // FFilling is set: 40 appears as 31 and stays 40 until the user changes the box.
        seExtraDays->setValue(s->NumExtraDaysInMonthCalc);
        cbThreaded->setChecked(s->Threading);
        FFilling = false;
    }
    FillSolarUnits();
    QWidget::showEvent(Event);
}

void TEngineeringModeForm::FillSolarUnits()
{
    solarUnitComboBox->clear();
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!units) return;
    // Comes before the states are read below. Without external conditions there is no period to
    // pass, and the units are listed as they stand.
    if (ext) units->UpdateInternalData(ext->CalcStartTime(), ext->CalcEndTime());
    for (int32_t i = 0; i < units->ProductionUnitCount(); ++i) {
        TEnergyPlant* u = units->GetProdUnit(i);
        // SolarCalcClick relies on this test: it reads State0 of the chosen unit to find its type.
        if (!u || !u->State0()) continue;
        const TProductionUnitType t = u->State0()->ProductionUnitType();
        if (t == puSolarCollector || t == puSolarPV || t == puTubeSolarCollector)
            solarUnitComboBox->addItem(u->GetDataName(), QVariant::fromValue(static_cast<void*>(u)));
    }
    if (solarUnitComboBox->count() > 0) solarUnitComboBox->setCurrentIndex(0);
}

// Order and number must match the row built in SolarCalcClick, 37 of each. The column count comes
// from here, so a value added there without a title would have no column.
QStringList TEngineeringModeForm::SolarTitles()
{
    return {"DT",          "RealDT",        "Production", "Prod.Shade", "Amb. Temp",     "Agg. Horz",  "Beam Horz",
            "Diff. Horz",  "Beam Incl",     "Diff. Incl", "Refl. Incl", "Rb",            "Rd",         "ShFrac",
            "Rdsh",        "Rr",            "Rrb",        "Rrd",        "Beam Shade",    "Diff Shade", "Refl Shade",
            "TotalRad",    "TotalRadShade", "CosThetaZ",  "KT",         "IdFrac",        "SolarAltitude", "B",
            "K",           "Tj",            "ThetaT",     "ThetaL",     "KThetaT",       "KThetaDiffuse", "KThetaL",
            "KThetaBeam",  "KThetaDiffRefl"};
}

void TEngineeringModeForm::SolarCalcClick()
{
    const QStringList titles = SolarTitles();
    // Clearing and titles come before the check of the choice, so after an error there or an early
    // return the grid holds the titles and no values of an earlier unit.
    solarResultGrid->clear();
    solarResultGrid->setRowCount(1);
    solarResultGrid->setColumnCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c) solarResultGrid->setItem(0, c, new QTableWidgetItem(titles[c]));
    if (solarUnitComboBox->currentIndex() < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(solarUnitComboBox->currentIndex()));
    auto* u = static_cast<TEnergyPlant*>(solarUnitComboBox->currentData().value<void*>());
    TExtCondCalc* ext = GetExtCondCalc();
    TProjectIDCalc* pid = GetProjectIDCalc();
    if (!u || !ext) return;
    // Without project data the step is 60 minutes. The loop below moves on by this value alone, so
    // it has to be above 0 for the loop to end.
    const int32_t step = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
    const TProductionUnitType type = u->State0()->ProductionUnitType();
    const bool collector = type == puSolarCollector || type == puTubeSolarCollector;
    TSolarUnitData& solar = u->SolarUnit();
    solar.PrepareForCalc();
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    // Whole hours and minutes from the start: no rounding builds up over long periods.
    int64_t hours = 0;
    int32_t minutes = 0;
    auto num = [](double v) { return FloatToStr(v); };
    // The end is exclusive: one day at 60 minutes gives 24 rows below the titles.
    for (TDateTime t = start; t < end; t = start + double(hours) / 24.0 + double(minutes) / 1440.0) {
        const TSolarCalcData d = solar.CalcValues(t, step, collector, true);
        const QStringList row = {DateTimeToStr(t), DateTimeToStr(d.RealDT), num(d.Production),
                                 num(d.ProductionShade), num(d.Temperature), num(d.AggregatedRadiation),
                                 num(d.BeamRadHorz), num(d.DiffuseRadHorz), num(d.BeamRadIncl),
                                 num(d.DiffuseRadIncl), num(d.ReflRadIncl), num(d.Rb), num(d.Rd), num(d.ShFrac),
                                 num(d.Rdsh), num(d.Rr), num(d.Rrb), num(d.Rrd), num(d.BeamRadInclShade),
                                 num(d.DiffuseRadInclShade), num(d.ReflRadInclShade), num(d.TotalRad),
                                 num(d.TotalRadShade), num(d.CosThetaZ), num(d.KT), num(d.IdFrac),
                                 num(d.SolarAltitude), num(d.B), num(d.K), num(d.Tj), num(d.ThetaT), num(d.ThetaL),
                                 num(d.KThetaT), num(d.KThetaDiffuse), num(d.KThetaL), num(d.KThetaBeam),
                                 num(d.KThetaDiffRefl)};
        const int r = solarResultGrid->rowCount();
        solarResultGrid->setRowCount(r + 1);
        for (int c = 0; c < row.size(); ++c) solarResultGrid->setItem(r, c, new QTableWidgetItem(row[c]));
        // Carries full hours out of the minutes, which so stay below 60. With a step of 90 the
        // first pass leaves 1 hour and 30 minutes, the second 3 hours and 0 minutes.
        minutes += step;
        hours += minutes / 60;
        minutes %= 60;
    }
}

// Each cell is followed by a tab, the last one too, so a row of 37 columns has 37 tabs. A cell
// without an item adds just its tab, which keeps later columns in place. Before the first
// calculation the result is empty.
QString TEngineeringModeForm::SolarGridText() const
{
    QString text;
    for (int r = 0; r < solarResultGrid->rowCount(); ++r) {
        for (int c = 0; c < solarResultGrid->columnCount(); ++c) {
            const QTableWidgetItem* it = solarResultGrid->item(r, c);
            text += (it ? it->text() : QString()) + QLatin1Char('\t');
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TEngineeringModeForm::SolarCopyClick() { SetClipboardText(SolarGridText()); }

// Fills the tree and collects the same lines for the clipboard and the caller: class name,
// "Properties", then one line per stored property, its name and type. A class appears only if this
// table names it; one that GetClass does not find gets just the two heading lines.
QStringList TEngineeringModeForm::StoredPublishedProperties()
{
    static const char* const classes[] = {
        "TProjectID",     "TExtCond",        "TExtCondWeather",       "TIndexData",
        "TFuels",         "TTransmissionData", "TDemandData",         "TEnergyPlant",
        "TOperState",     "TPowerCurve",     "TSolarUnitData",        "TWindFarmData",
        "THeatPumpData",  "THeatBlowOffData", "TStStorageTempTopBottomData", "TStStorageCoolData",
        "TStStorageProcHeatData", "TStStorageInletOutletData", "THydroStorageData", "TStStorageBatteryData",
        "TStStorageECarsData", "TPriorityPeriods", "TStrategyData",  "TEconomyData",
        "TInvestmentData", "TFinancingData",  "TTaxationData"};
    // The keys a project file holds: the bookkeeping keys of every item are left out.
    static const QStringList skipped = {"ModifiedInAlternative", "CalcChanged", "RestrictedData",
                                        "SaveberRestrictedData", "UniqueID",    "ModifiedTime"};
    struct TKind {
        TPropKind Kind;
        const char* Type;
    };
    // The order here is the order of the output, as each kind is one pass over the properties.
    // Properties of other kinds are left out.
    static const TKind kinds[] = {{TPropKind::pkInteger, "Integer"},
                                  {TPropKind::pkString, "String"},
                                  {TPropKind::pkFloat, "Double"},
                                  {TPropKind::pkChar, "Char"}};
    QStringList lines;
    TreeView1->clear();
    // The second part runs even when the first throws, so the lines gathered up to then still
    // reach the clipboard.
    TryFinally(
        [&] {
            for (const char* name : classes) {
                auto* root = new QTreeWidgetItem(TreeView1, {QString::fromLatin1(name)});
                lines << QString::fromLatin1(name);
                auto* props = new QTreeWidgetItem(root, {QStringLiteral("Properties")});
                lines << QStringLiteral("Properties");
                const TClassInfo* cls = GetClass(QString::fromLatin1(name));
                if (!cls) continue;
                // A class whose default instance needs a project around it (a transmission
                // wants two sites) is listed by its declared stored rules.
                std::unique_ptr<TPersistent> instance;
                try {
                    if (cls->Factory) instance.reset(cls->CreateInstance());
                } catch (const Exception&) {
                    instance.reset();
                }
                for (const TKind& k : kinds)
                    for (const auto& p : cls->Properties()) {
                        if (p->Kind != k.Kind) continue;
                        if (skipped.contains(p->Name, Qt::CaseInsensitive)) continue;
                        // With an instance IsStored decides, without one the declared StoredFlag.
                        // The second case covers a class without a factory as well as one whose
                        // creation threw.
                        if (instance ? !p->IsStored(*instance) : !p->StoredFlag) continue;
                        const QString line = p->Name + QStringLiteral(": ") + QLatin1String(k.Type);
                        // The parent item takes ownership, so the pointer is not kept; the clear()
                        // of the next run deletes the item.
                        new QTreeWidgetItem(props, {line});
                        lines << line;
                    }
            }
        },
        [&] {
            TreeView1->expandAll();
            QString text;
            for (const QString& l : lines) text += l + QStringLiteral("\r\n");
            SetClipboardText(text);
        });
    return lines;
}

void TEngineeringModeForm::GetStoredPublishedPropertiesClick()
{
    try {
        StoredPublishedProperties();
    } catch (const Exception& E) {
        if (IQelDialogsPtr d = GetQelDialogs()) d->ShowMessage(E.Message(), QString(), true);
    }
}

QStringList TEngineeringModeForm::BaseIDLines()
{
    QStringList lines;
    FormDataRegister().FormIdNametoStrings(lines);
    RepFormDataRegister().FormIdNametoStrings(lines);
    return lines;
}

void TEngineeringModeForm::DumpBaseIDsClick()
{
    // Every line, the last one included, ends in CR LF, as in the other clipboard texts of this
    // form.
    QString text;
    for (const QString& l : BaseIDLines()) text += l + QStringLiteral("\r\n");
    SetClipboardText(text);
}

void TEngineeringModeForm::ShowObjectStreamAsText(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    TMemoryStream in(bytes);
    // Stored files carry a resource header before the stream; a bare stream starts "TPF0".
    const bool resource = bytes.startsWith(QByteArray("\xFF\x0A\x00", 3));
    // The memo changes only once the conversion has finished; if that throws, the earlier text
    // stays.
    cxMemo1->setPlainText(resource ? ObjectResourceToText(in) : ObjectBinaryToText(in));
}

void TEngineeringModeForm::ObjectStreamAsTextClick()
{
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdOpen;
    request.Filters = {{QStringLiteral("Object streams"), QStringLiteral("*.dfm *.kxpx *.kxp *.kxw")},
                       {QStringLiteral("All files"), QStringLiteral("*")}};
    // The hook is tested before it is called, and the name is read only after the dialog returned
    // true. A missing hook, a cancelled dialog or an empty name ends the click without a message.
    if (!OnShowFileDialog || !OnShowFileDialog(request) || request.FileName.isEmpty()) return;
    try {
        ShowObjectStreamAsText(request.FileName);
    } catch (const Exception& E) {
        if (IQelDialogsPtr d = GetQelDialogs()) d->ShowMessage(E.Message(), QString(), true);
    }
}

// Throws on purpose to try out the error path: the Button1 handler in the constructor catches it
// and shows the message. Any other caller gets the exception itself.
void TEngineeringModeForm::ForceExceptionClick() { throw Exception(QStringLiteral("forced exeption")); }

namespace {
// Returns the holder and not the form, so that the getter can fill it and the freeing function can
// empty it.
std::unique_ptr<TEngineeringModeForm>& EngineeringModeFormHolder()
{
    static std::unique_ptr<TEngineeringModeForm> Form;
    return Form;
}
}  // namespace

// Creates the form on the first call and again after FreeEngineeringModeForm; otherwise it gives
// the same one. The holder keeps ownership, so callers must not delete it.
TEngineeringModeForm* GetEngineeringModeForm()
{
    auto& f = EngineeringModeFormHolder();
    if (!f) f = std::make_unique<TEngineeringModeForm>();
    return f.get();
}

// Pointers taken from GetEngineeringModeForm are invalid afterwards. Call it while the
// QApplication still exists, as a widget must not outlive it; otherwise the static destroys the
// form only at program exit. With no form it does nothing.
void FreeEngineeringModeForm() { EngineeringModeFormHolder().reset(); }

}  // namespace kx
