// The external-conditions form in the started program: the planning period's years
// rule, the holiday kinds and their table, the time-zone description, the reference-only
// editing, holiday files, and the group entries it adds and loads; saved and reopened.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/HolidayDataUtils.h"
#include "timeseries/ui/ExtCondBaseForms.h"
#include "timeseries/ui/ExternalC.h"
#include "timeseries/ui/TimeSeriesUi.h"
#include "timeseries/ui/TimeZoneSelectionDlgFrm.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(ExternalConditionsText, TimeZoneDescription)
{
    struct TCase {
        int32_t Bias, DaylightBias;
        const char* First;
        const char* Second;
    };
    // The bias is in minutes and counts against the shown offset: 300 reads as UTC - 05:00 and
    // -330 as UTC + 05:30. Zero takes the plus sign.
    const TCase cases[] = {
        {-60, -60, "User defined, UTC + 01:00,", "with daylight savings"},
        {300, 0, "User defined, UTC - 05:00,", "without daylight savings"},
        {0, 0, "User defined, UTC + 00:00,", "without daylight savings"},
        {-330, 0, "User defined, UTC + 05:30,", "without daylight savings"},
    };
    for (const TCase& c : cases) {
        TTZI z;
        z.Bias = c.Bias;
        z.DaylightBias = c.DaylightBias;
        QString second;
        EXPECT_EQ(TimeZoneDescription(UserDefinedTimeZone, z, second), QLatin1String(c.First));
        EXPECT_EQ(second, QLatin1String(c.Second));
        EXPECT_EQ(TimeZoneDescription(QString(), z, second), QLatin1String(c.First)) << "empty is the user's own";
    }
    const QString id = AXTimezones().TimezoneIDList().value(0);
    // The text set beforehand shows that the function clears its second output for a listed zone
    // and does not merely leave it untouched.
    QString second = QStringLiteral("x");
    EXPECT_EQ(TimeZoneDescription(id, TTZI{}, second), AXTimezones().DisplayNameFromID(id));
    EXPECT_TRUE(second.isEmpty());
    // A zone the list does not know is named by its identifier.
    EXPECT_EQ(TimeZoneDescription(QStringLiteral("Mars Standard Time"), TTZI{}, second), QStringLiteral("Mars Standard Time"));
}

TEST(ExternalConditionsText, DateFormatWithoutYearKeepsTheOtherFields)
{
    const std::pair<const char*, const char*> cases[] = {
        {"dd.mm.yyyy", "dd.mm"}, {"M/d/yyyy", "M/d"},   {"yyyy-MM-dd", "MM-dd"},
        {"yyyy/mm/dd", "mm/dd"}, {"d/M/yy", "d/M"},     {"yy.mm.dd", "mm.dd"},
        {"dd-mm-yyyy", "dd-mm"}, {"ddmmyyyy", "ddmm"},  {"dd.mm", "dd.mm"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DateFormatWithoutYear(QLatin1String(in)), QLatin1String(out)) << in;
}

TEST(ExternalConditionsText, GermanHolidaysTableMarksEachStatesDays)
{
    // The table is tab-separated text with CRLF between rows. split keeps empty parts, so a line
    // break after the last row would produce an empty entry and fail the loop at the end.
    const QStringList lines = GermanHolidaysTable(2024).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 10);
    const QStringList header = lines[0].split(QLatin1Char('\t'));
    // The first column contains the date and the others one state each, in the order of
    // GermanStateDisplayTexts.
    ASSERT_EQ(header.size(), 1 + GermanStateCount);
    EXPECT_EQ(header.mid(1), GermanStateDisplayTexts());
    // New Year's Day is a holiday everywhere, 2 January nowhere.
    const QStringList newYear = lines[1].split(QLatin1Char('\t'));
    EXPECT_EQ(newYear[0], DateToStr(EncodeDate(2024, 1, 1)));
    EXPECT_EQ(newYear.mid(1), QStringList(GermanStateCount, QStringLiteral("X")));
    // The tab is part of the search text so that the whole date cell is compared, not just its
    // beginning.
    for (const QString& l : lines) EXPECT_FALSE(l.startsWith(DateToStr(EncodeDate(2024, 1, 2)) + QLatin1Char('\t')));
    // Every row below the header marks at least one state.
    for (int i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].contains(QStringLiteral("\tX"))) << i;
}

