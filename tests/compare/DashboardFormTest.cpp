// The report "Export Dashboard" on the district-heating plant with two alternatives made
// from it, calculated: in a real Qt WebEngine the page lists the alternatives, a module
// added by clicks is stored in the project, and the project saved and opened again
// shows it again; the layout goes to the page once per project file.
#include <gtest/gtest.h>

#include "compare/ui/ExportDashboardFrm.h"
#include "compare/ui/SankeyFrm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/RepFormDataRegister.h"
#include "foundation/axsDialogs.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <vector>

#ifdef KX_HAVE_WEBENGINE
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include "tests/compare/WebHostFixture.h"
#endif

namespace kx {
namespace {

constexpr int32_t kDashboardReport = 501;

TEST(DashboardLayout, TheStoredTextGoesToThePageTrimmedOrAsAnEmptyObject)
{
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("{}")},
        {QStringLiteral(" \r\n\t "), QStringLiteral("{}")},
        {QStringLiteral("\n  {\"modules\":[]}\r\n "), QStringLiteral("{\"modules\":[]}")},
        {QStringLiteral("\x01[1,2]\x1f"), QStringLiteral("[1,2]")},
        {QStringLiteral("not a layout"), QStringLiteral("{}")},
        {QStringLiteral("{\"modules\":["), QStringLiteral("{}")},
        {QStringLiteral("42"), QStringLiteral("{}")},
    };
    for (const auto& [stored, sent] : cases)
        EXPECT_EQ(TDashboardReportForm::LayoutPayload(stored), sent) << stored.toStdString();
}

TEST(DashboardTexts, TheSankeyTextsAndTwoHundredOfTheDashboard)
{
    const TWebTranslations t = TDashboardReportForm::DashboardTranslations();
    const TWebTranslations sankey = TSankeyForm::SankeyTranslations();
    EXPECT_EQ(t.size(), 259);
    EXPECT_EQ(sankey.size(), 59);
    int dash = 0;
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
        dash += it.key().startsWith(QLatin1String("dash.")) ? 1 : 0;
    }
    EXPECT_EQ(dash, 200);
    for (auto it = sankey.cbegin(); it != sankey.cend(); ++it) EXPECT_EQ(t.value(it.key()), it.value());
    const std::pair<const char*, QString> texts[] = {
        {"dash.add.button", QStringLiteral("Add")},
        {"dash.layout.download", QStringLiteral("Download as JSON")},
        {"dash.table.no_compare", QStringLiteral("Tables aren\u2019t supported in Compare mode yet")},
        {"dash.fp.empty", QStringLiteral("No formulas yet. Click \"+ Add formula\" below to start.")},
        {"dash.tpl.production", QStringLiteral("Production of {resource}")},
        {"dash.size.w3", QStringLiteral("3/4 width")},
        {"dash.zoom.unit_tip", QStringLiteral("Zoom to one period unit")},
        {"dash.x", QStringLiteral("Showing {n} items")},
    };
    for (const auto& [key, text] : texts) EXPECT_EQ(t.value(QLatin1String(key)), text) << key;
}

// The dashboard's hourly exports are kept in the project file with each calculated
// alternative (a reopened project holds no hourly series): opened again, the dashboard
// needs no calculation and sends the same figures; unzip reads the entries; a file
// without them (an older one) loads as before and the dashboard asks for the calculation;
// a changed alternative is calculated again and keeps nothing until it is.
class DashboardKeptResults : public test::TStartedPlantTest {
protected:
    DashboardKeptResults() : TStartedPlantTest(QStringLiteral("dashboardkept")) {}
    // Whether the dashboard needs each alternative calculated before it shows.
    static std::vector<bool> NeedsCalculation()
    {
        TDashboardReportForm form;
        std::vector<bool> needs;
        TCurrentKVMainGuard keep;
        for (int32_t i = 0; i < KVMainList().Count(); ++i) {
            SetCurrentKVMain(KVMainList().Items(i));
            needs.push_back(form.NeedCalculationUncond());
        }
        return needs;
    }
    // The message without the exports' stamp lines (when each export was made).
    static QString Figures(QString Message)
    {
        return Message.remove(QRegularExpression(QStringLiteral("Export (energy|economy);[^\\\\\"]*")));
    }
};

