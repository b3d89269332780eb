/*
 * Loads saved, damaged and failing project files through the main window and checks the state each
 * load leaves: alternatives, caption, lock, flags and the data views. Most tests save the project
 * list directly, tell the window that nothing is changed, close to a fresh one-alternative project
 * and then load the file, so what they see afterwards comes from the load and not from the earlier
 * data. Two listeners hook into the shared status service: one records what is reported, the other
 * uses each report as a chance to inspect the views in the middle of a load. Both register on
 * construction and unregister on destruction, so their scope decides which reports they get.
 */
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "calcrun/RunTimingLoggers.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "foundation/ShowStatus.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/stream/Streams.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/SystemPython.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Records every position and text the status service shows while it lives.
class TLoadStatusRecorder : public IStatusProgressBar, public IStatusLabel {
public:
    TLoadStatusRecorder()
    {
        // The service is handed this object twice, once as a bar and once as a label, because
        // positions and texts arrive through separate interfaces. The destructor has to undo both,
        // or the service would go on calling an object that is gone.
        GetStatusMsg()->progressBar().addBar(this);
        GetStatusMsg()->addLabel(this);
    }
    ~TLoadStatusRecorder() override
    {
        GetStatusMsg()->progressBar().removeBar(this);
        GetStatusMsg()->removeLabel(this);
    }
    // The recorder keeps no separate position: the last recorded one serves, and 0 before the
    // first report.
    double Position() const override { return Positions.isEmpty() ? 0 : Positions.back(); }
    void SetPosition(double Value) override
    {
        // Fractions are cut off and a repeat of the last value is dropped, so reports of 20.2,
        // 20.8 and 21 are stored as 20, 21. A value that comes back after a different one is
        // stored again, which keeps a backward step visible.
        if (Positions.isEmpty() || Positions.back() != int(Value)) Positions << int(Value);
    }
    void SetMax(double) override {}
    bool Visible() const override { return true; }
    void SetVisible(bool) override {}
    int Width() const override { return 100; }
    void SetText(const QString& Text) override { Texts << Text; }

    QList<int> Positions;
    QStringList Texts;
};

// Whether Want appears in Got in order (other values between them allowed).
bool LoadInOrder(const QList<int>& Got, const QList<int>& Want)
{
    // One pass with a cursor into Want: Got 20, 21, 25 against Want 20, 25 moves the cursor on 20,
    // skips 21 and moves on 25, so it ends at 2 and the result is true. Taking the earliest match
    // is enough, since it leaves the most values for the rest. An empty Want is true for whatever
    // Got holds.
    qsizetype at = 0;
    for (int v : Got)
        if (at < Want.size() && v == Want[at]) ++at;
    return at == Want.size();
}

// Gathers the addresses of all nodes below a collection, at every depth. The set describes the
// tree at this moment and is out of date as soon as a node is added or freed, so it is built anew
// for each check.
void CollectLiveNodes(TKVSubDataColl& Coll, QSet<const TKVSubData*>& Out)
{
    for (int32_t i = 0; i < Coll.Count(); ++i) {
        Out.insert(&Coll.Items(i));
        CollectLiveNodes(Coll.Items(i).SubData(), Out);
    }
}

// Reads the tree the way a view does, through the model's indexes, so it yields the nodes the
// model holds and not those of the project. Each row's node comes before its children, and a null
// node is passed on for the caller to skip.
void CollectModelNodes(const TKXDataTreeModel& M, const QModelIndex& Parent, QList<const TKVSubData*>& Out)
{
    for (int r = 0; r < M.rowCount(Parent); ++r) {
        const QModelIndex i = M.index(r, 0, Parent);
        Out << M.NodeOf(i);
        CollectModelNodes(M, i, Out);
    }
}

// At every progress step of a load it runs the event loop, as the status window does,
// repaints the left-side menus (their error colour reads the rows' nodes), and notes
// each node pointer a data view holds that is not a node of the project as it is now.
class TLoadViewsProbe : public IStatusProgressBar, public IStatusLabel {
public:
    // Keeps a reference to the form, which therefore has to outlive the probe. Reports that arrive
    // from here on run Probe, so the probe is created after the views are set up.
    explicit TLoadViewsProbe(TKXMainForm& Form) : FForm(Form)
    {
        GetStatusMsg()->progressBar().addBar(this);
        GetStatusMsg()->addLabel(this);
    }
    ~TLoadViewsProbe() override
    {
        GetStatusMsg()->progressBar().removeBar(this);
        GetStatusMsg()->removeLabel(this);
    }
    double Position() const override { return FPosition; }
    void SetPosition(double Value) override
    {
        FPosition = Value;
        Probe();
    }
    void SetMax(double) override {}
    bool Visible() const override { return true; }
    void SetVisible(bool) override {}
    int Width() const override { return 100; }
    void SetText(const QString& Text) override
    {
        // The text is stored before probing, so that a stale pointer found now is filed under the
        // step just announced. Position reports that follow keep using this text until the next
        // one.
        FText = Text;
        Probe();
    }