// The program with its main window on a project of the investment module; the
// external conditions shown in their form.
class StartedExternalC : public MainWindowFiles {
protected:
    // The base class comes first because it provides the project and main window used here. The
    // file hooks are shared by the forms of the process, so their former values are kept for
    // TearDown.
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        SelectModules(*KVMainList().Items(0), false);
        FSavedOpen = BaseFormHooks().OpenFileName;
        FSavedSave = BaseFormHooks().SaveFileName;
        // Stands in for the file dialog: it notes the filter, hands out FChooseItem and returns
        // false for an empty name, which is the same as a cancelled dialog. Saving uses the same
        // function, so FFilters mixes load and save requests in the order they came.
        BaseFormHooks().OpenFileName = [this](const QString& Filter, const QString&, const QString&, QString& File) {
            FFilters << Filter;
            File = FChooseItem;
            return !File.isEmpty();
        };
        BaseFormHooks().SaveFileName = BaseFormHooks().OpenFileName;
    }
    void TearDown() override
    {
        // The installed functions capture this fixture, so they have to be replaced before it is
        // destroyed.
        BaseFormHooks().OpenFileName = FSavedOpen;
        BaseFormHooks().SaveFileName = FSavedSave;
        MainWindowFiles::TearDown();
    }
    // Selects either the operation or the investment module, the choice that decides which period
    // panel the form shows. GetProjectIDCalc takes no alternative, so Alt is made the current one
    // first, and the guard limits that to this function. The data tree is built anew afterwards to
    // fit the modules.
    static void SelectModules(TKVMain& Alt, bool Operation)
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetDesignModuleSelected(false);
        pid->SetOperationModuleSelected(Operation);
        pid->SetBudgetModuleSelected(false);
        pid->SetInvestModuleSelected(!Operation);
        Alt.InitializeDataTree(true);
    }
    // Refreshes the tree before returning the view. On a wrong form type it reports a failure and
    // returns null, so callers have to check.
    TKXDataMainForm* View(TKVMain& Alt)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt));
        EXPECT_NE(dm, nullptr);
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    // Imitates a click in the tree: the model is synchronised so that new nodes have an index, the
    // node becomes current, and the handler is then called directly. A failed assertion here ends
    // Click but not the calling test.
    void Click(TKVMain& Alt, TKVSubData* Node)
    {
        TKXDataMainForm* dm = View(Alt);
        ASSERT_NE(dm, nullptr);
        ASSERT_NE(Node, nullptr);
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    static TKVSubData* ExtNode(TKVMain& Alt) { return Alt.SubDataById(200); }
    // Finds a group below the external conditions by the class name of its data. The result is
    // null both when the parent node is missing and when no group matches.
    static TKVSubData* Group(TKVMain& Alt, const char* DataClass)
    {
        TKVSubData* ext = ExtNode(Alt);
        for (int32_t i = 0; ext && i < ext->SubData().Count(); ++i)
            if (ext->SubData().Items(i).DataClassName() == QLatin1String(DataClass)) return &ext->SubData().Items(i);
        return nullptr;
    }
    // Gives the stored data, as opposed to what the form shows. The two differ until the form
    // writes its edits.
    static TExtCond* Item(TKVMain& Alt) { return ExtNode(Alt) ? dynamic_cast<TExtCond*>(ExtNode(Alt)->BaseData()) : nullptr; }
    // Selects the node and returns the form now open for it. Tests that clicked another node in
    // between call this again and do not reuse the old pointer.
    TExternalC* Form(TKVMain& Alt)
    {
        Click(Alt, ExtNode(Alt));
        auto* f = dynamic_cast<TExternalC*>(ActiveDataForm(Alt));
        EXPECT_NE(f, nullptr) << "the external conditions open in their own form";
        return f;
    }
    // Another node clicked: the form writes its edits.
    void Leave(TKVMain& Alt) { Click(Alt, Group(Alt, "TExtCondSubDataTimeSeries")); }
    static QString ModalLabels(QWidget* W) { return ModalText(W); }

    // The answer of the next file request; it must be set before the action that asks.
    QString FChooseItem;
    // Tests read the first entry with value(0), which gives an empty string and no crash if
    // nothing was asked.
    QStringList FFilters;
    std::function<bool(const QString&, const QString&, const QString&, QString&)> FSavedOpen, FSavedSave;
};

