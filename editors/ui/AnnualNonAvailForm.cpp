/*
 * Edits non-availability periods in a table and moves them to and from a data object. GetData
 * fills the table and SetData writes it back; loading, saving and the graph use the same pair with
 * an object of their own. Cells keep the raw value apart from the shown text, and changes to a row
 * go through SetRow, which renews both. lChanged records edits by the user, while FFilling keeps
 * the filling of the form from counting as one.
 */
#include "editors/ui/AnnualNonAvailForm.h"

#include "document/ObjectStreaming.h"
#include "document/ui/KVBaseForm.h"
#include "editors/UnitEditorRules.h"
#include "foundation/axsDialogs.h"
#include "sites/NonAvailableTimesData.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <vector>

namespace kx {

namespace {

// The raw time or occurrence lies under this role beside the cell's text. The text can't be read
// back in its place: a daily period shows only "hh:mm" and so hides its date.
constexpr int ValueRole = Qt::UserRole;
constexpr int GridWidth = 440;
// Added to the table's maximum width while it has five rows or more.
constexpr int ScrollBarRoom = 17;

// The cell editors: a date and time editor for the two time columns, the fixed list of
// occurrences for the last one.
class TPeriodDelegate : public QStyledItemDelegate {
public:
    // The form is the delegate's parent and so deletes it, which keeps FForm valid for the
    // delegate's lifetime.
    TPeriodDelegate(TAnnualNonAvailForm* Form) : QStyledItemDelegate(Form), FForm(Form) {}
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override
    {
        if (Index.column() == TAnnualNonAvailForm::cRepeatFreq) {
            auto* c = new QComboBox(Parent);
            c->addItems(NonAvailOccurrenceTexts());
            return c;
        }
        auto* e = new QDateTimeEdit(Parent);
        e->setTimeSpec(Qt::UTC);  // the project's times, zone-free
        e->setDisplayFormat(QStringLiteral("dd-MM-yyyy HH:mm"));
        e->setCalendarPopup(true);
        return e;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        if (auto* c = qobject_cast<QComboBox*>(Editor)) {
            // An occurrence that is not in the list gives -1 and is shown as the first entry,
            // "Once".
            c->setCurrentIndex(std::max(0, int(NonAvailOccurrenceTexts().indexOf(Index.data(ValueRole).toString()))));
        } else if (auto* e = qobject_cast<QDateTimeEdit*>(Editor)) {
            e->setDateTime(DateTimeToQDateTime(Index.data(ValueRole).toDouble()));
        }
    }
    // Reads the whole row, replaces the one edited value and writes the row back through SetRow
    // rather than through the model. A new occurrence changes the display format, so both time
    // cells need new text as well.
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        const int row = Index.row();
        TDateTime start = FForm->RowStart(row), end = FForm->RowEnd(row);
        QString occ = FForm->RowOccurrence(row);
        if (auto* c = qobject_cast<QComboBox*>(Editor)) {
            occ = c->currentText();
        } else if (auto* e = qobject_cast<QDateTimeEdit*>(Editor)) {
            const TDateTime v = QDateTimeToDateTime(e->dateTime());
            (Index.column() == TAnnualNonAvailForm::cStart ? start : end) = v;
        }
        FForm->SetRow(row, start, end, occ);
        FForm->lChanged = true;
    }

private:
    TAnnualNonAvailForm* FForm;
};

// The periods a graph window shows. The window keeps drawing from them after the call
// (a redraw, another chart type), so they live as long as the program.
std::vector<std::unique_ptr<TNonAvailableTimesData>>& GraphPeriods()
{
    // Each graph shown adds one entry. The entries are held by pointer, so the address given to a
    // window stays valid when the vector grows and moves its elements.
    static std::vector<std::unique_ptr<TNonAvailableTimesData>> kept;
    return kept;
}

// Asks for a file name, through the save or open hook if one is set, otherwise with a Qt dialog.
// On cancelling the dialog the result is false and File is left unchanged.
bool ChooseFile(bool Save, QString& File)
{
    const QString filter = QString::fromLatin1(NapFileFilter);
    const QString ext = QStringLiteral("nap");
    if (Save && BaseFormHooks().SaveFileName) return BaseFormHooks().SaveFileName(filter, ext, QString(), File);
    if (!Save && BaseFormHooks().OpenFileName) return BaseFormHooks().OpenFileName(filter, ext, QString(), File);
    QFileDialog d(nullptr, Save ? QStringLiteral("Select file to save to") : QStringLiteral("Select file to load"),
                  QDir::homePath(), QStringLiteral("Non availability periods files (*.nap)"));
    // Added by the dialog to a name typed without an extension.
    d.setDefaultSuffix(ext);
    d.setOption(QFileDialog::DontUseNativeDialog);
    if (Save) {
        d.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        d.setFileMode(QFileDialog::ExistingFile);
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    File = d.selectedFiles().first();
    return true;
}

}  // namespace

// Builds the check box, the button bar and the table, then connects them. The table starts without
// rows; GetData supplies them together with the period that new rows and the graph use.
TAnnualNonAvailForm::TAnnualNonAvailForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnnualNonAvailForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setFlat(true);
    outer->addWidget(cxGroupBox1);
    auto* box = new QVBoxLayout(cxGroupBox1);
    showAnNonAvail = new QCheckBox(QStringLiteral("Non availability periods"), cxGroupBox1);
    showAnNonAvail->setObjectName(QStringLiteral("showAnNonAvail"));
    box->addWidget(showAnNonAvail);

