/*
 * Drives the import dialog through its own widgets and checks the preview grid, the parsed
 * entries, the questions asked and the lines the editor ends up with. Text comes in by file name
 * or clipboard and is parsed at once for the preview; Import reads the whole of it again and asks
 * its questions. The editor then takes the ticked column from the chosen start row, so a parsed
 * entry is not yet an imported one. Questions are answered from a queue, so replies have to be
 * pushed before the click that asks.
 */
#include "tests/timeseries/ui/TimeSeriesEditorFixture.h"

#include "tests/support/UiTestSupport.h"

#include "timeseries/ui/TimeSeriesImportFrm.h"
#include "timeseries/ui/TimeSeriesUi.h"

#include "foundation/KXVerRegDM.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class TimeSeriesImportForm : public TimeSeriesEditorHost {
protected:
    void SetUp() override
    {
        // The base comes first because it registers the headless dialogs and builds the editor
        // that the tests import into.
        TimeSeriesEditorHost::SetUp();
        // The dialog's initial choice: DMY, ";", "-", ":", ".".
        WriteImportDataSetup(TTSImportDataSetup{});
        // Built only after the setup has been written, so that it starts from those defaults and
        // not from stored leftovers.
        Dialog = std::make_unique<TTimeSeriesImportForm>();
    }
    void TearDown() override
    {
        // The dialog goes while the settings store and the headless dialogs of the base still
        // exist.
        Dialog.reset();
        // The hook outlives a test, and the lambdas put into it capture locals of the test by
        // reference, so it must not stay set.
        OnShowFileDialog = nullptr;
        TimeSeriesEditorHost::TearDown();
    }
    // Setting the text is enough to make the dialog read the file and fill the preview; no button
    // is pressed.
    void Open(const char* Name) { Dialog->teFilename->setText(DataFile(QStringLiteral("timeseries/import/") + Name)); }
    // A cell without an item gives an empty string, so an empty result does not tell a blank cell
    // from an absent one.
    QString Cell(int Row, int Col) const
    {
        const QTableWidgetItem* i = Dialog->tsPreviewGrid->item(Row, Col);
        return i ? i->text() : QString();
    }
    // Needs an item in the selection row at this column; Checkable copes with a missing one.
    Qt::CheckState Tick(int Col) const { return Dialog->tsPreviewGrid->item(0, Col)->checkState(); }
    bool Checkable(int Col) const
    {
        const QTableWidgetItem* i = Dialog->tsPreviewGrid->item(0, Col);
        return i && (i->flags() & Qt::ItemIsUserCheckable);
    }
    // The reply answers the question about the data setup. When another question comes before it,
    // as with missing data, that reply has to be pushed before calling this.
    void ConfirmImport()
    {
        THeadlessDialogs::PushReply(mrYes);
        Dialog->ImportBtnClick();
    }

    // Held by pointer so that a test can destroy the dialog early, to read back its stored setup
    // or to make way for the editor's own.
    std::unique_ptr<TTimeSeriesImportForm> Dialog;
};