TEST_F(StartedExternalC, YearsToBePlannedWithinOneToAHundred)
{
    TKVMain& alt = *KVMainList().Items(0);
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->pnlYears->isVisibleTo(form));
    EXPECT_FALSE(form->pnlOperation->isVisibleTo(form));
    EXPECT_TRUE(form->vYears->isEnabled()) << "years are planned with the investment module";
    form->vCalcStart->setDate(QDate(2024, 3, 17));
    // setDate does not emit editingFinished, and moving the start to the first of its month
    // depends on that signal.
    emit form->vCalcStart->editingFinished();
    EXPECT_EQ(form->vCalcStart->date(), QDate(2024, 3, 1)) << "the start moves to the first of its month";
    {
        // The upper limit belongs to the range: 100 years from March 2024 must pass without a
        // message and give March 2124.
        test::TNoModalGuard quiet;
        form->vYears->setValue(100);
    }
    EXPECT_EQ(form->vCalcEnd->date(), QDate(2124, 3, 1));
    // Tries the first value beyond each limit. The driver is registered before setValue because
    // the message opens inside that call, and its text is read before OK closes it.
    for (int wrong : {101, 0}) {
        QString shown;
        test::DriveModal([&](QWidget* W) {
            shown = ModalLabels(W);
            test::ClickButton(W, QStringLiteral("OK"));
        });
        form->vYears->setValue(wrong);
        EXPECT_TRUE(shown.contains(QStringLiteral("Calculation period not within range (1-100), period is reset to one year"))) << wrong;
        EXPECT_EQ(form->vYears->value(), 1) << wrong;
        EXPECT_EQ(form->vCalcEnd->date(), QDate(2025, 3, 1)) << wrong;
        // Setting 2 makes the next reset to 1 visible as a real change. After the last pass it is
        // also the value that Leave writes, which gives the end 1 March 2026 below.
        form->vYears->setValue(2);
    }
    Leave(alt);
    EXPECT_DOUBLE_EQ(Item(alt)->GetCalcStart(), EncodeDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(Item(alt)->GetCalcEnd(), EncodeDate(2026, 3, 1));
}

TEST_F(StartedExternalC, StoredPeriodLoadsAsWholeYears)
{
    TKVMain& alt = *KVMainList().Items(0);
    struct TCase {
        TDateTime Start, End;
        int Years;
    };
    // The period is rounded to the nearest number of years: 400 days are about 1.1 years and load
    // as 1, while January 2020 to 2 July 2021 is just over 1.5 and loads as 2.
    const TCase cases[] = {
        {EncodeDate(2024, 1, 1), EncodeDate(2034, 1, 1), 10},
        {EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 1) + 400, 1},
        {EncodeDate(2020, 1, 1), EncodeDate(2021, 7, 2), 2},
    };
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    for (const TCase& c : cases) {
        Item(alt)->SetCalcStart(c.Start);
        Item(alt)->SetCalcEnd(c.End);
        form->GetData();
        EXPECT_EQ(form->vYears->value(), c.Years);
        // The end shown is computed from the start and the rounded years, not taken from the item.
        // In the second case it is 1 January 2025, although the stored end lies 34 days later.
        EXPECT_EQ(form->vCalcEnd->date(), DateTimeToQDate(IncMonth(c.Start, 12 * c.Years)));
    }
}

TEST_F(StartedExternalC, OperationModuleEditsBeginAndEnd)
{
    TKVMain& alt = *KVMainList().Items(0);
    // The modules are switched before the form is opened, so that it arranges itself for
    // operation.
    SelectModules(alt, true);
    Item(alt)->SetCalcStart(EncodeDate(2025, 1, 1));
    Item(alt)->SetCalcEnd(EncodeDate(2025, 2, 1));
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->pnlOperation->isVisibleTo(form));
    EXPECT_FALSE(form->pnlYears->isVisibleTo(form));
    EXPECT_EQ(form->vPeriodBegindate->dateTime(), DateTimeToQDateTime(EncodeDate(2025, 1, 1)));
    // In this mode the end keeps its day and time of day. 15 March 12:00 is written as it stands,
    // without rounding to whole years or to the first of a month.
    form->vPeriodEndDate->setDateTime(DateTimeToQDateTime(EncodeDateTime(2025, 3, 15, 12, 0, 0, 0)));
    Leave(alt);
    EXPECT_DOUBLE_EQ(Item(alt)->GetCalcStart(), EncodeDate(2025, 1, 1));
    EXPECT_DOUBLE_EQ(Item(alt)->GetCalcEnd(), EncodeDateTime(2025, 3, 15, 12, 0, 0, 0));
}

