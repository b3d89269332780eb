// The provider windows in the started program: the "Data providers" node's group window
// with its variables and "Add" menu, a text-file reader set up and updated in its window,
// saved and reopened, and a weather series fed by it when the project calculates; the
// stored-procedure window against the TDS stand-in; the start/end dialog.
#include "document/KVMain.h"
#include "document/FormDataRegister.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/DistrictHeatingPlant.h"
#include "foundation/axsDialogs.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/FormatSettings.h"
#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderQelStoreFile.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/files/DataProviderSqliteHandler.h"
#include "providers/sql/MssqlStoredProcedure.h"
#include "providers/ui/MsSqlProviderForms.h"
#include "providers/ui/StoreProviderForms.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/providers/FtpServer.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "timeseries/ui/ExtCondWeatherFrm.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"
#include "trading/ui/DataProviderForms.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Works the provider windows of a running main window the way a user does and checks what the
// project then holds. The fixture builds a sample plant, and its helpers find a tree node, click
// it and return the window that opens. A typical test adds a provider from the group's menu, fills
// in its window, ticks series to turn them into provider items and stores the window. Several
// tests then save, close and reopen the project, after which nodes, providers and windows have to
// be fetched again. A weather series is tied to a provider item by two ids, and a calculation or
// the series editor then brings the values in.
QStringList ListTexts(const QListWidget* l, bool checkedOnly = false)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        if (!checkedOnly || l->item(i)->checkState() == Qt::Checked) out << l->item(i)->text();
    return out;
}

// Gives the text of the dialog requests recorded since the last THeadlessDialogs::Clear(), in the
// order they came. Comparing the whole list therefore also shows that no extra message appeared; a
// test that wants to count from one step onwards has to clear first.
QStringList Messages()
{
    QStringList out;
    for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
    return out;
}

// Sets up the plant and the recorded dialogs for each test. The helpers keep no pointers of their
// own and search the project at each call, so they work the same before and after a reload.
class ProviderForms : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base class comes first because Alt() takes the first entry of the project list,
        // which has to exist before the plant can be built into it.
        MainWindowFiles::SetUp();
        examples::BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
        THeadlessDialogs::Clear();
        // Both dialog hooks are put aside for TearDown. A moved-from object is not promised to be
        // empty, so the hooks are also set to null explicitly; the tests then read the messages
        // from the recorded requests.
        FSavedMessage = std::move(OnShowMessageForm);
        FSavedMsgDlg = std::move(OnShowMsgDlgForm);
        OnShowMessageForm = nullptr;
        OnShowMsgDlgForm = nullptr;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the hooks return and the recorded requests are dropped before
        // the base class takes the main window down.
        OnShowMessageForm = std::move(FSavedMessage);
        OnShowMsgDlgForm = std::move(FSavedMsgDlg);
        THeadlessDialogs::Clear();
        MainWindowFiles::TearDown();
    }
    // Looks the project up at each call, so after a close and load it gives the newly loaded one.
    // A reference kept from before the close must not be used again.
    TKVMain& Alt() { return *KVMainList().Items(0); }
    // The "Data providers" node below the external conditions.
    TKVSubData* Group()
    {
        TKVSubData* found = nullptr;
        for (int32_t i = 0; i < Alt().Root().Count(); ++i)
            ForEachNodePreOrder(Alt().Root().Items(i), [&](TKVSubData& n) {
                // The callback cannot stop the walk, so the test on found keeps the first match in
                // pre-order from being replaced by a later one. With no match the result stays
                // null.
                if (!found && n.DataClassName() == QLatin1String("TDataProviderBaseBaseData")) found = &n;
            });
        return found;
    }
    void Click(TKVSubData* Node)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. That is why Open
        // checks the resulting window and its callers assert on the pointer they get back.
        ASSERT_NE(Node, nullptr);
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        ASSERT_NE(dm, nullptr);
        // The tree and its model are brought up to date before the lookup, since a node that the
        // "Add" menu has just created may have no row yet and IndexOf would then give an invalid
        // index.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        // Setting the current index is no mouse click, so the click handler is called directly
        // once the node is current.
        dm->TreeView1Click();
    }
    template <class TForm>
    TForm* Open(TKVSubData* Node)
    {
        Click(Node);
        // The cast gives null when a window of another class is active, which catches a node wired
        // to the wrong form. The check is an EXPECT because a fatal ASSERT cannot be used in a
        // function that returns a value.
        auto* f = dynamic_cast<TForm*>(ActiveDataForm(Alt()));
        EXPECT_NE(f, nullptr) << Node->FormClassName.toStdString();
        return f;
    }
    QAction* AddEntry(TDataProviderBaseForm* g, const QString& Name)
    {
        // Compares the full, case-sensitive entry text and gives null when no entry has it, so a
        // renamed entry shows up as a missing action.
        for (QAction* a : g->AddMenu->menu()->actions())
            if (a->text() == Name) return a;
        return nullptr;
    }
    TKVSubData* LastProviderNode()
    {
        TKVSubData* g = Group();
        // Takes the group's last child, where the tests expect a provider that has just been
        // added, and the same one again after a reload. A missing or empty group gives null.
        return g && g->SubData().Count() > 0 ? &g->SubData().Items(g->SubData().Count() - 1) : nullptr;
    }

    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
};