TEST_F(DashboardKeptResults, AReopenedProjectShowsTheKeptExportsWithoutCalculating)
{
    StartWithPlant();
    FForm->btCreateAlternativeClick();
    ASSERT_EQ(KVMainList().Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SetCurrentKVMain(KVMainList().Items(i));
        ASSERT_TRUE(KVMainList().Items(i)->Calculate());
    }
    SetCurrentKVMain(KVMainList().Items(0));
    EXPECT_EQ(NeedsCalculation(), (std::vector<bool>{false, false}));
    const QString calculated = TDashboardReportForm::DashboardDataMessage();
    const QJsonArray alts = QJsonDocument::fromJson(calculated.toUtf8()).object().value(QStringLiteral("alternatives")).toArray();
    ASSERT_EQ(alts.size(), 2);
    const QString file = FDir + QStringLiteral("/kept.kxpx");
    KVMainList().Save(file, false);

    // The entries as an outside tool reads them: compressed, the export's text.
    const QString listing = QString::fromUtf8(test::RunTool(QStringLiteral("unzip"), {QStringLiteral("-v"), file}));
    for (const char* e : {"Results/000/DashboardEnergy.csv", "Results/000/DashboardEconomy.csv",
                          "Results/001/DashboardEnergy.csv", "Results/001/DashboardEconomy.csv"})
        EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("Defl:N .*%1").arg(QRegularExpression::escape(QLatin1String(e))))))
            << e << "\n" << listing.toStdString();
    const QString energy = QString::fromUtf8(test::RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("Results/001/DashboardEnergy.csv")}));
    EXPECT_EQ(energy, alts[1].toObject().value(QStringLiteral("energy")).toString());

    // Opened again: no hourly series, yet nothing to calculate, and the same figures.
    ASSERT_TRUE(FForm->LoadProject(file, false));
    ASSERT_EQ(KVMainList().Count(), 2);
    EXPECT_TRUE(TSankeyForm::PlantResultsMissing());
    EXPECT_EQ(NeedsCalculation(), (std::vector<bool>{false, false}));
    EXPECT_EQ(Figures(TDashboardReportForm::DashboardDataMessage()), Figures(calculated));
    // Saved again without calculating, the file keeps them still.
    const QString again = FDir + QStringLiteral("/again.kxpx");
    KVMainList().Save(again, false);
    ASSERT_TRUE(FForm->LoadProject(again, false));
    EXPECT_EQ(NeedsCalculation(), (std::vector<bool>{false, false}));
    EXPECT_EQ(Figures(TDashboardReportForm::DashboardDataMessage()), Figures(calculated));

    // A changed alternative is calculated again; saved uncalculated it keeps nothing.
    KVMainList().Items(1)->ForceCalulation = true;
    EXPECT_EQ(NeedsCalculation(), (std::vector<bool>{false, true}));
    const QString changed = FDir + QStringLiteral("/changed.kxpx");
    KVMainList().Save(changed, false);
    const QString changedListing = QString::fromUtf8(test::RunTool(QStringLiteral("unzip"), {QStringLiteral("-l"), changed}));
    EXPECT_TRUE(changedListing.contains(QLatin1String("Results/000/DashboardEnergy.csv")));
    EXPECT_FALSE(changedListing.contains(QLatin1String("Results/001/"))) << changedListing.toStdString();

    // A file without them, as an older program wrote it, loads, and the dashboard asks.
    const QString older = FDir + QStringLiteral("/older.kxpx");
    ASSERT_TRUE(QFile::copy(file, older));
    test::RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-d"), older, QStringLiteral("Results/*")});
    ASSERT_FALSE(QString::fromUtf8(test::RunTool(QStringLiteral("unzip"), {QStringLiteral("-l"), older})).contains(QLatin1String("Results/")));
    ASSERT_TRUE(FForm->LoadProject(older, false));
    ASSERT_EQ(KVMainList().Count(), 2);
    EXPECT_EQ(NeedsCalculation(), (std::vector<bool>{true, true}));
}

#ifdef KX_HAVE_WEBENGINE
using test::Eval;
using test::EvalUntil;

class DashboardReport : public test::TStartedPlantTest {
protected:
    DashboardReport() : TStartedPlantTest(QStringLiteral("dashboard")) {}
    void SetUp() override { test::SwitchOffSandboxAsRoot(); }
    void TearDown() override
    {
        TWebApplicationForm::SetWebElementsFolder(QString());
        TStartedPlantTest::TearDown();
    }
    // The plant and two alternatives made from it by "Create alternative".
    void StartThree()
    {
        StartWithPlant();
        FForm->btCreateAlternativeClick();
        FForm->btCreateAlternativeClick();
        ASSERT_EQ(KVMainList().Count(), 3);
    }
    TDashboardReportForm* Open()
    {
        EXPECT_EQ(OpenReportByID(kDashboardReport), TShowReportOutcome::ShowReport);
        auto* form = dynamic_cast<TDashboardReportForm*>(OpenedReportForm(kDashboardReport));
        if (form && form->WebApp())
            EvalUntil(*form->WebApp(), QStringLiteral("document.body.dataset.state"),
                      [](const QVariant& V) { return V.toString() == QLatin1String("data"); });
        return form;
    }
    static int Count(TDashboardReportForm& Form, const char* Attribute)
    {
        return Eval(*Form.WebApp(), QStringLiteral("+(document.body.dataset.%1 || 0)").arg(QLatin1String(Attribute)))
            .toInt();
    }
    static QStringList Texts(TDashboardReportForm& Form, const char* Selector)
    {
        const QString script =
            QStringLiteral("JSON.stringify([...document.querySelectorAll('%1')].map((e) => e.textContent))")
                .arg(QLatin1String(Selector));
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(Eval(*Form.WebApp(), script).toString().toUtf8()).array())
            out << v.toString();
        return out;
    }
    static void Click(TDashboardReportForm& Form, const QString& Selector)
    {
        Eval(*Form.WebApp(), QStringLiteral("document.querySelector(%1).click()").arg(Selector));
    }
    static void WaitUntil(const std::function<bool()>& Done)
    {
        QDeadlineTimer deadline(10000);
        while (!Done() && !deadline.hasExpired()) QTest::qWait(20);
    }
};

TEST_F(DashboardReport, APageOfEveryAlternativeKeepsAModuleAddedByClicksInTheProject)
{
    StartThree();
    // A name the message must escape.
    KVMainList().Items(2)->SetAltName(QStringLiteral("Say \"hi\" \\ to\tthe store"));
    TKVMain* current = KVMainList().Items(1);
    SetCurrentKVMain(current);
    // The two new alternatives hold no hourly results yet: the person agrees to calculate them.
    test::DriveModal([](QWidget* Modal) { test::ClickButton(Modal, QStringLiteral("Yes")); });
    TDashboardReportForm* form = Open();
    ASSERT_TRUE(form && form->WebApp());
    EXPECT_EQ(CurrentKVMain(), current);
    QStringList names;
    for (int i = 0; i < 3; ++i) names << KVMainList().Items(i)->GetAltName();
    EXPECT_EQ(Texts(*form, ".alt-name"), names);
    EXPECT_EQ(Count(*form, "dataCount"), 1);
    EXPECT_EQ(Count(*form, "layoutCount"), 1);
    // Every alternative's hourly exports reached the page: the boiler's heat is a variable.
    const QJsonArray data = QJsonDocument::fromJson(TDashboardReportForm::DashboardDataMessage().toUtf8())
                                .object()
                                .value(QStringLiteral("alternatives"))
                                .toArray();
    EXPECT_EQ(CurrentKVMain(), current);
    ASSERT_EQ(data.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonValue a = data[i];
        EXPECT_EQ(a[QStringLiteral("name")].toString(), names[i]);
        EXPECT_TRUE(a[QStringLiteral("energy")].toString().contains(QLatin1String("\r\n")));
        EXPECT_FALSE(a[QStringLiteral("economy")].toString().isEmpty());
    }

    // A pointer at the middle of the empty section's link reaches the link, not the grid
    // drawn after it.
    EXPECT_TRUE(Eval(*form->WebApp(), QStringLiteral("(() => { const e = document.querySelector('.section-empty-link');"
                                                     " const r = e.getBoundingClientRect();"
                                                     " return document.elementFromPoint(r.x + r.width / 2,"
                                                     " r.y + r.height / 2) === e; })()"))
                    .toBool());
    // A module with the first variable, added and saved by clicks.
    FForm->UnMarkDataChanged();
    KVMainList().ResetDataChanged();
    // The caption as it stood before the change: the page's save brings it up to date.
    FForm->setWindowTitle(QStringLiteral("Kalorimax"));
    Click(*form, QStringLiteral("'#add'"));
    Click(*form, QStringLiteral("'#templates .template'"));
    Click(*form, QStringLiteral("'#cfg-vars input'"));
    const QString label =
        Eval(*form->WebApp(), QStringLiteral("document.querySelector('#cfg-vars input').dataset.label")).toString();
    EXPECT_FALSE(label.isEmpty());
    Click(*form, QStringLiteral("'#cfg-save'"));
    WaitUntil([] { return KVMainList().DataChanged(); });
    EXPECT_TRUE(KVMainList().DataChanged());
    EXPECT_TRUE(FForm->windowTitle().contains(QLatin1String("(Modified)"))) << FForm->windowTitle().toStdString();
    const QString stored = TDashboardReportForm::GetStoredLayout();
    EXPECT_TRUE(stored.contains(label)) << stored.toStdString();
    EXPECT_EQ(Texts(*form, ".grid-stack-item .module-title").size(), 1);

    // The same layout again leaves the project unchanged.
    KVMainList().ResetDataChanged();
    Eval(
        *form->WebApp(),
        QStringLiteral("window.kxHost.postMessage(JSON.stringify({subject: 'dashboard-layout-save', "
                       "data: JSON.parse(%1)}))")
            .arg(
                QString::fromUtf8(QJsonDocument(QJsonArray{stored}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    QTest::qWait(300);
    EXPECT_FALSE(KVMainList().DataChanged());
    EXPECT_EQ(TDashboardReportForm::GetStoredLayout(), stored);

    // "Download as JSON" saves the layout where the save dialog says.
    const QString download = FDir + QStringLiteral("/layout-export.json");
    const TOnShowFileDialog dialog = OnShowFileDialog;
    QString offered;
    OnShowFileDialog = [&](TFileDialogRequest& R) {
        offered = R.FileName;
        R.FileName = download;
        return true;
    };
    Click(*form, QStringLiteral("'#layout-download'"));
    WaitUntil([&] { return QFileInfo(download).size() > 0; });
    OnShowFileDialog = dialog;
    EXPECT_EQ(offered, QStringLiteral("dashboard-layout.json"));
    QFile exported(download);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QJsonObject exportedLayout = QJsonDocument::fromJson(exported.readAll()).object();
    EXPECT_EQ(
        exportedLayout.value(QStringLiteral("layout")).toObject().value(QStringLiteral("modules")).toArray().size(), 1);

    // A second showing: the data again, the layout not; after "Save as" the layout too.
    Open();
    EXPECT_EQ(Count(*form, "dataCount"), 2);
    EXPECT_EQ(Count(*form, "layoutCount"), 1);
    const QString file = FDir + QStringLiteral("/three.kxpx");
    KVMainList().Save(file, false);
    FForm->UnMarkDataChanged();
    Open();
    EXPECT_EQ(Count(*form, "dataCount"), 3);
    EXPECT_EQ(Count(*form, "layoutCount"), 2);
    EXPECT_EQ(Texts(*form, ".grid-stack-item .module-title").size(), 1);

    // Opened again, the page shows the module again.
    ASSERT_TRUE(FForm->LoadProject(file, false));
    ASSERT_EQ(KVMainList().Count(), 3);
    EXPECT_EQ(TDashboardReportForm::GetStoredLayout(), stored);
    TDashboardReportForm* reopened = Open();
    ASSERT_TRUE(reopened && reopened->WebApp());
    EvalUntil(*reopened->WebApp(), QStringLiteral("document.querySelectorAll('.grid-stack-item').length"),
              [](const QVariant& V) { return V.toInt() == 1; });
    EXPECT_EQ(Texts(*reopened, ".grid-stack-item .module-title").size(), 1);
}

TEST_F(DashboardReport, AStoredLayoutThatIsNotJsonStartsAnEmptyPageAndStaysUntilThePageSaves)
{
    StartThree();
    auto* pid = dynamic_cast<TProjectID*>(KVMainList().Items(0)->GetDataLevel0(100));
    ASSERT_TRUE(pid);
    pid->SetDashboardLayout(QStringLiteral("{broken"));
    TDashboardReportForm* form = Open();
    ASSERT_TRUE(form && form->WebApp());
    EvalUntil(*form->WebApp(), QStringLiteral("+(document.body.dataset.layoutCount || 0)"),
              [](const QVariant& V) { return V.toInt() == 1; });
    EXPECT_EQ(Texts(*form, ".grid-stack-item").size(), 0);
    EXPECT_EQ(TDashboardReportForm::GetStoredLayout(), QStringLiteral("{broken"));
    Click(*form, QStringLiteral("'#add'"));
    Click(*form, QStringLiteral("'#add-section'"));
    WaitUntil([] { return TDashboardReportForm::GetStoredLayout() != QLatin1String("{broken"); });
    const QJsonDocument saved = QJsonDocument::fromJson(TDashboardReportForm::GetStoredLayout().toUtf8());
    EXPECT_EQ(saved.object().value(QStringLiteral("sections")).toArray().size(), 2);
}
#endif

}  // namespace
}  // namespace kx
