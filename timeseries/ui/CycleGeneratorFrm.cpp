/*
 * Edits a cycle as two linked tables: its elements, each with a name and perhaps a function, and
 * the periods that say when an element applies. getData fills both tables from the caller's lists,
 * the buttons and cell edits change them, and SetData writes them back and reports changes.
 * Periods refer to elements by name, with the element's row kept in a hidden column, so changes to
 * the element list end by refreshing the period combos. FFilling tells the code's own cell writes
 * from the user's edits.
 */
#include "timeseries/ui/CycleGeneratorFrm.h"

#include "timeseries/ExtCondCalc.h"

#include "foundation/axsDialogs.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

// The year of the calculation start, or of today when there are no external conditions.
int PlanningYear()
{
    TExtCondCalc* calc = GetExtCondCalc();
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(calc ? calc->CalcStartTime() : Date(), y, m, d);
    return y;
}

QComboBox* FixedCombo(const QStringList& Items, QWidget* Parent)
{
    auto* c = new QComboBox(Parent);
    c->addItems(Items);
    return c;
}

}  // namespace

// Keeps month and day and replaces the year. It fails when the year lacks the day, as for 29
// February moved into 2025, and callers then keep the date they had.
bool MoveDateIntoYear(TDateTime D, int Year, TDateTime& Moved)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(D, y, m, d);
    return TryEncodeDate(Year, m, d, Moved);
}

TCycleGeneratorFrame::TCycleGeneratorFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("CycleGeneratorFrame"));
    // Qt numbers days from 1 for Monday, so list index 0 is Monday. That index is what a period
    // stores as its first and last day.
    for (int i = 1; i <= 7; ++i) FWeekdays << QLocale().dayName(i, QLocale::LongFormat);
    // The position in this list is cast to THolyDaysStatus in SetData, so the order must match the
    // enum.
    FHolidays = {QStringLiteral("Excluding"), QStringLiteral("Including"), QStringLiteral("Always")};
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    tvElements = new QTableWidget(0, 4, this);
    tvElements->setObjectName(QStringLiteral("tvElements"));
    tvElements->setHorizontalHeaderLabels({QString(), QStringLiteral("Function"), QString(), QString()});
    // The hidden columns keep a row's index in the loaded list, -1 for an added row, and the name
    // it had before the latest edit.
    tvElements->setColumnHidden(ecLoadedIndex, true);
    tvElements->setColumnHidden(ecLoadedName, true);
    tvElements->horizontalHeader()->setStretchLastSection(true);
    tvElements->verticalHeader()->hide();
    v->addWidget(tvElements);
    auto* eb = new QHBoxLayout();
    btAddElement = new QPushButton(QStringLiteral("Add line"), this);
    btDeleteElement = new QPushButton(QStringLiteral("Delete line"), this);
    eb->addWidget(btAddElement);
    eb->addWidget(btDeleteElement);
    eb->addStretch(1);
    v->addLayout(eb);

    gbPeriods = new QGroupBox(this);
    gbPeriods->setObjectName(QStringLiteral("gbPeriods"));
    auto* pv = new QVBoxLayout(gbPeriods);
    tvPeriods = new QTableWidget(0, 9, gbPeriods);
    tvPeriods->setObjectName(QStringLiteral("tvPeriods"));
    tvPeriods->setHorizontalHeaderLabels({QString(), QStringLiteral("From time"), QStringLiteral("To time"),
                                          QStringLiteral("From day"), QStringLiteral("To day"), QStringLiteral("Holidays"),
                                          QStringLiteral("From date"), QStringLiteral("To date"), QString()});
    tvPeriods->setColumnHidden(pcIndex, true);
    tvPeriods->verticalHeader()->hide();
    pv->addWidget(tvPeriods);
    lbDefaultElement = new QLabel(gbPeriods);
    lbDefaultElement->setObjectName(QStringLiteral("lbDefaultElement"));
    lbDefaultElement->setWordWrap(true);
    pv->addWidget(lbDefaultElement);
    auto* pb = new QHBoxLayout();
    btAddPeriod = new QPushButton(QStringLiteral("Add line"), gbPeriods);
    btDeletePeriod = new QPushButton(QStringLiteral("Delete line"), gbPeriods);
    pb->addWidget(btAddPeriod);
    pb->addWidget(btDeletePeriod);
    pb->addStretch(1);
    pv->addLayout(pb);
    v->addWidget(gbPeriods);

    connect(btAddElement, &QPushButton::clicked, this, &TCycleGeneratorFrame::AddElementClick);
    connect(btDeleteElement, &QPushButton::clicked, this, &TCycleGeneratorFrame::DeleteElementClick);
    connect(btAddPeriod, &QPushButton::clicked, this, &TCycleGeneratorFrame::AddPeriodClick);
    connect(btDeletePeriod, &QPushButton::clicked, this, &TCycleGeneratorFrame::DeletePeriodClick);
    // Writes made by the frame itself also raise itemChanged; FFilling keeps them from being
    // handled as user edits.
    connect(tvElements, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* I) {
        if (!FFilling && I->column() == ecName) ElementNameEdited(I->row());
    });
    connect(tvPeriods, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* I) {
        if (!FFilling && (I->column() == pcFromDate || I->column() == pcToDate)) PeriodDateEdited(I->row(), I->column());
    });
}