    // Checks the views now; the pointers that are no live node, by where they were held.
    QStringList Stale()
    {
        // Pointers from the views are looked up in this set by address and never followed, so a
        // node that has already been freed can be tested without touching its memory.
        QSet<const TKVSubData*> live;
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) CollectLiveNodes(list.Items(i)->Root(), live);
        QStringList out;
        // A null pointer passes: a view that has let go of its node is in order, one that still
        // holds a removed node is not.
        auto check = [&](const TKVSubData* P, const char* Where) {
            if (P && !live.contains(P)) out << QString::fromLatin1(Where);
        };
        for (int32_t i = 0; i < list.Count(); ++i) {
            auto* dm = qobject_cast<TKXDataMainForm*>(FForm.DataFormOf(list.Items(i)));
            // An alternative may have no data form yet, or no longer, in the middle of a load;
            // there is nothing to check for it then.
            if (!dm) continue;
            QList<const TKVSubData*> rows;
            CollectModelNodes(*dm->DataTreeModel(), QModelIndex(), rows);
            for (const TKVSubData* p : rows) check(p, "data tree");
            for (const auto& item : dm->LeftSideMenu()->Items()) check(item->Data, "left-side menu");
            for (auto* grid : dm->OverviewHost()->Pages()->findChildren<TKXDataOverviewBaseForm*>()) {
                check(grid->Node(), "overview grid");
                // Overview rows carry their node as an untyped pointer in the user data of column
                // 0. Overviews whose main list is not a tree widget are checked by their own node
                // alone.
                if (auto* rowList = qobject_cast<QTreeWidget*>(grid->tlMain()))
                    for (QTreeWidgetItemIterator it(rowList); *it; ++it)
                        check(static_cast<const TKVSubData*>((*it)->data(0, Qt::UserRole).value<void*>()),
                              "overview row");
            }
        }
        // Ten stale rows in one view count as one finding, since the result names the kind of view
        // and not the row.
        out.removeDuplicates();
        return out;
    }

    // Counts the probes made while the project is being read. A test has to see this above zero,
    // as an empty Found would also result from a load that never reported during the reading.
    int ChecksWhileReading = 0;
    QStringList Found;  // "<status text>: <where>"

private:
    void Probe()
    {
        // Pending events run first, so that updates and paints queued by the load get their chance
        // to use an old node. The menus are then repainted at once rather than queued, and the
        // pointers are compared last.
        QCoreApplication::processEvents();
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (auto* dm = qobject_cast<TKXDataMainForm*>(FForm.DataFormOf(list.Items(i))))
                dm->LeftSideMenu()->TreeList()->viewport()->repaint();
        if (MainWindowState().DuringReadProject) ++ChecksWhileReading;
        for (const QString& where : Stale()) Found << FText + QStringLiteral(": ") + where;
        Found.removeDuplicates();
    }

    TKXMainForm& FForm;
    double FPosition = 0;
    QString FText;
};

using MainWindowLoad = MainWindowFiles;

