/*
 * Drives the time-series editor through its controls and checks what reaches the table model, the
 * line array TTVA, the labels and the clipboard. The fixture supplies Editor, Host and helpers
 * such as SetLines, Rows and Messages, while THeadlessDialogs answers the questions the editor
 * asks. Cell edits live in Model first and get to TTVA when the table loses focus, so the tests
 * look at both. A test that opens a modal dialog registers its driver before the click, because
 * the click does not return until the dialog closes. The last test needs no editor and calls
 * MergeFetchedPoints on plain arrays.
 */
#include "tests/timeseries/ui/TimeSeriesEditorFixture.h"

#include "tests/support/UiTestSupport.h"

#include "platform/rtl/DateUtils.h"

#include "foundation/ReportClipBoardData.h"
#include "foundation/axsDialogs.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ui/TimeZoneSelectionDlgFrm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

using EditTimeSeriesForm = TimeSeriesEditorHost;

// The table grows through one sequence, so the row numbers in a block depend on the blocks before
// it. LineAddSetting decides where a line goes, and the stored time step decides how far it lies
// from its neighbour.
TEST_F(EditTimeSeriesForm, AddsLinesAtTheCalculationStartAndByTheStoredStep)
{
    Editor->TSAddLineBtnClick();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(RowTime(0), EncodeDate(2024, 1, 1));
    EXPECT_EQ(Editor->Model->Line(0).Value, 0.0);
    EXPECT_TRUE(Editor->DChanged);
    // "Monthly" (the stored default): one calendar month later, at the bottom.
    Editor->TSAddLineBtnClick();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(RowTime(1), EncodeDate(2024, 2, 1));

    // Hourly at the top of a table starting 1 January 00:00: the last hour of the year before.
    WriteTimeStepSetting(tsHourly);
    // The step is taken from the store at the click, so writing it is enough, while the position
    // comes from the editor's own settings object. One hour before 1 January 00:00 crosses both
    // the day and the year.
    Editor->SerializedSettings->LineAddSetting = lamAbove;
    Editor->TSAddLineBtnClick();
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(RowTime(0), EncodeDateTime(2023, 12, 31, 23, 0, 0, 0));

    // Insert at the focused row: after it, one step after it, and focused.
    Editor->SerializedSettings->LineAddSetting = lamInsert;
    // The rows are now 31 December 23:00, 1 January 00:00 and 1 February. The current index is
    // dropped on purpose: insert mode without a focused row adds nothing and shows no message
    // either, as the last check of the test proves.
    Editor->tvTSTable->selectionModel()->clearCurrentIndex();
    Editor->TSAddLineBtnClick();
    EXPECT_EQ(Rows(), 3) << "no focused row: nothing is inserted";
    // With 1 January 00:00 focused in row 1, the hourly step gives 01:00 in row 2 and pushes 1
    // February down to row 3. The focus moves to the new line, so a further insert would go on
    // from there.
    Editor->tvTSTable->setCurrentIndex(Editor->Model->index(1, TTimeSeriesTableModel::colDate));
    Editor->TSAddLineBtnClick();
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(RowTime(2), EncodeDateTime(2024, 1, 1, 1, 0, 0, 0));
    EXPECT_EQ(Editor->tvTSTable->currentIndex().row(), 2);
    EXPECT_TRUE(Messages().isEmpty());
}

// The first click shows that the default step works, and 9 is then a stored number that no mode
// has. The row count must stay at 1. Comparing the whole message list also proves that the first
// click was silent.
TEST_F(EditTimeSeriesForm, AStoredTimeStepOutsideTheModesAddsNoLine)
{
    Editor->TSAddLineBtnClick();
    WriteTimeStepSetting(9);
    Editor->TSAddLineBtnClick();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Unexpected TimeStepSetting value: 9")});
}