TEST_F(TimeSeriesImportForm, DatedRowsWithHeaderLinesAndTwoValueColumns)
{
    Open("dated_two_columns.csv");
    QTableWidget* grid = Dialog->tsPreviewGrid;
    // Selection row, two header lines, six entries; counter, time and two values.
    ASSERT_EQ(grid->rowCount(), 9);
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("#"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Site"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("kW"));
    EXPECT_EQ(Cell(3, 0), QStringLiteral("3"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("01-01-2020 12:00:00 AM"));
    EXPECT_EQ(Cell(4, 2), QStringLiteral("2.5"));
    EXPECT_EQ(Cell(4, 3), QStringLiteral("10"));
    // The start value uses the counter of the preview: row 0 is the selection row, the headers are
    // 1 and 2, so the first entry is 3 and the last is 8.
    EXPECT_EQ(Dialog->seValueStart->value(), 3);
    EXPECT_EQ(Dialog->gbPreview->title(), QStringLiteral("Preview data (First 7 entries):"));

    // The first value column is ticked; ticking another moves the tick, ticking it again keeps it.
    ASSERT_TRUE(Checkable(2));
    EXPECT_EQ(Tick(2), Qt::Checked);
    grid->item(0, 3)->setCheckState(Qt::Checked);
    EXPECT_EQ(Tick(2), Qt::Unchecked);
    EXPECT_EQ(Tick(3), Qt::Checked);
    // The ticks behave like radio buttons: clearing the only one is undone, so one column stays
    // selected.
    grid->item(0, 3)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Tick(3), Qt::Checked);
    EXPECT_EQ(Dialog->SelectedColumn(), 3);

    // Import from the fifth preview row (the second entry) in the second column.
    Dialog->seValueStart->setValue(4);
    ConfirmImport();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    // The start row does not shorten the parsed entries, all six remain. It takes effect when the
    // editor is filled: rows 4 to 8 give five lines, the first at 01:00.
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 6u);
    Editor->PopulateFromImportWizard(*Dialog);
    ASSERT_EQ(Editor->TTVA.size(), 5u);
    EXPECT_EQ(Editor->TTVA[0].Time, EncodeDateTime(2020, 1, 1, 1, 0, 0, 0));
    EXPECT_EQ(Editor->TTVA[0].Value, 10.0);
    EXPECT_EQ(Editor->TTVA[4].Value, 50.0);
    EXPECT_EQ(Editor->TTVA[4].Tags, 0);
}

TEST_F(TimeSeriesImportForm, ThePreviewStopsAt51RowsAndTheImportReadsTheWholeText)
{
    Open("dated_long.csv");
    EXPECT_EQ(Dialog->tsPreviewGrid->rowCount(), 51);
    // This counts parsed entries, while the 51 above counts grid rows including the selection row.
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 50u) << "the preview reads only its lines";
    // One value column: no check box, Import proceeds without a tick.
    EXPECT_FALSE(Checkable(2));
    EXPECT_EQ(Dialog->tsPreviewGrid->columnCount(), 3);
    ConfirmImport();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 200u);
    Editor->PopulateFromImportWizard(*Dialog);
    ASSERT_EQ(Editor->TTVA.size(), 200u) << "the single header line is not a value row";
    EXPECT_EQ(Editor->TTVA[199].Value, 199.0);
}

// Bad lines past the preview are all named when Import reads the whole file; the
// user may keep the window open (nothing imported) or take the lines that were read.
TEST_F(TimeSeriesImportForm, ImportNamesEveryBadLineOfTheWholeFileAndAsks)
{
    QString text = QStringLiteral("Time;Value\n");
    for (int h = 0; h < 60; ++h) text += QStringLiteral("%1-01-2020 %2:00;%3\n").arg(1 + h / 24, 2, 10, QLatin1Char('0')).arg(h % 24).arg(h);
    text += QStringLiteral("03-01-2020 12:00;abc\ntotal;60\n03-01-2020 13:00;61\n");
    const QString file = NewTempFolder("tsbad") + QStringLiteral("/bad.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toLatin1());
    }
    Dialog->show();
    // Typed key by key, so the box passes through many incomplete paths; none of them may leave a
    // message behind.
    QTest::keyClicks(Dialog->teFilename, file);
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 50u);
    EXPECT_TRUE(Messages().isEmpty()) << "the preview's lines are sound";

    const QString named = QStringLiteral("Error passing value(s):\nline 62: \"abc\" is not a number\n"
                                         "line 63: no date in \"total;60\"\n\nImport the lines that could be read?");
    THeadlessDialogs::PushReply(mrYes);  // the data set-up is right
    THeadlessDialogs::PushReply(mrNo);   // but not with bad lines
    QTest::mouseClick(Dialog->ImportBtn, Qt::LeftButton);
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_EQ(Messages()[1], named);
    EXPECT_NE(Dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(Dialog->isVisible()) << "the window stays for another set-up";

    // Drops the recorded messages too, so that the count of two below covers the second attempt
    // alone.
    THeadlessDialogs::Clear();
    THeadlessDialogs::PushReply(mrYes);
    THeadlessDialogs::PushReply(mrYes);
    QTest::mouseClick(Dialog->ImportBtn, Qt::LeftButton);
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_EQ(Messages()[1], named);
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    // The 60 generated hours and the sound line after the two bad ones.
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 61u);
}