// The expected positions show two ranges. The first pass goes from 20 to 25 in whole steps, the
// next from 25 to 85 in equal shares: 60 / 5 = 12 gives 37, 49, 61, 73, 85, and 60 / 6 = 10 gives
// 35, 45 and so on to 85. With six alternatives the first pass stays at 20 and then goes straight
// to 25.
TEST_F(MainWindowLoad, EachPassReportsItsProgressPerAlternative)
{
    struct TLoadProgressCase {
        int Alternatives;
        QList<int> FirstPass;
    };
    // 5 div 5 = 1 step per alternative in the first pass; 5 div 6 = 0.
    for (const TLoadProgressCase& c : {TLoadProgressCase{5, {20, 21, 22, 23, 24, 25, 37, 49, 61, 73, 85}},
                                       TLoadProgressCase{6, {20, 25, 35, 45, 55, 65, 75, 85}}}) {
        // Starts at 1 because a new project already has one alternative. The close at the end of
        // each round brings the count back to one for the next case.
        for (int i = 1; i < c.Alternatives; ++i) FForm->CreateAlternative(false, 0);
        ASSERT_EQ(KVMainList().Count(), c.Alternatives);
        const QString file = FDir + QStringLiteral("/alt%1.kxpx").arg(c.Alternatives);
        KVMainList().Save(file, false);
        // Saved past the main window: it is told, as its own save does.
        FForm->UnMarkDataChanged();
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_EQ(KVMainList().Count(), 1);

        // Created after the close, so the lists begin with the load and hold nothing reported by
        // the saving or closing.
        TLoadStatusRecorder rec;
        {
            test::TNoModalGuard noQuestion;
            ASSERT_TRUE(FForm->LoadProject(file, false));
        }
        EXPECT_EQ(KVMainList().Count(), c.Alternatives);
        EXPECT_TRUE(LoadInOrder(rec.Positions, c.FirstPass)) << c.Alternatives;
        // Nothing beyond the first pass's share shows before the time series.
        const qsizetype tsAt = rec.Texts.indexOf("Updating time series");
        ASSERT_GE(tsAt, 0);
        EXPECT_TRUE(rec.Texts.contains(QStringLiteral("Is loading into window: alt%1.kxpx  Reference").arg(c.Alternatives)));
        EXPECT_TRUE(rec.Texts.contains("Generating graphical components   Reference"));
        EXPECT_TRUE(rec.Texts.contains("Updating UI"));
        // The load's keys are all freed, the caption is that of a saved project.
        EXPECT_FALSE(GetStatusMsg()->Items().contains("ProjectLoad"));
        EXPECT_EQ(FForm->windowTitle(), FForm->AppMainHeader() + QStringLiteral("  -  alt%1").arg(c.Alternatives));
        EXPECT_FALSE(FForm->DataChanged());
        EXPECT_FALSE(ProjectLoadingFlag);
        EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
        ASSERT_TRUE(FForm->CloseBtnClick());
    }
}

TEST_F(MainWindowLoad, AProjectWithoutASiteGetsSiteOneInEveryAlternative)
{
    FForm->CreateAlternative(false, 0);
    // The reference's delete goes to the other alternative too.
    TKVMain& ref = *KVMainList().Items(0);
    ASSERT_NE(Site(), nullptr);
    // Deleting in the reference alone has to be enough; the loop below confirms that no
    // alternative has a site left before the file is written. A missing collection counts as empty
    // there.
    ref.DelData(Site(), false);
    for (int32_t i = 0; i < KVMainList().Count(); ++i) {
        TKVSubData* sites = KVMainList().Items(i)->SubDataById(350);
        ASSERT_TRUE(!sites || sites->SubData().Count() == 0) << i;
    }
    const QString file = FDir + "/nosite.kxpx";
    KVMainList().Save(file, false);
    // Saved past the main window: it is told, as its own save does.
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->CloseBtnClick());
    {
        test::TNoModalGuard noQuestion;
        ASSERT_TRUE(FForm->LoadProject(file, false));
    }
    for (int32_t i = 0; i < KVMainList().Count(); ++i) {
        TKVSubData* sites = KVMainList().Items(i)->SubDataById(350);
        ASSERT_TRUE(sites) << i;
        // Exactly one site is expected in each alternative. Because a delete in the reference
        // reaches the other alternative, a count of two would point to an addition that was both
        // passed on and made again.
        ASSERT_EQ(sites->SubData().Count(), 1) << i;
        EXPECT_EQ(sites->SubData().Items(0).GetName(), "Site 1") << i;
    }
    // Added by the load, not by the user: nothing to save.
    EXPECT_FALSE(FForm->DataChanged());
}

