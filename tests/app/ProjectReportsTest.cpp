// Project reports in the started program: their stored lists (project file and ".rep"
// files), the combined printout of their entries, the editor and the ribbon menu.
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/ReportsRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportState.h"
#include "examples/PlantBuilding.h"
#include "examples/TwoSitePlant.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "reports/projectreports/CombinedReportForm.h"
#include "reports/projectreports/ProjectReportData.h"
#include "reports/projectreports/ui/ProjectReportForms.h"
#include "reports/ui/AXPreviewForm.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesDataCalc.h"
#include "document/Setting.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDialog>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeWidget>

#include <cmath>

namespace kx {
namespace {

using TValues = std::array<double, 10>;

// Turns one entry into ten plain numbers, so that whole entries can be compared with a single ==.
// The order here is the order of the literal list expected for a fresh entry. A double holds each
// 32-bit whole number exactly, so even the large FuelID compares without rounding.
TValues ValuesOf(const TSingleReportItem& E)
{
    return {double(E.Enabled),      double(E.YearNdx),          E.ProdGraphStart,   double(E.ProdGraphDays),
            double(E.DurCurveType), double(E.EcoReportDesign), double(E.StrategyMonthNdx), double(E.ReportID),
            double(E.SiteUID),      double(E.FuelID)};
}

// Copies the numbers out of the report, so the result can still be compared after the project it
// came from has been closed and loaded again.
std::vector<TValues> EntriesOf(const TProjectReportData& R)
{
    std::vector<TValues> v;
    for (int32_t i = 0; i < R.ReportCollection().Count(); ++i) v.push_back(ValuesOf(R.ReportCollection().Items(i)));
    return v;
}

// Starts the program with an example plant and replaces its message and file dialogs, so a test
// runs without a user. A test usually calls Start(), then AddReport() and AddEntry(), and then
// opens the printout, the editor or the ribbon menu. Messages end up in FMessages, and file
// dialogs are answered with FChoose.
class ProjectReports : public test::TStartedPlantTest {
protected:
    ProjectReports() : TStartedPlantTest(QStringLiteral("projreports")) {}
    // After the program's start, which installs its own message windows.
    void HookDialogs()
    {
        // The program's own window is kept for TearDown(). The replacement notes the text and
        // answers mrOk at once, so an unexpected message does not hold up the run but shows in
        // FMessages.
        FSavedMsg = OnShowMsgDlgForm;
        OnShowMsgDlgForm = [this](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
            FMessages << Msg;
            return mrOk;
        };
        FSavedOpen = BaseFormHooks().OpenFileName;
        FSavedSave = BaseFormHooks().SaveFileName;
        // FChoose is read when the dialog is asked for, not here, so a test sets it just before
        // the click. While it is empty the hook returns false, meaning that no file was chosen.
        BaseFormHooks().OpenFileName = [this](const QString&, const QString&, const QString&, QString& File) {
            File = FChoose;
            return !FChoose.isEmpty();
        };
        // Saving gets a copy of the same function, so a file saved through FChoose is loaded again
        // by the next load click without setting it anew.
        BaseFormHooks().SaveFileName = BaseFormHooks().OpenFileName;
    }
    void TearDown() override
    {
        // The replacements capture this fixture, so they are taken out before it is destroyed, and
        // before the base class shuts down what it started.
        OnShowMsgDlgForm = FSavedMsg;
        BaseFormHooks().OpenFileName = FSavedOpen;
        BaseFormHooks().SaveFileName = FSavedSave;
        TStartedPlantTest::TearDown();
    }
    // The plant over Years calendar years from the example's year on.
    TKVMain& Start(int Years)
    {
        examples::TDistrictHeatingOptions o;
        o.Years = Years;
        // The order matters: the program starts and builds the plant, then the dialogs are
        // replaced, because the start would overwrite them, and last the report tree is built for
        // the finished plant.
        TKVMain& alt = StartWith([&](TKVMain& Alt) { examples::BuildDistrictHeatingPlant(Alt, o); });
        HookDialogs();
        UpdateTree(alt);
        return alt;
    }
    static void UpdateTree(TKVMain& Alt)
    {
        // The calculation period decides which year nodes the tree gets, so this has to run again
        // after the period or the project's settings change.
        TExtCondCalc* ext = GetExtCondCalc();
        Alt.UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
    }
    static TKVSubData* Group() { return TRibbonProjectReportButton::ProjectReportGroupNode(); }
    TProjectReportData* AddReport(TKVMain& Alt, const QString& Name)
    {
        TKVSubData* group = Group();
        EXPECT_NE(group, nullptr);
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded by EXPECT and null is returned. Callers have to check the result before using
        // it.
        if (!group) return nullptr;
        auto* r = dynamic_cast<TProjectReportData*>(
            Alt.NewData(group, 0, true, QStringLiteral("New"), QStringLiteral("Project report"),
                        QStringLiteral("TProjectReportData"), QStringLiteral("TProjectReportForm"), nullptr, nullptr,
                        true, true, false, false, 0, QString(), Name));
        EXPECT_NE(r, nullptr);
        if (r) Alt.SetName(Alt.GetSubData(r), Name, false, false, true);
        // The tree is built again with the new report already present and named, so later lookups
        // do not work on the state before it.
        UpdateTree(Alt);
        return r;
    }
    // Returns the entry inside the collection, not a copy. Tests hold such references while adding
    // further entries, so they rely on entries keeping their address as the collection grows. A
    // YearNdx of -1 is also what a fresh entry has.
    static TSingleReportItem& AddEntry(TProjectReportData& R, int32_t ReportID, int32_t YearNdx = -1)
    {
        TSingleReportItem& e = R.ReportCollection().AddEntry();
        e.ReportID = ReportID;
        e.YearNdx = YearNdx;
        return e;
    }
    TProjectReportForm* Editor(TKVMain& Alt, TProjectReportData& R)
    {
        auto* f = dynamic_cast<TProjectReportForm*>(GetOrCreateDataForm(Alt, QStringLiteral("TProjectReportForm")));
        EXPECT_NE(f, nullptr);
        if (!f) return nullptr;
        // The form is first pointed at the report's node and then reads it. GetData() fills the
        // form's working copy, which SetData() later writes back to the report.
        f->SetKVSubData(Alt.GetSubData(&R));
        f->GetData();
        return f;
    }
    TRibbonProjectReportButton* Button()
    {
        // The button is found through the name of its action. The cast gives null if another kind
        // of button is registered there, which the callers check.
        return dynamic_cast<TRibbonProjectReportButton*>(
            FForm->ReportsRibbon()->ReportButton(FForm->findChild<QAction*>(QStringLiteral("bbtProjectReports"))));
    }
    // The visible texts of the button's drop-down, sections included.
    QStringList MenuTexts()
    {
        // The drop-down is asked for at each call, because its entries change as reports are added
        // and deleted.
        QStringList l;
        TRibbonProjectReportButton* b = Button();
        if (!b || !b->DropDown()) return l;
        for (QAction* a : b->DropDown()->actions()) l << a->text();
        return l;
    }