// Follows one set of edits through the whole chain: form, item, holiday file, project file and
// reopened form. Later checks rely on the row count and on the position of Plant day from the
// earlier steps.
TEST_F(StartedExternalC, HolidaysZoneAndPeriodSavedAndReopened)
{
    TKVMain& alt = *KVMainList().Items(0);
    Item(alt)->SetCalcStart(EncodeDate(2024, 1, 1));
    Item(alt)->SetCalcEnd(EncodeDate(2025, 1, 1));
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    {
        test::TNoModalGuard quiet;
        form->vYears->setValue(3);
    }
    // German holidays of one state: the table shows them; the manual kind keeps the rows.
    form->ComboBox1->setCurrentIndex(2);
    EXPECT_TRUE(form->germanStateComboBox->isVisibleTo(form));
    EXPECT_EQ(form->lbTableTitle->text(), QStringLiteral("Predefined national holidays"));
    form->germanStateComboBox->setCurrentIndex(int(gshBayern));
    const int rows = form->tvHolidays->rowCount();
    ASSERT_GT(rows, 20) << "three years of Bavarian holidays";
    const QString firstName = form->tvHolidays->item(0, 0)->text();
    // Predefined holidays belong to certain years and show the full date. After the change to the
    // manual kind the same row shows day and month alone, because manual holidays return each
    // year.
    EXPECT_EQ(form->tvHolidays->item(0, 1)->text(), DateToStr(EncodeDate(2024, 1, 1)));
    form->ComboBox1->setCurrentIndex(4);
    EXPECT_EQ(form->lbTableTitle->text(), QStringLiteral("Manually entered holidays:"));
    EXPECT_FALSE(form->germanStateComboBox->isVisibleTo(form));
    EXPECT_TRUE(form->btnAddLine->isVisibleTo(form));
    ASSERT_EQ(form->tvHolidays->rowCount(), rows);
    EXPECT_EQ(form->tvHolidays->item(0, 0)->text(), firstName);
    EXPECT_EQ(form->tvHolidays->item(0, 1)->text(),
              FormatDateTime(DateFormatWithoutYear(FormatSettings().ShortDateFormat), EncodeDate(2024, 1, 1)));
    // One more line, typed without a year; one removed.
    form->btnAddLine->click();
    ASSERT_EQ(form->tvHolidays->rowCount(), rows + 1);
    form->tvHolidays->item(rows, 0)->setText(QStringLiteral("Plant day"));
    form->tvHolidays->item(rows, 1)->setText(
        FormatDateTime(DateFormatWithoutYear(FormatSettings().ShortDateFormat), EncodeDate(2024, 7, 9)));
    // Removing row 1 brings the count back to rows and moves Plant day from row rows to rows - 1,
    // where the checks after writing look for it.
    form->tvHolidays->setCurrentCell(1, 0);
    form->btnRemoveLine->click();
    ASSERT_EQ(form->tvHolidays->rowCount(), rows);
    // A zone of the user's own: UTC+1 with daylight saving.
    test::DriveModal([](QWidget* W) {
        auto* dlg = qobject_cast<TTimeZoneSelectionDlgForm*>(W);
        ASSERT_NE(dlg, nullptr);
        dlg->cbUserDefined->click();
        dlg->TimeZoneBias->setValue(1);
        dlg->cbDLS->setChecked(true);
        // The month lists count from zero, so 2 is March, found later as wMonth 3, and 9 is
        // October.
        dlg->cbDLSStartMonth->setCurrentIndex(2);
        dlg->cbDLSEndMonth->setCurrentIndex(9);
        // Both values are typed in hours, and each 1 arrives in the record as -60 minutes.
        dlg->DLSBias->setValue(1);
        test::ClickButton(W, QStringLiteral("Ok"));
    });
    form->btnEditTimeZone->click();
    EXPECT_EQ(form->lbTimeZone->text(), QStringLiteral("User defined, UTC + 01:00,"));
    EXPECT_EQ(form->lbTimeZone2->text(), QStringLiteral("with daylight savings"));
    // The label already shows the new zone while the item still has the current one. Edits stay in
    // the form until another node is clicked.
    EXPECT_EQ(Item(alt)->TimeZone(), AXTimezones().GetCurrentTimeZone()) << "the item changes only when written";
    Leave(alt);

    TExtCond* item = Item(alt);
    EXPECT_EQ(item->HolyDaysType(), hdtInput);
    ASSERT_EQ(item->HolyDays().Count(), rows);
    EXPECT_EQ(item->HolyDays()[0].Name(), firstName);
    EXPECT_EQ(item->HolyDays()[0].Day(), 1);
    EXPECT_EQ(item->HolyDays()[0].Month(), 1);
    EXPECT_EQ(item->HolyDays()[rows - 1].Name(), QStringLiteral("Plant day"));
    EXPECT_EQ(item->HolyDays()[rows - 1].Day(), 9);
    EXPECT_EQ(item->HolyDays()[rows - 1].Month(), 7);
    // 2031 lies outside the planned years 2024 to 2027, which shows that a manual holiday holds
    // for any year.
    EXPECT_TRUE(item->DateIsHolyday(EncodeDate(2031, 7, 9)));
    EXPECT_EQ(item->TimeZone(), UserDefinedTimeZone);
    EXPECT_EQ(item->TZI().Bias, -60);
    EXPECT_EQ(item->TZI().DaylightBias, -60);
    EXPECT_EQ(item->TZI().DaylightDate.wMonth, 3);
    EXPECT_DOUBLE_EQ(item->GetCalcEnd(), EncodeDate(2027, 1, 1));

    // A ".hod" file written by the form is what the item reads.
    const QString hod = FDir + "/plant.hod";
    FChooseItem = hod;
    Form(alt)->SaveHolidaysClick();
    EXPECT_EQ(FFilters.value(0), QStringLiteral("Holidays|*.hod|"));
    // A fresh item reads the file, so the rows found can come from nowhere but the file itself.
    TExtCond read;
    read.LoadHoliDays(hod);
    ASSERT_EQ(read.HolyDays().Count(), rows);
    EXPECT_EQ(read.HolyDays()[rows - 1].Name(), QStringLiteral("Plant day"));
    EXPECT_EQ(read.HolyDays()[rows - 1].Month(), 7);
    // Saving over it asks first; No keeps the file.
    const QDateTime written = QFileInfo(hod).lastModified();
    test::DriveModal([](QWidget* W) {
        EXPECT_TRUE(ModalText(W).contains(QStringLiteral("File already exists. Do you wish to overwrite it ?")));
        test::ClickButton(W, QStringLiteral("No"));
    });
    Form(alt)->SaveHolidaysClick();
    EXPECT_EQ(QFileInfo(hod).lastModified(), written);

    FChoose = FDir + "/extcond.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    // The project was closed and loaded again, so the earlier pointers to alternative, item and
    // form belong to the old one, and everything is fetched anew.
    TKVMain& again = *KVMainList().Items(0);
    TExtCond* stored = Item(again);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->HolyDaysType(), hdtInput);
    ASSERT_EQ(stored->HolyDays().Count(), rows);
    EXPECT_EQ(stored->HolyDays()[rows - 1].Name(), QStringLiteral("Plant day"));
    EXPECT_EQ(stored->TimeZone(), UserDefinedTimeZone);
    EXPECT_EQ(stored->TZI().Bias, -60);
    EXPECT_EQ(stored->TZI().DaylightBias, -60);
    EXPECT_DOUBLE_EQ(stored->GetCalcStart(), EncodeDate(2024, 1, 1));
    EXPECT_DOUBLE_EQ(stored->GetCalcEnd(), EncodeDate(2027, 1, 1));
    TExternalC* reopened = Form(again);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->ComboBox1->currentIndex(), 4);
    EXPECT_EQ(reopened->tvHolidays->rowCount(), rows);
    EXPECT_EQ(reopened->vYears->value(), 3);
    EXPECT_EQ(reopened->lbTimeZone->text(), QStringLiteral("User defined, UTC + 01:00,"));
}