TEST_F(ProviderForms, GroupWindowVariablesAndAddMenu)
{
    ASSERT_NE(Group(), nullptr);
    auto* g = Open<TDataProviderBaseForm>(Group());
    ASSERT_NE(g, nullptr);
    QStringList adds;
    for (QAction* a : g->AddMenu->menu()->actions()) adds << a->text();
    // The comparison covers names and order, so an entry that is added, removed, renamed or moved
    // in the menu needs the same change here.
    EXPECT_EQ(adds, QStringList({"Text file reader", "SQLite store", "Folder store", "Partner file exchange",
                                  "Network simulation result file", "Forecast vendor files", "Weather file",
                                  "MSSQL Stored Procedure database reader", "Price service", "Plant-data service", "DC web service",
                                  "DC SQL Server", "SQL Server store",
                                  "SCADA history Brumo SQL Server", "SCADA history Tarsel SQL Server",
                                  "SCADA history Ovnik MySQL",
                                  "NEAS web service", "Volue plan service",
                                  "Markedskraft", "Energi Danmark web service"}));
    g->SetUpMenuLocal();
    EXPECT_FALSE(g->MenuItem("AddItem")->isVisible());

    QTest::mouseClick(g->btAddUnit, Qt::LeftButton);
    QTest::mouseClick(g->btAddUnit, Qt::LeftButton);
    TDataProviderBaseBaseData* item = g->Item();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->VarItems().Count(), 2);
    // Cell takes the row first, then the column: column 0 is the name and column 1 the value. Row
    // 5 and column 2 lie outside the two rows and two columns and give an empty text instead of
    // failing.
    EXPECT_EQ(g->VarsDataSource->Cell(0, 0), "Name here");
    EXPECT_EQ(g->VarsDataSource->Cell(0, 1), "Value here");
    EXPECT_EQ(g->VarsDataSource->Cell(5, 0), "");
    EXPECT_EQ(g->VarsDataSource->Cell(0, 2), "");
    // Edits through the model with the edit role, as a grid editor does, and the variable itself
    // changes. Naming only the second row also marks it, so deleting row 0 later has to leave
    // exactly DIR.
    g->VarsDataSource->setData(g->VarsDataSource->index(1, 0), "DIR", Qt::EditRole);
    EXPECT_EQ(item->VarItems().GetItems(1).VarName(), "DIR");

    // Delete with no row and with two rows selected deletes nothing.
    g->grVars->clearSelection();
    QTest::mouseClick(g->btDeleteUnit, Qt::LeftButton);
    g->grVars->selectAll();
    QTest::mouseClick(g->btDeleteUnit, Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList({"Please select a single variable", "Please select a single variable"}));
    EXPECT_EQ(item->VarItems().Count(), 2);
    g->grVars->clearSelection();
    g->grVars->selectRow(0);
    QTest::mouseClick(g->btDeleteUnit, Qt::LeftButton);
    ASSERT_EQ(item->VarItems().Count(), 1);
    EXPECT_EQ(item->VarItems().GetItems(0).VarName(), "DIR");
}