    QStringList FMessages;
    QString FChoose;

private:
    TOnShowMsgDlgForm FSavedMsg;
    std::function<bool(const QString&, const QString&, const QString&, QString&)> FSavedOpen, FSavedSave;
};

// --- the stored lists -------------------------------------------------------------------------------

TEST_F(ProjectReports, TwoReportsAndARepFileKeepEveryEntryValue)
{
    TKVMain& alt = Start(1);
    const TDateTime start = GetExtCondCalc()->CalcStartTime();
    // A new entry's values.
    {
        TSingleReportItem fresh;
        // The start of a fresh entry is the start of the calculation period, not 0, and its length
        // is 7 days. That is why an entry can only be created meaningfully after the plant is
        // there.
        EXPECT_EQ(ValuesOf(fresh), (TValues{0, -1, start, 7, 0, 0, 0, 0, 0, 0}));
    }
    TProjectReportData* first = AddReport(alt, QStringLiteral("Monthly pack"));
    TProjectReportData* second = AddReport(alt, QStringLiteral("Board"));
    ASSERT_TRUE(first && second);
    // The two reports get different currency indexes, and the first entry gets a value other than
    // the default in each field, so a value that is lost or stored with the wrong report shows in
    // the comparison.
    first->SetCurrencyIndex(2);
    TSingleReportItem& full = AddEntry(*first, 100, 2);
    full.Enabled = true;
    full.ProdGraphStart = start + 40.25;
    full.ProdGraphDays = 14;
    full.DurCurveType = 3;
    full.EcoReportDesign = 1;
    full.StrategyMonthNdx = 5;
    full.SiteUID = examples::FirstSiteId(alt);
    // Larger than 2147483647, so the number would come back changed if it were stored or read as a
    // signed 32-bit value.
    full.FuelID = 4000000123u;
    // 0 differs from the fresh entry's start date. Since a 0 is not written, reading has to give 0
    // back instead of keeping the default, and the comparison after loading checks this.
    AddEntry(*first, 12000).ProdGraphStart = 0;
    second->SetCurrencyIndex(1);
    AddEntry(*second, 10010);
    const std::vector<TValues> firstValues = EntriesOf(*first), secondValues = EntriesOf(*second);

    // The start date is left out of the stream only while it is 0.
    const QString probe = FDir + "/probe.bin";
    WriteObjectToFile(probe, *first, false);
    QFile f(probe);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The report has two entries, one starting on day 40.25 of the period and one at 0, so the
    // property name must occur exactly once.
    EXPECT_EQ(f.readAll().count("ProdGraphStart"), 1);

    // The project file.
    const QString file = FDir + "/reports.kxpx";
    KVMainList().Save(file, false);
    // With the change mark cleared, closing has no unsaved changes to ask about. After it, alt,
    // first and second belong to the closed project and are not used again.
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(file, false));
    TKVMain& again = *KVMainList().Items(0);
    // ProjectReportsOfCurrent() and GetProjectReportNames() work on the current alternative, so
    // the loaded one is made current before they are called.
    SetCurrentKVMain(&again);
    QList<TProjectReportData*> reports = ProjectReportsOfCurrent();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0]->GetDataName(), QStringLiteral("Monthly pack"));
    EXPECT_EQ(reports[0]->CurrencyIndex(), 2);
    EXPECT_EQ(EntriesOf(*reports[0]), firstValues);
    EXPECT_EQ(reports[1]->CurrencyIndex(), 1);
    EXPECT_EQ(EntriesOf(*reports[1]), secondValues);
    QStringList names;
    GetProjectReportNames(names);
    EXPECT_EQ(names, (QStringList{"Monthly pack", "Board"}));

    // Saved as a ".rep" file from the editor and loaded through the group form: a third
    // report with the same contents.
    FChoose = FDir + "/pack.rep";
    Editor(again, *reports[0])->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(FChoose));
    TKVBaseForm* groupForm = GetOrCreateDataForm(again, QStringLiteral("TProjectReportBaseForm"));
    ASSERT_NE(groupForm, nullptr);
    groupForm->SetKVSubData(Group());
    groupForm->LoadItemClick();
    reports = ProjectReportsOfCurrent();
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[2]->CurrencyIndex(), 2);
    EXPECT_EQ(EntriesOf(*reports[2]), firstValues);
    // Loading has to give the report an identity of its own. With the stored one, two reports in
    // the same project would share an ID.
    EXPECT_NE(reports[2]->UniqueID(), reports[0]->UniqueID());
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join('\n').toStdString();

    // A damaged file and a single-item file of another kind are refused and add nothing.
    const QString damaged = FDir + "/damaged.rep";
    QFile copy(FChoose);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QByteArray bytes = copy.readAll();
    // Half of a valid file begins correctly and then breaks off, so the damage shows only while
    // reading is under way, and nothing read up to then may stay in the project.
    bytes.truncate(bytes.size() / 2);
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const QString foreign = FDir + "/site.rep";
    TKVSubData* sites = again.SubDataById(350);
    ASSERT_TRUE(sites && sites->SubData().Count() > 0);
    again.SaveData(&sites->SubData().GetItems(0), foreign);
    for (const QString& bad : {damaged, foreign}) {
        // Cleared for each file, so exactly one message afterwards belongs to this file. The
        // message has to name the full path, which tells the user which file was refused.
        FMessages.clear();
        FChoose = bad;
        groupForm->LoadItemClick();
        EXPECT_EQ(ProjectReportsOfCurrent().size(), 3) << bad.toStdString();
        ASSERT_EQ(FMessages.size(), 1) << bad.toStdString();
        EXPECT_TRUE(FMessages[0].contains(bad)) << FMessages[0].toStdString();
    }
}