    mainGroupBox = new QWidget(cxGroupBox1);
    mainGroupBox->setObjectName(QStringLiteral("mainGroupBox"));
    auto* bar = new QHBoxLayout(mainGroupBox);
    bar->setContentsMargins(0, 0, 0, 0);
    // Creates a button, stores it in the given member and appends it to the bar, so the order of
    // the calls below is the order on screen.
    auto button = [&](QToolButton*& B, const char* Name, const char* Hint, const char* Text) {
        B = new QToolButton(mainGroupBox);
        B->setObjectName(QLatin1String(Name));
        B->setToolTip(QLatin1String(Hint));
        B->setText(QLatin1String(Text));
        bar->addWidget(B);
    };
    button(btnAddLine, "TilfojUdetidslinie", "Add line", "+");
    button(btnDeleteLine, "SletUdetidslinie", "Delete line", "-");
    button(btnShowAsGraph, "btnShowAsGraph", "Show as graph", "Graph");
    button(loadButton, "loadButton", "Load", "Load");
    button(saveButton, "saveButton", "Save", "Save");
    bar->addStretch();
    box->addWidget(mainGroupBox);

    cxGroupBox3 = new QWidget(cxGroupBox1);
    cxGroupBox3->setObjectName(QStringLiteral("cxGroupBox3"));
    auto* gl = new QVBoxLayout(cxGroupBox3);
    gl->setContentsMargins(0, 0, 0, 0);
    tvUdetider = new QTableWidget(0, 4, cxGroupBox3);
    tvUdetider->setObjectName(QStringLiteral("tvUdetider"));
    tvUdetider->setHorizontalHeaderLabels(
        {QStringLiteral("Start Time"), QStringLiteral("End Time"), QStringLiteral("Every Year"), QStringLiteral("Occurrence")});
    // The column is hidden, not left out, so the column constants still match the table's
    // positions.
    tvUdetider->setColumnHidden(cRepeat, true);
    // A row's position is its index in the stored data, and SetRow writes several cells by row
    // number. Sorting during those writes could move the row between two of them.
    tvUdetider->setSortingEnabled(false);
    tvUdetider->horizontalHeader()->setSectionsMovable(false);
    tvUdetider->horizontalHeader()->setStretchLastSection(true);
    tvUdetider->verticalHeader()->hide();
    tvUdetider->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvUdetider->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
    tvUdetider->setItemDelegate(new TPeriodDelegate(this));
    tvUdetider->setMaximumWidth(GridWidth);
    tvUdetider->setToolTip(QStringLiteral("<No data to display>"));
    gl->addWidget(tvUdetider);
    box->addWidget(cxGroupBox3, 1);