TEST_F(EditTimeSeriesForm, ShowsMidnightWithItsTimeAndValuesWithFourDecimals)
{
    // A line is written as time, value, tags and a fourth member that stays zero in these tests.
    SetLines({{EncodeDate(2024, 1, 1), 1.5, 0, 0}, {EncodeDateTime(2024, 1, 1, 13, 30, 0, 0), -2.0, 0, 0}});
    auto text = [this](int Row, int Col) { return Editor->Model->index(Row, Col).data().toString(); };
    EXPECT_EQ(text(0, TTimeSeriesTableModel::colNum), QStringLiteral("1"));
    // Midnight is the special case: it is written out as 00:00:00, while 13:30 follows the long
    // time format with PM. Without that rule a midnight line could show a bare date.
    EXPECT_EQ(text(0, TTimeSeriesTableModel::colDate), QStringLiteral("1/1/2024 00:00:00"));
    EXPECT_EQ(text(1, TTimeSeriesTableModel::colDate), QStringLiteral("1/1/2024 1:30:00 PM"));
    EXPECT_EQ(text(0, TTimeSeriesTableModel::colValue), QStringLiteral("1.5000"));
    EXPECT_EQ(text(1, TTimeSeriesTableModel::colValue), QStringLiteral("-2.0000"));
    Editor->vSymbol->setText(QStringLiteral("TSheat"));
    Editor->vUnit->setText(QStringLiteral("kW"));
    // The header is put together from the present texts of the symbol and unit fields, so changing
    // them needs no refill of the table.
    EXPECT_EQ(Editor->Model->headerData(TTimeSeriesTableModel::colValue, Qt::Horizontal).toString(),
              QStringLiteral("TSheat [kW]"));
}

TEST_F(EditTimeSeriesForm, EditingACellMarksTheLineChangedAndTheEditor)
{
    SetLines({{EncodeDate(2024, 1, 1), 1.0, 0, 0}});
    EXPECT_TRUE(Editor->Model->setData(Editor->Model->index(0, TTimeSeriesTableModel::colValue), QStringLiteral("2.25")));
    // Text that is not a number is refused with false and leaves the 2.25 entered just before,
    // which the check after the focus change finds.
    EXPECT_FALSE(Editor->Model->setData(Editor->Model->index(0, TTimeSeriesTableModel::colValue), QStringLiteral("x")));
    EXPECT_TRUE(Editor->DChanged);
    EXPECT_EQ(Editor->TTVA[0].Value, 1.0) << "the table reaches the lines when it is left";
    // Leaving the table for another field.
    QApplication::setActiveWindow(Host.get());
    // A widget has focus only in the active window, hence the activation first, and processEvents
    // delivers the pending focus changes. The assertion makes sure the table really held the
    // focus; otherwise moving to vSymbol would not count as leaving it and the transfer to TTVA
    // would not happen.
    Editor->tvTSTable->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(Editor->tvTSTable->hasFocus());
    Editor->vSymbol->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(Editor->TTVA.size(), 1u);
    EXPECT_EQ(Editor->TTVA[0].Value, 2.25);
    // Tags 2 marks a changed line in TTVA. GetTTVAFromTable called with the array alone hands out
    // the same line without that mark.
    EXPECT_EQ(Editor->TTVA[0].Tags, 2);
    TTimeValueAr plain;
    Editor->GetTTVAFromTable(plain);
    EXPECT_EQ(plain[0].Tags, 0);
}

// Typed dates: the settings' form, the table's own display with month names (as the C
// locale shows dates) and ISO; anything else is refused with a message and the line
// keeps its time.
TEST_F(EditTimeSeriesForm, TypedDatesInTheTablesOwnFormAndISOAreTaken)
{
    TFormatSettings c = TFormatSettings::Create(QLocale::c());
    // The settings must be in place before the display text is read, since the first case types
    // back exactly what the table shows under them.
    SetFormatSettings(c);
    SetLines({{EncodeDate(2025, 1, 1), 1.0, 0, 0}});
    const QModelIndex date = Editor->Model->index(0, TTimeSeriesTableModel::colDate);
    const QString shown = Editor->Model->data(date, Qt::DisplayRole).toString();
    struct TCase {
        QString Typed;
        // Zero is itself a valid TDateTime number, so it can mean a refusal only as long as no
        // case expects that date.
        TDateTime Want;  // 0: refused
    };
    // The month name may be short or full and in lower case, and the seconds may be missing. 31
    // Feb 2025 has an accepted shape but names no real day, so it checks the date itself and not
    // just the pattern.
    const TCase cases[] = {{shown, EncodeDate(2025, 1, 1)},
                           {QStringLiteral("1 Feb 2025 00:00:00"), EncodeDate(2025, 2, 1)},
                           {QStringLiteral("3 march 2025 06:30"), EncodeDateTime(2025, 3, 3, 6, 30, 0, 0)},
                           {QStringLiteral("2025-04-14 10:00"), EncodeDateTime(2025, 4, 14, 10, 0, 0, 0)},
                           {QStringLiteral("31 Feb 2025"), 0},
                           {QStringLiteral("tomorrow"), 0}};
    for (const TCase& k : cases) {
        // The cases share one line, so a refused text is compared with what the last accepted one
        // left: after 31 Feb 2025 the line still holds 14 April 2025 10:00. Clearing the dialog
        // log first makes the request count belong to a single case.
        THeadlessDialogs::Clear();
        const TDateTime before = Editor->Model->Lines()[0].Time;
        EXPECT_EQ(Editor->Model->setData(date, k.Typed), k.Want != 0) << k.Typed.toStdString();
        EXPECT_EQ(Editor->Model->Lines()[0].Time, k.Want != 0 ? k.Want : before) << k.Typed.toStdString();
        EXPECT_EQ(THeadlessDialogs::Requests().size(), k.Want != 0 ? 0u : 1u) << k.Typed.toStdString();
        // The size check above does not stop the test when it fails, so back() has to be kept away
        // from an empty list.
        if (k.Want == 0 && !THeadlessDialogs::Requests().empty()) {
            EXPECT_TRUE(THeadlessDialogs::Requests().back().Msg.startsWith("\"" + k.Typed + "\" is not a date and time"));
        }
    }
}

