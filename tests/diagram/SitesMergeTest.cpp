// "Load sites from project file" in the started program: two projects saved by the
// program (the second the first reopened with another "Temp" series and saved again, so
// both share every id), the second's sites merged into the first through the sites
// window's menu, the result saved, reopened and calculated.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "diagram/SitesMerger.h"
#include "diagram/ui/SitesForms.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/KXSetup.h"
#include "document/ProjectIDData.h"
#include "document/ui/KVMainDataForms.h"
#include "document/KVBaseReportForm.h"
#include "economy/EconomyData.h"
#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

using examples::NewItem;
using examples::Node;

// Heat load of one town in MW. It has to agree with the 2 in the town's formula "Temp(_)*0+2", and
// the last energy check builds on it: two towns * 2.0 MW * 8760 h = 35040 MWh.
constexpr double TownMW = 2.0;

// One site with a "Temp" series that the gas, the town's demand and a payment name, a
// gas boiler for the town and its gas purchase.
void BuildTempPlant(TKVMain& Alt, double TempShift)
{
    const examples::TPlantYear year = examples::PlantYear(2025);
    examples::StartPlantProject(Alt, year);
    // A copy is shifted, so the outdoor series of the year keeps its own values. With a shift of
    // 0, Temp equals the outdoor temperature.
    std::vector<double> temp = year.Outdoor;
    for (double& t : temp) t += TempShift;
    examples::AddHourlySeries(Alt, year.Start, QStringLiteral("Temperature"), QStringLiteral("Temp"), QStringLiteral("C"), temp);
    const uint32_t site = examples::FirstSiteId(Alt);
    // The gas has to exist before the boiler, because its unique id is handed to AddUnit.
    auto& gas = NewItem<TFuels>(Alt, Node(Alt, 400), 0, "TFuels", QStringLiteral("Gas"));
    TDemandData& town = examples::AddHeatDemand(Alt, year.Start, site, QStringLiteral("Town"),
                                                std::vector<double>(year.Outdoor.size(), TownMW));
    // The factor 0 cancels the series, so the formula gives 2 whatever Temp holds. The symbol
    // still stands in the text, which is what the merge has to rewrite, while the expected energy
    // stays free of the temperature.
    town.SetFuncFormular(QStringLiteral("Temp(_)*0+2"));
    examples::AddUnit(Alt, site, puBoiler, QStringLiteral("Boiler"), QStringLiteral("Gas"), gas.UniqueID(), 11, 10, {});
    // One payment carries both kinds of reference: unit and fuel names in the selection, a series
    // symbol in the price. After the merge B's copy is expected to read Input(Boiler_1;Gas_1) and
    // Temp_0(_).
    examples::AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
                         QStringLiteral("Input(Boiler;Gas)"), 1, QStringLiteral("Temp(_)"));
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

// Walks the tree below the node in pre-order, so the result follows the order of the tree. The
// checks depend on that when they take index 0 as A's item and index 1 as the merged one. An id
// without a node gives an empty list.
std::vector<TKVBaseData*> ItemsBelow(TKVMain& Alt, int32_t BaseId)
{
    std::vector<TKVBaseData*> out;
    if (TKVSubData* root = Alt.SubDataById(BaseId))
        ForEachNodePreOrder(*root, [&](TKVSubData& n) {
            // Counts leaves only: a node that has children is passed over, while a group without
            // children but with data is taken in. Typed sorts such items out by class.
            if (n.GetOwner() && n.BaseData() && n.SubData().Count() == 0) out.push_back(n.BaseData());
        });
    return out;
}

// Keeps the tree order of ItemsBelow and drops items of another class. The pointers are borrowed
// from the project's tree, so they have to be fetched again after another project is loaded.
template <class T>
std::vector<T*> Typed(TKVMain& Alt, int32_t BaseId)
{
    std::vector<T*> out;
    for (TKVBaseData* d : ItemsBelow(Alt, BaseId))
        if (auto* t = dynamic_cast<T*>(d)) out.push_back(t);
    return out;
}

QStringList SeriesSymbols(TKVMain& Alt)
{
    QStringList out;
    for (TExtCondWeather* w : Typed<TExtCondWeather>(Alt, 200)) out << w->Symbol();
    return out;
}