TEST_F(ProjectReports, NamesAndValidityFollowTheReportTree)
{
    TKVMain& alt = Start(3);
    TProjectReportData* r = AddReport(alt, QStringLiteral("R"));
    ASSERT_NE(r, nullptr);
    // YearNdx counts from 0, so 2 is the third year: with a plant that begins in 2025 the name
    // ends in 2025 + 2 = 2027.
    const TSingleReportItem& year3 = AddEntry(*r, 200, 2);
    const TSingleReportItem& whole = AddEntry(*r, 12000);
    const TSingleReportItem& nowhere = AddEntry(*r, 999999);
    TSingleReportItem& ofSite = AddEntry(*r, 12000);
    ofSite.SiteUID = examples::FirstSiteId(alt);
    EXPECT_EQ(year3.ReportName(), QStringLiteral("Energy conversion, annual - 2027"));
    EXPECT_TRUE(year3.IsValid());
    EXPECT_EQ(whole.ReportName(), QStringLiteral("Catalogue of technical assumptions"));
    EXPECT_TRUE(whole.IsValid());
    // An ID that is not in the report tree gives an empty name and no form instead of an error, so
    // an entry whose report has disappeared can stay in the list.
    EXPECT_EQ(nowhere.ReportName(), QString());
    EXPECT_FALSE(nowhere.IsValid());
    EXPECT_EQ(nowhere.ReportForm(), nullptr);
    EXPECT_TRUE(ofSite.IsValid());
    ofSite.SiteUID = 77777;  // a site that is gone
    // Validity also depends on the site, while the name comes from the report alone. The entry
    // therefore turns invalid and still shows its title.
    EXPECT_FALSE(ofSite.IsValid());
    EXPECT_EQ(ofSite.ReportName(), QStringLiteral("Catalogue of technical assumptions"));
    // In the data tree only with the older menu interface.
    TKVBaseData* group = Group()->BaseData();
    ASSERT_NE(dynamic_cast<TProjectReportBaseData*>(group), nullptr);
    // The setting belongs to the whole program, so its value is kept and put back after both
    // states have been tried.
    const bool ribbon = Settings()->NewUICMD;
    for (bool newUi : {true, false}) {
        Settings()->NewUICMD = newUi;
        EXPECT_EQ(r->IsVisible(), !newUi);
        EXPECT_EQ(group->IsVisible(), !newUi);
    }
    Settings()->NewUICMD = ribbon;
    // Two years only: the third year's node is gone.
    GetExtCondCalc()->GetData()->SetCalcEnd(IncMonth(GetExtCondCalc()->CalcStartTime(), 24));
    alt.RootDataRegister().UpdateInternalData(0, 0);
    UpdateTree(alt);
    // The same reference is read again without touching the entry: name and validity are looked up
    // in the current tree at each call and not kept from before.
    EXPECT_EQ(year3.ReportName(), QString());
    EXPECT_FALSE(year3.IsValid());
}

// --- the combined printout ----------------------------------------------------------------------------