// A combo in the cell takes precedence over an item, and a cell with neither reads as an empty
// text.
QString TCycleGeneratorFrame::Cell(const QTableWidget* T, int32_t Row, int32_t Col) const
{
    if (auto* c = qobject_cast<QComboBox*>(T->cellWidget(Row, Col))) return c->currentText();
    const QTableWidgetItem* i = T->item(Row, Col);
    return i ? i->text() : QString();
}

void TCycleGeneratorFrame::SetCell(QTableWidget* T, int32_t Row, int32_t Col, const QString& Text)
{
    // The earlier state is restored rather than cleared, so a call made while getData is filling
    // does not end its protection.
    const bool was = FFilling;
    FFilling = true;
    if (auto* c = qobject_cast<QComboBox*>(T->cellWidget(Row, Col))) {
        const int i = c->findText(Text);
        // These combos are not editable and can show only listed texts, so an unknown one is added
        // first. A period can thus show a name that no element has.
        if (i < 0) c->addItem(Text);
        c->setCurrentText(Text);
    } else if (QTableWidgetItem* i = T->item(Row, Col)) {
        i->setText(Text);
    } else {
        T->setItem(Row, Col, new QTableWidgetItem(Text));
    }
    FFilling = was;
}

QStringList TCycleGeneratorFrame::ElementNames() const
{
    QStringList out;
    for (int r = 0; r < tvElements->rowCount(); ++r) out << Cell(tvElements, r, ecName).trimmed();
    return out;
}

// The lowest free number wins: with Name_1 and Name_3 taken the result is Name_2. The row Except
// is left out, so its own present name does not count as taken.
QString TCycleGeneratorFrame::NewUniqueName(int32_t Except) const
{
    QStringList others;
    for (int r = 0; r < tvElements->rowCount(); ++r)
        if (r != Except) others << Cell(tvElements, r, ecName);
    for (int n = 1;; ++n) {
        const QString c = QStringLiteral("Name_%1").arg(n);
        if (!FExclude.contains(c) && !others.contains(c)) return c;
    }
}

// With duplicate names the last row wins: A, B, A gives 2 for A. An unknown name gives -1.
int32_t TCycleGeneratorFrame::LastRowOfName(const QString& Name) const
{
    const QStringList names = ElementNames();
    return int32_t(names.lastIndexOf(Name.trimmed()));
}

void TCycleGeneratorFrame::SetElementRow(int32_t Row, const QString& Name, const QString& Function, int32_t LoadedIndex,
                                         const QString& LoadedName)
{
    SetCell(tvElements, Row, ecName, Name);
    SetCell(tvElements, Row, ecFunction, Function);
    SetCell(tvElements, Row, ecLoadedIndex, QString::number(LoadedIndex));
    SetCell(tvElements, Row, ecLoadedName, LoadedName);
}

void TCycleGeneratorFrame::RefreshPeriodNames()
{
    // Every element may be given periods; the last one also holds every hour that no
    // period covers, which the frame says under the table.
    const QStringList names = ElementNames();
    lbDefaultElement->setText(
        names.isEmpty() ? QString()
                        : QStringLiteral("Hours that no period covers belong to \"%1\", the last element.").arg(names.last()));
    for (int r = 0; r < tvPeriods->rowCount(); ++r)
        if (auto* c = qobject_cast<QComboBox*>(tvPeriods->cellWidget(r, pcName))) {
            const QString current = c->currentText();
            // Clearing and refilling the combo changes its current text several times; unblocked,
            // each change would rewrite the hidden row index.
            const QSignalBlocker block(c);
            c->clear();
            c->addItems(names);
            // A name that is no longer among the elements stays selectable, so a refresh does not
            // move the period to another element.
            if (!names.contains(current)) c->addItem(current);
            c->setCurrentText(current);
        }
    gbPeriods->setVisible(tvElements->rowCount() > 0);
}