TEST_F(ProviderForms, TextFileReaderIsSetUpUpdatedSavedAndFeedsAWeatherSeries)
{
    TExtCondCalc* ext = GetExtCondCalc();
    ASSERT_NE(ext, nullptr);
    // The calculation period is worked out first, because the file's date depends on it. Times
    // count in days, so floor gives midnight of the start day and + 3 a day that the later
    // calculation has to cover.
    ext->UpdateInternalData(0, 0);
    const TDateTime day = std::floor(ext->CalcStartTime()) + 3;
    const QString file = FDir + "/feed.csv";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One arg() call replaces both %1 marks with the same date. At 07:00 column A holds 2 and
        // column B 12.5, so the value found at the end also tells which column was read.
        f.write(QStringLiteral("Time;A;B\n%1 06:00;1;11.5\n%1 07:00;2;12.5\n")
                    .arg(FormatDateTime("yyyy-mm-dd", day))
                    .toUtf8());
    }

    auto* g = Open<TDataProviderBaseForm>(Group());
    ASSERT_NE(g, nullptr);
    QAction* add = AddEntry(g, "Text file reader");
    ASSERT_NE(add, nullptr);
    add->trigger();
    TKVSubData* node = LastProviderNode();
    ASSERT_NE(node, nullptr);
    auto* p = dynamic_cast<TDataProviderFileLineReader*>(node->BaseData());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDataName(), "New Text file reader");

    auto* f = Open<TDataProviderFileLineReaderForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cbEnabled->isChecked(), true);
    EXPECT_EQ(f->lFilename->text(), "Filename:");
    f->rbHttp->click();
    EXPECT_EQ(f->gbFilename->title(), "HTTP setup");
    EXPECT_EQ(f->lFilename->text(), "HTTP URL:");
    // isHidden reads the button's own state, while isVisible would also be false whenever a parent
    // is not shown.
    EXPECT_TRUE(f->btSelectFile->isHidden());
    f->rbFile->click();
    EXPECT_FALSE(f->btSelectFile->isHidden());
    EXPECT_FALSE(f->seColTime->isEnabled());
    f->cbDateTimeInSep->setChecked(true);
    EXPECT_TRUE(f->seColTime->isEnabled());
    EXPECT_EQ(f->lColDateTime->text(), "Date column:");
    // Back to a single column, because the file written above has date and time together in its
    // first column.
    f->cbDateTimeInSep->setChecked(false);

    f->teFilename->setText(file);
    f->teDateSep->setText("-");
    f->teTimeSep->setText(":");
    f->teDecSep->clear();  // the regional separator is stored, never an empty character
    QTest::mouseClick(f->btUpdateProvider, Qt::LeftButton);
    // The time column is not offered as a series. The names can be listed before the right decimal
    // separator is set, as they come from the header line.
    EXPECT_EQ(ListTexts(f->cblVars), QStringList({"A", "B"}));
    EXPECT_EQ(p->GenTextReader().DecimalSeparator, FormatSettings().DecimalSeparator);
    // The file writes its numbers with a point, so the point is set explicitly; the stored
    // regional separator may be a comma.
    f->teDecSep->setText(".");
    // Ticking a name creates the provider item at once, before the window is stored. Row 1 is B.
    f->cblVars->item(1)->setCheckState(Qt::Checked);
    ASSERT_EQ(p->ProviderItems().Count(), 1);
    EXPECT_EQ(p->ProviderItems().GetItems(0).Name(), "B");
    const uint32_t itemUid = p->ProviderItems().GetItems(0).UID();
    EXPECT_NE(itemUid, 0u);

    // "Update" keeps the checks of the names that are items and empties their series.
    p->ProviderItems().GetItems(0).TS().InsertTimeValue(day, 99);
    QTest::mouseClick(f->btUpdateProvider, Qt::LeftButton);
    EXPECT_EQ(ListTexts(f->cblVars, true), QStringList({"B"}));
    EXPECT_EQ(p->ProviderItems().GetItems(0).TS().Count(), 0);
    f->SetData();

    // Saved and reopened.
    const uint32_t providerUid = p->UniqueID();
    FChoose = FDir + "/providers.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    // The project that was current has been closed, so the loaded one is made current before its
    // windows are opened.
    SetCurrentKVMain(&Alt());
    node = LastProviderNode();
    ASSERT_NE(node, nullptr);
    p = dynamic_cast<TDataProviderFileLineReader*>(node->BaseData());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GenTextReader().Filename, file);
    EXPECT_EQ(p->GenTextReader().DateSeparator, "-");
    EXPECT_EQ(p->GenTextReader().AvailCols, QStringList({"A", "B"}));
    ASSERT_EQ(p->ProviderItems().Count(), 1);
    // A series refers to its provider item by this number, so it has to survive saving; a new
    // number on loading would break the stored links.
    EXPECT_EQ(p->ProviderItems().GetItems(0).UID(), itemUid);
    f = Open<TDataProviderFileLineReaderForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ListTexts(f->cblVars, true), QStringList({"B"}));
    EXPECT_EQ(f->teTimeSep->text(), ":");

    // A weather series that names the provider item gets the file's values at calculation.
    TExtCondWeather* series = nullptr;
    for (int32_t i = 0; i < Alt().Root().Count(); ++i)
        ForEachNodePreOrder(Alt().Root().Items(i), [&](TKVSubData& n) {
            // For a node with other data the cast gives null, so w is tested before its type is
            // asked. The first series of the time-series kind is kept.
            auto* w = dynamic_cast<TExtCondWeather*>(n.BaseData());
            if (!series && w && w->WeatherDataType() == wdtTimeseries) series = w;
        });
    ASSERT_NE(series, nullptr);
    // The link takes both numbers: the provider's id and the id of the item within it.
    series->SetDataProviderID(providerUid);
    series->SetDataProviderDataID(itemUid);
    Alt().Calculate();
    // Dividing by 24.0 keeps the fraction: 7 / 24 in whole numbers is 0 and would look up midnight
    // instead of 07:00. A negative index means the time is not in the series.
    const int32_t at = series->WeatherData().IndexOf(day + 7 / 24.0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(series->WeatherData().ValuesArray()[size_t(at)], 12.5);
}