TEST_F(ProjectReports, FourEntriesPrintAsOnePreview)
{
    TKVMain& alt = Start(2);
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->SetInvestModuleSelected(true);
    pid->SetOperationModuleSelected(false);
    // The tree is rebuilt after the choice of modules, so that the entries added below are looked
    // up in a tree made for this choice.
    UpdateTree(alt);
    TProjectReportData* r = AddReport(alt, QStringLiteral("Pack"));
    ASSERT_NE(r, nullptr);
    r->SetCurrencyIndex(1);
    // An invalid first entry: the printout opens as the catalogue.
    AddEntry(*r, 999999);
    AddEntry(*r, 12000);
    AddEntry(*r, 200, 1);
    AddEntry(*r, 10010);

    // Previews still open from earlier would be counted below. Running the events lets the closing
    // finish before the new one opens.
    for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
    test::ProcessEventsFor(20);
    // 20095 is the combined printout. Its second argument is not a year but the position of the
    // project report, counted from 0.
    OpenReportByID(20095, 0);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join('\n').toStdString();
    const QString pdf = FDir + "/pack.pdf", csv = FDir + "/pack.csv";
    // The answers are set up before the action is triggered, since the action waits in its modal
    // dialogs until they are answered. The PDF needs two, the file name and then the options with
    // "Ok"; the table needs only the file name.
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    test::DriveModals({test::AnswerSaveDialog(1, csv)});
    previews.back()->actnFile_Save->trigger();
    ASSERT_GT(QFileInfo(pdf).size(), 500);
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        // QFile::copy() does not overwrite an existing file, so the picture of an earlier run
        // would stay if it were not removed first.
        QFile::remove(keep + "/projectreport.pdf");
        QFile::copy(pdf, keep + "/projectreport.pdf");
    }
    const QString text = QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // pdftotext ends each page with a form feed. An index in this list is thus the page number
    // minus one, and the text after the last form feed is an extra, empty piece.
    const QStringList pages = text.split(QLatin1Char('\f'));
    // The page on which each title first shows; every entry starts on a page of its own.
    auto firstPage = [&](const QString& Title) {
        for (int i = 0; i < pages.size(); ++i)
            if (pages[i].contains(Title)) return i;
        // A title that is not found gives -1, which fails the order checks below: the catalogue
        // has to be on page 0 and each later title on a higher page.
        return -1;
    };
    const int catalogue = firstPage(QStringLiteral("Catalogue of technical assumptions"));
    const int annual = firstPage(QStringLiteral("Energy conversion, annual"));
    const int summary = firstPage(QStringLiteral("Cash flow, summary"));
    EXPECT_EQ(catalogue, 0);
    EXPECT_GT(annual, catalogue);
    EXPECT_GT(summary, annual);
    // The page before each entry's first page still carries the previous title.
    EXPECT_FALSE(pages.value(annual - 1).contains(QStringLiteral("Energy conversion, annual")));
    // value() gives an empty text for an index outside the list, where the index operator would
    // stop the program.
    EXPECT_FALSE(pages.value(summary - 1).contains(QStringLiteral("Cash flow, summary")));
    EXPECT_FALSE(text.contains(QStringLiteral("999999")));

    // The summary's amounts in thousands: the economy's own annual rows / 1000.
    const TRepAnnual rows = GetEconomyDataCalc()->RepAnnual();
    ASSERT_GE(rows.size(), 3u);
    std::vector<double> net;
    for (int i = summary; i < pages.size() && net.empty(); ++i)
        for (const QString& l : pages[i].split(QLatin1Char('\n')))
            if (l.trimmed().startsWith(QStringLiteral("Net Cash from Operation  "))) {
                // The label has 23 characters, and the two blanks required after it rule out
                // longer labels that begin with the same words. The rest is split at blanks and
                // freed of thousands separators, so "1,234  2,345" becomes 1234 and 2345.
                for (const QString& c : l.trimmed().mid(23).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    net.push_back(QString(c).remove(QLatin1Char(',')).toDouble());
                // Leaves only the loop over the lines. The loop over the pages ends because net is
                // no longer empty.
                break;
            }
    ASSERT_GE(net.size(), 2u) << pages.value(summary).toStdString();
    for (size_t y = 0; y < 2; ++y) {
        // Printed column y belongs to row y + 1, so the two columns use rows 1 and 2, and at least
        // three rows are needed. The division by 1000 matches currency index 1.
        const double oracle = (rows[y + 1].Revenues - rows[y + 1].OperationExpeditures) / 1000;
        // The amounts are compared as whole thousands, so rounding may move them by up to 0.5:
        // 1234.6 prints as 1235. The next check demands more than 1, so that a printed 0 cannot
        // pass as a rounded amount.
        EXPECT_NEAR(net[y], oracle, 0.51) << y;
        EXPECT_GT(std::abs(oracle), 1.0) << y;
    }

    // The page sizes follow each entry's orientation: the catalogue and the annual
    // report portrait, the summary landscape.
    const QString info = QString::fromUtf8(test::RunTool(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "999", pdf}));
    std::vector<bool> landscape;
    const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+)"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        landscape.push_back(m.captured(1).toDouble() > m.captured(2).toDouble());
    }
    // With five pages the text splits into six pieces, the last one empty, and 6 - 1 = 5 sizes are
    // expected. A page without a size line would otherwise shift the comparison below.
    ASSERT_EQ(int(landscape.size()), int(pages.size()) - (pages.back().trimmed().isEmpty() ? 1 : 0));
    // The summary is the last entry, so each page from its first one on is landscape and each page
    // before it is portrait.
    for (int i = 0; i < int(landscape.size()); ++i) EXPECT_EQ(landscape[size_t(i)], i >= summary) << i;

    // The page where the second entry starts, for a look.
    test::RunTool(QStringLiteral("pdftoppm"), {"-png", "-r", "60", "-f", QString::number(annual + 1), "-l",
                                                QString::number(annual + 1), pdf, FDir + "/second"});
    // pdftoppm adds the page number to the given name, so the picture is found by a pattern.
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty())
        for (const QString& png : QDir(FDir).entryList({"second*.png"})) QFile::copy(FDir + "/" + png, keep + "/projectreport_" + png);

    // The copy-as-data table holds every entry's rows, each after its title.
    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QString rowsText = QString::fromUtf8(table.readAll());
    const qsizetype a = rowsText.indexOf(QStringLiteral("Catalogue of technical assumptions"));
    const qsizetype b = rowsText.indexOf(QStringLiteral("Energy conversion, annual"));
    const qsizetype c = rowsText.indexOf(QStringLiteral("Cash flow, summary"));
    EXPECT_TRUE(a >= 0 && b > a && c > b) << a << " " << b << " " << c;
    // The search begins at the summary's title, so a row of that name further up does not count. A
    // missing row gives -1 and fails.
    EXPECT_TRUE(rowsText.indexOf(QStringLiteral("Net Cash from Operation"), c) > c);
}