// Adds one row at the end, from P or, when P is null, with defaults: the first element, midnight
// for both times, Monday to Sunday, holidays included and no dates.
void TCycleGeneratorFrame::AddPeriodRow(const TPrioType* P)
{
    const int r = tvPeriods->rowCount();
    tvPeriods->insertRow(r);
    const QStringList names = ElementNames();
    auto* name = FixedCombo(names, tvPeriods);
    tvPeriods->setCellWidget(r, pcName, name);
    // The row is looked up when the signal comes, not captured, because deleting a row above
    // shifts the numbers of those below.
    connect(name, &QComboBox::currentTextChanged, this, [this, name](const QString& T) {
        for (int row = 0; row < tvPeriods->rowCount(); ++row)
            if (tvPeriods->cellWidget(row, pcName) == name) SetCell(tvPeriods, row, pcIndex, QString::number(LastRowOfName(T)));
    });
    tvPeriods->setCellWidget(r, pcFromDay, FixedCombo(FWeekdays, tvPeriods));
    tvPeriods->setCellWidget(r, pcToDay, FixedCombo(FWeekdays, tvPeriods));
    tvPeriods->setCellWidget(r, pcHolidays, FixedCombo(FHolidays, tvPeriods));
    const QString elementName = P ? P->Name() : names.value(0);
    SetCell(tvPeriods, r, pcName, elementName);
    // Written explicitly, because the combo sends no signal when the name is the one it already
    // shows.
    SetCell(tvPeriods, r, pcIndex, QString::number(LastRowOfName(elementName)));
    SetCell(tvPeriods, r, pcFromTime, TimeToStr(P ? P->TimeStart() : 0.0));
    SetCell(tvPeriods, r, pcToTime, TimeToStr(P ? P->TimeEnd() : 0.0));
    // Days outside 0 to 6 are clamped to the nearest weekday, so 9 is shown as Sunday in a list
    // that starts with Monday.
    SetCell(tvPeriods, r, pcFromDay, FWeekdays.value(P ? std::clamp(P->DayStart(), 0, 6) : 0));
    SetCell(tvPeriods, r, pcToDay, FWeekdays.value(P ? std::clamp(P->DayEnd(), 0, 6) : 6));
    SetCell(tvPeriods, r, pcHolidays, FHolidays.value(P ? int(P->HolyDaysStatus()) : int(hdsHDIncl)));
    // A zero date means no yearly limit and is shown as an empty cell, which SetData turns back
    // into zero.
    SetCell(tvPeriods, r, pcFromDate, P && P->PeriodStart() != 0 ? DateToStr(P->PeriodStart()) : QString());
    SetCell(tvPeriods, r, pcToDate, P && P->PeriodEnd() != 0 ? DateToStr(P->PeriodEnd()) : QString());
}