TEST_F(ProviderForms, SqliteStoreIsSetUpInItsWindowAndFeedsAWeatherSeries)
{
    TExtCondCalc* ext = GetExtCondCalc();
    ASSERT_NE(ext, nullptr);
    ext->UpdateInternalData(0, 0);
    const TDateTime day = std::floor(ext->CalcStartTime()) + 3;
    // The store as another program leaves it: two series tables and a bid table.
    {
        // The inner block ends the handler before the provider's window opens the same database
        // file.
        TDataProviderSqliteHandler h(FDir + "/plant.db", QString());
        TTimeValue tv;
        // Both values can be held exactly in binary, so the plain equality check after the
        // calculation needs no tolerance.
        tv.InsertTimeValue(day + 6 / 24.0, -4.5);
        tv.InsertTimeValue(day + 7 / 24.0, -5.25);
        QString emsg;
        ASSERT_TRUE(h.WriteDeliverDataStr("Outdoor", day, day + 1, tv, emsg)) << emsg.toStdString();
        ASSERT_TRUE(h.WriteDeliverDataStr("Wind", day, day + 1, tv, emsg));
        ASSERT_TRUE(h.WriteBlockBidDataStr("BlockBid_1", day, day + 1, TDayAheadBlockBids(), emsg));
    }
    auto* g = Open<TDataProviderBaseForm>(Group());
    ASSERT_NE(g, nullptr);
    // The file's folder comes from a provider variable.
    QTest::mouseClick(g->btAddUnit, Qt::LeftButton);
    // Column 0 receives the variable's name and column 1 its value, which is the folder.
    g->VarsDataSource->setData(g->VarsDataSource->index(0, 0), "STORE", Qt::EditRole);
    g->VarsDataSource->setData(g->VarsDataSource->index(0, 1), FDir, Qt::EditRole);
    QAction* add = AddEntry(g, "SQLite store");
    ASSERT_NE(add, nullptr);
    add->trigger();
    TKVSubData* node = LastProviderNode();
    ASSERT_NE(node, nullptr);
    auto* p = dynamic_cast<TDataProviderQelStoreSqlite*>(node->BaseData());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDataName(), "New SQLite store");

    auto* f = Open<TDataProviderQelStoreSqliteForm>(node);
    ASSERT_NE(f, nullptr);
    // A file in a folder that does not exist: the message, and nothing listed.
    f->teFilename->setText(FDir + "/none/plant.db");
    QTest::mouseClick(f->btUpdateProvider, Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList({"Unable to connect to local database!"}));
    EXPECT_EQ(f->cblVars->count(), 0);
    // The name between the percent signs is replaced by the variable's value when the file is
    // opened, so this reaches plant.db in FDir. The list then shows the two series tables and
    // leaves the bid table out.
    f->teFilename->setText("%STORE%/plant.db");
    QTest::mouseClick(f->btUpdateProvider, Qt::LeftButton);
    EXPECT_EQ(ListTexts(f->cblVars), QStringList({"Outdoor", "Wind"}));
    f->cblVars->item(0)->setCheckState(Qt::Checked);
    ASSERT_EQ(p->ProviderItems().Count(), 1);
    const uint32_t itemUid = p->ProviderItems().GetItems(0).UID();
    f->SetData();

    // Saved and reopened: the file as typed and the ticked series.
    const uint32_t providerUid = p->UniqueID();
    FChoose = FDir + "/store.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    SetCurrentKVMain(&Alt());
    node = LastProviderNode();
    ASSERT_NE(node, nullptr);
    p = dynamic_cast<TDataProviderQelStoreSqlite*>(node->BaseData());
    ASSERT_NE(p, nullptr);
    // The path is kept with its variable, not with the folder filled in, so changing STORE later
    // moves the store along.
    EXPECT_EQ(p->Filename(), "%STORE%/plant.db");
    f = Open<TDataProviderQelStoreSqliteForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ListTexts(f->cblVars, true), QStringList({"Outdoor"}));

    TExtCondWeather* series = nullptr;
    for (int32_t i = 0; i < Alt().Root().Count(); ++i)
        ForEachNodePreOrder(Alt().Root().Items(i), [&](TKVSubData& n) {
            auto* w = dynamic_cast<TExtCondWeather*>(n.BaseData());
            if (!series && w && w->WeatherDataType() == wdtTimeseries) series = w;
        });
    ASSERT_NE(series, nullptr);
    series->SetDataProviderID(providerUid);
    series->SetDataProviderDataID(itemUid);
    Alt().Calculate();
    const int32_t at = series->WeatherData().IndexOf(day + 7 / 24.0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(series->WeatherData().ValuesArray()[size_t(at)], -5.25);
}