// Gives the first item in tree order whose name matches exactly, case included, or null when there
// is none.
template <class T>
T* Named(TKVMain& Alt, int32_t BaseId, const QString& Name)
{
    for (T* t : Typed<T>(Alt, BaseId))
        if (t->GetDataName() == Name) return t;
    return nullptr;
}

// The check writes its findings into the list, so an empty list means that no id is used twice.
QStringList DuplicateIds(TKVMain& Alt)
{
    QStringList sl;
    Alt.CheckForDublicateUniqueIDs(&sl);
    return sl;
}

// The file dialog of the command: the file chosen and opened.
test::TModalAction ChooseFile(const QString& File)
{
    // The file name is captured by value, because the action runs later, when the dialog is open
    // and the caller's argument may be gone.
    return [File](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        // A failed ASSERT leaves only this action, not the test that queued it.
        ASSERT_NE(d, nullptr) << w->metaObject()->className();
        EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Kalorimax project files (*.kxpx *.kxp)")});
        // The folder is set first, so that the bare file name typed next is looked up there.
        d->setDirectory(QFileInfo(File).absolutePath());
        // The name goes into the name field as typed.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(QFileInfo(File).fileName());
        // QFileDialog declares accept() as protected, QDialog as public. The cast makes the call
        // possible, and being virtual it still runs the file dialog's own version.
        static_cast<QDialog*>(d)->accept();
    };
}

// A message box: its text kept, then OK.
test::TModalAction Answer(QString& Text)
{
    // Captured by reference: the caller's string has to live until the box has been answered, and
    // it is filled only then.
    return [&Text](QWidget* w) {
        Text.clear();
        // Texts of several labels are joined without a separator. Labels without text, such as one
        // that shows only an icon, add nothing.
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty()) Text += l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    };
}

// Total of a row of the monthly report below a block (the report's "Total" column).
double MonthTotal(const QStringList& Lines, QChar Delim, const QString& Block, const QString& Label)
{
    // Tells whether the rows being read belong to the wanted block. The same label can occur under
    // several headings, so a label alone would not be enough.
    bool inBlock = false;
    for (const QString& line : Lines) {
        QStringList cells = line.split(Delim);
        for (QString& c : cells) c = c.trimmed();
        // Without the empty cells the label is at index 0 and the first filled column at index 1,
        // however many blank columns lie between them.
        cells.removeAll(QString());
        if (cells.isEmpty()) continue;
        // A row with a single filled cell is taken as a heading: it opens the block when it equals
        // Block and closes it otherwise. Any other row has at least two cells here, so at(1) below
        // exists.
        if (cells.size() == 1) inBlock = cells.front() == Block;
        else if (inBlock && cells.front() == Label) return QLocale(QLocale::English).toDouble(cells.at(1));
    }
    // NaN is near no number, so a missing block or row fails the caller's EXPECT_NEAR instead of
    // passing as a zero.
    return NAN;
}

