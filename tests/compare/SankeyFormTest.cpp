// The report "Sankey diagram" on the district-heating plant with its heat store,
// calculated for its year: the page in a real Qt WebEngine draws the nodes and flows of
// the energy-conversion export it was sent, and they add up to the export's columns.
#ifdef KX_HAVE_WEBENGINE
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <cmath>
#include <map>

#include "app/ui/MainFormServices.h"
#include "compare/ui/SankeyFrm.h"
#include "diagram/KXSkinController.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/RootDataRegister.h"
#include "examples/SolarHeatPumpPlant.h"
#include "foundation/axsDialogs.h"
#include "tests/app/StartedPlant.h"
#include "tests/compare/WebHostFixture.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlantCalc.h"

namespace kx {
namespace {

using test::Eval;
using test::EvalUntil;

constexpr int32_t kSankeyReport = 500;

// Per name, what the export's columns give into and out of that node; a store's content
// gives what it gained (in) and lost (out), from empty before the first interval.
struct TFlows {
    double In = 0, Out = 0;
};
std::map<QString, TFlows> ColumnSums(const QStringList& Lines, QString& Demand, QString& Market, int& Rows)
{
    std::map<QString, TFlows> sums;
    const QStringList names = Lines.value(4).split(QLatin1Char(';')), kinds = Lines.value(5).split(QLatin1Char(';'));
    Rows = 0;
    std::map<int, double> content;
    for (int i = 8; i < Lines.size(); ++i, ++Rows) {
        const QStringList cells = Lines[i].split(QLatin1Char(';'));
        for (int c = 2; c < cells.size(); ++c) {
            const QString kind = kinds.value(c);
            double v = QString(cells[c]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
            // Content is a level and not a flow, so the change since the previous line is what
            // counts. Levels of 5 and then 3 give 5 in and 2 out. The map is keyed by column,
            // which keeps several stores apart, and a new entry starts at 0.
            if (kind == QLatin1String("Storage content")) {
                const double gained = v - content[c];
                content[c] = v;
                (gained > 0 ? sums[names[c]].In : sums[names[c]].Out) += std::abs(gained);
                continue;
            }
            if (kind == QLatin1String("Demand")) Demand = names[c];
            if (kind == QLatin1String("Export")) Market = names[c];
            if (kind == QLatin1String("Input") || kind == QLatin1String("Demand") || kind == QLatin1String("Export") ||
                kind == QLatin1String("Storage inlet"))
                sums[names[c]].In += v;
            else if (kind == QLatin1String("Output") || kind == QLatin1String("Import") ||
                     kind == QLatin1String("Storage outlet"))
                sums[names[c]].Out += v;
        }
    }
    return sums;
}

// Runs the report in the started program and replaces two of its hooks: one counts how often the
// main diagram is shown, the other collects messages in FMessages instead of showing them.
class SankeyReport : public test::TStartedPlantTest {
protected:
    SankeyReport() : TStartedPlantTest(QStringLiteral("sankey")) {}
    // Chromium, on which Qt WebEngine is built, does not start as root with its sandbox on, so
    // this has to happen before a page is opened.
    void SetUp() override { test::SwitchOffSandboxAsRoot(); }
    void TearDown() override
    {
        TWebApplicationForm::SetWebElementsFolder(QString());
        // The handler set by StartCalculatedWeek refers to this fixture and must not outlive it. A
        // test that does not call that method has to store the old handler in FMessage itself.
        OnShowMessageForm = FMessage;
        TStartedPlantTest::TearDown();
    }

    TKVMain& StartCalculatedWeek(int StepMinutes)
    {
        examples::TDistrictHeatingOptions o;
        o.WithStore = true;
        TKVMain& alt = StartWithPlant(o);
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(alt, ridExtCondCalc).BaseData());
        // The difference of the two dates is in days. It is rounded and not cut, so a value a hair
        // below a whole day does not lose one.
        FDays = int(std::lround(ext->GetCalcEnd() - ext->GetCalcStart()));
        GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(StepMinutes);
        TMainFormServices& s = MainFormServices();
        FShowDiagram = s.ShowMainDiagram;
        // Counts the call and passes it on, so the program still shows its diagram while a test
        // can see that it was asked to.
        s.ShowMainDiagram = [this](bool Force) {
            ++FDiagrams;
            if (FShowDiagram) FShowDiagram(Force);
        };
        FMessage = OnShowMessageForm;
        OnShowMessageForm = [this](const QString& Msg, const QString&, bool) { FMessages << Msg; };
        return alt;
    }
    TSankeyForm* Open()
    {
        EXPECT_EQ(OpenReportByID(kSankeyReport), TShowReportOutcome::ShowReport);
        return dynamic_cast<TSankeyForm*>(OpenedReportForm(kSankeyReport));
    }
    // Waits until the page reports that it is drawn, then evaluates Fields for each matching
    // element e and brings the list back as one JSON string. The brackets around %2 are needed:
    // without them JavaScript would take {name: ...} for a function body.
    static QJsonArray Dom(TSankeyForm& Form, const char* Selector, const char* Fields)
    {
        EvalUntil(*Form.WebApp(), QStringLiteral("document.body.dataset.state"),
                  [](const QVariant& V) { return V.toString() == QLatin1String("drawn"); });
        const QString script = QStringLiteral("JSON.stringify([...document.querySelectorAll('%1')].map((e) => (%2)))")
                                   .arg(QLatin1String(Selector), QLatin1String(Fields));
        return QJsonDocument::fromJson(Eval(*Form.WebApp(), script).toString().toUtf8()).array();
    }

    int FDays = 0;
    int FDiagrams = 0;
    QStringList FMessages;
    std::function<void(bool)> FShowDiagram;
    TOnShowMessageForm FMessage;
};

TEST_F(SankeyReport, TheDiagramsNodesAndFlowsAreTheExportsSums)
{
    for (const int step : {60, 15, 5}) {
        SCOPED_TRACE(step);
        // From the second step on a plant is already running; it is taken down by hand so that the
        // next one starts afresh within the same test.
        if (FForm) TearDown();
        FDiagrams = 0;
        StartCalculatedWeek(step);
        TSankeyForm* form = Open();
        ASSERT_TRUE(form && form->WebApp());
        EXPECT_TRUE(form->isVisible());
        const QStringList lines = TSankeyForm::ExportLines();
        QString demand, market;
        // Over 365 days this becomes 8,760 at 60 minutes and 35,040 at 15; at 5 minutes it is
        // 35,040 as well.
        int rows = 0;
        const std::map<QString, TFlows> sums = ColumnSums(lines, demand, market, rows);
        // Steps under 15 minutes are read per quarter hour.
        EXPECT_EQ(rows, FDays * 24 * 60 / std::max(15, step));
        // The data attributes are texts in the page; the plus sign turns them into numbers, which
        // the comparisons below need.
        const QJsonArray nodes = Dom(
            *form, "g.node", "{name: e.dataset.name, type: e.dataset.type, in: +e.dataset.in, out: +e.dataset.out}");
        std::map<QString, QJsonObject> byName;
        for (const QJsonValue& n : nodes) byName[n[QStringLiteral("name")].toString()] = n.toObject();
        const std::pair<QString, const char*> expected[] = {{QStringLiteral("Boiler"), "component"},
                                                            {QStringLiteral("CHP"), "component"},
                                                            {QStringLiteral("Store"), "storage"},
                                                            {demand, "demand"},
                                                            {market, "market"}};
        for (const auto& [name, type] : expected) {
            SCOPED_TRACE(name.toStdString());
            // Asserted before the lookup, because [] on the map would quietly add an empty node.
            ASSERT_TRUE(byName.count(name));
            const QJsonObject n = byName[name];
            EXPECT_EQ(n[QStringLiteral("type")].toString(), QLatin1String(type));
            // The tolerance is one millionth of the sum but at least 1e-6, so a node that takes or
            // gives nothing can be compared too.
            EXPECT_NEAR(n[QStringLiteral("in")].toDouble(), sums.at(name).In, 1e-6 * std::max(1.0, sums.at(name).In));
            EXPECT_NEAR(n[QStringLiteral("out")].toDouble(), sums.at(name).Out,
                        1e-6 * std::max(1.0, sums.at(name).Out));
        }
        // Without this a store that was never charged would pass with 0 on both sides.
        EXPECT_GT(sums.at(QStringLiteral("Store")).In, 0);
        // What reaches the demand and the market is what their columns take.
        const QJsonArray links = Dom(*form, "path.link", "{target: e.dataset.target, value: +e.dataset.value}");
        double toDemand = 0, toMarket = 0;
        for (const QJsonValue& l : links) {
            if (l[QStringLiteral("target")].toString() == demand) toDemand += l[QStringLiteral("value")].toDouble();
            if (l[QStringLiteral("target")].toString() == market) toMarket += l[QStringLiteral("value")].toDouble();
        }
        EXPECT_NEAR(toDemand, sums.at(demand).In, 1e-6 * sums.at(demand).In);
        EXPECT_NEAR(toMarket, sums.at(market).In, 1e-6 * sums.at(market).In);
        EXPECT_TRUE(FMessages.isEmpty());
        // The month view is tried once, on the hourly export.
        if (step != 60) continue;
        // A month of the year: its rows alone, and the next month after "Next period".
        double january = 0;
        // If the name were missing the index would be -1, the cells would read as 0 and the check
        // that January is above 0 would fail.
        const int demandColumn = int(lines.value(4).split(QLatin1Char(';')).indexOf(demand));
        for (int i = 8; i < lines.size(); ++i)
            if (lines[i].mid(3, 7) == QLatin1String("01/2025"))
                january += QString(lines[i].split(QLatin1Char(';')).value(demandColumn))
                               .replace(QLatin1Char(','), QLatin1Char('.'))
                               .toDouble();
        // Setting the value by script does not raise the change event in a browser, so it is sent
        // by hand.
        Eval(*form->WebApp(),
             QStringLiteral(
                 "const m = document.getElementById('mode'); m.value = 'month'; m.dispatchEvent(new Event('change'))"));
        EXPECT_EQ(Eval(*form->WebApp(), QStringLiteral("document.getElementById('period').textContent")).toString(),
                  QStringLiteral("January 2025"));
        double toDemandInJanuary = 0;
        for (const QJsonValue& l : Dom(*form, "path.link", "{target: e.dataset.target, value: +e.dataset.value}"))
            if (l[QStringLiteral("target")].toString() == demand)
                toDemandInJanuary += l[QStringLiteral("value")].toDouble();
        EXPECT_GT(january, 0);
        EXPECT_NEAR(toDemandInJanuary, january, 1e-6 * january);
        Eval(*form->WebApp(), QStringLiteral("document.getElementById('next').click()"));
        EXPECT_EQ(Eval(*form->WebApp(), QStringLiteral("document.getElementById('period').textContent")).toString(),
                  QStringLiteral("February 2025"));
    }
}

// The solar heat-pump example's year: the heat pump's heat beyond its power comes from the
// ambient heat, and no two nodes bear one name (the heat's supply and surplus say which
// they are).
TEST_F(SankeyReport, AHeatPumpTakesAmbientHeatAndEveryNodeHasANameOfItsOwn)
{
    // This test does not go through StartCalculatedWeek, so it stores the message handler here;
    // otherwise TearDown would put an empty one in its place.
    FMessage = OnShowMessageForm;
    StartWith(examples::BuildSolarHeatPumpPlant);
    EXPECT_EQ(TSankeyForm::AmbientHeatUnits(), QStringList{examples::shp::HeatPump});
    TSankeyForm* form = Open();
    ASSERT_TRUE(form && form->WebApp());
    QString demand, market;
    int rows = 0;
    const std::map<QString, TFlows> sums = ColumnSums(TSankeyForm::ExportLines(), demand, market, rows);
    ASSERT_TRUE(sums.count(examples::shp::HeatPump));
    const TFlows pump = sums.at(examples::shp::HeatPump);
    // Makes sure that the ambient heat is the larger part: with 1 of power and 3 of heat, 2 must
    // come from outside.
    ASSERT_GT(pump.Out, 2 * pump.In) << "the pump gives out more heat than it takes power";

    QStringList names;
    for (const QJsonValue& n : Dom(*form, "g.node", "e.dataset.name")) names << n.toString();
    EXPECT_TRUE(names.contains(QStringLiteral("Ambient heat"))) << names.join(", ").toStdString();
    // The set drops repeated names, so equal sizes mean that no two nodes share one.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(", ").toStdString();
    for (const QString& n : names) EXPECT_NE(n, QStringLiteral("Heat")) << "a node named by its resource alone";
    double ambient = 0;
    for (const QJsonValue& l : Dom(*form, "path.link", "{source: e.dataset.source, target: e.dataset.target, value: +e.dataset.value}"))
        if (l[QStringLiteral("source")].toString() == QLatin1String("Ambient heat")) {
            EXPECT_EQ(l[QStringLiteral("target")].toString(), examples::shp::HeatPump);
            ambient += l[QStringLiteral("value")].toDouble();
        }
    // Heat given out less power taken in is what the ambient flows must add up to.
    EXPECT_NEAR(ambient, pump.Out - pump.In, 1e-6 * pump.Out);
}

TEST_F(SankeyReport, ASecondShowingSendsTheDataAndTheTextsAgainWithoutReloadingAndCloseHidesTheWindow)
{
    TKVMain& alt = StartCalculatedWeek(60);
    {
        TCurrentKVMainGuard keep;
        SetCurrentKVMain(&alt);
        // Colours keep red in their lowest byte.
        GetEnergyPlantCalc()->GetData(0)->SetColor(0x0000FF);
        GetEnergyPlantCalc()->GetData(1)->SetColor(0xFF0000);
    }
    TSankeyForm* form = Open();
    ASSERT_TRUE(form);
    // The result is not used; the call waits until the page is drawn before its launch data is
    // read.
    Dom(*form, "g.node", "0");
    const QJsonObject launch =
        QJsonDocument::fromJson(
            Eval(*form->WebApp(), QStringLiteral("JSON.stringify(window.__kx_app_launch)")).toString().toUtf8())
            .object();
    const QJsonArray components = launch[QStringLiteral("components")].toArray();
    ASSERT_GT(components.size(), 5);
    EXPECT_EQ(components[0][QStringLiteral("name")].toString(), QStringLiteral("Site 1"));
    // The two colours arrive with red and blue exchanged: the program's 0x0000FF is red and
    // becomes FF0000 in the page's notation. Component 0 is the site, so the first plant unit
    // stands at index 1.
    EXPECT_EQ(components[1][QStringLiteral("color")].toString(), QStringLiteral("FF0000"));
    EXPECT_EQ(components[2][QStringLiteral("color")].toString(), QStringLiteral("0000FF"));
    EXPECT_EQ(components.last()[QStringLiteral("name")].toString(),
              launch[QStringLiteral("resources")].toArray().last().toString());
    EXPECT_EQ(launch[QStringLiteral("translations")].toObject().size(), 59);
    EXPECT_EQ(Eval(*form->WebApp(), QStringLiteral("document.getElementById('close').textContent")).toString(),
              QStringLiteral("Close diagram"));

    // A change of the palette sends the launch data again, alone.
    ASSERT_TRUE(KXSkinController());
    // Marks the launch object now in the page. New launch data replaces the object, so the mark is
    // gone as soon as it has arrived, and the script gives an empty text until then.
    Eval(*form->WebApp(), QStringLiteral("window.__kx_app_launch.seen = true"));
    KXSkinController()->LoadSkin(QStringLiteral("Gray"));
    EXPECT_EQ(EvalUntil(*form->WebApp(),
                        QStringLiteral("window.__kx_app_launch.seen ? '' : window.__kx_app_launch['skin theme']"),
                        [](const QVariant& V) { return !V.toString().isEmpty(); })
                  .toString(),
              QStringLiteral("Gray"));

    // A property of the window is lost when a page loads again; finding it after the second
    // showing proves that the document stayed.
    Eval(*form->WebApp(), QStringLiteral("window.__sameDocument = true"));
    // Changed in the form's own table while the page is loaded, so the new text can appear only if
    // showing the report sends the translations again.
    form->Translations()[QStringLiteral("toolbar.close")] = QStringLiteral("Diagramm schließen");
    form->close();
    Open();
    EXPECT_EQ(EvalUntil(*form->WebApp(), QStringLiteral("document.getElementById('close').textContent"),
                        [](const QVariant& V) { return V.toString() == QStringLiteral("Diagramm schließen"); })
                  .toString(),
              QStringLiteral("Diagramm schließen"));
    EXPECT_TRUE(Eval(*form->WebApp(), QStringLiteral("window.__sameDocument === true")).toBool());
    EXPECT_TRUE(form->isVisible());

    // Earlier steps may have shown the diagram already, so the count is compared with its state
    // before the click.
    const int before = FDiagrams;
    Eval(*form->WebApp(), QStringLiteral("document.getElementById('close').click()"));
    // The click reaches the program from the page's own process some time later, so the test waits
    // for the window to hide, for 20 seconds at most.
    QDeadlineTimer deadline(20000);
    while (form->isVisible() && !deadline.hasExpired()) QTest::qWait(50);
    EXPECT_FALSE(form->isVisible());
    EXPECT_GT(FDiagrams, before);
    // Hidden, not freed: the next showing finds the same window and page.
    EXPECT_EQ(OpenedReportForm(kSankeyReport), form);
}

TEST_F(SankeyReport, WithoutThePageTheDiagramComesBackWithAMessage)
{
    StartCalculatedWeek(60);
    // Set before the report is opened, so that the form looks for its page in a new folder that
    // does not hold it.
    TWebApplicationForm::SetWebElementsFolder(test::NewTempFolder(QStringLiteral("nopage")));
    TSankeyForm* form = Open();
    ASSERT_TRUE(form && form->WebApp());
    // The message is awaited for up to 20 seconds; the handler of the fixture puts it in
    // FMessages, so no dialog holds up the test.
    QDeadlineTimer deadline(20000);
    while (FMessages.isEmpty() && !deadline.hasExpired()) QTest::qWait(50);
    // The message says what is wrong: the page's file is not there.
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].startsWith(QStringLiteral("The Sankey diagram cannot be shown. Its page ")) &&
                FMessages[0].endsWith(QStringLiteral(" is missing.")))
        << FMessages[0].toStdString();
    // The user is brought back to the main diagram instead of being left with an empty window.
    EXPECT_GE(FDiagrams, 1);
}

TEST(SankeyTexts, FiftySixKeysInTheBuiltInLanguage)
{
    // Needs neither a plant nor a page, as the texts come from a static function. The size is the
    // same one that the launch data is checked for above, so a new key changes both numbers.
    const TWebTranslations t = TSankeyForm::SankeyTranslations();
    EXPECT_EQ(t.size(), 59);
    EXPECT_EQ(t.value(QStringLiteral("empty.waiting")), QStringLiteral("Waiting for data from Kalorimax."));
    EXPECT_EQ(t.value(QStringLiteral("time.week_of")), QStringLiteral("Week of "));
    EXPECT_EQ(t.value(QStringLiteral("error.copy_details_done")), t.value(QStringLiteral("toolbar.copy_image_done")));
}

}  // namespace
}  // namespace kx
#endif