// Explicit TLS ticked in the weather provider's window is kept in the project, and the
// reopened provider fetches over TLS from a server that refuses plain logins.
TEST_F(ProviderForms, FtpServerSetToTlsInItsWindowIsSavedReopenedAndFetchesOverTls)
{
    test::FtpServer server(true);
    ASSERT_TRUE(server.Started());
    // The place name on the first line becomes the provider's location. The TEMP line carries four
    // values, 1.5, 2, 2.5 and 3, which is the count checked after the fetch.
    server.Put("dmi_aarhus_2024013106", "Aarhus 20240131\n06 0 1 2 3\nTEMP c 1.5 2 2.5 3\n");
    auto* g = Open<TDataProviderBaseForm>(Group());
    ASSERT_NE(g, nullptr);
    QAction* add = AddEntry(g, "Weather file");
    ASSERT_NE(add, nullptr);
    add->trigger();
    TKVSubData* node = LastProviderNode();
    auto* f = Open<TDataProviderFtpServerForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->cbUseTls->isChecked());
    // keyClicks adds to whatever a field already holds, so this relies on a new provider's fields
    // being empty. The reopened address matching the host exactly confirms it for this field.
    QTest::keyClicks(f->teURL, server.Host());
    QTest::keyClicks(f->teUserName, test::FtpServer::User);
    QTest::keyClicks(f->tePassword, test::FtpServer::Pass);
    f->cbUseTls->click();
    // The project is saved from the provider, so the window's fields have to be stored in it
    // first.
    f->SetData();

    FChoose = FDir + "/weather.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    SetCurrentKVMain(&Alt());
    node = LastProviderNode();
    ASSERT_NE(node, nullptr);
    auto* p = dynamic_cast<TDataProviderDMIFile*>(node->BaseData());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->UseTls());
    f = Open<TDataProviderFtpServerForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->cbUseTls->isChecked());
    EXPECT_EQ(f->teURL->text(), server.Host());

    // The test's own certificate stands in for the system's store.
    p->SetCaFile(server.Cert());
    QString emsg;
    ASSERT_TRUE(p->UpdateProviderData(0, 0, emsg)) << emsg.toStdString();
    EXPECT_EQ(p->Location(), "Aarhus");
    ASSERT_NE(p->ProviderItems().GetItemFromName("TEMP"), nullptr);
    EXPECT_EQ(p->ProviderItems().GetItemFromName("TEMP")->TS().Count(), 4);

    // Unticked again, the plain login is refused by the server, which asks for TLS.
    f->cbUseTls->click();
    f->SetData();
    EXPECT_FALSE(p->UseTls());
    // The same text is used for both fetches; clearing it makes sure that a message found
    // afterwards comes from the refused one.
    emsg.clear();
    EXPECT_FALSE(p->UpdateProviderData(0, 0, emsg));
    EXPECT_FALSE(emsg.isEmpty());
    EXPECT_EQ(p->ProviderItems().GetItemFromName("TEMP")->TS().Count(), 4);  // what was read stays
}