// Each file holds three days of n values, which gives 3 * n entries spaced 1 / n of a day: 24
// means hourly, 96 means every 15 minutes.
TEST_F(TimeSeriesImportForm, OneDayPerRowWith24To96Values)
{
    Dialog->MatrixCheckBox->setChecked(true);
    EXPECT_FALSE(Dialog->seValueStart->isEnabled());
    for (int n : {24, 48, 96}) {
        // The temporary byte array lives until the call ends, so the pointer into it stays valid
        // while Open runs.
        Open(QStringLiteral("matrix_%1.txt").arg(n).toUtf8().constData());
        EXPECT_EQ(Dialog->TimeSeriesFormats().size(), size_t(3 * n)) << n;
        EXPECT_EQ(Dialog->tsPreviewGrid->rowCount(), 51) << n;
        EXPECT_EQ(Dialog->seValueStart->value(), 1) << "no header lines: the first entry is imported";
        // The result of the previous pass would otherwise still be Accepted and hide an import
        // that failed.
        Dialog->setResult(0);
        ConfirmImport();
        EXPECT_EQ(Dialog->result(), QDialog::Accepted);
        ASSERT_EQ(Dialog->TimeSeriesFormats().size(), size_t(3 * n));
        Editor->PopulateFromImportWizard(*Dialog);
        ASSERT_EQ(Editor->TTVA.size(), size_t(3 * n)) << n;
        EXPECT_EQ(Editor->TTVA[0].Time, EncodeDate(2020, 1, 1));
        EXPECT_NEAR(Editor->TTVA[1].Time, EncodeDate(2020, 1, 1) + 1.0 / n, 1e-9);
        // Index n is the first value of the second day, as the first day takes 0 to n - 1.
        EXPECT_EQ(Editor->TTVA[size_t(n)].Time, EncodeDate(2020, 1, 2));
        EXPECT_EQ(Editor->TTVA[size_t(n)].Value, 1000.0);
        // The wizard adds to the lines already there, so the editor is emptied before the next
        // size is tried.
        SetLines({});
    }
}

TEST_F(TimeSeriesImportForm, ATextWithoutDatesShowsItsLinesAndTheNoDataMessage)
{
    Open("no_dates.txt");
    // The selection row and three raw lines; with nothing parsed, the text is shown undivided in
    // column 1.
    EXPECT_EQ(Dialog->tsPreviewGrid->rowCount(), 4);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("second line"));
    // No reply is queued: with nothing to import the message comes instead of the setup question,
    // and it is the only one. It quotes the first line cut to 80 characters.
    Dialog->ImportBtnClick();
    EXPECT_NE(Dialog->result(), QDialog::Accepted);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages()[0],
              QStringLiteral("No data to import - no line could be read as a date followed by numbers.\r\n\r\n"
                             "Check that the data setup matches the file:\r\n"
                             "  Date Format: DMY,  Separator: ;,  Date Separator: -,\r\n"
                             "  Time Separator: :,  Decimal Separator: .,  Separate Date Time: False\r\n\r\n"
                             "First line of the data:\r\n"
                             "This file holds no dated rows at all, only a description of the plant and its he"));
}