// Rebuilds both tables. With periods, the names are taken as given; with names alone, blank ones
// get a generated name; with neither, a single new element with function "0" appears. The last two
// cases also get one default period. The dates of the caller's periods are moved to the planning
// years here, before SetData is ever called.
void TCycleGeneratorFrame::getData(const QString& ANamesHeader, TPrioTypeColl& Periods, const QStringList& NamesList,
                                   const QStringList* NamesValuesStrList, const QStringList* ExcludeNamesList)
{
    FFilling = true;
    // Kept for later, since NewUniqueName and the duplicate check use it long after this call.
    FExclude = ExcludeNamesList ? *ExcludeNamesList : QStringList();
    FHasFunctions = NamesValuesStrList != nullptr;
    tvElements->setHorizontalHeaderItem(ecName, new QTableWidgetItem(ANamesHeader));
    tvElements->setColumnHidden(ecFunction, !FHasFunctions);
    tvPeriods->setHorizontalHeaderItem(pcName, new QTableWidgetItem(ANamesHeader));
    tvElements->setRowCount(0);
    tvPeriods->setRowCount(0);
    // At least one row is made even for an empty list, so there is an element to show and edit.
    tvElements->setRowCount(std::max<int>(1, int(NamesList.size())));
    auto function = [&](int i) { return NamesValuesStrList ? NamesValuesStrList->value(i) : QString(); };
    bool defaultPeriod = false;
    if (Periods.Count() > 0) {
        for (int i = 0; i < tvElements->rowCount(); ++i) {
            const QString n = NamesList.value(i);
            // A cycle with periods but no names still shows one (placeholder) row.
            SetElementRow(i, n.isEmpty() ? QStringLiteral("<Error>") : n, function(i), i, n);
        }
    } else if (!NamesList.isEmpty()) {
        for (int i = 0; i < NamesList.size(); ++i) SetElementRow(i, QString(), function(i), i, QString());
        for (int i = 0; i < NamesList.size(); ++i)
        {
            SetCell(tvElements, i, ecName, NamesList[i].isEmpty() ? NewUniqueName(i) : NamesList[i]);
            SetCell(tvElements, i, ecLoadedName, Cell(tvElements, i, ecName));
        }
        defaultPeriod = true;
    } else {
        SetElementRow(0, QString(), QStringLiteral("0"), -1, QString());
        SetCell(tvElements, 0, ecName, NewUniqueName(0));
        SetCell(tvElements, 0, ecLoadedName, Cell(tvElements, 0, ecName));
        defaultPeriod = true;
    }
    const int year = PlanningYear();
    for (int32_t i = 0; i < Periods.Count(); ++i) {
        TPrioType& p = Periods.Items(i);
        // Needs the element rows above to be filled, because the name is looked up in the table.
        p.NameIndex = LastRowOfName(p.Name());
        // The yearly window is shown (and kept) in the planning period's first year.
        if (p.PeriodStart() != 0) {
            TDateTime moved = 0;
            if (MoveDateIntoYear(p.PeriodStart(), year, moved)) p.SetPeriodStart(moved);
        }
        if (p.PeriodEnd() != 0) {
            uint16_t ys, ms, ds, ye, me, de;
            DecodeDate(p.PeriodStart(), ys, ms, ds);
            DecodeDate(p.PeriodEnd(), ye, me, de);
            // Compares month and day only. In planning year 2025, 1 April to 30 September stays
            // within 2025, while 1 November to 31 March ends in 2026. An end on the same day as
            // the start also goes to the next year.
            const bool after = me > ms || (me == ms && de > ds);
            TDateTime moved = 0;
            if (MoveDateIntoYear(p.PeriodEnd(), after ? year : year + 1, moved)) p.SetPeriodEnd(moved);
        }
        AddPeriodRow(&p);
    }
    if (defaultPeriod) AddPeriodRow(nullptr);
    FFilling = false;
    // Comes after all rows exist, since it fills the name combos of every period and names the
    // last element under the table.
    RefreshPeriodNames();
    FitPeriodColumns();
}

// Makes the table at least as wide as its visible columns, its frame and a vertical scroll bar, so
// they fit without scrolling sideways. Visible columns of 600, a frame of 1 and a bar of 16 give
// 600 + 2 + 16 = 618.
void TCycleGeneratorFrame::FitPeriodColumns()
{
    tvPeriods->resizeColumnsToContents();
    int total = 2 * tvPeriods->frameWidth() + tvPeriods->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tvPeriods);
    for (int c = 0; c < tvPeriods->columnCount(); ++c)
        if (!tvPeriods->isColumnHidden(c)) total += tvPeriods->columnWidth(c);
    tvPeriods->setMinimumWidth(total);
}