TEST_F(EditTimeSeriesForm, CopiesDateTimeAndValueUnderTheLocale)
{
    TFormatSettings dayFirst = TFormatSettings::EnUS();
    // A slash in a date format stands for DateSeparator, so dd/mm/yyyy with a dot gives
    // 02.01.2024. A day-first order with another separator shows that the copy follows the
    // settings and not a fixed form.
    dayFirst.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    dayFirst.DateSeparator = QLatin1Char('.');
    dayFirst.LongTimeFormat = QStringLiteral("hh:nn:ss");
    SetFormatSettings(dayFirst);
    SetLines({{EncodeDate(2024, 1, 1), 1.5, 0, 0}, {EncodeDateTime(2024, 1, 2, 6, 15, 0, 0), 2.0, 0, 0}});
    Editor->CopyAllBtnClick();
    // The head names the project zone's clock (the machine's zone in a project that set none).
    const QString head = QStringLiteral("Date\tTime (%1)\tValue\r\n").arg(Editor->GridClock());
    // Date and time go into separate columns although the table shows them in one. CRLF stands
    // between the lines and none follows the last one. Copying a selection repeats the head.
    EXPECT_EQ(HeadlessClipboardText(), head + QStringLiteral("01.01.2024\t00:00:00\t1.5000\r\n02.01.2024\t06:15:00\t2.0000"));
    Editor->tvTSTable->selectRow(1);
    Editor->CopySelectedBtnClick();
    EXPECT_EQ(HeadlessClipboardText(), head + QStringLiteral("02.01.2024\t06:15:00\t2.0000"));
}

TEST_F(EditTimeSeriesForm, DeletesSelectedLinesAndAllAfterTheQuestion)
{
    SetLines({{EncodeDate(2024, 1, 1), 1, 0, 0}, {EncodeDate(2024, 1, 2), 2, 0, 0}, {EncodeDate(2024, 1, 3), 3, 0, 0}});
    // selectRow replaces the selection, and select with the Select and Rows flags adds row 2 to
    // it, which leaves a gap at row 1. Removing row 0 moves the last line from row 2 to row 1, so
    // a deletion working from the top with the old numbers would miss it. The value 2 must be what
    // remains, and TTVA has it at once, without the table being left.
    Editor->tvTSTable->selectRow(0);
    Editor->tvTSTable->selectionModel()->select(Editor->Model->index(2, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Editor->DeleteSelectedBtnClick();
    ASSERT_EQ(Editor->TTVA.size(), 1u);
    EXPECT_EQ(Editor->TTVA[0].Value, 2.0);
    EXPECT_TRUE(Editor->DChanged);

    Editor->DeleteAllBtnClick();  // answered No
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Messages().last(), QStringLiteral("Delete whole time series?"));
    // A reply is queued before the click that uses it. With none queued the question counts as
    // answered No, as in the click before.
    THeadlessDialogs::PushReply(mrYes);
    Editor->DeleteAllBtnClick();
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(Editor->TTVA.empty());
}

TEST_F(EditTimeSeriesForm, CancelAsksBeforeDiscardingChanges)
{
    int returned = 0;
    Editor->OnReturn = [&] { ++returned; };
    Editor->CancelBtnClick();  // nothing changed: no question
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(Messages().isEmpty());

    Editor->show();
    // TSChange alone is enough to make Cancel ask. Showing the editor first gives the later
    // visibility checks a meaning: a refused cancel keeps it open and does not call OnReturn.
    Editor->TSChange();
    Editor->CancelBtnClick();  // answered No
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(Editor->isVisible());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "If you cancel, you will loose all changes made in the time series data\nOk to cancel ?")});
    THeadlessDialogs::PushReply(mrYes);
    Editor->CancelBtnClick();
    EXPECT_EQ(returned, 2);
    EXPECT_FALSE(Editor->isVisible());
}