TEST_F(TimeSeriesImportForm, ReadsWindows1252TextAndRereadsOnASetupChange)
{
    Open("cp1252_header.csv");
    // In Windows-1252 the "ä" is a single byte that is not valid UTF-8 here, so reading the file
    // as UTF-8 would spoil this header.
    EXPECT_EQ(Cell(1, 2), QStringLiteral("Wärme"));
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 2u);
    // Month-first reads 01-01-2020 as well; year-first reads nothing.
    Dialog->cbDateFormat->setCurrentText(QStringLiteral("YMD"));
    EXPECT_TRUE(Dialog->TimeSeriesFormats().empty());
    EXPECT_EQ(Dialog->tsPreviewGrid->rowCount(), 4) << "raw lines";
    Dialog->cbDateFormat->setCurrentText(QStringLiteral("DMY"));
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 2u);
    Dialog->gridClearBtnClick();
    EXPECT_EQ(Dialog->tsPreviewGrid->rowCount(), 0);
    EXPECT_TRUE(Dialog->teFilename->text().isEmpty());
}

TEST_F(TimeSeriesImportForm, ClipboardSourceAndFileDialog)
{
    Dialog->rbClipboard->setChecked(true);
    EXPECT_EQ(Dialog->FnCbSetup->title(), QStringLiteral("Clipboard setup"));
    // The dialog is never shown in this test, so isVisible would be false either way; isHidden
    // tells that the box itself was hidden.
    EXPECT_TRUE(Dialog->teFilename->isHidden());
    // The clipboard is shared beyond this test and may still hold text from elsewhere.
    QGuiApplication::clipboard()->clear();
    Dialog->PasteBtnClick();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Clipboard is empty")});
    QGuiApplication::clipboard()->setText(QStringLiteral("Time;Value\n01-01-2020 00:00;1.5\n01-01-2020 01:00;2\n"));
    Dialog->PasteBtnClick();
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 2u);
    EXPECT_EQ(Dialog->TimeSeriesFormats().begin()->second, QStringList{QStringLiteral("1.5")});

    // The file dialog starts in the home folder, a cancelled dialog empties the box and the path.
    Dialog->rbFile->setChecked(true);
    QString asked;
    // FileName carries the start folder in and the chosen path out; the return value says whether
    // the user accepted.
    OnShowFileDialog = [&](TFileDialogRequest& R) {
        asked = R.FileName;
        R.FileName = DataFile(QStringLiteral("timeseries/import/dated_two_columns.csv"));
        return true;
    };
    Dialog->btSelectFileClick();
    EXPECT_EQ(asked, QDir::homePath());
    EXPECT_EQ(Dialog->TimeSeriesFormats().size(), 6u);
    // The folder of the chosen file is stored, and the next file dialog starts there.
    EXPECT_EQ(ReadRegString(kTSImportLatestPathSection, kTSImportLatestPath, QString(), false),
              DataFile(QStringLiteral("timeseries/import")));
    OnShowFileDialog = [&](TFileDialogRequest& R) {
        asked = R.FileName;
        return false;
    };
    Dialog->btSelectFileClick();
    EXPECT_EQ(asked, DataFile(QStringLiteral("timeseries/import")));
    EXPECT_TRUE(Dialog->teFilename->text().isEmpty());
    // The fallback "x" tells a stored empty path from a missing one.
    EXPECT_TRUE(ReadRegString(kTSImportLatestPathSection, kTSImportLatestPath, QStringLiteral("x"), false).isEmpty());
}

