// The list of functions of formula fields in the started program, on a plant with
// series, units, a heat store, a battery, a spot and a tariff market, a demand and a
// transmission line on its one site: the list of each kind, the window's insertion, OK
// and test, and the symbols of each kind against the calculation's own formula checks.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RootDataRegister.h"
#include "formula/FunctionList.h"
#include "formula/KXArtExpression.h"
#include "formula/ui/FunctionListForm.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/TransmissionData.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "sites/DemandDataCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StorageDataCalc.h"
#include "economy/PaymentCheck.h"

#include <QtCore/QTranslator>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

namespace kx {
namespace {

using examples::FirstSiteId;
using examples::NewItem;
using examples::Node;

// The texts of a list, one per row; headers as "# text", lines as "- text".
QStringList Texts(const TFunctionListRows& Rows)
{
    QStringList t;
    // The prefix keeps a header apart from an entry of the same text: a section headed Cycles
    // becomes "# Cycles", while an entry of that name stays "Cycles". Index i of the result is row
    // i of the list, so an index found here can be used on the rows themselves.
    for (const TFunctionListRow& r : Rows.Rows())
        t << (r.RecType == frtHeader ? QStringLiteral("# ") : r.RecType == frtLine ? QStringLiteral("- ") : QString()) +
                 r.Function;
    return t;
}

// Finds the first row whose raw text equals Function, without the prefixes that Texts adds, and
// gives null when there is none. The pointer leads into the list passed in, so that list has to
// outlive its use.
const TFunctionListRow* Row(const TFunctionListRows& Rows, const QString& Function)
{
    for (const TFunctionListRow& r : Rows.Rows())
        if (r.Function == Function) return &r;
    return nullptr;
}

// Each test calls its own start: StartWithFixture for the full plant, or the base's StartWith for
// a bare project. The pointers below stay null until StartWithFixture has filled them.
class FunctionLists : public test::TStartedPlantTest {
protected:
    FunctionLists() : TStartedPlantTest(QStringLiteral("functionlist")) {}
    // An ASSERT in here ends only this helper, not the test that called it. That is why FAlt is
    // set as the very last step and why tests check the pointers they need before going on.
    void StartWithFixture()
    {
        examples::TDistrictHeatingOptions options;
        options.WithStore = true;
        TKVMain& alt = StartWithPlant(options);
        const uint32_t site = FirstSiteId(alt);
        auto& tariff = NewItem<TPriorityPeriods>(alt, Node(alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                                 "TPriorityPeriods", QStringLiteral("Tariff"));
        // The two period names must come back in the economy list under MARKET PERIOD, directly
        // after the market's own name.
        tariff.SetMarketType(mtFixedTariffsUserDef);
        tariff.SetPeriodNames({QStringLiteral("Peak"), QStringLiteral("Offpeak")});
        FBattery = &NewItem<TStStorageBatteryData>(alt, Node(alt, ridStorageDataCalc), 0, "TStStorageBatteryData",
                                                   QStringLiteral("Battery"));
        FBattery->SetSiteID(site);
        // A line left on the one site, as a project file may hold it (the new-item command
        // wants two sites).
        auto& lineNode = static_cast<TKVSubData&>(Node(alt, ridTransmissionCalc).SubData().AddItem());
        // The flag covers just the call that gives the node its data, and it is put back before
        // the assertion below. A failed assertion returns at once and would otherwise leave this
        // global set for later tests.
        LoadingSitesFromFile = true;
        lineNode.SetDataClassName(QStringLiteral("TTransmissionData"));
        LoadingSitesFromFile = false;
        ASSERT_NE(dynamic_cast<TTransmissionData*>(lineNode.BaseData()), nullptr);
        auto& line = *dynamic_cast<TTransmissionData*>(lineNode.BaseData());
        line.SetDataName(QStringLiteral("Line"));
        line.SetUniqueID(987654);
        line.SetFuelId(kHeatFuelID);
        // Both ends are the same site, so the economy list is expected to show one site, "Site 1",
        // under TRANSMISSION and then the function's entry.
        line.SetSiteA(site);
        line.SetSiteB(site);
        FLine = &line;
        TKVSubData& stores = Node(alt, ridStorageDataCalc);
        // The store is found by its class, not by name or position. With several matches the last
        // would win; with none FStore stays null, which the tests using it assert against.
        for (int32_t i = 0; i < stores.SubData().Count(); ++i)
            if (auto* s = dynamic_cast<TStStorageFuelData*>(stores.SubData().Items(i).BaseData())) FStore = s;
        // Comes after all items are added and set, so that the calculation's own data follows them
        // before a test builds a list or checks a formula.
        alt.RootDataRegister().UpdateInternalData(0, 0);
        FAlt = &alt;
    }
    // None of these pointers owns its object: the items belong to the project that was started.
    TKVMain* FAlt = nullptr;
    TStStorageBatteryData* FBattery = nullptr;
    TStStorageFuelData* FStore = nullptr;
    TTransmissionData* FLine = nullptr;
};

TEST_F(FunctionLists, TheListOfEachKindOnThePlant)
{
    StartWithFixture();
    ASSERT_NE(FStore, nullptr);
    const TExtCondWeather& outdoor = examples::SeriesOfSymbol(*CurrentKVMain(), examples::plant::Outdoor);
    const QString outdoorRow = outdoor.Symbol() + QStringLiteral("(_)");

    // The generic series section: symbol, unit, name.
    const TFunctionListRows temperature = BuildFunctionList(FlTemperature, nullptr);
    const QStringList t = Texts(temperature);
    // value(0) gives an empty string for an empty list, so a missing section fails the assertion
    // instead of reading out of range.
    ASSERT_EQ(t.value(0), QStringLiteral("# External conditions"));
    const TFunctionListRow* o = Row(temperature, outdoorRow);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->IsTSOrTSF);
    EXPECT_EQ(o->Description, outdoor.GetDataName());
    EXPECT_EQ(o->Unit, outdoor.WeatherUnit());
    // The count runs from the header to the end of the list: the header and 16 rows after it. A
    // section added behind the standard functions would change it too.
    EXPECT_EQ(t.mid(t.indexOf("# Math functions")).size(), 17) << "the standard functions close it";
    // Taxation never lists series.
    EXPECT_FALSE(Texts(BuildFunctionList(FlTax, nullptr)).contains("# External conditions"));