// Gives each test its own folder and settings file. MakeProjects starts the program and leaves A
// open with B on disk. Startup and main window are members, so TearDown can stop the program even
// when an ASSERT ended the test early.
class SitesMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("sitesmerge"));
        // Set before the program starts, so that what it reads and writes as settings stays in the
        // folder of this test.
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
    }
    void TearDown() override
    {
        test::StopProgram(FForm, FStartup);
        // Leaves a bare program name, so that no argument reaches a later test in the same
        // process.
        SetCommandLine(QStringList{"prog"});
    }
    void Start()
    {
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    // Project A (one site, Temp) and B: A reopened, its Temp shifted by 5 and saved again.
    void MakeProjects()
    {
        FileA = FDir + QStringLiteral("/A.kxpx");
        FileB = FDir + QStringLiteral("/B.kxpx");
        // A is built and saved before the program is started. The call answers with an error text,
        // which is empty on success.
        const QString error = examples::SaveNewProject(FileA, [](TKVMain& Alt) {
            BuildTempPlant(Alt, 0);
            ProjectIDOfAlt(Alt)->ProjMetaInfo().Data.ShortDesc = QStringLiteral("Project A");
        });
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        Start();
        ASSERT_TRUE(FForm->LoadProject(FileA, false));
        TKVMain& alt = *CurrentKVMain();
        TExtCondWeather* temp = Named<TExtCondWeather>(alt, 200, QStringLiteral("Temperature"));
        ASSERT_NE(temp, nullptr);
        // Both vectors are copies. Clear() below empties the series, and the loop then refills it
        // from them at the same times, so that an hour of -3 becomes 2.
        const std::vector<double> times = temp->WeatherData().Times(), values = temp->WeatherData().ValuesArray();
        temp->WeatherData().Clear();
        for (size_t i = 0; i < times.size(); ++i) temp->WeatherData().InsertTimeValue(times[i], values[i] + 5);
        temp->SetChanged(true);
        ProjectIDOfAlt(alt)->ProjMetaInfo().Data.ShortDesc = QStringLiteral("Project B");
        // Points the next save at B and so leaves A's file as it was. The reload of A afterwards
        // makes it the current project again, with its unshifted Temp.
        FForm->SetCurrentFile(FileB);
        ASSERT_TRUE(FForm->SaveProject(false));
        ASSERT_TRUE(FForm->LoadProject(FileA, false));
    }
    static TProjectID* ProjectIDOfAlt(TKVMain& Alt) { return dynamic_cast<TProjectID*>(Alt.GetDataLevel0(100)); }
    // The sites window of the current project, as the data tree shows it.
    TSitesBaseForm* SitesWindow()
    {
        MainFormServices().ShowMainDiagram(true);
        // Gives null when the form is of another class, hence the test's ASSERT before its first
        // use.
        return dynamic_cast<TSitesBaseForm*>(GetOrCreateDataForm(*CurrentKVMain(), QStringLiteral("TSitesBaseForm")));
    }

    QString FDir, FileA, FileB;
    QStringList FuelNamesBefore;
    std::unique_ptr<TStartup> FStartup;
    // Declared after FStartup and therefore destroyed before it, should both still be set when the
    // fixture goes.
    std::unique_ptr<TKXMainForm> FForm;
};