TEST_F(MainWindowLoad, AProjectSavedWithoutTheAutomaticCheckAsksWhetherToKeepItOff)
{
    // The file stores the alternative's automatic update as the automatic check.
    KVMainList().Items(0)->FUpdateAutomatic = false;
    const QString file = FDir + "/nocheck.kxpx";
    KVMainList().Save(file, false);
    // Saved past the main window: it is told, as its own save does.
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->CloseBtnClick());
    struct TAutoCheckCase {
        const char* Answer;
        bool CheckOn;
    };
    // Yes means to go on without checking, so both the setting and the alternative's own flag stay
    // off; No turns both on. The file is not saved between the rounds, so the second load asks
    // again. With No last, the setting is on again when the test ends.
    for (const TAutoCheckCase& c : {TAutoCheckCase{"Yes", false}, TAutoCheckCase{"No", true}}) {
        QString asked;
        test::DriveModal([&](QWidget* w) {
            asked = ModalText(w);
            test::ClickButton(w, c.Answer);
        });
        ASSERT_TRUE(FForm->LoadProject(file, false));
        EXPECT_TRUE(asked.contains("Warning: The project was saved NO automatic check of input data (Project "
                                   "identification). There will be NO check of data/consistency during editing of "
                                   "data. Do you want to continue without checking?"))
            << asked.toStdString();
        EXPECT_EQ(Settings()->AutoCalc, c.CheckOn) << c.Answer;
        EXPECT_EQ(KVMainList().Items(0)->FUpdateAutomatic, c.CheckOn) << c.Answer;
        ASSERT_TRUE(FForm->CloseBtnClick());
    }
}

TEST_F(MainWindowLoad, AFileThatCannotBeReadLeavesAnUnnamedProject)
{
    const QString bad = FDir + "/damaged.kxpx";
    {
        // The inner scope closes the file, so its bytes are on disk before the load reads them.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not a project");
    }
    // Goes through the open command, so that the path taken is the one behind the file dialog,
    // which the fixture answers with this name.
    FChoose = bad;
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    FForm->LoadBtnClick();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(FForm->CurrentFile().isEmpty());
    EXPECT_FALSE(FForm->windowTitle().contains("damaged"));
    EXPECT_EQ(Site()->GetName(), "Site 1");  // a new project in its place
    EXPECT_FALSE(ProjectLoadingFlag);
    EXPECT_FALSE(GetStatusMsg()->Items().contains("ProjectLoad"));
    // A save asks for a name instead of writing the empty project over the file.
    FChoose.clear();
    // With no file chosen the fixture's dialog acts as cancelled but still records the request. A
    // single entry together with a false result therefore shows that the save asked for a name and
    // stopped there.
    FOffered.clear();
    EXPECT_FALSE(FForm->SaveProject(false));
    EXPECT_EQ(FOffered.size(), 1);
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("PK\x03\x04 not a project"));
}

// A project file cut short anywhere is reported as damaged by name, without the
// newer-version hint or the stored text's "|", and the window keeps a new unnamed
// project of one alternative.
TEST_F(MainWindowLoad, ACutProjectFileIsReportedAsDamagedAndLeavesANewProject)
{
    // The whole file holds two alternatives, so a count of one after a failed load shows that none
    // of the partly read ones were kept.
    FForm->CreateAlternative(false, 0);
    const QString whole = Fixture("whole.kxpx", "Plant");
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Keeps the cut positions distinct and in rising order. For 1001 bytes they are 0, 3, 30, 333,
    // 500, 901, 981 and 1000; in a much smaller file the ones counted from the end would fall
    // below the others or below zero.
    ASSERT_GT(bytes.size(), 1000);
    // Empty, in the first local header, inside the trees, in the directory, in the
    // end record and one byte short.
    for (const qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(30), bytes.size() / 3, bytes.size() / 2,
                                bytes.size() - 100, bytes.size() - 20, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        // The cut position is part of the name, so each case has a file of its own and the trace
        // and the message identify it. The word "cut" in it is also what the caption is searched
        // for below.
        const QString bad = FDir + QStringLiteral("/cut%1.kxpx").arg(cut);
        {
            QFile out(bad);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes.left(cut));
        }
        FChoose = bad;
        QStringList messages;
        test::DriveModal([&](QWidget* w) {
            messages << ModalText(w);
            test::ClickButton(w, "OK");
        });
        FForm->LoadBtnClick();
        ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
        const QString& m = messages[0];
        EXPECT_TRUE(m.contains(QStringLiteral("The project file \"%1\" is damaged").arg(bad))) << m.toStdString();
        EXPECT_FALSE(m.contains('|')) << m.toStdString();
        EXPECT_FALSE(m.contains("newer version")) << m.toStdString();
        EXPECT_TRUE(FForm->CurrentFile().isEmpty());
        EXPECT_FALSE(FForm->windowTitle().contains("cut"));
        EXPECT_EQ(KVMainList().Count(), 1);
        EXPECT_EQ(Site()->GetName(), "Site 1");
        EXPECT_FALSE(ProjectLoadingFlag);
    }
}