TEST_F(ProjectReports, ADurationCurveEntryPrintsItsOwnEnergyType)
{
    TKVMain& alt = Start(1);
    TProjectReportData* r = AddReport(alt, QStringLiteral("Curves"));
    ASSERT_NE(r, nullptr);
    TSingleReportItem& e = AddEntry(*r, 400);
    e.FuelID = kHeatFuelID;
    e.DurCurveType = 1;
    // Checked before printing, so a failure tells whether the entry was refused or was printed
    // wrongly.
    ASSERT_TRUE(TCombinedReportForm::IsPrintable(e));
    OpenReportByID(20095, 0);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + "/curves.pdf";
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    const QString text = QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    const QString header = QStringLiteral("Duration curve for %1 demand").arg(GetFuelDataCalc()->UidToDataName(kHeatFuelID));
    EXPECT_TRUE(text.contains(header)) << text.toStdString();
    // The combined printout borrows the form that also serves the report on its own. Both its mark
    // and its loaded data have to be gone afterwards, or the report opened alone would continue
    // with this entry's settings.
    EXPECT_EQ(alt.ReportFormByID(400)->CalledFromCombinedReportForm, false);
    EXPECT_FALSE(alt.ReportFormByID(400)->GotData());
}

TEST_F(ProjectReports, AProductionGraphEntryPrintsItsOwnDays)
{
    TKVMain& alt = Start(1);
    TProjectReportData* r = AddReport(alt, QStringLiteral("Week"));
    ASSERT_NE(r, nullptr);
    const TDateTime start = GetExtCondCalc()->CalcStartTime() + 40;
    TSingleReportItem& g = AddEntry(*r, 100);
    g.ProdGraphStart = start;
    g.ProdGraphDays = 3;
    AddEntry(*r, 12000);
    ASSERT_TRUE(TCombinedReportForm::IsPrintable(r->ReportCollection().Items(0)));
    OpenReportByID(20095, 0);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join('\n').toStdString();
    const QString pdf = FDir + "/week.pdf";
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty()) {
        QFile::remove(keep + "/projectreport_week.pdf");
        QFile::copy(pdf, keep + "/projectreport_week.pdf");
    }
    const QString text = QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    const QStringList pages = text.split(QLatin1Char('\f'));
    // The printout opens as the graphs; their time axis shows the entry's three days,
    // placed as every other window places a result window (start day + half the days).
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("Production, graphic"))) << text.toStdString();
    // The day without its time, plus half of the three days, taken as 2. With a start on day 40
    // the axis runs from day 42 to day 45: four labels for three days, because both ends are
    // labelled.
    const TDateTime first = std::floor(start) + 2;
    auto day = [](TDateTime D) { return FormatDateTime(QStringLiteral("ddd dd/mm/yy"), D); };
    for (int d = 0; d <= 3; ++d) EXPECT_TRUE(pages.value(0).contains(day(first + d))) << d << "\n" << pages.value(0).toStdString();
    // The days just outside, 41 and 46 in that example, must be missing. Otherwise a graph over
    // the whole period would pass too, as it contains the expected days.
    EXPECT_FALSE(pages.value(0).contains(day(first - 1)));
    EXPECT_FALSE(pages.value(0).contains(day(first + 4)));
    int catalogue = -1;
    for (int i = 0; i < pages.size() && catalogue < 0; ++i)
        if (pages[i].contains(QStringLiteral("Catalogue of technical assumptions"))) catalogue = i;
    // The catalogue comes second, so it must start after the graph's page. Not found would be -1
    // and fails as well.
    EXPECT_GT(catalogue, 0);
    TKVBaseReportForm* graph = alt.ReportFormByID(100);
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->CalledFromCombinedReportForm);
    EXPECT_FALSE(graph->GotData());
}