TEST_F(EditTimeSeriesForm, ChecksTheSymbolWithOneMessagePerError)
{
    // An empty error text means the symbol is accepted, which includes the empty symbol. Blanks
    // around a name do not count but one inside does, and the umlaut passes as a letter. That case
    // is why the strings go through fromUtf8.
    const struct {
        const char* Symbol;
        const char* Error;
    } cases[] = {
        {"", ""},
        {"_a1", ""},
        {"  TSWärme  ", ""},
        {"1abc", "Only 'A'..'Z','a'..'z','_' allowed as first character in Symbol"},
        {"ab-c", "Only 'A'..'Z','a'..'z','_','0'..'9' allowed i Symbol"},
        {"a b", "Only 'A'..'Z','a'..'z','_','0'..'9' allowed i Symbol"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TEditTimeSeriesForm::SymbolError(QString::fromUtf8(c.Symbol)), QString::fromUtf8(c.Error)) << c.Symbol;

    // Leaving the field reports the error; accepting afterwards does not repeat it.
    Editor->vSymbol->setText(QStringLiteral("1abc"));
    // setText does not emit editingFinished, so leaving the field is imitated by hand.
    emit Editor->vSymbol->editingFinished();
    EXPECT_EQ(Messages().size(), 1);
    // The report made on leaving the field silences one SymbolOK call. The first call uses that up
    // and the second speaks again, and both return false.
    EXPECT_FALSE(Editor->SymbolOK());
    EXPECT_EQ(Messages().size(), 1);
    // Accepting again without leaving the field reports it once more.
    EXPECT_FALSE(Editor->SymbolOK());
    EXPECT_EQ(Messages().size(), 2);
    // Corrected: the first attempt succeeds without a message.
    Editor->vSymbol->setText(QStringLiteral("_a1"));
    emit Editor->vSymbol->editingFinished();
    EXPECT_TRUE(Editor->SymbolOK());
    EXPECT_EQ(Messages().size(), 2);
}

TEST_F(EditTimeSeriesForm, ShowsTheTimeZoneAndTheLocation)
{
    Editor->FTimeZone = QStringLiteral("User defined");
    // Bias is in minutes and has the opposite sign of the offset shown, because UTC is local time
    // plus bias: -60 reads as UTC + 01:00, and 330, which is 5 * 60 + 30, as UTC - 05:30. A
    // DaylightBias other than zero selects the text with daylight savings.
    Editor->FTZI.Bias = -60;
    Editor->FTZI.DaylightBias = -60;
    Editor->UpdateTimeZoneControls();
    EXPECT_TRUE(Editor->cbDifferentTimeZone->isChecked());
    EXPECT_EQ(Editor->lbTimeZone->text(), QStringLiteral("User defined, UTC + 01:00,"));
    EXPECT_EQ(Editor->lbTimeZone2->text(), QStringLiteral("with daylight savings"));
    Editor->FTZI.Bias = 330;
    Editor->FTZI.DaylightBias = 0;
    Editor->UpdateTimeZoneControls();
    EXPECT_EQ(Editor->lbTimeZone->text(), QStringLiteral("User defined, UTC - 05:30,"));
    EXPECT_EQ(Editor->lbTimeZone2->text(), QStringLiteral("without daylight savings"));
    // An empty zone name means the editor has no zone of its own, so the box is cleared and the
    // edit button hidden, whatever FTZI still contains.
    Editor->FTimeZone.clear();
    Editor->UpdateTimeZoneControls();
    EXPECT_FALSE(Editor->cbDifferentTimeZone->isChecked());
    EXPECT_FALSE(Editor->btEditTimeZone->isVisible());

    Editor->cbDefineLocation->setChecked(true);
    Editor->vLatitude->setText(QStringLiteral("55.5"));
    // QLineEdit emits textEdited for typing but not for setText, so the test sends it to have the
    // latitude taken over.
    emit Editor->vLatitude->textEdited(Editor->vLatitude->text());
    EXPECT_EQ(Editor->GetLatitude(), 55.5);
    // Switching the location off discards the 55.5 for good. Switching it on again starts from the
    // undefined value and does not restore the old one.
    Editor->cbDefineLocation->setChecked(false);
    EXPECT_EQ(Editor->GetLatitude(), TSUndefinedLocation);
    Editor->cbDefineLocation->setChecked(true);
    EXPECT_EQ(Editor->vLatitude->text(), QStringLiteral("<Undefined>"));
    EXPECT_EQ(Editor->vLongitude->text(), QStringLiteral("<Undefined>"));
    EXPECT_EQ(Editor->GetLongitude(), TSUndefinedLocation);
}

TEST_F(EditTimeSeriesForm, EditOfTheTimeZoneGroupTakesTheDialogsChoice)
{
    Editor->FTimeZone = UserDefinedTimeZone;
    Editor->FTZI.Bias = -60;
    Editor->FTZI.DaylightBias = -60;
    Editor->UpdateTimeZoneControls();
    ASSERT_TRUE(Editor->btEditTimeZone->isVisible());
    // Act is captured by value because the driver runs during a later click, when driveDialog has
    // returned and its parameter is gone. The casts to the dialog class also prove that the
    // expected window opened.
    auto driveDialog = [](std::function<void(TTimeZoneSelectionDlgForm*)> Act) {
        DriveModal([Act](QWidget* W) {
            auto* dlg = qobject_cast<TTimeZoneSelectionDlgForm*>(W);
            ASSERT_NE(dlg, nullptr);
            Act(dlg);
        });
    };

    // The editor's own zone is what the dialog opens on; a changed offset without
    // daylight saving comes back.
    driveDialog([](TTimeZoneSelectionDlgForm* Dlg) {
        EXPECT_TRUE(Dlg->cbUserDefined->isChecked());
        // The dialog works in hours with the sign as displayed, the record in minutes with the
        // sign reversed: -60 opens as 1.0, and -5.5 comes back as 330.
        EXPECT_DOUBLE_EQ(Dlg->TimeZoneBias->value(), 1.0);
        Dlg->TimeZoneBias->setValue(-5.5);
        Dlg->cbDLS->setChecked(false);
        ClickButton(Dlg, QStringLiteral("Ok"));
    });
    Editor->btEditTimeZone->click();
    EXPECT_EQ(Editor->FTimeZone, UserDefinedTimeZone);
    EXPECT_EQ(Editor->FTZI.Bias, 330);
    EXPECT_EQ(Editor->lbTimeZone->text(), QStringLiteral("User defined, UTC - 05:30,"));
    EXPECT_EQ(Editor->lbTimeZone2->text(), QStringLiteral("without daylight savings"));

    // Cancel keeps zone, record and labels.
    driveDialog([](TTimeZoneSelectionDlgForm* Dlg) {
        // Had Cancel let the 3 through, the bias would be -180 instead of 330.
        Dlg->TimeZoneBias->setValue(3);
        ClickButton(Dlg, QStringLiteral("Cancel"));
    });
    Editor->btEditTimeZone->click();
    EXPECT_EQ(Editor->FTZI.Bias, 330);
    EXPECT_EQ(Editor->lbTimeZone->text(), QStringLiteral("User defined, UTC - 05:30,"));

    // A zone of the list: its id is kept and its display name shown.
    QString chosen;
    driveDialog([&chosen](TTimeZoneSelectionDlgForm* Dlg) {
        // The dialog opens with the user-defined box checked, so this click clears it and the list
        // decides. Index 1 needs at least two entries, hence the assertion.
        Dlg->cbUserDefined->click();
        ASSERT_GT(Dlg->TimeZoneCombo->count(), 1);
        Dlg->TimeZoneCombo->setCurrentIndex(1);
        chosen = Dlg->TimeZoneCombo->currentText();
        ClickButton(Dlg, QStringLiteral("Ok"));
    });
    Editor->btEditTimeZone->click();
    ASSERT_FALSE(chosen.isEmpty());
    // The editor stores the identifier, while the dialog and the label work with the display name,
    // so the expected id and bias are looked up from the chosen text. The second label stays empty
    // for a zone of the list.
    EXPECT_EQ(Editor->FTimeZone, AXTimezones().IDFromDisplayName(chosen));
    EXPECT_EQ(Editor->FTZI.Bias, AXTimezones().TimezoneInfoFromDisplayName(chosen).Bias);
    EXPECT_EQ(Editor->lbTimeZone->text(), chosen);
    EXPECT_TRUE(Editor->lbTimeZone2->text().isEmpty());
    EXPECT_TRUE(Editor->cbDifferentTimeZone->isChecked());
}

TEST_F(EditTimeSeriesForm, ArrangesTheControlsPerContext)
{
    Editor->vSymbol->setText(QStringLiteral("Fuel"));
    Editor->vUnit->setText(QStringLiteral("MWh"));
    // The symbol field still contains Fuel but is hidden in this context, and the header leaves it
    // out too and shows just the unit.
    Editor->UpdateTSTable(tsfFuel);
    EXPECT_FALSE(Editor->vSymbol->isVisible());
    EXPECT_TRUE(Editor->vUnit->isReadOnly());
    EXPECT_FALSE(Editor->gbTimeZone->isVisible());
    EXPECT_EQ(Editor->Model->headerData(TTimeSeriesTableModel::colValue, Qt::Horizontal).toString(), QStringLiteral("[MWh]"));
    Editor->UpdateTSTable(tsfDemand);
    EXPECT_TRUE(Editor->cboUnit->isVisible());
    EXPECT_FALSE(Editor->vUnit->isVisible());
    // The local context is handled as demand: lFrom ends up as tsfDemand, not as the value passed
    // in.
    Editor->UpdateTSTable(tsfLocal);
    EXPECT_EQ(Editor->lFrom, tsfDemand);
    Editor->UpdateTSTable(tsfTS);
    EXPECT_TRUE(Editor->gbTimeZone->isVisible());
    EXPECT_TRUE(Editor->gbScaling->isVisible());
    EXPECT_TRUE(Editor->gbLatLon->isVisible());
    // No data provider is registered: the group, "Get data" and the changed column stay hidden.
    EXPECT_FALSE(Editor->gbDataProv->isVisible());
    EXPECT_FALSE(Editor->GetDataBtn->isVisible());
    EXPECT_TRUE(Editor->tvTSTable->isColumnHidden(TTimeSeriesTableModel::colValueChanged));
    // Scaling takes the free-text unit when switched on.
    Editor->cbModifying->setChecked(true);
    EXPECT_EQ(Editor->vScaleUnit->text(), QStringLiteral("MWh"));
    EXPECT_TRUE(Editor->vOffset->isVisible());
}

// "Get data" into a table that has lines already: every time stamp once, in time order.
TEST(MergeFetchedPoints, ListsEachTimeStampOnce)
{
    const TDateTime day = 46023.0;  // a midnight
    // Times are days, so 3.0 / 24 is 03:00. The first fetched point lies a quarter of a second
    // after the table's 00:00 and has to meet that line: its value 5.0 replaces 0.0. Two lines and
    // three points therefore give four entries, and 03:00 moves from second to last place.
    TTimeValueAr lines{{day, 0.0, 2, 0}, {day + 3.0 / 24, 7.0, 0, 0}};
    const TTimeValueAr fetched{{day + OneSecond / 4, 5.0, 2, 0},  // the table's 00:00
                               {day + 1.0 / 24, 6.0, 2, 0},
                               {day + 2.0 / 24, 6.5, 0, 0}};
    MergeFetchedPoints(lines, fetched);
    ASSERT_EQ(lines.size(), 4u);
    const double values[] = {5.0, 6.0, 6.5, 7.0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(lines[i].Time, day + double(i) / 24, OneSecond) << i;
        EXPECT_EQ(lines[i].Value, values[i]) << i;
    }
    // The table's own changed mark stays; fetched points come without one.
    EXPECT_EQ(lines[0].Tags, 2);
    // This point arrived with the mark 2 and must come out with 0.
    EXPECT_EQ(lines[1].Tags, 0);
}

}  // namespace
}  // namespace kx::test