// Manual dates show without their year in any order of the short date format, and a
// date typed so is read back.
TEST_F(StartedExternalC, ManualDatesDropTheYearOfYearFirstFormats)
{
    const TFormatSettings saved = FormatSettings();
    struct TCase {
        const char* Format;
        const char* Shown;
    };
    // The year stands first in two formats and last in one. 9 July has a day that could also be a
    // month, so reading the two fields in the wrong order would show in the checks.
    for (const TCase& c : {TCase{"yyyy-MM-dd", "07-09"}, TCase{"dd.MM.yyyy", "09.07"}, TCase{"yyyy/M/d", "7/9"}}) {
        TFormatSettings fs = saved;
        fs.ShortDateFormat = QLatin1String(c.Format);
        // The separator is derived from the expected text: a dot in third place for 09.07, a slash
        // in second place for 7/9, otherwise a hyphen. It has to agree with the format for the
        // typed text to be read back.
        fs.DateSeparator = QLatin1Char(c.Shown[2] == '.' ? '.' : c.Shown[1] == '/' ? '/' : '-');
        SetFormatSettings(fs);
        TKVMain& alt = *KVMainList().Items(0);
        TExternalC* form = Form(alt);
        ASSERT_NE(form, nullptr);
        form->ComboBox1->setCurrentIndex(4);
        // The item keeps the line of the previous pass, so the table is emptied to leave exactly
        // one line to write.
        form->tvHolidays->setRowCount(0);
        form->btnAddLine->click();
        form->tvHolidays->item(0, 0)->setText(QStringLiteral("Plant day"));
        form->tvHolidays->item(0, 1)->setText(QLatin1String(c.Shown));
        EXPECT_EQ(form->tvHolidays->item(0, 1)->text(), QLatin1String(c.Shown)) << c.Format;
        Leave(alt);
        ASSERT_EQ(Item(alt)->HolyDays().Count(), 1) << c.Format;
        EXPECT_EQ(Item(alt)->HolyDays()[0].Day(), 9) << c.Format;
        EXPECT_EQ(Item(alt)->HolyDays()[0].Month(), 7) << c.Format;
    }
    // The settings are global, so the saved ones are put back for the tests that follow.
    SetFormatSettings(saved);
}