TEST_F(ProviderForms, FolderStoreWindowListsTheFoldersSeries)
{
    // The writer is a separate provider that does not belong to the project. It only fills the
    // folder that the window lists later.
    TDataProviderQelStoreFile writer;
    writer.SetFolder(FDir);
    TTimeValue tv;
    tv.InsertTimeValue(EncodeDate(2024, 3, 5) + 0.25, 3);
    QString emsg;
    writer.WriteDeliverDataStr("Outdoor", EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), tv, emsg);
    TDayAheadData bids;
    bids.BlockBids().Add(40, 1, EncodeDate(2024, 3, 5) + 0.25, EncodeDate(2024, 3, 5) + 0.5, 1, false);
    writer.DeliverDayAheadData(0, EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), bids, false, false, emsg);

    auto* g = Open<TDataProviderBaseForm>(Group());
    ASSERT_NE(g, nullptr);
    QAction* add = AddEntry(g, "Folder store");
    ASSERT_NE(add, nullptr);
    add->trigger();
    TKVSubData* node = LastProviderNode();
    ASSERT_NE(node, nullptr);
    auto* p = dynamic_cast<TDataProviderQelStoreFile*>(node->BaseData());
    ASSERT_NE(p, nullptr);
    auto* f = Open<TDataProviderQelStoreFileForm>(node);
    ASSERT_NE(f, nullptr);
    f->teFolder->setText(FDir + "/none");
    QTest::mouseClick(f->btUpdateProvider, Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList({"The folder " + FDir + "/none does not exist"}));
    f->teFolder->setText(FDir);
    QTest::mouseClick(f->btUpdateProvider, Qt::LeftButton);
    EXPECT_EQ(ListTexts(f->cblVars), QStringList({"NoPrice", "Outdoor"}));
    // The block bid gives no entry of its own in the list, and Outdoor stands second, after
    // NoPrice, so row 1 is the series written above.
    f->cblVars->item(1)->setCheckState(Qt::Checked);
    f->SetData();
    EXPECT_EQ(p->Folder(), FDir);
    ASSERT_EQ(p->ProviderItems().Count(), 1);
    ASSERT_TRUE(p->UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    // The only point lies at 06:00 (0.25 of the day) and the lookup is at 12:00 (0.5), so the 3
    // shows that a value goes on holding after its time.
    EXPECT_EQ(p->ProviderItems().GetItems(0).TS().Value(EncodeDate(2024, 3, 5) + 0.5), 3);
}