// The same check runs on the merged project in memory and again on its reopened file, so a rename
// or id that is lost in saving shows up in the second run. The calculation comes last, on the
// reopened project.
TEST_F(SitesMerge, TheOtherProjectsSitesJoinWithFreshIdsRenamedSymbolsAndSurviveSaveReopenAndCalculate)
{
    MakeProjects();
    TKVMain* alt = CurrentKVMain();
    ASSERT_NE(alt, nullptr);
    // Starting without duplicates is what lets a duplicate found later be put down to the merge.
    ASSERT_TRUE(DuplicateIds(*alt).isEmpty());
    const uint32_t siteA = examples::FirstSiteId(*alt);
    // Taken before the merge, like the fuel names below: the check expects the old lists unchanged
    // at the front and exactly one new entry behind each.
    const QStringList symbolsBefore = SeriesSymbols(*alt);
    for (TFuels* f : Typed<TFuels>(*alt, 400)) FuelNamesBefore << f->GetDataName();

    // Where B's site stands in B's overview.
    QPoint placeInB;
    {
        TKVMain other;
        TKXSettings s;
        // The lines after this block read CurrentKVMain() as project A again, so the guard has to
        // end with the block. Declared after the other project, it is also destroyed before it.
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&other);
        ASSERT_TRUE(other.LoadSingle(FileB, &s, true));
        TKVGraphComponentCollection& links = other.SubDataById(350)->SubData().Items(0).BaseData()->GetPrimaryGraphComponents();
        ASSERT_GT(links.Count(), 0);
        ASSERT_NE(links.Items(0).GraphicalComponent(), nullptr);
        // Kept as plain coordinates, since the project they come from ends with this block.
        placeInB = QPoint(links.Items(0).GraphicalComponent()->Left(), links.Items(0).GraphicalComponent()->Top());
    }

    TSitesBaseForm* sites = SitesWindow();
    ASSERT_NE(sites, nullptr);
    sites->SetUpMenuLocal();
    ASSERT_TRUE(sites->Loadsitesfromprojectfile1->isVisible());
    QString told;
    // Queued before the trigger, because the command returns only after its dialogs are closed.
    // The order is that of their appearance: first the file dialog, then the message.
    test::DriveModals({ChooseFile(FileB), Answer(told)});
    sites->Loadsitesfromprojectfile1->trigger();
    EXPECT_EQ(told, QStringLiteral("Project loaded. Environment and Economy has to be verified manually"));
    // The folder of the chosen file is remembered under a key that ends in the file extension.
    EXPECT_EQ(QELVerReg()->AXReadString(QStringLiteral("MainForm"), QStringLiteral("OpenSaveDialog.InitialDir.kxpx"),
                                        QString(), false),
              QFileInfo(FileB).absolutePath());

    // Takes the project as an argument, because the reopened one has to be fetched anew. A failed
    // ASSERT ends only this lambda, and the test goes on after it.
    auto check = [&](TKVMain& Alt, const char* When) {
        SCOPED_TRACE(When);
        // The duplicate-id check stays silent although both files had the same ids.
        EXPECT_TRUE(DuplicateIds(Alt).isEmpty()) << DuplicateIds(Alt).join('\n').toStdString();
        const std::vector<TSitedata*> siteList = Typed<TSitedata>(Alt, 350);
        ASSERT_EQ(siteList.size(), 2u);
        TSitedata* merged = siteList[1];
        EXPECT_EQ(siteList[0]->UniqueID(), siteA);
        // B was saved from A and so brought the same site id. Only a newly given id can differ
        // from siteA here.
        EXPECT_NE(merged->UniqueID(), siteA);
        // The identical SPOT and OUTDOOR series are not taken twice; Temp differs.
        EXPECT_EQ(SeriesSymbols(Alt), symbolsBefore + QStringList{QStringLiteral("Temp_0")});
        // Fuels, demands and payments of B read Temp_0 now; A's keep Temp.
        // The built-in carriers are the project's own; B's gas comes as a second gas.
        QStringList fuelNames;
        for (TFuels* f : Typed<TFuels>(Alt, 400)) fuelNames << f->GetDataName();
        // Names and symbols are numbered differently: a second "Gas" becomes Gas_1, while a second
        // "Temp" symbol becomes Temp_0.
        EXPECT_EQ(fuelNames, FuelNamesBefore + QStringList{QStringLiteral("Gas_1")});
        ASSERT_NE(Named<TFuels>(Alt, 400, QStringLiteral("Gas_1")), nullptr);
        const std::vector<TDemandData*> demands = Typed<TDemandData>(Alt, 500);
        ASSERT_EQ(demands.size(), 2u);
        EXPECT_EQ(demands[0]->FuncFormular(), QStringLiteral("Temp(_)*0+2"));
        // Only the symbol before the bracket changes; the argument and the rest, "(_)*0+2", stay
        // as they were.
        EXPECT_EQ(demands[1]->FuncFormular(), QStringLiteral("Temp_0(_)*0+2"));
        EXPECT_EQ(demands[1]->GetSiteID(), merged->UniqueID());
        EXPECT_EQ(demands[0]->GetSiteID(), siteA);
        // The clashing unit name is numbered, and B's unit stands on B's site.
        TEnergyPlant* boilerB = Named<TEnergyPlant>(Alt, 600, QStringLiteral("Boiler_1"));
        ASSERT_NE(boilerB, nullptr);
        EXPECT_EQ(boilerB->GetSiteID(), merged->UniqueID());
        EXPECT_EQ(Named<TEnergyPlant>(Alt, 600, QStringLiteral("Boiler"))->GetSiteID(), siteA);
        // B's payment: the renamed series and the renamed unit.
        std::vector<TEconomyData*> payments;
        // Compared by the beginning, so that B's payment is found whether or not its name was
        // given a number.
        for (TEconomyData* e : Typed<TEconomyData>(Alt, 800))
            if (e->GetDataName().startsWith(QLatin1String("Gas purchase"))) payments.push_back(e);
        ASSERT_EQ(payments.size(), 2u);
        EXPECT_EQ(payments[0]->PriceAsTSString(), QStringLiteral("Temp(_)"));
        EXPECT_EQ(payments[1]->PriceAsTSString(), QStringLiteral("Temp_0(_)"));
        EXPECT_EQ(payments[0]->PaymentSelectFormular(), QStringLiteral("Input(Boiler;Gas)"));
        EXPECT_EQ(payments[1]->PaymentSelectFormular(), QStringLiteral("Input(Boiler_1;Gas_1)"));
        // The open project keeps its own identification.
        EXPECT_EQ(ProjectIDOfAlt(Alt)->ProjMetaInfo().Data.ShortDesc, QStringLiteral("Project A"));
        // B's site sits 150 to the right of and below its place in B.
        TKVGraphComponentCollection& links = merged->GetPrimaryGraphComponents();
        ASSERT_GT(links.Count(), 0);
        ASSERT_NE(links.Items(0).GraphicalComponent(), nullptr);
        // If the site stood at (40, 60) in B, it is expected at (190, 210) here, and still there
        // after saving and reopening.
        EXPECT_EQ(QPoint(links.Items(0).GraphicalComponent()->Left(), links.Items(0).GraphicalComponent()->Top()),
                  placeInB + QPoint(150, 150));
    };
    check(*alt, "merged");

    const QString fileM = FDir + QStringLiteral("/Merged.kxpx");
    // A third file name, so that neither source file is overwritten by the merged project.
    FForm->SetCurrentFile(fileM);
    ASSERT_TRUE(FForm->SaveProject(false));
    ASSERT_TRUE(FForm->LoadProject(fileM, false));
    // Loading replaces the current project, so the pointer from before must not be used any
    // longer.
    alt = CurrentKVMain();
    check(*alt, "reopened");

    // Calculated: each boiler covers its town, 2 MW through the year (8760 h).
    QToolButton* calculate = FForm->findChild<QToolButton*>(QStringLiteral("bbtnCalculate"));
    ASSERT_NE(calculate, nullptr);
    {
        test::TNoModalGuard unattended;
        calculate->click();
    }
    // Lets events that the calculation left in the queue run before its state is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(alt->CalcDataChanged()) << alt->ErrorList().join('\n').toStdString();
    TKVBaseReportForm* month = alt->ReportFormByID(300);
    ASSERT_NE(month, nullptr);
    FForm->Ribbon()->Action(QStringLiteral("bbtEnergyMonthly"))->trigger();
    // Checked before the lines are read, so that an empty report fails here and not as a missing
    // row.
    ASSERT_TRUE(month->GotData());
    const QStringList lines = month->ClipBoardData()->Lines();
    // 2 * 2.0 MW * 8760 h = 35040 MWh. The tolerance of 0.051 leaves room for a total rounded to
    // one decimal, which can be off by 0.05.
    EXPECT_NEAR(MonthTotal(lines, month->ClipBoardData()->delim, QStringLiteral("Heat"), QStringLiteral("Production [MWh]")),
                2 * TownMW * 8760, 0.051)
        << lines.join('\n').toStdString();
}