// Writes the tables into the caller's lists. Existing period objects are reused by position and
// the collection is grown or cut at its end, so after a middle row is deleted the following
// periods take over the content of their successors. DataChanged is reset first and raised by a
// changed function, a changed number of periods or a changed period.
void TCycleGeneratorFrame::SetData(TPrioTypeColl& Periods, QStringList& NamesList, QStringList* NamesValuesStrList, int32_t AUID,
                                   bool& DataChanged)
{
    DataChanged = false;
    NamesList.clear();
    QStringList old;
    if (NamesValuesStrList) {
        // Copied before the list is cleared, because the new functions are compared with the old
        // ones row by row.
        old = *NamesValuesStrList;
        NamesValuesStrList->clear();
    }
    for (int r = 0; r < tvElements->rowCount(); ++r) {
        NamesList << Cell(tvElements, r, ecName).trimmed();
        if (NamesValuesStrList) {
            const QString f = Cell(tvElements, r, ecFunction);
            *NamesValuesStrList << f;
            if (tvElements->rowCount() != old.size() || old.value(r) != f) DataChanged = true;
        }
    }
    // Only for an element table without rows: AUID 17 gives the name "x17".
    if (NamesList.isEmpty()) NamesList << QStringLiteral("x") + QString::number(AUID);
    // Table rows whose name is not blank. Rows 0 to 2 with a blank name in row 1 give 0 and 2, so
    // the second period is read from row 2.
    std::vector<int> rows;
    for (int r = 0; r < tvPeriods->rowCount(); ++r)
        if (!Cell(tvPeriods, r, pcName).trimmed().isEmpty()) rows.push_back(r);
    while (Periods.Count() < int32_t(rows.size())) {
        Periods.Add();
        DataChanged = true;
    }
    while (Periods.Count() > int32_t(rows.size())) {
        Periods.Delete(Periods.Count() - 1);
        DataChanged = true;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        TPrioType& p = Periods.Items(int32_t(i));
        // Cleared before the setters run, so that the test at the end of the loop does not see a
        // mark left from earlier, such as from the date moves in getData.
        p.LChanged = false;
        p.SetName(Cell(tvPeriods, r, pcName).trimmed());
        TDateTime t = 0;
        // A text that is not a time counts as midnight.
        p.SetTimeStart(TryStrToTime(Cell(tvPeriods, r, pcFromTime), t) ? t : 0.0);
        p.SetTimeEnd(TryStrToTime(Cell(tvPeriods, r, pcToTime), t) ? t : 0.0);
        // A text outside the list has index -1, which becomes 0, the first weekday; the holiday
        // status below is treated alike.
        p.SetDayStart(std::max<int32_t>(0, int32_t(FWeekdays.indexOf(Cell(tvPeriods, r, pcFromDay)))));
        p.SetDayEnd(std::max<int32_t>(0, int32_t(FWeekdays.indexOf(Cell(tvPeriods, r, pcToDay)))));
        p.SetHolyDaysStatus(THolyDaysStatus(std::max<int32_t>(0, int32_t(FHolidays.indexOf(Cell(tvPeriods, r, pcHolidays))))));
        const QString from = Cell(tvPeriods, r, pcFromDate).trimmed(), to = Cell(tvPeriods, r, pcToDate).trimmed();
        // Both an empty cell and a text that is not a date are stored as zero, no yearly limit.
        p.SetPeriodStart(from.isEmpty() || !TryStrToDate(from, t) ? 0.0 : t);
        p.SetPeriodEnd(to.isEmpty() || !TryStrToDate(to, t) ? 0.0 : t);
        if (p.LChanged) DataChanged = true;
    }
}

void TCycleGeneratorFrame::AddElementClick()
{
    const int focused = tvElements->currentRow();
    // The new row goes below the current one, or to the end when no row is current. Since the last
    // element takes the uncovered hours, the position decides who holds them.
    const int row = focused >= 0 ? focused + 1 : tvElements->rowCount();
    FFilling = true;
    tvElements->insertRow(row);
    SetElementRow(row, QString(), QStringLiteral("0"), -1, QString());
    SetCell(tvElements, row, ecName, NewUniqueName(row));
    SetCell(tvElements, row, ecLoadedName, Cell(tvElements, row, ecName));
    FFilling = false;
    tvElements->setCurrentCell(row, ecName);
    // Going from one element to two starts the periods afresh with a single default row, which
    // belongs to the first element.
    if (tvElements->rowCount() == 2) {
        tvPeriods->setRowCount(0);
        AddPeriodRow(nullptr);
    }
    RefreshPeriodNames();
}