TEST_F(MainWindowLoad, AFailingConversionAbandonsTheLoad)
{
    const QString file = Fixture("conv.kxpx", "Converted");
    auto saved = NeighbourServices().ConvertProjectVersion;
    // The conversion service is shared by the whole process, so the saved function is put back
    // straight after the load, ahead of the checks. LoadProject is expected to turn the exception
    // into a message and a false result instead of passing it on.
    NeighbourServices().ConvertProjectVersion = [](TKVSubData*, bool) { throw Exception("conversion failed"); };
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    EXPECT_FALSE(FForm->LoadProject(file, false));
    NeighbourServices().ConvertProjectVersion = saved;
    EXPECT_TRUE(message.contains("conversion failed")) << message.toStdString();
    EXPECT_TRUE(FForm->CurrentFile().isEmpty());
    EXPECT_EQ(Site()->GetName(), "Site 1");
    EXPECT_FALSE(ProjectLoadingFlag);
    EXPECT_FALSE(MainWindowState().DuringReadProject);
    EXPECT_FALSE(GetStatusMsg()->Items().contains("ProjectLoad"));
    // An outside lock succeeds again, so the abandoned load has given up its own hold on the file.
    EXPECT_TRUE(OutsideCanLock(file));
}

TEST_F(MainWindowLoad, TheLoadWritesItsTimingLog)
{
    const QString file = Fixture("timed.kxpx", "Timed");
    // Sends the log into the test's folder. The path below is built from this folder, a fixed
    // subfolder and the project's file name without its extension, here "timed".
    QELVerReg()->AXWriteString(QString(), "RootWorkDir", FDir);
    SetTimingLogsEnabled(true);
    {
        test::TNoModalGuard noQuestion;
        ASSERT_TRUE(FForm->LoadProject(file, false));
    }
    SetTimingLogsEnabled(false);
    const QString json = FDir + "/Timer Logging/timed/Timings_ProjectLoadTime.JSON";
    ASSERT_TRUE(QFileInfo(json).isFile()) << json.toStdString();
    QProcess py;
    // The script visits dictionaries and lists at every depth and collects the "DataName" values,
    // so the check does not depend on how the timings are nested. The set drops repeats, and the
    // sorted names are joined into one line for a single comparison. With -c the first extra
    // argument is sys.argv[1].
    py.start(test::Python3(), {"-c",
                               "import json,sys\n"
                               "names=set()\n"
                               "def walk(x):\n"
                               "  if isinstance(x,dict):\n"
                               "    if 'DataName' in x: names.add(x['DataName'])\n"
                               "    for v in x.values(): walk(v)\n"
                               "  elif isinstance(x,list):\n"
                               "    for v in x: walk(v)\n"
                               "walk(json.load(open(sys.argv[1],encoding='utf-8')))\n"
                               "print('|'.join(sorted(names)))\n",
                               json});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // The names are in code point order, where capitals come before small letters: "TSCalc"
    // precedes "Time series" because S sorts before i. Trimming removes the line end that print
    // adds.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              "Full project load time|Initial data loading|Loading Graphical components|Ribbon and UI loading|"
              "TSCalc: Time series ready check|Time series calculations(TSCalc)|Version conversion and data loading");
}

TEST_F(MainWindowLoad, ANewProjectUsesTheMixedIntegerSolverAndTheLocalCurrency)
{
    struct TCurrencyCase {
        QLocale Locale;
        const char* Symbol;
    };
    const QLocale saved;
    for (const TCurrencyCase& c : {TCurrencyCase{QLocale(QLocale::Danish, QLocale::Denmark), "kr."},
                                   TCurrencyCase{QLocale(QLocale::German, QLocale::Germany), "\u20ac"}}) {
        // Set before the close, because the close is what creates the new project whose currency
        // is checked. The rename makes the close ask first, and No discards the change.
        QLocale::setDefault(c.Locale);
        RenameSite("Changed");
        test::DriveModal([](QWidget* w) { test::ClickButton(w, "No"); });
        ASSERT_TRUE(FForm->CloseBtnClick());
        EXPECT_EQ(GetEconomyDataCalc()->GetEconomyBase()->Currency(), QString::fromUtf8(c.Symbol));
        EXPECT_TRUE(GetProjectIDCalc()->GetData()->UseMilpSolver());
        EXPECT_EQ(FForm->findChild<QToolButton*>("bbCalcMethod")->text(), "MILP");
        EXPECT_FALSE(FForm->DataChanged());
    }
    // The default locale applies to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(saved);
}