    // The economy list: components, the tariff market's periods, the one-site transmission.
    const QStringList eco = Texts(BuildFunctionList(FlEco, nullptr));
    // Checks that the entries follow the header at once and in this order. For "# STORAGE" at row
    // 10, rows 11 and 12 must be Store and Battery; what comes after them is not looked at.
    auto after = [&eco](const QString& Header, const QStringList& Entries) {
        const int at = int(eco.indexOf(Header));
        EXPECT_GE(at, 0) << Header.toStdString();
        EXPECT_EQ(eco.mid(at + 1, Entries.size()), Entries) << Header.toStdString();
    };
    after("# CONVERSION UNIT", {"Boiler", "CHP"});
    after("# STORAGE", {"Store", "Battery"});
    after("# TRANSMISSION", {"Site 1", "Transmission(RESOURCE;FROM SITE;TO SITE)"});
    after("# MARKET PERIOD", {GetPriorityPeriodsCalc()->MarketName(0), "Tariff", "Peak", "Offpeak"});
    // The temporary list lives until the end of this whole statement, so the row pointer is still
    // valid when its description is compared.
    EXPECT_EQ(Row(BuildFunctionList(FlEco, nullptr), "Transmission(RESOURCE;FROM SITE;TO SITE)")->Description,
              QStringLiteral("Transmission"));
    for (const char* e : {"# External conditions", "ImportAcc(MARKET;PERIOD)", "PlanningPeriod", "InputCap(CONVERSION UNIT;RESOURCE)",
                          "FullLoadHoursAccAllYears(CONVERSION UNIT)", "# Other functions", "InputStorage(STORAGE)",
                          "OutputStorage(STORAGE)"})
        EXPECT_TRUE(eco.contains(QLatin1String(e))) << e;