    // The signal also comes when GetData sets the check box, so the visibility follows in both
    // cases but only a click by the user counts as an edit.
    connect(showAnNonAvail, &QCheckBox::toggled, this, [this] {
        UpdateVisibility();
        if (!FFilling) lChanged = true;
    });
    connect(btnAddLine, &QToolButton::clicked, this, &TAnnualNonAvailForm::TilfojUdetidslinieClick);
    connect(btnDeleteLine, &QToolButton::clicked, this, &TAnnualNonAvailForm::SletUdetidslinieClick);
    connect(btnShowAsGraph, &QToolButton::clicked, this, &TAnnualNonAvailForm::ShowAsGraphClick);
    connect(loadButton, &QToolButton::clicked, this, &TAnnualNonAvailForm::loadButtonClick);
    connect(saveButton, &QToolButton::clicked, this, &TAnnualNonAvailForm::saveButtonClick);
    // The box starts unchecked and has sent no signal yet, so the table and buttons must be hidden
    // here.
    UpdateVisibility();
}

TAnnualNonAvailForm::~TAnnualNonAvailForm() = default;

void TAnnualNonAvailForm::UpdateVisibility()
{
    const bool on = showAnNonAvail->isChecked();
    cxGroupBox3->setVisible(on);
    mainGroupBox->setVisible(on);
}

int TAnnualNonAvailForm::RowCount() const
{
    return tvUdetider->rowCount();
}

// A missing cell gives 0, which SetRow takes as an empty time.
TDateTime TAnnualNonAvailForm::RowStart(int Row) const
{
    const QTableWidgetItem* i = tvUdetider->item(Row, cStart);
    return i ? i->data(ValueRole).toDouble() : 0;
}

TDateTime TAnnualNonAvailForm::RowEnd(int Row) const
{
    const QTableWidgetItem* i = tvUdetider->item(Row, cSlut);
    return i ? i->data(ValueRole).toDouble() : 0;
}

QString TAnnualNonAvailForm::RowOccurrence(int Row) const
{
    const QTableWidgetItem* i = tvUdetider->item(Row, cRepeatFreq);
    return i ? i->data(ValueRole).toString() : QString();
}

QString TAnnualNonAvailForm::CellText(int Row, int Col) const
{
    const QTableWidgetItem* i = tvUdetider->item(Row, Col);
    return i ? i->text() : QString();
}

// Creates the cells that are missing, stores the raw values and then renews the texts. The row
// itself must exist already. RefreshRow has to come last because it reads the occurrence and the
// times back from the cells. This function leaves lChanged alone, so callers that act for the user
// set it themselves.
void TAnnualNonAvailForm::SetRow(int Row, TDateTime Start, TDateTime End, const QString& Occurrence)
{
    for (int c = 0; c < 4; ++c)
        if (!tvUdetider->item(Row, c)) tvUdetider->setItem(Row, c, new QTableWidgetItem());
    // An empty time is Monday 1 January 1900, 00:00.
    tvUdetider->item(Row, cStart)->setData(ValueRole, Start != 0 ? Start : 2.0);
    tvUdetider->item(Row, cSlut)->setData(ValueRole, End != 0 ? End : 2.0);
    tvUdetider->item(Row, cRepeatFreq)->setData(ValueRole, Occurrence);
    RefreshRow(Row);
}

// The occurrence picks the format for both times: a yearly period shows day and month, a weekly
// one the weekday. The cells must exist, which SetRow ensures.
void TAnnualNonAvailForm::RefreshRow(int Row)
{
    const QString fmt = NonAvailDisplayFormat(RowOccurrence(Row));
    tvUdetider->item(Row, cStart)->setText(FormatDateTime(fmt, RowStart(Row)));
    tvUdetider->item(Row, cSlut)->setText(FormatDateTime(fmt, RowEnd(Row)));
    tvUdetider->item(Row, cRepeatFreq)->setText(RowOccurrence(Row));
}