TEST_F(ProviderForms, StoredProcedureWindowAgainstTheStandIn)
{
    // Each prepared answer is chosen by a piece of text in the statement: the query on sysobjects
    // gives the two procedure names, and the call of GetHeaders gives three column names.
    const QJsonArray canned{
        QJsonObject{{"match", "sysobjects"},
                    {"columns", QJsonArray{QJsonArray{"NAME", "nvarchar"}}},
                    {"rows", QJsonArray{QJsonArray{"GetValues"}, QJsonArray{"GetHeaders"}}}},
        QJsonObject{{"match", "[GetHeaders]"},
                    {"columns", QJsonArray{QJsonArray{"COLUMN_NAME", "nvarchar"}}},
                    {"rows", QJsonArray{QJsonArray{"Temp_In"}, QJsonArray{"Flow"}, QJsonArray{"OutTemp"}}}}};
    test::TdsStandIn server("kx", "pw", canned);
    ASSERT_TRUE(server.Started());
    auto* g = Open<TDataProviderBaseForm>(Group());
    ASSERT_NE(g, nullptr);
    AddEntry(g, "MSSQL Stored Procedure database reader")->trigger();
    TKVSubData* node = LastProviderNode();
    auto* p = dynamic_cast<TDataProviderMssqlStoredProcedureData*>(node ? node->BaseData() : nullptr);
    ASSERT_NE(p, nullptr);
    auto* f = Open<TDataProviderMssqlStoredProcedureForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tePass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->CbStoredProcedureName->currentIndex(), -1);

    // "Update from database" before the procedures are chosen: the error, nothing called.
    QTest::mouseClick(f->btUpdateFromDb, Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList({"You must select stored procedures first. If the dropdown boxes are empty, "
                                       "click the 'Test' button."}));
    EXPECT_TRUE(server.Records().isEmpty());

    // A wrong password: the answer in an error dialog, without the password.
    THeadlessDialogs::Clear();
    f->teURL->setText(server.Server());
    f->teDatabase->setText("db");
    f->teUser->setText("kx");
    f->tePass->setText("Wrong-Pass-5");
    QTest::mouseClick(f->btTest, Qt::LeftButton);
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].AType, mtError);
    EXPECT_TRUE(Messages()[0].contains("Login failed"));
    EXPECT_FALSE(Messages()[0].contains("Wrong-Pass-5"));
    EXPECT_EQ(f->CbStoredProcedureName->count(), 0);

    THeadlessDialogs::Clear();
    f->tePass->setText("pw");
    QTest::mouseClick(f->btTest, Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList({"Ok"}));
    EXPECT_EQ(f->CbStoredProcedureName->count(), 2);
    f->CbStoredProcedureName->setCurrentIndex(0);
    // Choosing one box leaves the other unchosen, which is the state the next click needs to be
    // turned down.
    EXPECT_EQ(f->CbProcedureHeaders->currentIndex(), -1);
    THeadlessDialogs::Clear();
    QTest::mouseClick(f->btUpdateFromDb, Qt::LeftButton);  // only one box chosen
    EXPECT_EQ(Messages().size(), 1);
    // Index 1 is GetHeaders, following the order of the server's answer. The column names below
    // also keep the server's order and are not sorted.
    f->CbProcedureHeaders->setCurrentIndex(1);
    QTest::mouseClick(f->btUpdateFromDb, Qt::LeftButton);
    EXPECT_EQ(ListTexts(f->cblVars), QStringList({"Temp_In", "Flow", "OutTemp"}));

    // The search ignores case and matches anywhere in a name: "temp" keeps Temp_In and OutTemp and
    // drops Flow.
    QTest::keyClicks(f->SearchBox1, "temp");
    EXPECT_EQ(ListTexts(f->cblVars), QStringList({"Temp_In", "OutTemp"}));
    // Row 1 of the filtered list is OutTemp, while row 1 of the full list is Flow. The item
    // therefore has to be found by the name shown and not by the row number.
    f->cblVars->item(1)->setCheckState(Qt::Checked);
    ASSERT_EQ(p->ProviderItems().Count(), 1);
    EXPECT_EQ(p->ProviderItems().GetItems(0).Name(), "OutTemp");

    f->cxConvertToLocalTime->setChecked(true);
    f->SetData();
    EXPECT_EQ(p->StoredProcedureName(), "GetValues");
    EXPECT_EQ(p->StoredProcedureHeadersName(), "GetHeaders");
    EXPECT_EQ(p->StoredProcedureNames(), QStringList({"GetValues", "GetHeaders"}));
    EXPECT_TRUE(p->ConvertToLocalTime());
    EXPECT_EQ(p->Pass(), "pw");
    EXPECT_EQ(p->URL(), server.Server());
}

// Presses a button of the start/end dialog once it shows, after Edit (may be empty).
void WhenPeriodAsked(const char* Button, std::function<void(TDataProviderSelStartEndTimeForm*)> Edit = {})
{
    // The dialog blocks the click that opens it, but its own event loop runs this timer. It has to
    // be armed before that click, and it fires once. Button and Edit are captured by value because
    // this function has returned by then.
    QTimer::singleShot(0, [Button, Edit] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TDataProviderSelStartEndTimeForm*>(w); d && d->isVisible()) {
                if (Edit) Edit(d);
                QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(Button)), Qt::LeftButton);
            }
    });
}