TEST_F(TimeSeriesImportForm, AskedAboutMissingDataAndTheSetupIsStored)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("01-01-2020 00:00;1;2\n01-01-2020 01:00;3\n01-01-2020 02:00;4;5\n"));
    // With blanks turned to zero the short second row would count as complete and the question
    // would not come up.
    Dialog->cbxBlankToZero->setChecked(false);
    Dialog->PasteBtnClick();
    ASSERT_TRUE(Dialog->Reader.hasMissingData);
    Dialog->tsPreviewGrid->item(0, 3)->setCheckState(Qt::Checked);
    // Nothing is queued, and an unanswered question counts as No.
    Dialog->ImportBtnClick();  // the missing-data question answered No
    EXPECT_NE(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Messages().last(), QStringLiteral("Grid has missing data, this might cause issues when importing. Continue?"));
    // Answers the missing-data question; ConfirmImport adds the reply for the setup question that
    // follows.
    THeadlessDialogs::PushReply(mrYes);
    ConfirmImport();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    // The row without a second value is skipped.
    Editor->PopulateFromImportWizard(*Dialog);
    ASSERT_EQ(Editor->TTVA.size(), 2u);
    EXPECT_EQ(Editor->TTVA[0].Value, 2.0);
    EXPECT_EQ(Editor->TTVA[1].Value, 5.0);
    // The setup is read back after the dialog has gone, so the choice must have reached the
    // settings.
    Dialog.reset();
    EXPECT_FALSE(ReadImportDataSetup().BlankToZero);
}

TEST_F(TimeSeriesImportForm, ThePasteWizardOfTheEditorTakesTheTickedColumn)
{
    Dialog.reset();
    SetLines({{EncodeDate(2019, 1, 1), 7, 0, 0}});
    // Has to be arranged before the button is clicked, since the wizard runs modally and the click
    // returns only when it closes.
    DriveModal([&](QWidget* W) {
        auto* d = qobject_cast<TTimeSeriesImportForm*>(W);
        ASSERT_NE(d, nullptr);
        d->teFilename->setText(DataFile(QStringLiteral("timeseries/import/dated_two_columns.csv")));
        d->tsPreviewGrid->item(0, 3)->setCheckState(Qt::Checked);
        THeadlessDialogs::PushReply(mrYes);
        d->ImportBtnClick();
    });
    Editor->TSPasteWizBtnClick();
    // The line from 2019 stays first and the six entries follow it, with 0 to 50 from the second
    // value column.
    ASSERT_EQ(Rows(), 7);
    EXPECT_EQ(Editor->Model->Line(0).Value, 7.0);
    EXPECT_EQ(Editor->Model->Line(1).Value, 0.0);
    EXPECT_EQ(Editor->Model->Line(6).Value, 50.0);
    EXPECT_FALSE(Editor->DChanged) << "the wizard's path does not mark the editor";
}

TEST_F(TimeSeriesImportForm, AFocusedPreviewRowGetsAnEmptyRowBelowAndTheSkinsGridColour)
{
    Open("dated_two_columns.csv");
    QTableWidget* grid = Dialog->tsPreviewGrid;
    ASSERT_EQ(grid->rowCount(), 9);
    // Taken before the insertion, which moves this text from row 5 to row 6.
    const QString below = Cell(5, 1);
    grid->setCurrentCell(4, 1);
    Dialog->AddDictionaryDataToGrid();
    EXPECT_EQ(grid->currentRow(), 5) << "the new empty row takes the focus";
    EXPECT_TRUE(Cell(5, 1).isEmpty());
    EXPECT_EQ(Cell(6, 1), below) << "the rows below move down";
    // Nine rows and the inserted one fill 0 to 9, so the first appended entry lands in row 10 and
    // repeats row 3.
    EXPECT_EQ(Cell(10, 1), Cell(3, 1)) << "the entries are appended after the rows shown";

    // The grid lines follow the skin; without one they are light grey.
    EXPECT_EQ(PreviewGridLineColor(), QColor(212, 212, 212));
    ExtCondFormHooks().SkinColor = [](const QString& Name) {
        return Name == QLatin1String("TreeListGridLineColor") ? QColor(10, 20, 30) : QColor();
    };
    EXPECT_EQ(PreviewGridLineColor(), QColor(10, 20, 30));
    // The hooks are shared by the whole process, so the colour function must not remain for later
    // tests.
    ExtCondFormHooks().SkinColor = nullptr;
}

}  // namespace
}  // namespace kx::test