void TCycleGeneratorFrame::DeleteElementClick()
{
    // The last remaining element cannot be deleted, so the cycle keeps one to hold its hours.
    if (tvElements->rowCount() < 2) return;
    const int focused = tvElements->currentRow();
    const int deleted = focused >= 0 ? focused : tvElements->rowCount() - 1;
    // Read before the row goes, because the periods that used this name are recognised by it
    // afterwards.
    const QString deletedName = Cell(tvElements, deleted, ecName);
    tvElements->removeRow(deleted);
    // A single element holds every hour by itself, so its periods are dropped.
    if (tvElements->rowCount() < 2) tvPeriods->setRowCount(0);
    const int rows = tvElements->rowCount();
    for (int r = 0; r < tvPeriods->rowCount(); ++r) {
        int index = Cell(tvPeriods, r, pcIndex).toInt();
        if (index < deleted && index != rows - 1) continue;
        const QString name = Cell(tvPeriods, r, pcName);
        const int now = LastRowOfName(name);
        if (name != deletedName && now >= 0) index = now;
        else if (name == deletedName) index = std::max(0, index - 1);
        index = std::clamp(index, 0, std::max(0, rows - 2));
        SetCell(tvPeriods, r, pcIndex, QString::number(index));
        SetCell(tvPeriods, r, pcName, Cell(tvElements, index, ecName));
    }
    RefreshPeriodNames();
}

void TCycleGeneratorFrame::AddPeriodClick()
{
    AddPeriodRow(nullptr);
    // A new row can hold wider texts than those above, so the minimum width is worked out again.
    FitPeriodColumns();
}

void TCycleGeneratorFrame::DeletePeriodClick()
{
    if (tvPeriods->rowCount() == 0) return;
    const int focused = tvPeriods->currentRow();
    // Without a current row the last period is removed.
    tvPeriods->removeRow(focused >= 0 ? focused : tvPeriods->rowCount() - 1);
}

// Runs after the user has changed a name. It checks the text, replaces an empty one by a generated
// name, carries the rename over to the periods and then refreshes their combos.
void TCycleGeneratorFrame::ElementNameEdited(int32_t Row)
{
    QString text = Cell(tvElements, Row, ecName);
    // The hidden column holds the name the row had before this edit.
    const QString before = Cell(tvElements, Row, ecLoadedName);
    if (text.trimmed().isEmpty()) {
        axsShowMessage(QStringLiteral("Tariff element name must not be empty"));
        text = NewUniqueName(Row);
        SetCell(tvElements, Row, ecName, text);
    } else if (MakeValidSymbolName(text) != text) {
        axsShowMessage(QStringLiteral("Illegal character in Tariff element name") + QStringLiteral(": ") + text);
    } else {
        QStringList others = ElementNames();
        // The row's own name is taken out, or every name would count as a duplicate of itself.
        others.removeAt(Row);
        if (FExclude.contains(text) || others.contains(text.trimmed()))
            axsShowMessage(QStringLiteral("Duplicated tariff element names not allowed"));
    }
    // Periods that showed the old name follow the rename.
    for (int r = 0; r < tvPeriods->rowCount(); ++r)
        if (Cell(tvPeriods, r, pcIndex).toInt() == Row || (!before.isEmpty() && Cell(tvPeriods, r, pcName) == before))
            SetCell(tvPeriods, r, pcName, text);
    // Comes after the periods are renamed, since they are matched by the old name. It becomes the
    // name to match at the next edit.
    SetCell(tvElements, Row, ecLoadedName, text);
    RefreshPeriodNames();
}

// Gives a typed date the year getData would give it: a start goes into the planning year, and an
// end into the next one unless its month and day come after the start's. With 2025 as planning
// year and a start of 1 November, an end of 31 March becomes 2026.
void TCycleGeneratorFrame::PeriodDateEdited(int32_t Row, int32_t Column)
{
    TDateTime d = 0;
    const QString text = Cell(tvPeriods, Row, Column).trimmed();
    // Empty or unreadable text stays as typed; SetData stores it as no date.
    if (text.isEmpty() || !TryStrToDate(text, d)) return;
    const int year = PlanningYear();
    int target = year;
    if (Column == pcToDate) {
        TDateTime from = 0;
        // Without a readable start there is nothing to compare with, and the end stays in the
        // planning year.
        if (TryStrToDate(Cell(tvPeriods, Row, pcFromDate), from)) {
            uint16_t ys, ms, ds, ye, me, de;
            DecodeDate(from, ys, ms, ds);
            DecodeDate(d, ye, me, de);
            if (!(me > ms || (me == ms && de > ds))) target = year + 1;
        }
    }
    TDateTime moved = 0;
    // 29 February that the target year lacks stays as typed.
    if (MoveDateIntoYear(d, target, moved)) SetCell(tvPeriods, Row, Column, DateToStr(moved));
}

}  // namespace kx