TEST_F(ProjectReports, AProductionGraphEntryPrintsItsOwnSite)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { examples::BuildTwoSitePlant(Alt, examples::TTwoSiteOptions{}); });
    // This test builds another plant than Start() does, so it repeats the steps of Start() in the
    // same order.
    HookDialogs();
    UpdateTree(alt);
    TSitesDataCalc* sites = GetSitesDataCalc();
    // Site indexes count from 0, so index 1 used below is the second site and needs at least two.
    ASSERT_EQ(sites->SiteCount(), 2);
    TProjectReportData* r = AddReport(alt, QStringLiteral("Sites"));
    ASSERT_NE(r, nullptr);
    // Site 2, then a combined entry: the site of one entry does not stick to the next.
    for (uint32_t uid : {sites->SiteNdxToUID(1), 0u}) AddEntry(*r, 100).SiteUID = uid;
    OpenReportByID(20095, 0);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + "/sites.pdf";
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    const QStringList pages =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}))
            .split(QLatin1Char('\f'));
    // The two entries are expected on the first two pages, which are read by index and so have to
    // exist.
    ASSERT_GE(pages.size(), 2);
    const QString site2 = QStringLiteral(" - ") + sites->SiteName(1);
    EXPECT_TRUE(pages[0].contains(site2)) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral(" - Combined"))) << pages[1].toStdString();
    // Both entries print through the same report, so a site left over from the first would show up
    // here.
    EXPECT_FALSE(pages[1].contains(site2));
}

TEST_F(ProjectReports, AnEmptyReportPrintsAPortraitPageUnderItsName)
{
    TKVMain& alt = Start(1);
    ASSERT_NE(AddReport(alt, QStringLiteral("Nothing yet")), nullptr);
    OpenReportByID(20095, 0);
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    const QString pdf = FDir + "/empty.pdf";
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.back()->actnFile_Save->trigger();
    EXPECT_TRUE(QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})).contains("Nothing yet"));
    const QString info = QString::fromUtf8(test::RunTool(QStringLiteral("pdfinfo"), {pdf}));
    // The word boundary after the 1 keeps a count such as 12 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_LT(m.captured(1).toDouble(), m.captured(2).toDouble());
}

TEST_F(ProjectReports, WithTwoAlternativesTheTitleNamesTheCurrentOneOnce)
{
    TKVMain& alt = Start(1);
    TProjectReportData* r = AddReport(alt, QStringLiteral("Pack"));
    ASSERT_NE(r, nullptr);
    AddEntry(*r, 12000);
    ASSERT_NE(FForm->CreateAlternative(false, 0), nullptr);
    ASSERT_EQ(KVMainList().Count(), 2);
    // Creating the second alternative may not leave the first one current, so it is chosen
    // explicitly before its tree is built and the report is opened.
    SetCurrentKVMain(&alt);
    UpdateTree(alt);
    OpenReportByID(20095, 0);
    TKVBaseReportForm* combined = alt.ReportFormByID(20095);
    ASSERT_NE(combined, nullptr);
    // Compared as a whole, so a name that was added twice, or the name of the other alternative,
    // fails.
    EXPECT_EQ(combined->ReportTitle(), QStringLiteral("Catalogue of technical assumptions, ") + alt.GetName());
}

TEST_F(ProjectReports, APositionBeyondTheLastReportTellsWhereToAddOne)
{
    Start(1);
    // No report was added, so even position 0 is beyond the last one. The user gets a hint instead
    // of an empty preview.
    OpenReportByID(20095, 0);
    EXPECT_TRUE(OpenReportPreviews().empty());
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_EQ(FMessages[0], QStringLiteral("You can add project reports in the report tab"));
}

TEST(CombinedReportFactors, CurrencyAndDesign)
{
    // The second argument, 5, differs from each fixed factor, so the results show where it is
    // used: indexes 0 to 2 ignore it, and index 3 returns it unchanged.
    EXPECT_EQ(CombinedValueFactor(0, 5), 1.0);
    EXPECT_EQ(CombinedValueFactor(1, 5), 0.001);
    EXPECT_EQ(CombinedValueFactor(2, 5), 0.000001);
    EXPECT_EQ(CombinedValueFactor(3, 5), 5.0);
    // Here too the second argument, 7, shows its use: designs 0 and 1 have fixed results, and
    // design 4 passes it on.
    EXPECT_EQ(CombinedPrintDesign(0, 7), 0);
    EXPECT_EQ(CombinedPrintDesign(1, 7), 2);
    EXPECT_EQ(CombinedPrintDesign(4, 7), 7);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Closes every modal window that shows while it lives and counts them.
class TModalCounter {
public:
    TModalCounter()
    {
        // The timer keeps firing inside a dialog's own event loop, which is how a dialog gets
        // closed while the test's call is still waiting for it. Outside a dialog it fires only
        // while the test processes events.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++Count;
                Titles << d->windowTitle();
                // Rejecting works like "Cancel". It also ends the dialog before the next tick, so
                // one dialog is counted once.
                d->reject();
            }
        });
        FTimer.start(20);
    }
    int Count = 0;
    QStringList Titles;

private:
    QTimer FTimer;
};

// Finds a top-level node by its exact text in the first column, or gives null.
QTreeWidgetItem* TopNode(QTreeWidget* Tree, const QString& Text)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (Tree->topLevelItem(i)->text(0) == Text) return Tree->topLevelItem(i);
    return nullptr;
}