    // The key-figure form: 3 figures, 15 with the accounts module, none of the economy's
    // monthly functions, but FlexPr and QI.
    auto figures = [] {
        // Counts the yearly figures by their unit: only entries whose unit ends in "/year]" add
        // one, so headers, lines and functions with other units do not.
        int n = 0;
        // The list is held in a local because a temporary built inside the loop's header could be
        // gone before the first pass.
        const TFunctionListRows rows = BuildFunctionList(FlKeyFigures, nullptr);
        for (const TFunctionListRow& r : rows.Rows()) n += r.RecType == frtEntry && r.Unit.endsWith(QLatin1String("/year]"));
        return n;
    };
    TProjectID* pid = GetProjectIDCalc()->GetData();
    // The setting is read each time a list is built, so switching it between two calls is enough.
    // The module brings 12 more figures, from 3 to 15, and stays on for the checks below, which
    // therefore look for unwanted entries in the longer list.
    pid->SetBudgetModuleSelected(false);
    EXPECT_EQ(figures(), 3);
    pid->SetBudgetModuleSelected(true);
    EXPECT_EQ(figures(), 15);
    const QStringList key = Texts(BuildFunctionList(FlKeyFigures, nullptr));
    for (const char* e : {"# External conditions", "ImportAcc(MARKET;PERIOD)", "ExportAcc(MARKET;PERIOD)", "ImportPeak(MARKET;PERIOD)",
                          "ExportPeak(MARKET;PERIOD)", "Annual", "Monthly", "PlanningPeriod",
                          "InputCap(CONVERSION UNIT;RESOURCE)", "OutputCap(CONVERSION UNIT;RESOURCE)",
                          "FullLoadHoursAcc(CONVERSION UNIT)", "FullLoadHoursAccAllYears(CONVERSION UNIT)", "# Other functions"})
        EXPECT_FALSE(key.contains(QLatin1String(e))) << e;
    // These are compared as whole rows, so the spacing inside the argument list, such as the
    // blanks after some semicolons, has to match exactly.
    EXPECT_TRUE(key.contains("FlexPr(RESOURCE;Electricity RESOURCE; KK value; correction factor;estimated annual electricity production)"));
    EXPECT_TRUE(key.contains("QI(value1;value2;CONVERSION UNIT;...CONVERSION UNIT)"));

    // The unit list: the demand's symbol with its name, the carriers, the note, the units.
    const TFunctionListRows unit = BuildFunctionList(FLEUnit, nullptr);
    const QStringList u = Texts(unit);
    const int demands = int(u.indexOf("# Demand functions"));
    ASSERT_GE(demands, 0);
    // The index comes from the texts and is used on the rows, which works because Texts makes
    // exactly one string per row. The demand's row follows its header directly.
    EXPECT_TRUE(unit[demands + 1].Function.endsWith(QLatin1String("(_)")));
    EXPECT_FALSE(unit[demands + 1].Unit.isEmpty()) << "the demand's name";
    EXPECT_LT(u.indexOf("# RESOURCE"), u.indexOf("# CONVERSION UNIT"));
    EXPECT_TRUE(u[u.indexOf("# CONVERSION UNIT") - 1].startsWith(QLatin1String("- (note: UNIT = ")));