TEST_F(StartedExternalC, AHolidayLoadReplacesTheListAndABadFileKeepsIt)
{
    TKVMain& alt = *KVMainList().Items(0);
    // An item outside the project writes the file, which keeps the project's own list empty until
    // the load.
    TExtCond source;
    THolyDay& h = source.HolyDays().Add();
    h.SetName(QStringLiteral("Founders' day"));
    h.SetDay(3);
    h.SetMonth(5);
    const QString hod = FDir + "/founders.hod";
    source.SaveHoliDays(hod);
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    FChooseItem = hod;
    form->LoadHolidaysClick();
    // Loading switches to the manual kind and changes the item at once, without another node being
    // clicked first. That differs from typed edits.
    EXPECT_EQ(form->ComboBox1->currentIndex(), 4);
    ASSERT_EQ(form->tvHolidays->rowCount(), 1);
    EXPECT_EQ(form->tvHolidays->item(0, 0)->text(), QStringLiteral("Founders' day"));
    ASSERT_EQ(Item(alt)->HolyDays().Count(), 1);

    QFile bad(FDir + "/bad.hod");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a holiday list");
    // Closing flushes the text to disk before the form opens the same file.
    bad.close();
    FChooseItem = bad.fileName();
    QString shown;
    test::DriveModal([&](QWidget* W) {
        shown = ModalText(W);
        test::ClickButton(W, QStringLiteral("OK"));
    });
    form->LoadHolidaysClick();
    EXPECT_FALSE(shown.isEmpty()) << "the error is told";
    // The failed load must leave both the item and the table with the list loaded before, not with
    // an empty or partly read one.
    ASSERT_EQ(Item(alt)->HolyDays().Count(), 1);
    EXPECT_EQ(Item(alt)->HolyDays()[0].Name(), QStringLiteral("Founders' day"));
    EXPECT_EQ(form->tvHolidays->rowCount(), 1);
}

TEST_F(StartedExternalC, AnUnreadableHolidayDateKeepsTheItem)
{
    TKVMain& alt = *KVMainList().Items(0);
    Item(alt)->SetCalcStart(EncodeDate(2024, 1, 1));
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    // The changed number of years would move this end if any part of the form were written, so it
    // is noted first.
    const TDateTime before = Item(alt)->GetCalcEnd();
    {
        test::TNoModalGuard quiet;
        form->vYears->setValue(5);
    }
    form->ComboBox1->setCurrentIndex(4);
    form->btnAddLine->click();
    form->tvHolidays->item(0, 0)->setText(QStringLiteral("Broken"));
    form->tvHolidays->item(0, 1)->setText(QStringLiteral("no date"));
    QString shown;
    test::DriveModal([&](QWidget* W) {
        shown = ModalText(W);
        test::ClickButton(W, QStringLiteral("OK"));
    });
    // The manual date is converted when the form is left, not when it is typed, so the message
    // appears during this click and its driver has to be registered before it.
    Leave(alt);
    EXPECT_TRUE(shown.contains(QStringLiteral("is not a valid date"))) << shown.toStdString();
    // One unreadable date stops the whole write: the holiday kind stays at hdtNone, and the valid
    // change to 5 years is not stored either.
    EXPECT_EQ(Item(alt)->HolyDaysType(), hdtNone) << "nothing of the form was written";
    EXPECT_DOUBLE_EQ(Item(alt)->GetCalcEnd(), before);
}