TEST_F(ProjectReports, TheEditorAddsOrdersAndStoresEntries)
{
    TKVMain& alt = Start(3);
    const TDateTime start = GetExtCondCalc()->CalcStartTime();
    TProjectReportData* r = AddReport(alt, QStringLiteral("Pack"));
    ASSERT_NE(r, nullptr);
    TProjectReportForm* f = Editor(alt, *r);
    ASSERT_NE(f, nullptr);
    // The available reports are the report tree without the project reports.
    EXPECT_EQ(TopNode(f->reportsTreeView, QStringLiteral("Project reports")), nullptr);
    QTreeWidgetItem* graphs = TopNode(f->reportsTreeView, QStringLiteral("Production, graphic"));
    ASSERT_NE(graphs, nullptr);
    ASSERT_EQ(graphs->childCount(), 3);

    // A group node adds nothing; the third year adds an entry of that year.
    f->reportsTreeViewDblClick(graphs);
    // The node has years below it and stands for no single report, so a double click on it must
    // leave the list as it is.
    EXPECT_EQ(f->CurrentRepCol().Count(), 0);
    f->reportsTreeViewDblClick(graphs->child(2));
    ASSERT_EQ(f->CurrentRepCol().Count(), 1);
    const TSingleReportItem& e = f->CurrentRepCol().Items(0);
    EXPECT_EQ(e.ReportID, 100);
    EXPECT_EQ(e.YearNdx, 2);
    // The entry takes over the start of its year: index 2 begins 2 * 12 = 24 months after the
    // period's start.
    EXPECT_EQ(e.ProdGraphStart, IncMonth(start, 24));
    EXPECT_EQ(f->selRepTreeView->item(0)->text(), graphs->text(0) + " - " + graphs->child(2)->text(0));

    // Its page keeps the start date within that year.
    f->selRepTreeView->setCurrentRow(0);
    EXPECT_EQ(f->PageControl->currentWidget(), f->prodGraphTabSheet);
    // The last day allowed is the day before the fourth year begins, which is 36 months after the
    // start.
    const QDate first = DateTimeToQDate(IncMonth(start, 24)), last = DateTimeToQDate(IncMonth(start, 36)).addDays(-1);
    EXPECT_EQ(f->prodGraphStartDateEdit->minimumDate(), first);
    EXPECT_EQ(f->prodGraphStartDateEdit->maximumDate(), last);
    // A year too early lies below the minimum, and the control moves it up to the first day
    // allowed. In the same way 400 days become 365 below.
    f->prodGraphStartDateEdit->setDate(first.addYears(-1));
    EXPECT_EQ(f->prodGraphStartDateEdit->date(), first);
    f->prodGraphStartDateEdit->setDate(first.addDays(40));
    f->prodGraphDaysSpinEdit->setValue(400);
    EXPECT_EQ(f->prodGraphDaysSpinEdit->value(), 365);

    // The time-series investigator is refused.
    f->reportsTreeViewDblClick(TopNode(f->reportsTreeView, QStringLiteral("Production, carpets")));
    EXPECT_EQ(FMessages, QStringList{"This report is not available for this purpose"});
    EXPECT_EQ(f->CurrentRepCol().Count(), 1);
    // Adding stores the shown options of the selected entry first.
    f->reportsTreeViewDblClick(TopNode(f->reportsTreeView, QStringLiteral("Catalogue of technical assumptions")));
    QTreeWidgetItem* annual = TopNode(f->reportsTreeView, QStringLiteral("Energy conversion, annual"));
    ASSERT_NE(annual, nullptr);
    f->reportsTreeViewDblClick(annual->child(0));
    ASSERT_EQ(f->CurrentRepCol().Count(), 3);
    // The date and the length were typed into the page without storing them. Adding the next
    // entries must have written them to the entry first, or they would be lost when the selection
    // moves.
    EXPECT_EQ(f->CurrentRepCol().Items(0).ProdGraphStart, QDateToDateTime(first.addDays(40)));
    EXPECT_EQ(f->CurrentRepCol().Items(0).ProdGraphDays, 365);

    // The first dragged onto the third: the two change places, the second stays.
    f->DropEntryOnto(0, 2);
    auto ids = [&] {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < f->CurrentRepCol().Count(); ++i) v.push_back(f->CurrentRepCol().Items(i).ReportID);
        return v;
    };
    EXPECT_EQ(ids(), (std::vector<int32_t>{200, 12000, 100}));
    // The visible list has to follow the collection, since a row is used as the index of its
    // entry.
    EXPECT_EQ(f->selRepTreeView->item(2)->text(), graphs->text(0) + " - " + graphs->child(2)->text(0));

    // Left without storing: the item is as it was.
    EXPECT_EQ(r->ReportCollection().Count(), 0);
    // Reading the report again throws the three unsaved entries away, because so far they exist
    // only in the form's working copy.
    f->GetData();
    EXPECT_EQ(f->CurrentRepCol().Count(), 0);
    // Stored: the working copy goes into the item.
    f->reportsTreeViewDblClick(TopNode(f->reportsTreeView, QStringLiteral("Catalogue of technical assumptions")));
    f->ecoCurButtons->button(2)->click();
    f->SetData();
    ASSERT_EQ(r->ReportCollection().Count(), 1);
    EXPECT_EQ(r->ReportCollection().Items(0).ReportID, 12000);
    EXPECT_EQ(r->CurrencyIndex(), 2);
    // Removing the selected entry.
    f->selRepTreeView->setCurrentRow(0);
    f->removeButtonClick();
    EXPECT_EQ(f->CurrentRepCol().Count(), 0);
    EXPECT_EQ(f->PageControl->currentWidget(), f->noEditTabSheet);
}