    // Storages: the cycles list for inlet/outlet stores, the heat-storage variables only
    // with a storage that is not user-defined.
    const QStringList content = Texts(BuildFunctionList(flStorageContent, FBattery));
    EXPECT_TRUE(content.contains("# Cycles"));
    EXPECT_FALSE(content.contains("# Storage"));
    const QStringList plain = Texts(BuildFunctionList(flStorageContent, FStore));
    EXPECT_TRUE(plain.contains("MinContent(_)"));
    EXPECT_FALSE(plain.contains("# Cycles"));
    // Without the "# " prefix this looks for the entry that can be inserted, not for the section
    // header checked above.
    EXPECT_TRUE(Texts(BuildFunctionList(flInletOutlet, nullptr)).contains("Cycles"));
    EXPECT_TRUE(Texts(BuildFunctionList(FlStorageLoss, FStore)).contains("Tt(_)"));
    // Kind and item are the same as one line up and only this flag differs, so the missing Tt(_)
    // can come from nothing else.
    FStore->SetUserDefinedStorage(true);
    EXPECT_FALSE(Texts(BuildFunctionList(FlStorageLoss, FStore)).contains("Tt(_)"));
    FStore->SetUserDefinedStorage(false);
    // The heat-store part of a unit has no storage item: series and standard functions.
    const TFunctionListRows part = BuildFunctionList(FlStorageLoss, nullptr);
    int series = 0;
    for (const TFunctionListRow& r : part.Rows()) series += r.IsTSOrTSF;
    EXPECT_GT(series, 0);
    // The header is row 0 and the series take the rows after it. With 4 series they are rows 1 to
    // 4 and the standard functions start at row 5, so equality means nothing lies between the two
    // sections.
    EXPECT_EQ(Texts(part).indexOf("# Math functions"), 1 + series);
}

TEST_F(FunctionLists, TheGermanTimeSeriesFunctionsFollowTSMax)
{
    StartWithFixture();
    const QStringList english = Texts(BuildFunctionList(FlTSFunc, nullptr));
    ASSERT_TRUE(english.contains("TSMax(TIMESERIESNAME;Start time;End time)"));
    EXPECT_FALSE(english.contains("TSSum(TIMESERIESNAME;Start time;End time)"));
    // Stands in for a German translation by answering a single text, the language setting "Eng",
    // with "Deu". The rest keeps its source text, which is why the function names can still be
    // looked up in English.
    class TGerman : public QTranslator {
    public:
        QString translate(const char* Context, const char* Source, const char*, int) const override
        {
            // A null string tells Qt that this translator has no text, so the lookup goes on and
            // ends with the source text. An empty but non-null string would count as a
            // translation.
            return QLatin1String(Context) == QLatin1String("Setting") && QLatin1String(Source) == QLatin1String("Eng")
                       ? QStringLiteral("Deu")
                       : QString();
        }
        // No translation file is loaded, so the base class would call itself empty although
        // translate has an answer to give.
        bool isEmpty() const override { return false; }
    } german;
    // Installed only while the one list is built and removed before the first assertion, so a
    // failing check cannot leave the application with a German setting or a pointer to a destroyed
    // local.
    QCoreApplication::installTranslator(&german);
    const QStringList de = Texts(BuildFunctionList(FlTSFunc, nullptr));
    QCoreApplication::removeTranslator(&german);
    const int max = int(de.indexOf("TSMax(TIMESERIESNAME;Start time;End time)"));
    ASSERT_GE(max, 0);
    // TSSum and the next header are pinned to the two rows right after TSMax, so exactly one
    // function is added to that section. Past the end value() gives an empty string, and the
    // comparison fails cleanly.
    EXPECT_EQ(de.value(max + 1), QStringLiteral("TSSum(TIMESERIESNAME;Start time;End time)"));
    EXPECT_EQ(de.value(max + 2), QStringLiteral("# German cost function Kraft-Wärme-Kopplungsgesetz (KWKG)"));
    EXPECT_TRUE(de.contains("KWKG2023(KapMW;SpotPreis;KWKGOption)"));
}

TEST_F(FunctionLists, AProjectWithoutSeriesSymbolsListsNoExternalConditions)
{
    StartWith([](TKVMain&) {});
    TObjectStringList symbols;
    GetExtCondCalc()->WeatherSymbols(symbols);
    // The premise of the test: with even one symbol in the project, the missing section below
    // would prove nothing about an empty one.
    ASSERT_EQ(symbols.Count(), 0);
    // On the full plant FlTemperature and FlEco do show this section, as the first test checks, so
    // here its absence is due to the project and not to the kind.
    for (TFlFrom kind : {FlTemperature, FlTSFunc, FLEUnit, FlEco})
        EXPECT_FALSE(Texts(BuildFunctionList(kind, nullptr)).contains("# External conditions")) << int(kind);
}

TEST_F(FunctionLists, TheWindowInsertsAtTheCaretJoinsTheLinesOnOKAndTests)
{
    StartWithFixture();
    const TExtCondWeather& outdoor = examples::SeriesOfSymbol(*CurrentKVMain(), examples::plant::Outdoor);
    // Gives the row by its text in the function column, or -1, so the test does not depend on
    // where the series stands in the table.
    auto rowOf = [](TFunctionListForm* F, const QString& Text) {
        for (int r = 0; r < F->tvFunctionList->rowCount(); ++r)
            if (F->tvFunctionList->item(r, TFunctionListForm::colFunction)->text() == Text) return r;
        return -1;
    };
    QString typed = QStringLiteral("1+");
    QString caption, memoAfterHeader, memoAfterInsert;
    int rows = 0;
    // The handler has to be set up before the window is shown, because the call that shows it
    // returns only once the window is closed. What the handler sees is stored in the locals above
    // and checked afterwards.
    test::DriveModal([&](QWidget* w) {
        auto* f = dynamic_cast<TFunctionListForm*>(w);
        ASSERT_NE(f, nullptr);
        caption = f->windowTitle();
        rows = f->tvFunctionList->rowCount();
        f->Memo1->moveCursor(QTextCursor::End);
        // A header inserts nothing.
        f->tvFunctionListCellDblClick(0, TFunctionListForm::colFunction);
        memoAfterHeader = f->Formula();
        const int r = rowOf(f, outdoor.Symbol() + QStringLiteral("(_)"));
        ASSERT_GE(r, 0);
        // The column decides what is inserted. The function column gives the symbol with "(_)",
        // and the description column, used below, gives the series' name.
        f->tvFunctionListCellDblClick(r, TFunctionListForm::colFunction);
        // The caret back at the start: the name goes before the rest.
        f->Memo1->moveCursor(QTextCursor::Start);
        f->tvFunctionListCellDblClick(r, TFunctionListForm::colFunctionDescription);
        memoAfterInsert = f->Formula();
        f->Memo1->moveCursor(QTextCursor::End);
        // Both kinds of line end are used, "\n" and "\r\n", so that OK has to remove either of
        // them.
        f->Memo1->insertPlainText(QStringLiteral("\n+2\r\n+3"));
        test::ClickButton(w, QStringLiteral("OK"));
    });
    EXPECT_TRUE(ShowFunctionListForText(FlTemperature, typed, nullptr));
    EXPECT_EQ(caption, QStringLiteral("List of functions"));
    EXPECT_EQ(rows, BuildFunctionList(FlTemperature, nullptr).Count());
    EXPECT_EQ(memoAfterHeader, QStringLiteral("1+"));
    // Traced with symbol S and name N: "1+" becomes "1+S(_)" by the insertion at the end, then
    // "N1+S(_)" by the one at the start.
    EXPECT_EQ(memoAfterInsert, outdoor.GetDataName() + QStringLiteral("1+") + outdoor.Symbol() + QStringLiteral("(_)"));
    EXPECT_EQ(typed, memoAfterInsert + QStringLiteral("+2+3")) << "the lines joined with nothing between";

    // Cancel leaves the text; an edit's text changes only after OK.
    const QString before = typed;
    test::DriveModal([](QWidget* w) {
        dynamic_cast<TFunctionListForm*>(w)->Memo1->setPlainText(QStringLiteral("changed"));
        test::ClickButton(w, QStringLiteral("Cancel"));
    });
    // The result tells OK from Cancel, and on Cancel the caller's string must be left as it was
    // even though the memo was changed.
    EXPECT_FALSE(ShowFunctionListForText(FlTemperature, typed, nullptr));
    EXPECT_EQ(typed, before);
    QLineEdit edit(QStringLiteral("2*"));
    test::DriveModal([](QWidget* w) {
        auto* f = dynamic_cast<TFunctionListForm*>(w);
        f->Memo1->moveCursor(QTextCursor::End);
        f->Memo1->insertPlainText(QStringLiteral("Cycles"));
        test::ClickButton(w, QStringLiteral("OK"));
    });
    // The control's text is both the start value and the target: "2*" is shown, "Cycles" is added
    // at the end, and OK writes "2*Cycles" back.
    EXPECT_TRUE(ShowFunctionListForControl(flInletOutlet, &edit, nullptr));
    EXPECT_EQ(edit.text(), QStringLiteral("2*Cycles"));
    // The add-line wizard's list is offered to edits only.
    test::DriveModal([&rows](QWidget* w) {
        rows = dynamic_cast<TFunctionListForm*>(w)->tvFunctionList->rowCount();
        test::ClickButton(w, QStringLiteral("Cancel"));
    });
    QString wizard;
    ShowFunctionListForText(flAddLineWizard, wizard, nullptr);
    // rows still held the full count from the first window, so a zero also shows that the handler
    // ran and read the new table.
    EXPECT_EQ(rows, 0);

    // The test button tells "Formula OK" or the error.
    struct TCase {
        QString Formula;
        bool Ok;
    };
    const TCase cases[] = {{outdoor.Symbol() + QStringLiteral("(_)*2"), true}, {QStringLiteral("NOSUCHTHING(_)"), false}};
    for (const TCase& c : cases) {
        QString told;
        // One handler for each step, in order: the window, the message its test button opens, then
        // the window again. The click on the button does not return until the second handler has
        // closed the message, and the third is needed to close the window itself.
        test::DriveModals({[&](QWidget* w) {
                               auto* f = dynamic_cast<TFunctionListForm*>(w);
                               f->Memo1->setPlainText(c.Formula);
                               f->TestBtn->click();
                           },
                           [&](QWidget* m) {
                               // The texts of all labels are joined, so the check does not depend
                               // on which label of the message carries the result.
                               for (QLabel* l : m->findChildren<QLabel*>()) told += l->text();
                               test::ClickButton(m, QStringLiteral("OK"));
                           },
                           [](QWidget* w) { test::ClickButton(w, QStringLiteral("Cancel")); }});
        QString text;
        ShowFunctionListForText(FlTemperature, text, nullptr);
        EXPECT_TRUE(told.contains(c.Ok ? QStringLiteral("Formula OK") : QStringLiteral("ERROR"))) << told.toStdString();
    }
}

// What the calculation accepts in a field, its formula test accepts too.
TEST_F(FunctionLists, EachKindAcceptsWhatTheCalculationsOwnCheckAccepts)
{
    StartWithFixture();
    // Being set last, FAlt shows that the setup ran through to its end.
    ASSERT_NE(FAlt, nullptr);
    TKVMain& alt = *FAlt;
    ASSERT_NE(FStore, nullptr);
    TFuels* gas = nullptr;
    TKVSubData& fuels = Node(alt, ridFuelDataCalc);
    for (int32_t i = 0; i < fuels.SubData().Count(); ++i)
        if (auto* f = dynamic_cast<TFuels*>(fuels.SubData().Items(i).BaseData()); f && f->GetDataName() == examples::plant::Gas) gas = f;
    ASSERT_NE(gas, nullptr);
    const QString outdoor = examples::plant::Outdoor + QStringLiteral("(_)");
    // A common pool for all fields. Some formulas fit only certain kinds, such as Cycles or Tt(_),
    // so each field accepts its own subset; the last one is to be refused everywhere.
    const QStringList formulas = {outdoor + QStringLiteral("*2"),
                                  QStringLiteral("max(1;2)"),
                                  QStringLiteral("MinContent(_)+FullContent(_)"),
                                  QStringLiteral("Cycles*2"),
                                  QStringLiteral("Tt(_)-Ta(_)+V*h"),
                                  QStringLiteral("TSMean(") + examples::plant::Outdoor + QStringLiteral(";_-1;_)"),
                                  QStringLiteral("Import(SPOT)"),
                                  QStringLiteral("NOSUCHTHING(_)")};
    // Turns a set of symbols into a yes-or-no check. Each formula gets a new expression, so
    // nothing carries over from the one before, and an exception counts as a refusal. Setup is
    // copied into the returned function because that function outlives this call.
    auto silent = [](const std::function<void(TKXArtExpression&)>& Setup) {
        return [Setup](const QString& F) {
            TKXArtExpression e;
            Setup(e);
            e.SetSilent(true);
            try {
                return e.Test(F);
            } catch (const std::exception&) {
                return false;
            }
        };
    };
    // Pairs the kind and item given to the window's formula test with the check that the
    // calculation itself makes for the same field.
    struct TCase {
        const char* Field;
        TFlFrom Kind;
        TPersistent* Item;
        std::function<bool(const QString&)> Calculation;
    };
    const TCase cases[] = {
        {"payment", FlEco, nullptr, silent([](TKXArtExpression& e) { SetUpPaymentSymbols(e); })},
        {"time-series function", FlTSFunc, nullptr, [](const QString& F) { return GetExtCondCalc()->FormularsArtOkNew(true, F); }},
        {"fuel", flFuels, gas, [gas](const QString& F) { return gas->FormularOK(F, true); }},
        {"market", flMarket, nullptr, [](const QString& F) { return TPriorityPeriods::FormularOK(F, true); }},
        {"heat pump", FlHeatPump, nullptr, [](const QString& F) { return THeatPumpData::TestFormulaOK(F, true); }},
        {"storage loss", FlStorageLoss, FStore, [this](const QString& F) { return FStore->LossFormularOK(F); }},
        {"storage content", flStorageContent, FStore, [this](const QString& F) { return FStore->FormularOK(F, true); }},
        {"capacity with cycles", flInletOutlet, FBattery,
         [this](const QString& F) { return StorageCapacityFormulaOK(*FBattery, F); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Field);
        int accepted = 0;
        for (const QString& f : formulas) {
            // The comparison goes one way: what the calculation accepts must pass the window's
            // test. A formula that only the window accepts is not reported, apart from the unknown
            // name tested after the loop.
            const bool calc = c.Calculation(f);
            accepted += calc;
            if (calc) {
                EXPECT_TRUE(TestFormulaText(c.Kind, f, c.Item, true)) << f.toStdString();
            }
        }
        // Keeps the loop from passing with nothing checked: if the calculation refused every
        // formula, no comparison above would run.
        EXPECT_GE(accepted, 2) << "the calculation accepts the series and the standard functions";
        EXPECT_FALSE(TestFormulaText(c.Kind, QStringLiteral("NOSUCHTHING(_)"), c.Item, true));
    }
    // Fields whose calculation reads the formula from the item: a line's capacity and
    // loss, and a unit's power curve (compiled with the calculation's own symbols).
    TEnergyPlant* boiler = nullptr;
    TKVSubData& units = Node(alt, ridEnergyPlantCalc);
    for (int32_t i = 0; i < units.SubData().Count(); ++i)
        if (auto* u = dynamic_cast<TEnergyPlant*>(units.SubData().Items(i).BaseData()); u && u->GetDataName() == QLatin1String("Boiler"))
            boiler = u;
    ASSERT_NE(boiler, nullptr);
    // The formula under test goes into the gas input at the first point of the boiler's power
    // curve, so this pointer is into the boiler's own data.
    TPowerCurveElement* gasIn = boiler->State0()->PowerCurve().Items(0).energyTypes().getInputelementByType(examples::plant::Gas);
    ASSERT_NE(gasIn, nullptr);
    TObjectStringList demandSymbols;
    GetDemandCalc()->DemandSymbols(demandSymbols);
    ASSERT_GT(demandSymbols.Count(), 0);
    // Numbers use a decimal comma and arguments a semicolon, as in "0,01" and "max(1;2)". The
    // demand's symbol is taken from the calculation, since its text depends on the plant.
    const QStringList own = {QStringLiteral("abs(") + outdoor + QStringLiteral(")+1"), demandSymbols.Strings[0] + QStringLiteral("(_)+1"),
                             QStringLiteral("Cap(_)*0,01"), QStringLiteral("max(1;2)"), QStringLiteral("NOSUCHTHING(_)")};
    // Here Calculation first writes the formula into the item and then lets the item check itself,
    // so each call changes the plant and the order of the cases matters.
    struct TItemCase {
        const char* Field;
        TFlFrom Kind;
        TPersistent* Item;
        std::function<bool(const QString&)> Calculation;
    };
    const TItemCase itemCases[] = {
        {"line capacity", FLTransCapacity, FLine,
         [this](const QString& F) {
             FLine->SetCapacityEx(F);
             // The empty argument is deliberate: the formula to check is the one just stored in
             // the line.
             return FLine->CapacityFormularOK(QString());
         }},
        {"line loss", FLTransLoss, FLine,
         [this](const QString& F) {
             // Needed because of the case before: it leaves the last formula it tried,
             // NOSUCHTHING(_), as the line's capacity, and a loss that reads Cap would then fail
             // for the wrong reason.
             FLine->SetCapacity(5);  // "Cap" reads a capacity that evaluates
             FLine->SetLossEx(F);
             return FLine->FormularWithLossOK(QString());
         }},
        {"power curve", FLEUnit, boiler,
         [&](const QString& F) {
             gasIn->SetUseEX(true);
             gasIn->SetValueEx(F);
             // The calculation reports problems as text, so an empty result means that the curve's
             // formula was accepted.
             return GetEnergyPlantCalc()->UpdatePowerUnitsInAllPowercurves(boiler, true).isEmpty();
         }},
    };
    for (const TItemCase& c : itemCases) {
        SCOPED_TRACE(c.Field);
        int accepted = 0;
        for (const QString& f : own)
            if (c.Calculation(f)) {
                ++accepted;
                EXPECT_TRUE(TestFormulaText(c.Kind, f, c.Item, true)) << f.toStdString();
            }
        EXPECT_GE(accepted, 2);
        EXPECT_FALSE(TestFormulaText(c.Kind, QStringLiteral("NOSUCHTHING(_)"), c.Item, true));
    }
    // The loss of a line reads its capacity, as the calculation's loss formula does.
    FLine->SetLossEx(QStringLiteral("Cap(_)*0,01"));
    // The capacity is still the 5 set by the loss case, so this loss has a value to read: 5 times
    // 0,01 is 0,05.
    EXPECT_TRUE(FLine->FormularWithLossOK(QString()));
    EXPECT_TRUE(TestFormulaText(FLTransLoss, QStringLiteral("Cap(_)*0,01"), FLine, true));
    // The same text is refused for the capacity field: Cap is a name for the loss only, so the
    // kind, and not the item, decides here.
    EXPECT_FALSE(TestFormulaText(FLTransCapacity, QStringLiteral("Cap(_)*0,01"), FLine, true));
    // An inlet/outlet storage's content field: both content variables and the cycles.
    FStore->SetUseCharging(true);
    // One formula with all three names, so it passes only if the content variables and the cycles
    // are known at the same time.
    EXPECT_TRUE(TestFormulaText(flStorageContent, QStringLiteral("MinContent(_)+FullContent(_)+Cycles"), FStore, true));
    EXPECT_TRUE(Texts(BuildFunctionList(flStorageContent, FStore)).contains("# Cycles"));
    // With the flag off again, the test refuses Cycles just as the list for this store left the
    // section out before, so list and formula test follow the same state of the item.
    FStore->SetUseCharging(false);
    EXPECT_FALSE(TestFormulaText(flStorageContent, QStringLiteral("Cycles"), FStore, true));
}

}  // namespace
}  // namespace kx