TEST_F(StartedExternalC, ANonReferenceAlternativeShowsTheValuesDisabled)
{
    TKVMain* alt = FForm->CreateAlternative(false, 0);
    ASSERT_NE(alt, nullptr);
    {
        // The new alternative gets the reference's content through a memory stream. The position
        // goes back to 0 after writing, or the load would start at the end. The load runs with the
        // alternative current and DuringReadProject set, and the modified flags are reset so that
        // copying does not count as editing.
        TCurrentKVMainGuard guard;
        TMemoryStream ms;
        KVMainList().Items(0)->SaveSingleToStream(ms);
        ms.SetPosition(0);
        SetCurrentKVMain(alt);
        MainWindowState().DuringReadProject = true;
        alt->LoadSingleFromStream(ms);
        MainWindowState().DuringReadProject = false;
        alt->ResetModifiedInAlternative();
    }
    FForm->UpdateDataTree();
    ASSERT_FALSE(alt->IsReference());
    TCurrentKVMainGuard guard;
    // The alternative has to be current before its form is opened, since the current one matters
    // when the controls are enabled or disabled.
    SetCurrentKVMain(alt);
    TExternalC* form = Form(*alt);
    ASSERT_NE(form, nullptr);
    for (QWidget* w : {static_cast<QWidget*>(form->vCalcStart), static_cast<QWidget*>(form->vYears),
                       static_cast<QWidget*>(form->ComboBox1), static_cast<QWidget*>(form->btnEditTimeZone),
                       static_cast<QWidget*>(form->tvHolidays), static_cast<QWidget*>(form->vPeriodBegindate)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The same controls on the reference serve as the counter-check that the disabling comes from
    // the alternative and not from the form in general.
    SetCurrentKVMain(KVMainList().Items(0));
    TExternalC* ref = Form(*KVMainList().Items(0));
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(ref->ComboBox1->isEnabled());
    EXPECT_TRUE(ref->btnEditTimeZone->isEnabled());
}

TEST_F(StartedExternalC, TheItemMenuAddsIntoTheGroupsAndRefusesAnotherKind)
{
    TKVMain& alt = *KVMainList().Items(0);
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    // The menu is arranged here without being opened, after which the visibility of its entries
    // can be read.
    form->SetUpMenuLocal();
    for (const char* hidden : {"AddItem", "CopyItem", "DeleteItem", "LoadItem", "SaveItem", "AddTimeSeries", "AddTimeSeriesOnline"})
        EXPECT_FALSE(form->MenuItem(QLatin1String(hidden))->isVisible()) << hidden;
    for (const char* shown : {"AddTimeSeriesFunction", "AddIndex", "LoadTimeSeries", "LoadIndex", "LoadHolidays", "SaveHolidays"})
        EXPECT_TRUE(form->MenuItem(QLatin1String(shown))->isVisible()) << shown;

    TKVSubData* indexes = Group(alt, "TExtCondSubDataIndexes");
    TKVSubData* series = Group(alt, "TExtCondSubDataTimeSeries");
    TKVSubData* functions = Group(alt, "TExtCondSubDataTimeSeriesFunctions");
    ASSERT_TRUE(indexes && series && functions);
    // The groups may already have entries, so the checks compare with these counts. The old count
    // is also the index of the entry that is added.
    const int32_t indexCount = indexes->SubData().Count(), functionCount = functions->SubData().Count();
    form->MenuItem("AddIndex")->trigger();
    ASSERT_EQ(indexes->SubData().Count(), indexCount + 1);
    TKVSubData& index = indexes->SubData().Items(indexCount);
    EXPECT_EQ(index.FormClassName, QStringLiteral("TEconomyIndexForm"));
    EXPECT_EQ(index.DataClassName(), QStringLiteral("TIndexData"));
    form = Form(alt);
    form->MenuItem("AddTimeSeriesFunction")->trigger();
    ASSERT_EQ(functions->SubData().Count(), functionCount + 1);
    EXPECT_EQ(functions->SubData().Items(functionCount).FormClassName, QStringLiteral("TTSfunctionsfrm"));

    // An index file loaded as a time series: refused, the tree as before.
    const QString ein = FDir + "/index.ein";
    // SaveData gets its path directly and asks for no file, so the first recorded filter is the
    // one of the load below.
    alt.SaveData(&index, ein);
    const int32_t seriesCount = series->SubData().Count();
    FChooseItem = ein;
    QString shown;
    test::DriveModal([&](QWidget* W) {
        shown = ModalText(W);
        test::ClickButton(W, QStringLiteral("OK"));
    });
    // The file opens, but its data is of another class than the entry stands for. The message
    // comes during the trigger, and no entry may stay behind in the series group.
    Form(alt)->MenuItem("LoadTimeSeries")->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("The loaded data does not match the type you selected to load")));
    EXPECT_EQ(FFilters.value(0), QStringLiteral("Time series|*.kxw|"));
    EXPECT_EQ(series->SubData().Count(), seriesCount);
    // Loaded as an index it is taken.
    {
        test::TNoModalGuard quiet;
        Form(alt)->MenuItem("LoadIndex")->trigger();
    }
    // One index came from AddIndex and one from the file, so the refused load added nothing here
    // either.
    EXPECT_EQ(indexes->SubData().Count(), indexCount + 2);
}