TEST_F(ProjectReports, TheRibbonMenuOpensEditsCopiesDeletesAndSaves)
{
    TKVMain& alt = Start(1);
    TRibbonProjectReportButton* b = Button();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MenuTexts(), (QStringList{"Options", "Add new project report", "Load new project report"}));

    std::vector<std::pair<int32_t, int32_t>> opened;
    const auto savedOpen = MainFormServices().OpenReport;
    // Opening is only recorded as ID and position, so no preview appears. The function refers to a
    // local list and is replaced by the saved one as soon as the calls have been checked.
    MainFormServices().OpenReport = [&](TKXMainForm&, int32_t ID, int32_t Year) { opened.emplace_back(ID, Year); };
    // Two reports of one name.
    ASSERT_NE(AddReport(alt, QStringLiteral("Same")), nullptr);
    ASSERT_NE(AddReport(alt, QStringLiteral("Same")), nullptr);
    ASSERT_EQ(MenuTexts(), (QStringList{"Same", "Same", "Options", "Add new project report", "Load new project report"}));
    QAction* second = b->DropDown()->actions().at(1);
    ASSERT_NE(second->menu(), nullptr);
    QStringList entries;
    for (QAction* a : second->menu()->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Open", "Edit", "Copy", "Delete", "Save"}));
    // The second child and its "Open" both open the second report.
    second->trigger();
    second->menu()->actions().at(0)->trigger();
    // With two reports of the same name only the position can tell them apart. It is 1 for the
    // second one in both ways of opening it.
    EXPECT_EQ(opened, (std::vector<std::pair<int32_t, int32_t>>{{20095, 1}, {20095, 1}}));
    MainFormServices().OpenReport = savedOpen;

    // Save, copy and delete work on the report at the entry's position.
    AddEntry(*ProjectReportsOfCurrent()[1], 12000);
    FChoose = FDir + "/second.rep";
    second->menu()->actions().at(4)->trigger();
    EXPECT_TRUE(QFileInfo::exists(FChoose));
    // Only the second report has an entry. A copy made of the first one, which has the same name,
    // would be empty and fail the comparison.
    second->menu()->actions().at(2)->trigger();
    ASSERT_EQ(ProjectReportsOfCurrent().size(), 3);
    EXPECT_EQ(EntriesOf(*ProjectReportsOfCurrent()[2]), EntriesOf(*ProjectReportsOfCurrent()[1]));
    EXPECT_TRUE(ProjectReportsOfCurrent()[0]->ReportCollection().Count() == 0);
    // The menu is read again only after events have run. It then has three reports and the three
    // fixed entries. The action second comes from the earlier menu and is not used from here on.
    test::ProcessEventsFor(20);
    ASSERT_EQ(MenuTexts().size(), 6);
    {
        // Delete asks first; "No" keeps the report, "Yes" deletes it.
        QStringList asked;
        // The replacement message window refers to this variable, so changing it between the two
        // clicks changes the answer.
        TModalResult reply = mrNo;
        TOnShowMsgDlgForm saved = std::move(OnShowMsgDlgForm);
        OnShowMsgDlgForm = [&](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int32_t) {
            asked << Msg;
            return reply;
        };
        TModalCounter modals;
        b->DeleteClick(0);
        test::ProcessEventsFor(100);
        EXPECT_EQ(ProjectReportsOfCurrent().size(), 3);
        reply = mrYes;
        b->DeleteClick(0);
        test::ProcessEventsFor(100);
        OnShowMsgDlgForm = std::move(saved);
        // One question for each click, whatever the answer was.
        ASSERT_EQ(asked.size(), 2);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Are you sure you want to delete "))) << asked[0].toStdString();
    }
    EXPECT_EQ(ProjectReportsOfCurrent().size(), 2);
    // Edit shows the report's dialog once; for a report that is gone it shows none.
    {
        TModalCounter modals;
        b->EditClick(1);
        b->EditClick(7);
        // Two reports are left, so position 7 does not exist and must add nothing to the count.
        EXPECT_EQ(modals.Count, 1);
    }
    // "Add new project report" shows the new report's dialog only; cancelled, the new
    // report goes again.
    {
        TModalCounter modals;
        test::ProcessEventsFor(20);
        // The menu ends with "Options", "Add new project report" and "Load new project report", so
        // the wanted one is second from the end however many reports come before it.
        b->DropDown()->actions().at(b->DropDown()->actions().size() - 2)->trigger();
        EXPECT_EQ(modals.Count, 1) << modals.Titles.join(", ").toStdString();
    }
    EXPECT_EQ(ProjectReportsOfCurrent().size(), 2);
    // "Load new project report" reads a ".rep" file.
    test::ProcessEventsFor(20);
    // FChoose still names second.rep from the save above, so that report is loaded and the count
    // goes from two to three.
    b->DropDown()->actions().last()->trigger();
    EXPECT_EQ(ProjectReportsOfCurrent().size(), 3);
    test::ProcessEventsFor(20);
    EXPECT_EQ(MenuTexts().size(), 6);
}

}  // namespace
}  // namespace kx