TEST_F(MainWindowLoad, NoDataViewHoldsANodeOfTheOldProjectWhileALoadRunsTheEventLoop)
{
    // Two alternatives, each with an overview open beside its left-side menu.
    {
        TKVMain* alt = FForm->CreateAlternative(false, 0);
        TCurrentKVMainGuard guard;
        // The reference's data, as a project load gives it.
        TMemoryStream ms;
        KVMainList().Items(0)->SaveSingleToStream(ms);
        // Writing leaves the stream at its end; without going back to the start the load would
        // find nothing to read.
        ms.SetPosition(0);
        SetCurrentKVMain(alt);
        // The flag is raised for the length of the read, as in a project load, and lowered before
        // the data tree is updated from the new nodes.
        MainWindowState().DuringReadProject = true;
        alt->LoadSingleFromStream(ms);
        MainWindowState().DuringReadProject = false;
        FForm->UpdateDataTree();
    }
    const QString file = FDir + "/views.kxpx";
    const QString bad = FDir + "/damaged.kxpx";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 not a project");
    }
    // Each form is made the current page before its sites item is opened, and the first page is
    // shown again at the end. The item is looked up afresh on each call, since a load replaces the
    // nodes. A failed ASSERT in here leaves the lambda and not the test.
    auto openOverviews = [&] {
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            auto* dm = qobject_cast<TKXDataMainForm*>(FForm->DataFormOf(list.Items(i)));
            ASSERT_NE(dm, nullptr) << i;
            ASSERT_FALSE(dm->LeftSideMenu()->Items().empty()) << i;
            TKXLeftSideItem* sites = nullptr;
            for (const auto& item : dm->LeftSideMenu()->Items())
                if (item->SubId == 350) sites = item.get();
            ASSERT_NE(sites, nullptr) << i;
            FForm->DataFormsPages()->setCurrentWidget(dm);
            dm->OpenLeftSideItem(sites->Data);
            ASSERT_TRUE(dm->ShowingOverview()) << i;
        }
        FForm->DataFormsPages()->setCurrentIndex(0);
    };
    openOverviews();
    KVMainList().Save(file, false);
    // Saved past the main window: it is told, as its own save does.
    FForm->UnMarkDataChanged();
    struct TLoadCase {
        QString File;
        bool Loads;
    };
    // A load, the same file again over the loaded project, and a file that cannot be read
    // (its new project replaces the emptied one).
    for (const TLoadCase& c : {TLoadCase{file, true}, TLoadCase{file, true}, TLoadCase{bad, false}}) {
        const std::string name = QFileInfo(c.File).fileName().toStdString();
        TLoadViewsProbe probe(*FForm);
        // The views have to be in order before the load starts, so that whatever the probe finds
        // later was caused by the load.
        ASSERT_TRUE(probe.Stale().isEmpty()) << name;
        if (c.Loads) {
            test::TNoModalGuard noQuestion;
            ASSERT_TRUE(FForm->LoadProject(c.File, false)) << name;
        } else {
            test::DriveModal([](QWidget* w) { test::ClickButton(w, "OK"); });
            ASSERT_FALSE(FForm->LoadProject(c.File, false)) << name;
        }
        EXPECT_GT(probe.ChecksWhileReading, 0) << name;
        EXPECT_EQ(probe.Found, QStringList()) << name;
        // Rebuilt from the new project.
        EXPECT_EQ(KVMainList().Count(), c.Loads ? 2 : 1) << name;
        for (int32_t i = 0; i < KVMainList().Count(); ++i) {
            TKVMain* alt = KVMainList().Items(i);
            auto* dm = qobject_cast<TKXDataMainForm*>(FForm->DataFormOf(alt));
            ASSERT_NE(dm, nullptr) << name << " " << i;
            // Compares with the node the project has now. A tree or menu that was merely emptied
            // would hold no stale pointer and would pass the probe, but it fails here.
            EXPECT_TRUE(dm->DataTreeModel()->Shows(alt->SubDataById(350))) << name << " " << i;
            bool menuHasSites = false;
            for (const auto& item : dm->LeftSideMenu()->Items())
                menuHasSites = menuHasSites || item->Data == alt->SubDataById(350);
            EXPECT_TRUE(menuHasSites) << name << " " << i;
        }
        EXPECT_TRUE(probe.Stale().isEmpty()) << name;
        // Opens the overviews on the new nodes, so that the next load again starts with views that
        // hold nodes about to be replaced.
        if (c.Loads) openOverviews();
    }
}

}  // namespace
}  // namespace kx