void TAnnualNonAvailForm::AddPeriodRow(TDateTime Start, TDateTime End, const QString& Occurrence)
{
    const int row = tvUdetider->rowCount();
    tvUdetider->insertRow(row);
    SetRow(row, Start, End, Occurrence);
    // Testing for exactly five widens the table once, from 440 to 457, however many rows follow.
    // DeletePeriodRow takes the same 17 off again when the count falls back to four.
    if (tvUdetider->rowCount() == 5) tvUdetider->setMaximumWidth(tvUdetider->maximumWidth() + ScrollBarRoom);
}

void TAnnualNonAvailForm::DeletePeriodRow(int Row)
{
    if (Row < 0 || Row >= tvUdetider->rowCount()) return;
    tvUdetider->removeRow(Row);
    if (tvUdetider->rowCount() == 4) tvUdetider->setMaximumWidth(tvUdetider->maximumWidth() - ScrollBarRoom);
}

// Fills the form from Data and leaves both marked as unchanged. StartTime and EndTime are kept for
// later: a new row begins at the first, and the graph spans the two.
void TAnnualNonAvailForm::GetData(TNonAvailableTimesData& Data, TDateTime StartTime, TDateTime EndTime)
{
    // Must be set before the check box is touched, or its signal would mark the form as changed.
    FFilling = true;
    FStartTime = StartTime;
    FEndTime = EndTime;
    if (parentWidget()) setMinimumHeight(0);
    while (tvUdetider->rowCount() > 0) DeletePeriodRow(tvUdetider->rowCount() - 1);
    // Sets the width afresh, whatever the deletions above left.
    tvUdetider->setMaximumWidth(GridWidth);
    if (Data.NonAvailPeriodsUsed()) {
        showAnNonAvail->setChecked(true);
        // With the periods in use, at least one row is shown, even when the stored table has none.
        const int32_t n = std::max<int32_t>(1, int32_t(Data.StartEndTimes().Rows()));
        for (int32_t r = 0; r < n; ++r)
            AddPeriodRow(Data.PeriodStart(r), Data.PeriodEnd(r),
                         NonAvailOccurrenceTexts().value(Data.GetRepeatFrequency(r)));
    } else {
        showAnNonAvail->setChecked(false);
    }
    // Setting a check box to the state it already has sends no signal, so the visibility is
    // renewed explicitly.
    UpdateVisibility();
    Data.NonAvailChanged = false;
    lChanged = false;
    FFilling = false;
}

// Writes the form's state to Data without altering the table or lChanged. The two arrays are sized
// together, one row of start and end and one repeat pattern for each table row, so that index r
// means the same period in both.
void TAnnualNonAvailForm::SetData(TNonAvailableTimesData& Data)
{
    const bool on = showAnNonAvail->isChecked();
    Data.SetNonAvailPeriodsUsed(on);
    const int rows = tvUdetider->rowCount();
    if (on && rows > 0) {
        Data.StartEndTimes().SetCols(2);
        Data.StartEndTimes().SetRows(uint32_t(rows));
        Data.StartEndTimes().Clear();
        Data.RepeatPattern().SetCount(rows);
        Data.RepeatPattern().Clear();
        for (int r = 0; r < rows; ++r) {
            const int at = int(NonAvailOccurrenceTexts().indexOf(RowOccurrence(r)));
            // The position of the text is the pattern's value. Position 0, "Once", and -1 for an
            // unknown text both become rpNone.
            const TNonAvailRepeatPattern p = at > 0 ? TNonAvailRepeatPattern(at) : rpNone;
            Data.SetRepeatFrequency(r, p);
            const TDateTime start = RowStart(r);
            TDateTime end = RowEnd(r);
            // A period that occurs once keeps its end as entered, with its own year. A repeated
            // one is rebuilt from its start; the table goes on showing the end as entered.
            if (p != rpNone) end = RebuildRepeatedPeriodEnd(start, end);
            Data.StartEndTimes().SetItem(uint32_t(r), 0, start);
            Data.StartEndTimes().SetItem(uint32_t(r), 1, end);
        }
    } else {
        // With the periods switched off or no rows in the table, a single cleared row is stored.
        // Rows still in the hidden table are then not passed on.
        Data.StartEndTimes().SetCols(2);
        Data.StartEndTimes().SetRows(1);
        Data.StartEndTimes().Clear();
        Data.RepeatPattern().SetCount(1);
        Data.RepeatPattern().Clear();
    }
    // Overwrites the flag in both directions: without edits in the form it becomes false, whatever
    // it was before.
    Data.NonAvailChanged = lChanged;
}