TEST_F(StartedExternalC, TheGroupWindowsLoadTheirOwnKindOnly)
{
    TKVMain& alt = *KVMainList().Items(0);
    TKVSubData* series = Group(alt, "TExtCondSubDataTimeSeries");
    TKVSubData* functions = Group(alt, "TExtCondSubDataTimeSeriesFunctions");
    TKVSubData* indexes = Group(alt, "TExtCondSubDataIndexes");
    ASSERT_TRUE(series && functions && indexes);
    TExternalC* form = Form(alt);
    ASSERT_NE(form, nullptr);
    form->MenuItem("AddTimeSeriesFunction")->trigger();
    ASSERT_GT(functions->SubData().Count(), 0);
    TKVSubData& function = functions->SubData().Items(functions->SubData().Count() - 1);
    const QString kxw = FDir + "/function.kxw";
    // Functions are saved with the same extension as time series, so the file filter cannot tell
    // them apart and the class of the loaded data has to decide.
    alt.SaveData(&function, kxw);

    struct TCase {
        TKVSubData* Group;
        const char* FormClass;
        bool Online, Groups;
    };
    const TCase cases[] = {{series, "TExtCondTimeSeriesBaseForm", true, true},
                           {functions, "TExtCondTimeSeriesFunctionsBaseForm", false, true},
                           {indexes, "TExtCondIndexesBaseForm", false, false}};
    // The online entries appear only when these hooks are set, so empty functions are enough to
    // stand for the client.
    ExtCondFormHooks().AddOnlineClimateTimeSeries = [](TKVSubData*) {};
    ExtCondFormHooks().ShowOnlineTimeSeries = [] {};
    // Online entries belong to the series group alone, and adding a new group is offered for
    // series and functions but not for indexes. The entries for copying, renaming, deleting and
    // saving stay hidden for all three.
    for (const TCase& c : cases) {
        Click(alt, c.Group);
        TKVBaseForm* menu = DataTreeMenuForm();
        ASSERT_NE(menu, nullptr) << c.FormClass;
        EXPECT_EQ(menu->FormClassName(), QLatin1String(c.FormClass));
        // The visibility is worked out in this call, which is why it is repeated after the hooks
        // are cleared.
        menu->SetUpMenuLocal();
        EXPECT_EQ(menu->MenuItem("AddtimeseriesOnlineNCAR1")->isVisible(), c.Online) << c.FormClass;
        EXPECT_EQ(menu->MenuItem("LoadTimeSeriesOnlineData")->isVisible(), c.Online) << c.FormClass;
        EXPECT_EQ(menu->MenuItem("Addnewgroup1")->isVisible(), c.Groups) << c.FormClass;
        for (const char* hidden : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
            EXPECT_FALSE(menu->MenuItem(QLatin1String(hidden))->isVisible()) << c.FormClass << hidden;
    }
    // Without the online data client its entries stay hidden.
    ExtCondFormHooks().AddOnlineClimateTimeSeries = nullptr;
    ExtCondFormHooks().ShowOnlineTimeSeries = nullptr;
    Click(alt, series);
    TKVBaseForm* menu = DataTreeMenuForm();
    ASSERT_NE(menu, nullptr);
    menu->SetUpMenuLocal();
    EXPECT_FALSE(menu->MenuItem("AddtimeseriesOnlineNCAR1")->isVisible());
    EXPECT_FALSE(menu->MenuItem("LoadTimeSeriesOnlineData")->isVisible());

    // A time-series function file loaded through the series group: refused.
    const int32_t seriesCount = series->SubData().Count();
    FChooseItem = kxw;
    QString shown;
    test::DriveModal([&](QWidget* W) {
        shown = ModalText(W);
        test::ClickButton(W, QStringLiteral("OK"));
    });
    // menu still belongs to the series group that was clicked last, so the function file is
    // offered to the wrong kind and the group must not grow.
    menu->MenuItem("LoadItem")->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("The loaded data does not match the type you selected to load")));
    EXPECT_EQ(series->SubData().Count(), seriesCount);
    EXPECT_EQ(FFilters.value(0), QStringLiteral("Time series|*.kxw|"));

    // An index loaded through the index group rebuilds the economy ribbon.
    Click(alt, indexes);
    TKVBaseForm* indexMenu = DataTreeMenuForm();
    ASSERT_NE(indexMenu, nullptr);
    TKVSubData* made = nullptr;
    {
        TExternalC* ext = Form(alt);
        ext->MenuItem("AddIndex")->trigger();
        made = &indexes->SubData().Items(indexes->SubData().Count() - 1);
    }
    const QString ein = FDir + "/index.ein";
    alt.SaveData(made, ein);
    QList<TRibbonRefresh> refreshed;
    const auto savedRefresh = MainFormServices().RefreshRibbonTab;
    // The replacement records which ribbon tabs are asked for. It refers to a local list and is
    // put back straight after the load, before the list goes out of scope.
    MainFormServices().RefreshRibbonTab = [&](TKXMainForm&, TRibbonRefresh Which) { refreshed << Which; };
    // Opening the external conditions moved the selection, so the index group is clicked again for
    // DataTreeMenuForm to return its menu.
    Click(alt, indexes);
    const int32_t indexCount = indexes->SubData().Count();
    FChooseItem = ein;
    DataTreeMenuForm()->MenuItem("LoadItem")->trigger();
    MainFormServices().RefreshRibbonTab = savedRefresh;
    EXPECT_EQ(indexes->SubData().Count(), indexCount + 1);
    EXPECT_TRUE(refreshed.contains(TRibbonRefresh::rrEconomy));
}

}  // namespace
}  // namespace kx