TEST_F(ProviderForms, SeriesEditorLinksAProviderItemAndGetsItsDataForTheAskedPeriod)
{
    TExtCondCalc* ext = GetExtCondCalc();
    ASSERT_NE(ext, nullptr);
    ext->UpdateInternalData(0, 0);
    const TDateTime day = std::floor(ext->CalcStartTime()) + 2;
    const QString file = FDir + "/series.csv";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Time;T\n%1 05:00;-3.5\n").arg(FormatDateTime("yyyy-mm-dd", day)).toUtf8());
    }
    auto* g = Open<TDataProviderBaseForm>(Group());
    ASSERT_NE(g, nullptr);
    AddEntry(g, "Text file reader")->trigger();
    auto* p = dynamic_cast<TDataProviderFileLineReader*>(LastProviderNode()->BaseData());
    ASSERT_NE(p, nullptr);
    p->GenTextReader().Filename = file;
    p->GenTextReader().DateSeparator = "-";
    p->GenTextReader().TimeSeparator = ":";
    // The item's name has to equal the column header in the file, T, for the reader to find its
    // values.
    const uint32_t itemUid = p->ProviderItems().Add("T", 0).UID();

    TKVSubData* seriesNode = nullptr;
    for (int32_t i = 0; i < Alt().Root().Count(); ++i)
        ForEachNodePreOrder(Alt().Root().Items(i), [&](TKVSubData& n) {
            auto* w = dynamic_cast<TExtCondWeather*>(n.BaseData());
            if (!seriesNode && w && w->WeatherDataType() == wdtTimeseries) seriesNode = &n;
        });
    ASSERT_NE(seriesNode, nullptr);
    auto* series = static_cast<TExtCondWeather*>(seriesNode->BaseData());
    // The link is set before the window opens, so the two boxes have to show it from the start.
    series->SetDataProviderID(p->UniqueID());
    series->SetDataProviderDataID(itemUid);
    auto* f = Open<TExtCondWeatherForm>(seriesNode);
    ASSERT_NE(f, nullptr);
    TEditTimeSeriesForm* ed = f->fEditTimeSeriesForm;
    // isVisibleTo asks whether the box would show if the editor did, so the answer does not depend
    // on the editor being on screen.
    ASSERT_TRUE(ed->gbDataProv->isVisibleTo(ed));
    EXPECT_EQ(ed->cbDataProv->currentText(), "New Text file reader");
    EXPECT_EQ(ed->cbDataProvData->currentText(), "T");

    const size_t before = ed->TTVA.size();
    WhenPeriodAsked("btCancel");
    QTest::mouseClick(ed->GetDataBtn, Qt::LeftButton);
    EXPECT_EQ(ed->TTVA.size(), before);  // cancelled: nothing fetched

    WhenPeriodAsked("btOk");
    ed->GetDataBtn->click();
    // The fetched point's time is a line of the series already: it takes the value, and
    // the time is listed once.
    ASSERT_EQ(ed->TTVA.size(), before);
    int at5 = 0;
    // Times are fractions of a day, so they are compared with a tolerance: 1e-6 of a day is about
    // 0.09 seconds. Counting the matches catches both a missing line and a doubled one.
    for (const TTimeValueRec& l : ed->TTVA)
        if (std::fabs(l.Time - (day + 5 / 24.0)) < 1e-6) {
            ++at5;
            EXPECT_EQ(l.Value, -3.5);
        }
    EXPECT_EQ(at5, 1);

    // Storing the window keeps the link.
    f->SetData();
    EXPECT_EQ(series->DataProviderID(), p->UniqueID());
    EXPECT_EQ(series->DataProviderDataID(), itemUid);
}

TEST_F(ProviderForms, StartEndDialogOkWritesBackCancelLeavesBoth)
{
    TDateTime s = EncodeDateTime(2024, 3, 5, 6, 0, 0, 0), e = EncodeDateTime(2024, 3, 7, 0, 0, 0, 0);
    const TDateTime s0 = s, e0 = e;
    auto press = [](const char* button, std::function<void(TDataProviderSelStartEndTimeForm*)> edit) {
        // Armed ahead of SelectStartEndTime, which does not return until the dialog is closed. The
        // visibility test passes over a dialog that is not on screen.
        QTimer::singleShot(0, [button, edit] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TDataProviderSelStartEndTimeForm*>(w); d && d->isVisible()) {
                    EXPECT_EQ(d->windowTitle(), "Select start and end time");
                    if (edit) edit(d);
                    QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
                }
        });
    };
    // The start is moved back a day before cancelling, so unchanged values show that the edit was
    // dropped and not merely that nothing was edited.
    press("btCancel", [](TDataProviderSelStartEndTimeForm* d) { d->deStart->setDateTime(d->deStart->dateTime().addDays(-1)); });
    EXPECT_FALSE(SelectStartEndTime(s, e));
    EXPECT_EQ(s, s0);
    EXPECT_EQ(e, e0);
    press("btOk", [](TDataProviderSelStartEndTimeForm* d) { d->deEnd->setDateTime(d->deEnd->dateTime().addDays(1)); });
    EXPECT_TRUE(SelectStartEndTime(s, e));
    // After OK both times have been through the date fields and back, which can change the last
    // digits. The tolerance of 1e-9 of a day is about 0.09 milliseconds; the cancelled case
    // compares exactly.
    EXPECT_NEAR(s, s0, 1e-9);
    EXPECT_NEAR(e, e0 + 1, 1e-9);
}

}  // namespace
}  // namespace kx