TEST_F(SitesMerge, RefusedFilesChangeNothing)
{
    MakeProjects();
    TKVMain* alt = CurrentKVMain();
    const int32_t before = int32_t(ItemsBelow(*alt, 350).size());
    // Another program version: the version text in B's settings with one digit changed,
    // rewritten by Python's zipfile.
    const QString other = FDir + QStringLiteral("/Other.kxpx");
    const QString version = Settings()->ProductVersion();
    QString changed = version;
    // Swaps the last character for one that surely differs: 9 becomes 8, and any other becomes 9.
    // The text keeps its length.
    changed[changed.size() - 1] = changed.back() == QLatin1Char('9') ? QLatin1Char('8') : QLatin1Char('9');
    QProcess py;
    // Copies the archive entry by entry and replaces the version in settings.dfm alone. Exit code
    // 3 means the version text was not found there, which keeps the test from running with an
    // unaltered copy.
    py.start(test::Python3(),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,zipfile\n"
                             "src,dst,old,new=sys.argv[1:5]\n"
                             "zi=zipfile.ZipFile(src)\n"
                             "zo=zipfile.ZipFile(dst,'w',zipfile.ZIP_DEFLATED)\n"
                             "hit=0\n"
                             "for i in zi.infolist():\n"
                             "  b=zi.read(i.filename)\n"
                             "  if i.filename=='settings.dfm':\n"
                             "    hit=b.count(old.encode())\n"
                             "    b=b.replace(old.encode(),new.encode())\n"
                             "  zo.writestr(i,b)\n"
                             "zo.close()\n"
                             "sys.exit(0 if hit else 3)\n"),
              FileB, other, version, changed});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    struct TCase {
        QString File;
        QString Told;
    };
    const TCase cases[] = {
        {FDir + QStringLiteral("/missing.kxpx"), QStringLiteral("File does not exist")},
        {other, QStringLiteral("The project you are trying to load has a different version\n\r"
                               "Please save the project in this version of Kalorimax")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        QString told;
        // Queued first, since the call below waits until its message box is answered.
        test::DriveModal(Answer(told));
        EXPECT_FALSE(LoadSitesFromProjectFile(c.File));
        // simplified() turns each run of white space into one blank, so the "\n\r" and the way the
        // box breaks its lines do not matter.
        EXPECT_EQ(told.simplified(), c.Told.simplified());
        EXPECT_EQ(int32_t(ItemsBelow(*alt, 350).size()), before);
        // Three series as in A alone; a fourth would mean that B's Temp had come in before the
        // file was refused.
        EXPECT_EQ(SeriesSymbols(*alt).size(), 3);
    }
}