void TAnnualNonAvailForm::TilfojUdetidslinieClick()
{
    // The new period starts and ends at the same moment, so it has no length until one of its
    // times is edited.
    AddPeriodRow(FStartTime, FStartTime, QStringLiteral("Yearly"));
    lChanged = true;
}

void TAnnualNonAvailForm::SletUdetidslinieClick()
{
    // Qt returns -1 when the table has no current cell.
    const int row = tvUdetider->currentRow();
    if (row < 0 || row >= tvUdetider->rowCount())
        axsShowMessage(QStringLiteral("No line selected"));
    else
        DeletePeriodRow(row);
    lChanged = true;
}

// Draws the periods as they stand in the form, edits included, from a copy of their own, so later
// edits do not reach a graph already shown. The wait cursor is restored on both ways out, since
// override cursors stack and a missed restore would leave it on.
void TAnnualNonAvailForm::ShowAsGraphClick()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        auto periods = std::make_unique<TNonAvailableTimesData>();
        SetData(*periods);
        // The plain pointer must be taken before the move, which leaves periods empty.
        TNonAvailableTimesData* shown = periods.get();
        GraphPeriods().push_back(std::move(periods));
        if (BaseFormHooks().ShowTimeSeriesGraph)
            BaseFormHooks().ShowTimeSeriesGraph(shown, nullptr, FStartTime, FEndTime, ctLines, false);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
}

// Reads into an object of its own first, so a file that fails to read leaves the table as it was.
// A failure is reported to the user here and the caller gets false, not an exception.
bool TAnnualNonAvailForm::LoadFromFile(const QString& FileName)
{
    try {
        TNonAvailableTimesData periods;
        ReadObjectFromFile(FileName, periods, true);
        // Set whatever the file says, because GetData would otherwise uncheck the box and show no
        // rows.
        periods.SetNonAvailPeriodsUsed(true);
        GetData(periods, FStartTime, FEndTime);
        // Must follow GetData, which clears the mark: loaded periods differ from the item until
        // they are stored.
        lChanged = true;
        return true;
    } catch (...) {
        axsMessageDlg(QStringLiteral("Failed to load data"), mtError, {mbOK}, 0);
        return false;
    }
}

// Writes what the form shows at the moment, including edits not yet stored in the item. lChanged
// stays set, so those edits still count as open afterwards.
bool TAnnualNonAvailForm::SaveToFile(const QString& FileName)
{
    try {
        TNonAvailableTimesData periods;
        SetData(periods);
        // SetData passed the edits on; saving is no edit of the item.
        periods.NonAvailChanged = false;
        WriteObjectToFile(FileName, periods, false);
        return true;
    } catch (...) {
        axsMessageDlg(QStringLiteral("Failed to save data"), mtError, {mbOK}, 0);
        return false;
    }
}

void TAnnualNonAvailForm::loadButtonClick()
{
    QString file;
    // Cancelling the choice of file leaves the form untouched.
    if (ChooseFile(false, file)) LoadFromFile(file);
}

void TAnnualNonAvailForm::saveButtonClick()
{
    QString file;
    if (ChooseFile(true, file)) SaveToFile(file);
}

}  // namespace kx