// Runs the merger directly, not through the menu, because the other project has to be altered in
// memory between loading and merging.
TEST_F(SitesMerge, AFailingStepIsTakenBackAndNamedAndTheLaterStepsStillRun)
{
    MakeProjects();
    TKVMain* alt = CurrentKVMain();
    TKVMain other;
    TKXSettings s;
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&other);
        ASSERT_TRUE(other.LoadSingle(FileB, &s, true));
    }
    // After B's series an item that is no series: the external conditions fail once
    // Temp_0 was copied, which goes again with its map entries.
    TExtCondWeather* temp = Named<TExtCondWeather>(other, 200, QStringLiteral("Temperature"));
    ASSERT_NE(temp, nullptr);
    // Goes into the group that holds the Temp series, behind it. Its class is TKVDataGroup, so the
    // step has already dealt with Temp_0 when it meets an item it cannot take.
    other.GetSubData(temp)->GetOwner()->New(-1, QStringLiteral("Extra"), QStringLiteral("Extra"),
                                            QStringLiteral("TKVDataGroup"), QStringLiteral("TKVDataGroupForm"), true, 0);
    const QStringList seriesBefore = SeriesSymbols(*alt);
    TSitesMerger merger(*alt, other);
    QString told;
    test::DriveModal(Answer(told));
    EXPECT_FALSE(merger.Merge());
    EXPECT_EQ(merger.FailedSteps(), QStringList{QStringLiteral("ExternalConditions")});
    EXPECT_EQ(told, QStringLiteral("Failed merging: ExternalConditions"));
    EXPECT_EQ(SeriesSymbols(*alt), seriesBefore);
    // An entry left in the map would send the later steps to a series that has been taken out
    // again.
    EXPECT_EQ(merger.WeatherDataMap().Count(), 0);
    // The sites and what stands on them came all the same.
    EXPECT_EQ(Typed<TSitedata>(*alt, 350).size(), 2u);
    EXPECT_EQ(Typed<TEnergyPlant>(*alt, 600).size(), 2u);
    EXPECT_TRUE(DuplicateIds(*alt).isEmpty());
    // Emptied only now, since the merger was built on this project as its source.
    other.ClearSingleData();
}

TEST_F(SitesMerge, AMergedFuelFollowsTheRenamedSeriesAsEveryOtherItemDoes)
{
    MakeProjects();
    TKVMain* alt = CurrentKVMain();
    TKVMain other;
    TKXSettings s;
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&other);
        ASSERT_TRUE(other.LoadSingle(FileB, &s, true));
    }
    // Both gases get the same formula, so the result shows that the rename reaches B's copy and
    // leaves A's own fuel alone.
    for (TKVMain* m : {alt, &other}) {
        TFuels* gas = Named<TFuels>(*m, 400, QStringLiteral("Gas"));
        ASSERT_NE(gas, nullptr);
        gas->SetAdvanced(true);
        gas->SetFuncFormular(QStringLiteral("Temp(_)"));
    }
    TSitesMerger merger(*alt, other);
    {
        test::TNoModalGuard silent;
        EXPECT_TRUE(merger.Merge());
    }
    EXPECT_EQ(Named<TFuels>(*alt, 400, QStringLiteral("Gas"))->FuncFormular(), QStringLiteral("Temp(_)"));
    ASSERT_NE(Named<TFuels>(*alt, 400, QStringLiteral("Gas_1")), nullptr);
    EXPECT_EQ(Named<TFuels>(*alt, 400, QStringLiteral("Gas_1"))->FuncFormular(), QStringLiteral("Temp_0(_)"));
    other.ClearSingleData();
}

}  // namespace
}  // namespace kx
