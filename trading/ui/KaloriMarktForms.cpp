/*
 * Builds the windows in which the KaloriMARKT setup, its traded units, its demand groups and its
 * heat producing groups are edited. Where a window edits an item, GetData copies the stored values
 * into the controls and SetData writes them back, unless the base window has set _Exit. The grids
 * on a TTradingGridSource work differently: an edited cell goes straight into the unit or item
 * behind it, before SetData runs. The history tables hold plain text, which FillHistory makes from
 * the stored map lines and StoreHistory turns back into them. RegisterKaloriMarktForms enters the
 * windows in the factories by class name.
 */
#include "trading/ui/KaloriMarktForms.h"

#include "document/KVMain.h"
#include "economy/EcoDataCalc.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/FunctionList.h"
#include "foundation/axsDialogs.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/StrategyData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/providers/DataProviderBase.h"
#include "trading/providers/DataProviderCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTime>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

// Puts a tab where the formula has the system's decimal separator, so that a stored formula can be
// shown under other regional settings. With a comma as separator "1,5*2" is stored as 1, tab, 5*2.
// The replacement goes purely by character: a separator that stands in the text for another reason
// becomes a tab too, and comes back through FormulaToShown.
QString FormulaToStored(const QString& Shown)
{
    QString s = Shown;
    return s.replace(FormatSettings().DecimalSeparator, QLatin1Char('\t'));
}

// The way back from FormulaToStored: the formula typed as "1,5*2" on a system with a comma is
// shown as "1.5*2" on one with a point. Text without a tab passes unchanged.
QString FormulaToShown(const QString& Stored)
{
    QString s = Stored;
    return s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

namespace {

// First entry of the list for the last time stamp. It carries id 0, so choosing it stores 0
// instead of a series; the text itself is not stored.
constexpr const char* SameAsPlanned = "<Same as planned el-production>";

// Fills a series list: optionally a first entry of id 0, then every series (plain ones
// only when asked); the entry of SelId is selected, else the first.
void FillSeries(QComboBox* Box, const QString& First, bool PlainOnly, uint32_t SelId)
{
    // Signals are not blocked during the refill. The boxes passed here have no handler for a
    // changed index; one that gets such a handler would see it run while the list is half filled.
    Box->clear();
    // The data must be an unsigned 0, the value that stands for "no series" in the settings:
    // findData below then selects this entry for a SelId of 0 without a special case.
    if (!First.isEmpty()) Box->addItem(First, 0u);
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
            TExtCondWeather* w = ext->GetWeather(i);
            if (!w || (PlainOnly && w->IsTimeSeriesFunction())) continue;
            Box->addItem(w->GetDataName(), w->UniqueID());
        }
    // An id that is no longer offered falls back to entry 0, which is the "none" entry where the
    // caller asked for one and otherwise the first series. Callers that must not take the first
    // series in that case, as for the planned production, correct the index afterwards. An empty
    // list stays without a selection.
    const int at = Box->findData(SelId);
    Box->setCurrentIndex(at >= 0 ? at : (Box->count() > 0 ? 0 : -1));
}

// Without a current entry the data is invalid and the result is 0, the same as for the "None"
// entry. Code that stores the id therefore tests currentIndex() first when "nothing chosen" has to
// leave the setting alone.
uint32_t CurrentId(const QComboBox* Box) { return Box->currentData().toUInt(); }

// Turns a stored id into the text of a table cell. Id 0 and an id without a series both give an
// empty text, so a vanished series shows as an empty cell.
QString SeriesName(uint32_t Id)
{
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* w = ext && Id ? ext->GetWeatherUID(Id) : nullptr;
    return w ? w->GetDataName() : QString();
}

// The reverse of SeriesName, for tables that hold names and no ids. Names need not be unique here:
// the first series with the name is taken. "None" is reserved for "no series", so a series that is
// really called so cannot be chosen through these tables.
uint32_t SeriesId(const QString& Name)
{
    if (Name.isEmpty() || Name == QLatin1String("None")) return 0;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 0;
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
        if (TExtCondWeather* w = ext->GetWeather(i); w && w->GetDataName() == Name) return w->UniqueID();
    return 0;
}

// Texts for the list editors of the history tables. "None" comes first and is read back as 0 by
// SeriesId; the two must agree on that word.
QStringList SeriesNames()
{
    QStringList out{QStringLiteral("None")};
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
            if (TExtCondWeather* w = ext->GetWeather(i)) out << w->GetDataName();
    return out;
}

// The units in the calculator's order. Null entries are left out, so callers use the pointers
// without a test. The units stay the property of the calculator, and the list is a snapshot: it is
// fetched again where it is needed rather than kept.
std::vector<TEnergyPlant*> ProductionUnits()
{
    std::vector<TEnergyPlant*> out;
    if (TEnergyPlantCalc* calc = GetEnergyPlantCalc())
        for (int32_t i = 0; i < calc->ProductionUnitCount(); ++i)
            if (TEnergyPlant* u = calc->GetProdUnit(i)) out.push_back(u);
    return out;
}

// UpdateInternalData has to come before the count is read, since the list is taken from the
// calculator's internal data. Each call repeats that update, which matters for callers that ask
// once per unit, as InAnyTradedUnit does.
std::vector<TKmTradedUnit*> TradedUnits()
{
    std::vector<TKmTradedUnit*> out;
    if (TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc()) {
        calc->UpdateInternalData(0, 0);
        for (int32_t i = 0; i < calc->TradedUnitCount(); ++i) out.push_back(calc->TradedUnit(i));
    }
    return out;
}

// The traded unit's members that still exist, in member order.
std::vector<TEnergyPlant*> Members(const TKmTradedUnit& T)
{
    // An id is turned into an index and the index into a unit. Ids of 0 and ids for which no unit
    // comes back are skipped, so a member deleted from the project disappears from the result
    // while its id may still stand in the traded unit's text.
    std::vector<TEnergyPlant*> out;
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    for (uint32_t id : KmMembers::Ids(T.KaloUnits()))
        if (TEnergyPlant* u = calc && id ? calc->GetProdUnit(calc->UIDToNdx(id)) : nullptr) out.push_back(u);
    return out;
}

// Id 0 belongs to no traded unit. The list of traded units is built anew on each call, so the
// answer follows ticks made in another window a moment ago.
bool InAnyTradedUnit(uint32_t Id)
{
    for (TKmTradedUnit* t : TradedUnits())
        if (Id && t->KaloUnitIncluded(Id)) return true;
    return false;
}

// The object name is the handle by which Qt's findChild finds the box; it is independent of the
// title on the screen, which may be reworded freely.
QGroupBox* MakeGroup(const QString& Title, QWidget* Parent, const char* Name)
{
    auto* g = new QGroupBox(Title, Parent);
    g->setObjectName(QLatin1String(Name));
    return g;
}

// Sets the object name and returns the widget with its own type, so a control can be created,
// named and assigned to its member in one expression.
template <class W>
W* Named(W* w, const char* Name)
{
    w->setObjectName(QLatin1String(Name));
    return w;
}

// The view does not take ownership of the model, so the model needs a parent of its own; the forms
// here create their sources with themselves as parent. With all edit triggers set, a single click
// opens a list or text editor.
QTableView* MakeGrid(QWidget* Parent, QAbstractItemModel* Model, const char* Name)
{
    auto* g = Named(new QTableView(Parent), Name);
    g->setModel(Model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return g;
}

// The heads of a grid of long captions wrapped into two lines, each column as wide as its
// head then needs (or its widest word), so that no caption is cut.
void HeadsInTwoLines(QTableView& Grid)
{
    QHeaderView* h = Grid.horizontalHeader();
    h->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    const QFontMetrics fm = h->fontMetrics();
    // Space added to the text width for the style's margin on both sides, plus a few pixels of
    // air. The same amount goes to the height of the head.
    const int pad = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 8;
    h->setMinimumHeight(2 * fm.lineSpacing() + pad);
    QAbstractItemModel* m = Grid.model();
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString text = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        int word = 0;
        // The widest single word is the lower limit of the column, because the wrapping breaks at
        // spaces and a narrower column would cut the word.
        for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) word = std::max(word, fm.horizontalAdvance(w));
        // The narrowest width at which the caption takes two lines at most.
        int width = std::max(word, (fm.horizontalAdvance(text) + 1) / 2);
        // Half the caption's width is the best case and is reached only when the break falls in
        // the middle. A caption 101 pixels wide starts at 51; if its words then need three lines,
        // the width grows by 4 until two are enough. The loop ends at the latest when the caption
        // fits on one line.
        while (fm.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text).height() > 2 * fm.lineSpacing())
            width += 4;
        // A column that is already wider keeps its width, so the call can widen columns but not
        // shrink them.
        Grid.setColumnWidth(c, std::max(Grid.columnWidth(c), width + pad));
    }
}

// The range must be set: Qt's default ends at 99.99, and setValue would silently cut larger prices
// or capacities to it. The decimals come first, because the limits are rounded to them. A value
// put into the box is rounded to Decimals too, and that rounded value is what is stored later.
QDoubleSpinBox* Number(QWidget* Parent, int Decimals, const char* Name)
{
    auto* e = Named(new QDoubleSpinBox(Parent), Name);
    e->setDecimals(Decimals);
    e->setRange(-1e9, 1e9);
    return e;
}

// The colour chosen on the name panel as one number with red in the lowest byte: red 255, green
// 128, blue 0 gives 255 + 128 * 256 = 33023. A valid colour gives 0 to 0xFFFFFF, so -1 is free to
// say that none was set, and callers store the result only when it is not negative.
int32_t PanelColour(const TKVBaseSiteForm* Form)
{
    const QColor c = Form->paColor->property("kxColor").value<QColor>();
    return c.isValid() ? int32_t(c.red() | (c.green() << 8) | (c.blue() << 16)) : -1;
}

// The item menu keeps only the entries named.
void MenuOnly(TKVBaseForm* Form, const QStringList& Keep)
{
    // Runs after the base form has built the menu. An entry the form does not have is skipped; an
    // entry not named in Keep is hidden, not removed, so an empty Keep hides the six of them.
    for (const char* n : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "LoadItem", "SaveItem"})
        if (QAction* a = Form->MenuItem(QLatin1String(n))) a->setVisible(Keep.contains(QLatin1String(n)));
}

}  // namespace

// ---- the grids' base ----------------------------------------------------------------------------

QVariant TTradingGridSource::data(const QModelIndex& index, int role) const
{
    // The derived sources index their lists with the row and do not test it again, some even use
    // their item pointer unchecked. They rely on this test together with a GetRecordCount of 0
    // while no item is set.
    if (!index.isValid() || index.row() >= GetRecordCount()) return {};
    if (IsCheck(index.column())) {
        // A check column answers the check state and gives no text, otherwise "true" or "false"
        // would be drawn beside the box.
        if (role == Qt::CheckStateRole) return GetValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) return GetValue(index.row(), index.column());
    return {};
}

bool TTradingGridSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // IsEditable is asked here again and not just in flags(), because setData can also be called
    // from code, where the flags have no say.
    if (!index.isValid() || index.row() >= GetRecordCount() || !IsEditable(index.row(), index.column())) return false;
    if (IsCheck(index.column())) {
        if (role != Qt::CheckStateRole) return false;
        // The view passes the new state as a number, and only the full check counts as true; a
        // partial check is stored as false.
        SetValue(index.row(), index.column(), value.toInt() == Qt::Checked);
    } else {
        if (role != Qt::EditRole) return false;
        SetValue(index.row(), index.column(), value);
    }
    // The whole row is announced rather than the one cell, because a field can stand behind two
    // columns: in the schedule columns 2 and 9 show the same one. The view then reads the stored
    // values again, so a text that SetValue did not accept is replaced by the old one on the
    // screen.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QVariant TTradingGridSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // value() returns an empty text for a section beyond the list, so a column without a caption
    // is harmless here.
    return Headers().value(section);
}

Qt::ItemFlags TTradingGridSource::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A check column is made checkable and not editable; with both flags a click would open a text
    // editor over the box.
    if (IsEditable(index.row(), index.column())) f |= IsCheck(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

// The list is asked for when the editor opens, so it can depend on the row and on data that was
// refilled since the delegate was made. The fixed texts serve where no Lists function is set.
QWidget* TListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* box = new QComboBox(parent);
    box->addItems(Lists ? Lists(index) : FTexts);
    return box;
}

void TListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // A text that is not in the list gives -1, and the box opens with nothing chosen instead of
    // suggesting the first entry as the current value.
    box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
}

void TListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The text is passed on, not the position, so the model has to know the same texts as the
    // list. If nothing was chosen, the text is empty; the schedule's list columns then find no
    // match and keep their value.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

// The position in this list is the number in the value: 0 is "All", 1 to 7 are the days. The order
// must stay, since CheckedPositions and ValueOf use the positions as digits.
QStringList TDaysInWeekDelegate::Entries()
{
    return {QStringLiteral("All"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"),   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
}

// Reads the digits 0 to 7 and ignores the other characters, separators included. ";3;1;3" gives 1,
// 3: duplicates are dropped and the result is sorted. The word "All" holds no digit and would give
// an empty list, which is why the schedule hands the delegate ";0" in its place.
QList<int> TDaysInWeekDelegate::CheckedPositions(const QString& Value)
{
    QList<int> out;
    for (const QChar c : Value)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('7') && !out.contains(c.digitValue())) out << c.digitValue();
    std::sort(out.begin(), out.end());
    return out;
}

// Puts a separator before each position, the first included: 1 and 3 give ";1;3", position 0 gives
// ";0", and no position gives an empty text.
QString TDaysInWeekDelegate::ValueOf(const QList<int>& Positions)
{
    QString out;
    for (int p : Positions) out += QLatin1Char(';') + QString::number(p);
    return out;
}

// "All" wins over single days: ";0;3" is shown as "All", ";1;3" as "1, 3". The stored text is not
// changed by this.
QString TDaysInWeekDelegate::displayText(const QVariant& value, const QLocale&) const
{
    QStringList shown;
    for (int p : CheckedPositions(value.toString())) shown << Entries().value(p);
    return shown.contains(QStringLiteral("All")) ? QStringLiteral("All") : shown.join(QStringLiteral(", "));
}

QWidget* TDaysInWeekDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("lbDaysInWeek"));
    list->setAccessibleName(QStringLiteral("Days in week"));
    for (const QString& e : Entries()) {
        auto* item = new QListWidgetItem(e, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    // A click anywhere on an entry, its box included, ticks or unticks it once (the
    // entries are not user-checkable, so the box does not toggle it a second time).
    connect(list, &QListWidget::itemClicked, list, [](QListWidgetItem* item) {
        // With the entries left without the user-checkable flag, this handler is the one place
        // where a click changes a box.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    return list;
}

void TDaysInWeekDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* list = static_cast<QListWidget*>(editor);
    const QList<int> checked = CheckedPositions(index.data(Qt::EditRole).toString());
    // Row and position are the same number, because the entries were added in the order of
    // Entries(). Boxes not in the value are unticked explicitly, so the method can be called again
    // on an open editor.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(checked.contains(i) ? Qt::Checked : Qt::Unchecked);
}

void TDaysInWeekDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* list = static_cast<QListWidget*>(editor);
    QList<int> checked;
    // The rows are walked upwards, so the value comes out sorted. "All" and single days may be
    // ticked together; the schedule then stores "All", as the value contains a 0.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) checked << i;
    model->setData(index, ValueOf(checked), Qt::EditRole);
}

void TDaysInWeekDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const
{
    // The whole list below the cell's top, every entry visible.
    auto* list = static_cast<QListWidget*>(editor);
    // The row height is known once the list has entries; the height of the cell stands in if Qt
    // gives no hint. Eight entries of 18 pixels and a frame of 1 make 8 * 18 + 2 = 146 pixels. The
    // width is at least 90, so a narrow column does not cut the entries.
    const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : option.rect.height();
    QRect r = option.rect;
    r.setWidth(std::max(r.width(), 90));
    r.setHeight(rowHeight * list->count() + 2 * list->frameWidth());
    editor->setGeometry(r);
}

// ---- time of day, ranges, lists ---------------------------------------------------------------

QTime TTimeOfDayDelegate::TimeOf(const QString& Text)
{
    // Accepts a time with a colon, without one, or the hour alone: "9:30", "0930" and "930" give
    // 09:30, "9" and "12" give 09:00 and 12:00. For "930" the pattern gives back one digit of the
    // hour so that two remain for the minutes. The order matters little, as one or two digits
    // cannot match the first two patterns. "25:00" matches by form, but QTime refuses it, so the
    // caller must test isValid().
    const QString t = Text.trimmed();
    static const QRegularExpression withColon(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{1,2})(\\d{2})$"));
    static const QRegularExpression hourOnly(QStringLiteral("^(\\d{1,2})$"));
    QRegularExpressionMatch m = withColon.match(t);
    if (!m.hasMatch()) m = digits.match(t);
    if (m.hasMatch()) return QTime(m.captured(1).toInt(), m.captured(2).toInt());
    if (m = hourOnly.match(t); m.hasMatch()) return QTime(m.captured(1).toInt(), 0);
    return {};
}

QWidget* TTimeOfDayDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edTimeOfDay"));
    // The validator limits the characters while typing and lets unfinished input through, such as
    // "9:" or nothing. Whether the text is a time is decided by TimeOf when the editor closes. The
    // edit owns the validator.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}:?\\d{0,2}")), e));
    e->setToolTip(QStringLiteral("Hours and minutes, e.g. 09:30"));
    return e;
}

void TTimeOfDayDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QTime t = TimeOf(static_cast<QLineEdit*>(editor)->text());
    if (!t.isValid()) return;  // the row keeps its time
    // The text is brought into one form before it goes to the model: "930" arrives there as
    // "09:30".
    model->setData(index, t.toString(QStringLiteral("hh:mm")), Qt::EditRole);
}

// A whole number outside the range is refused in steps: validate() lets it be typed, fixup() notes
// it in FRefused when the editing ends, and editingFinished then leads to ShowRefusal. With 1 to
// 14 allowed and 60 typed, the box returns to the value it had when it got the focus and names 60
// in the message. Without a refusal the finished value becomes the new value to return to.
TRangeSpinBox::TRangeSpinBox(const QString& Caption, QWidget* Parent) : QSpinBox(Parent), FCaption(Caption)
{
    // The box has gone back to its value: the message at once, so the click or key that
    // left the box (a dialog's OK) does not act on the window behind it.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (FRefused) ShowRefusal();
        else FAccepted = value();
    });
}

void TRangeSpinBox::focusInEvent(QFocusEvent* Event)
{
    // While typing, the digits that fit pass as values ("6" of "60"); a refusal goes
    // back to the value the box had when the typing began.
    FAccepted = value();
    QSpinBox::focusInEvent(Event);
}

void TRangeSpinBox::keyPressEvent(QKeyEvent* Event)
{
    // Read before the base class handles the key, since the whole chain of fixup, editingFinished
    // and message runs inside the call that follows. On return FShown tells whether this happened.
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    QSpinBox::keyPressEvent(Event);
    // A refused value's Enter stays here: it must not press the dialog's default button.
    if (enter && FShown) Event->accept();
    // Cleared after every key, so a refusal holds back no later Enter once it has been dealt with.
    FShown = false;
}

QValidator::State TRangeSpinBox::validate(QString& Input, int& Pos) const
{
    // The base class decides first, and its answer stands unless it is "invalid". Up to nine
    // digits with an optional sign are then let through as unfinished input, so that "60" can be
    // typed into a range of 1 to 14; letters and other signs stay blocked at the key.
    const QValidator::State s = QSpinBox::validate(Input, Pos);
    if (s != QValidator::Invalid) return s;
    // A whole number out of range may be typed; leaving the box refuses it.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d{1,9}$"));
    return number.match(Input.trimmed()).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void TRangeSpinBox::fixup(QString& Input) const
{
    bool ok = false;
    const qint64 v = Input.trimmed().toLongLong(&ok);
    // Records the number before the base class replaces the text, since afterwards it is lost and
    // the message could not name it. A text that is no whole number is left to the base class
    // without a message.
    if (ok && (v < minimum() || v > maximum())) FRefused = v;
    QSpinBox::fixup(Input);
}

// Colons and blanks are taken off the end of the caption, as the label's text is reused: "Number
// of days in optimization:" and 60 give "Number of days in optimization: 60 is out of range;
// allowed are 1 to 14."
QString TRangeSpinBox::RefusalText(qint64 Value) const
{
    QString caption = FCaption;
    while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QLatin1Char(' '))) caption.chop(1);
    return QStringLiteral("%1: %2 is out of range; allowed are %3 to %4.")
        .arg(caption)
        .arg(Value)
        .arg(minimum())
        .arg(maximum());
}

void TRangeSpinBox::ShowRefusal()
{
    if (!FRefused) return;
    const qint64 v = *FRefused;
    // Cleared before the message opens. The message takes the focus from the box, which can fire
    // editingFinished a second time; with the number still set the message would come again.
    FRefused.reset();
    FShown = true;
    // Goes back to the value from before the typing. The box itself may by now hold 6, the part of
    // "60" that fitted the range and was accepted on the way.
    if (FAccepted) setValue(*FAccepted);
    axsShowMessage(RefusalText(v));
    // Returns the focus after the message and selects the text, so the next digit typed replaces
    // it.
    setFocus();
    selectAll();
}

namespace {
// The application's style, with the combo boxes' lists below them.
class TListBelowStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        // 0 asks for a plain drop-down list under the box, where some styles answer that the list
        // should lie over it. Other hints go on to the application's style unchanged.
        if (Hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};
}  // namespace

// Works on the combo boxes that exist at the time of the call, so a window calls it at the end of
// its constructor; a box added later keeps the normal style.
void OpenListsBelow(QWidget& Window)
{
    // One style for every such box of the process; it follows the application's style.
    static QPointer<TListBelowStyle> style;
    // setStyle does not take ownership, so the shared style is given to the application object.
    // The QPointer turns null when the application deletes it, and the next call makes a new one
    // instead of using a dead pointer.
    if (!style) {
        style = new TListBelowStyle;
        style->setParent(qApp);
    }
    for (QComboBox* c : Window.findChildren<QComboBox*>()) c->setStyle(style);
}

// ---- the schedule -------------------------------------------------------------------------------

QStringList TAutoCalcSetupDataSource::IntervalTexts()
{
    return {QStringLiteral("5 min"), QStringLiteral("15 min"), QStringLiteral("30 min"), QStringLiteral("60 min"),
            QStringLiteral("24 hour")};
}
// The position of a text is the number of its TKmarktDayType; GetValue and SetValue convert by a
// plain cast. Reordering the texts would change the meaning of stored rows.
QStringList TAutoCalcSetupDataSource::DayTexts()
{
    return {QStringLiteral("No"), QStringLiteral("Next day"), QStringLiteral("All days")};
}
// The position of a text is the number of its TKmarktHourType. The regulating column offers the
// full list, the primary column the list without the entry at kmhtRestOfDay.
QStringList TAutoCalcSetupDataSource::HourTexts()
{
    return {QStringLiteral("No"), QStringLiteral("Next hour"), QStringLiteral("Rest of day"), QStringLiteral("All hours")};
}

namespace {
const int IntervalValues[] = {5, 15, 30, 60, 3600};
}

// Without an item there are no rows, and this is what keeps GetValue and SetValue from using a
// null FTradeData.
int TAutoCalcSetupDataSource::GetRecordCount() const { return FTradeData ? FTradeData->AutoCalcItems().Count() : 0; }

// The position in this list is the column number used by GetValue, SetValue, the delegates of the
// window and UpdateAutoCalcColumns. A new column in the middle means changing them together.
QStringList TAutoCalcSetupDataSource::Headers() const
{
    return {QStringLiteral("Time of day"), QStringLiteral("All days"), QStringLiteral("Prognosis"),
            QStringLiteral("Interval"), QStringLiteral("Send day ahead bids"), QStringLiteral("Include regulating bids"),
            QStringLiteral("Send regulating bids"), QStringLiteral("Include primary bids"),
            QStringLiteral("Send primary bids"), QStringLiteral("Send prognosis"), QStringLiteral("Days in week")};
}

QVariant TAutoCalcSetupDataSource::GetValue(int Row, int Col) const
{
    const TKmarktAutoCalcItem& it = FTradeData->AutoCalcItems().Items(Row);
    switch (Col) {
        case 0: {
            // Dt is a fraction of a day. 570 / 1440 stands for 09:30; multiplied back it may come
            // out a hair below 570, and rounding keeps it from becoming 09:29. The remainder turns
            // a value that rounds to 1440 into 00:00, since QTime knows no 24:00.
            const int minutes = int(std::lround(it.Dt * 1440.0)) % 1440;
            return QTime(minutes / 60, minutes % 60).toString(QStringLiteral("hh:mm"));
        }
        case 1: return it.SendAllDays;
        case 2: return it.SendProg;
        case 3:
            // An interval that is not in the table shows as an empty text, and the list editor
            // then opens with nothing chosen.
            for (int i = 0; i < 5; ++i)
                if (it.Intervals == IntervalValues[i]) return IntervalTexts()[i];
            return QString();
        case 4: return DayTexts().value(int(it.SendDayAhead));
        case 5: return HourTexts().value(int(it.IncludeRegBids));
        case 6: return it.SendRegBids;
        case 7: return HourTexts().value(int(it.IncludePrimaryBids));
        case 8: return it.SendPrimaryBids;
        case 9: return it.SendProg;
        // The delegate reads digits, so the stored "All" is handed over as ";0", the form in which
        // position 0 is ticked. SetValue turns it back.
        case 10: return it.DaysInWeekFilter.contains(QLatin1String("All")) ? QStringLiteral(";0") : it.DaysInWeekFilter;
        default: return {};
    }
}

void TAutoCalcSetupDataSource::SetValue(int Row, int Col, const QVariant& V)
{
    TKmarktAutoCalcItem& it = FTradeData->AutoCalcItems().Items(Row);
    const QString s = V.toString();
    switch (Col) {
        case 0: {
            const QTime t = TTimeOfDayDelegate::TimeOf(s);
            if (!t.isValid()) return;
            // Stored as a fraction of a day: 09:30 becomes 570 / 1440. LastDt is put back to 0
            // together with a new time, so the two do not come from different settings.
            it.Dt = (t.hour() * 60 + t.minute()) / 1440.0;
            it.LastDt = 0;
            break;
        }
        case 1: it.SendAllDays = V.toBool(); break;
        case 2: it.SendProg = V.toBool(); break;
        case 3: {
            // An unknown text gives -1 and leaves the interval as it was. "30 min" is at position
            // 2 and stores IntervalValues[2], which is 30.
            const int i = IntervalTexts().indexOf(s);
            if (i >= 0) it.Intervals = IntervalValues[i];
            break;
        }
        case 4:
            if (int i = DayTexts().indexOf(s); i >= 0) it.SendDayAhead = TKmarktDayType(i);
            break;
        case 5:
            if (int i = HourTexts().indexOf(s); i >= 0) it.IncludeRegBids = TKmarktHourType(i);
            break;
        case 6: it.SendRegBids = V.toBool(); break;
        case 7:
            // The position is looked up in the full list, not in the shorter one the column
            // offers, because there the entries behind the missing one have moved up and would
            // give the wrong type. "Rest of day" is refused here too, in case the value does not
            // come from the list.
            if (int i = HourTexts().indexOf(s); i >= 0 && i != int(kmhtRestOfDay)) it.IncludePrimaryBids = TKmarktHourType(i);
            break;
        case 8: it.SendPrimaryBids = V.toBool(); break;
        case 9: it.SendProg = V.toBool(); break;
        // A 0 anywhere means "All", whatever days are ticked beside it: ";0;3" is stored as "All".
        // Without it the text is stored as it came, for example ";1;3".
        case 10: it.DaysInWeekFilter = s.contains(QLatin1Char('0')) ? QStringLiteral("All") : s; break;
        default: break;
    }
    // Reached for a list text that was not recognised as well; only an unreadable time returns
    // earlier. Flagging an unchanged row costs nothing but an update.
    FTradeData->ForceAutoCalcItemsUpdate = true;
}

// New rows start at 08:00, which is 8 / 24 of a day, every 60 minutes, with the bid types switched
// off, so a row sends no bids until the user asks for it. Also called by the window for an empty
// schedule. Does nothing while no item is set.
void TAutoCalcSetupDataSource::Add()
{
    if (!FTradeData) return;
    TKmarktAutoCalcItem& it = FTradeData->AutoCalcItems().Add();
    it.Dt = 8.0 / 24.0;
    it.Intervals = 60;
    it.SendDayAhead = kmdtNO;
    it.IncludeRegBids = kmhtNO;
    it.IncludePrimaryBids = kmhtNO;
    it.SendRegBids = false;
    it.SendPrimaryBids = false;
    it.DaysInWeekFilter = QStringLiteral("All");
    // Set after the fields, and the grid is refreshed last, so both the flag and the view stand
    // for a complete row.
    FTradeData->ForceAutoCalcItemsUpdate = true;
    Refresh();
}

// ---- the notification types -----------------------------------------------------------------------

int TNotiSetupDataSource::GetRecordCount() const { return FTradeData ? FTradeData->NotificationTypes().Count() : 0; }

QStringList TNotiSetupDataSource::Headers() const
{
    return {QStringLiteral("Type"),        QStringLiteral("Name"),        QStringLiteral("Show in list"),
            QStringLiteral("Blink alert"), QStringLiteral("Sound alert"), QStringLiteral("Condition"),
            QStringLiteral("Value")};
}

// The three flag columns can always be changed, the value only where the type has a condition.
// SetValue tests the condition again before it writes.
bool TNotiSetupDataSource::IsEditable(int Row, int Col) const
{
    if (Col >= 2 && Col <= 4) return true;
    return Col == 6 && FTradeData && FTradeData->NotificationTypes().Items(Row).Confs.Count() > 0;
}

QVariant TNotiSetupDataSource::GetValue(int Row, int Col) const
{
    const TKmarktNotificationType& t = FTradeData->NotificationTypes().Items(Row);
    // The grid has one line per type and works with the first condition; further ones are neither
    // shown nor changed here.
    const TKmarktNotificationConfItem* conf = t.Confs.Count() > 0 ? &t.Confs.Items(0) : nullptr;
    switch (Col) {
        case 0: return NotificationSubTypeText(t.SubType);
        case 1: return t.DispName;
        case 2: return t.ShowInList;
        case 3: return t.BlinkAlert;
        case 4: return t.SoundAlert;
        case 5: return conf ? conf->DispName() : QString();
        case 6:
            if (!conf) return QString();
            // The kind of condition decides how its number is read: a time is a fraction of a day,
            // shown as hours and minutes (0.25 is 06:00), other kinds are shown with two decimals
            // and a point.
            if (conf->ConfType() == enctTime) {
                const int minutes = int(std::lround(conf->Value() * 1440.0)) % 1440;
                return QTime(minutes / 60, minutes % 60).toString(QStringLiteral("hh:mm"));
            }
            return QString::number(conf->Value(), 'f', 2);
        default: return {};
    }
}

void TNotiSetupDataSource::SetValue(int Row, int Col, const QVariant& V)
{
    TKmarktNotificationType& t = FTradeData->NotificationTypes().Items(Row);
    switch (Col) {
        case 2: t.ShowInList = V.toBool(); break;
        case 3: t.BlinkAlert = V.toBool(); break;
        case 4: t.SoundAlert = V.toBool(); break;
        case 6: {
            if (t.Confs.Count() == 0) return;
            TKmarktNotificationConfItem& conf = t.Confs.Items(0);
            const QString s = V.toString().trimmed();
            if (conf.ConfType() == enctTime) {
                // "9:30" and "09:30" are both read. A text that is no time leaves the condition as
                // it was.
                const QTime tm = QTime::fromString(s, QStringLiteral("h:mm"));
                if (tm.isValid()) conf.SetValue((tm.hour() * 60 + tm.minute()) / 1440.0);
            } else {
                bool ok = false;
                // The user's own notation is tried first, then the one with a point. The second
                // try is needed because GetValue shows a point: with a comma as decimal sign "2,5"
                // is read by the first, while "2.50" taken over from the cell is read by the
                // second. If both fail, the value stays.
                const double v = QLocale().toDouble(s, &ok);
                if (ok) conf.SetValue(v);
                else if (const double c = s.toDouble(&ok); ok) conf.SetValue(c);
            }
            break;
        }
        default: break;
    }
}

// ---- the series' toolbar flags ------------------------------------------------------------------

int TTimeSeriesDataSource::GetRecordCount() const
{
    // The rows are the project's series themselves, without a list of their own. No calculator
    // means no rows, and the two methods below rely on that when they use it without a test.
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->GetWeatherCount() : 0;
}

QStringList TTimeSeriesDataSource::Headers() const
{
    return {QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Show in toolbar")};
}

QVariant TTimeSeriesDataSource::GetValue(int Row, int Col) const
{
    TExtCondWeather* w = GetExtCondCalc()->GetWeather(Row);
    if (!w) return {};
    switch (Col) {
        // Column 0 carries the row number as text; the configuration window hides it.
        case 0: return QString::number(Row);
        case 1: return w->GetDataName();
        case 2: return w->ShowInToolbar();
        default: return {};
    }
}

void TTimeSeriesDataSource::SetValue(int Row, int Col, const QVariant& V)
{
    if (Col != 2) return;
    // The flag goes to the series at once, not when the window is stored.
    if (TExtCondWeather* w = GetExtCondCalc()->GetWeather(Row)) w->SetShowInToolbar(V.toBool());
}

// ---- the configuration window -------------------------------------------------------------------

namespace {

// Both arrays are indexed by the number of the demand type, which FillHistory compares with the
// loop counter. The keys are written into the stored lines, so changing one would orphan saved
// data; the texts are only shown, but StoreHistory finds the kind by them.
const char* const DemandKeys[] = {"dtHeat", "dtElectricity", "dtCooling", "dtProcHeat"};
const char* const DemandTexts[] = {"Heat", "Electricity", "Cooling", "Process Heat"};

// Energy-type keys of the history map lines and the texts the units offer.
const QHash<QString, QString>& EtypeDic()
{
    // The key goes into the map line, the text into the table. The texts must be those that
    // GetUsedEnergyTypesForPresentation offers, or a chosen type would not be turned back into its
    // key.
    static const QHash<QString, QString> dic = {{QStringLiteral("Heat_Prod"), QStringLiteral("Heat production")},
                                                {QStringLiteral("Elec_Prod"), QStringLiteral("Electric production")},
                                                {QStringLiteral("Elec_Cons"), QStringLiteral("Electric consumption")}};
    return dic;
}

// "Heat production" gives "Heat_Prod". A text outside the table is returned as it is, so it is
// stored rather than lost.
QString EtypeKeyOf(const QString& Text)
{
    for (auto it = EtypeDic().cbegin(); it != EtypeDic().cend(); ++it)
        if (it.value() == Text) return it.key();
    return Text;
}

}  // namespace

// Builds the six tabs without touching an item; GetData fills them later. The data sources are
// made first, because the grids take them as they are created. The handlers of buttons and
// separator lists are connected at the end, so the entries and presets set up here do not call
// them.
TKaloriMarktConfForm::TKaloriMarktConfForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("KaloriMarktConfForm"));
    FNewLevel = false;
    DefName = QStringLiteral("KaloriMARKT");
    FTimeSeriesDataSource = new TTimeSeriesDataSource(this);
    FNotiSetupDataSource = new TNotiSetupDataSource(this);
    FAutoCalcSetupDataSource = new TAutoCalcSetupDataSource(this);

    pcMain = Named(new QTabWidget(gboxBase), "pcMain");
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(pcMain, 1);

    // Main
    auto* tabMain = new QWidget(pcMain);
    auto* lMain = new QVBoxLayout(tabMain);
    QGroupBox* gbPeriod = MakeGroup(QStringLiteral("Period"), tabMain, "gbPeriod");
    auto* fPeriod = new QFormLayout(gbPeriod);
    // The one period box that refuses a number with a message instead of correcting it quietly;
    // its caption is passed along because the message quotes it.
    seNumOptiDays = Named(new TRangeSpinBox(QStringLiteral("Number of days in optimization:"), gbPeriod), "seNumOptiDays");
    seNumOptiDays->setRange(1, 14);
    seNumOptiDays->setValue(1);
    seNumDaysBefore = Named(new QSpinBox(gbPeriod), "seNumDaysBefore");
    seNumDaysBefore->setRange(-1000000, 1000000);
    seNumDaysBefore->setValue(2);
    seNumOfLastDaysNotShown = Named(new QSpinBox(gbPeriod), "seNumOfLastDaysNotShown");
    seNumOfLastDaysNotShown->setRange(0, 1000);
    fPeriod->addRow(QStringLiteral("Number of days in optimization:"), seNumOptiDays);
    fPeriod->addRow(QStringLiteral("Number of days before optimization:"), seNumDaysBefore);
    fPeriod->addRow(QStringLiteral("Last days not shown in production, graphic"), seNumOfLastDaysNotShown);
    lMain->addWidget(gbPeriod);
    gbPrimary = MakeGroup(QStringLiteral("Primary reserve market"), tabMain, "gbPrimary");
    auto* fPrim = new QFormLayout(gbPrimary);
    cbPosPrice = Named(new QComboBox(gbPrimary), "cbPosPrice");
    cbPosProgPrice = Named(new QComboBox(gbPrimary), "cbPosProgPrice");
    cbNegPrice = Named(new QComboBox(gbPrimary), "cbNegPrice");
    cbNegProgPrice = Named(new QComboBox(gbPrimary), "cbNegProgPrice");
    fPrim->addRow(QStringLiteral("Positive prices: "), cbPosPrice);
    fPrim->addRow(QStringLiteral("Positive price prognosis: "), cbPosProgPrice);
    fPrim->addRow(QStringLiteral("Negative prices: "), cbNegPrice);
    fPrim->addRow(QStringLiteral("Negative price prognosis: "), cbNegProgPrice);
    rgPrimCalcSetup = MakeGroup(QStringLiteral("Calculation of primary reserve market"), gbPrimary, "rgPrimCalcSetup");
    auto* lRg = new QHBoxLayout(rgPrimCalcSetup);
    for (const char* t : {"No limitation on units", "Limit units for positive primary reserve", "Calculate best option"}) {
        auto* rb = new QRadioButton(QLatin1String(t), rgPrimCalcSetup);
        // The order of the buttons is the number of the calculation setup: GetData ticks the
        // button at that position and SetData casts the position back.
        rbPrimCalc.push_back(rb);
        lRg->addWidget(rb);
    }
    fPrim->addRow(rgPrimCalcSetup);
    lMain->addWidget(gbPrimary);
    lMain->addStretch(1);
    pcMain->addTab(tabMain, QStringLiteral("Main"));

    // Time Series
    grTimeSeries = MakeGrid(pcMain, FTimeSeriesDataSource, "grTimeSeries");
    // Hidden, not left out of the model, so the column numbers in the source stay as they are.
    grTimeSeries->setColumnHidden(0, true);
    pcMain->addTab(grTimeSeries, QStringLiteral("Time Series"));

    // Notification Setup
    grNotiSetup = MakeGrid(pcMain, FNotiSetupDataSource, "grNotiSetup");
    pcMain->addTab(grNotiSetup, QStringLiteral("Notification Setup"));

    // History setup
    auto* tabHist = new QWidget(pcMain);
    auto* lHist = new QVBoxLayout(tabHist);
    QGroupBox* gbHistUnits = MakeGroup(QStringLiteral("Production units"), tabHist, "gbHistUnits");
    auto* lHU = new QVBoxLayout(gbHistUnits);
    grHistUnits2 = Named(new QTableWidget(0, 4, gbHistUnits), "grHistUnits2");
    grHistUnits2->setHorizontalHeaderLabels({QStringLiteral("UID"), QStringLiteral("Energy conversion unit"),
                                             QStringLiteral("Energy  type"), QStringLiteral("Time series")});
    grHistUnits2->setColumnHidden(0, true);
    grHistUnits2->horizontalHeader()->setStretchLastSection(true);
    auto* unitDelegate = new TListDelegate({}, grHistUnits2);
    // The lists are read from the members when a cell is opened. FillHistory can therefore refill
    // FUnitNames and FSeriesNames without making new delegates.
    unitDelegate->Lists = [this](const QModelIndex&) { return FUnitNames; };
    grHistUnits2->setItemDelegateForColumn(1, unitDelegate);
    auto* etypeDelegate = new TListDelegate({}, grHistUnits2);
    // The energy types offered depend on the unit named in column 1 of the same row. A row without
    // a unit, or with one that is not offered, gets an empty list, so the unit is chosen before
    // its type.
    etypeDelegate->Lists = [this](const QModelIndex& i) {
        return EtypeComboDic.value(i.sibling(i.row(), 1).data().toString());
    };
    grHistUnits2->setItemDelegateForColumn(2, etypeDelegate);
    // One delegate serves the series columns of both history tables, so its parent is the window
    // and not one of the tables. The view does not own it.
    auto* seriesDelegate = new TListDelegate({}, this);
    seriesDelegate->Lists = [this](const QModelIndex&) { return FSeriesNames; };
    grHistUnits2->setItemDelegateForColumn(3, seriesDelegate);
    lHU->addWidget(grHistUnits2, 1);
    auto* huButtons = new QHBoxLayout;
    buAddLinePeriods = Named(new QPushButton(QStringLiteral("Add line"), gbHistUnits), "buAddLinePeriods");
    buDeleteLineLower = Named(new QPushButton(QStringLiteral("Delete line"), gbHistUnits), "buDeleteLineLower");
    huButtons->addWidget(buAddLinePeriods);
    huButtons->addWidget(buDeleteLineLower);
    huButtons->addStretch(1);
    lHU->addLayout(huButtons);
    lHist->addWidget(gbHistUnits, 1);
    QGroupBox* gbHistDemands = MakeGroup(QStringLiteral("Demands"), tabHist, "gbHistDemands");
    auto* lHD = new QVBoxLayout(gbHistDemands);
    grHistDemands = Named(new QTableWidget(0, 3, gbHistDemands), "grHistDemands");
    grHistDemands->setHorizontalHeaderLabels(
        {QStringLiteral("Demand type"), QStringLiteral("Realized demand"), QStringLiteral("Demand prognosis")});
    grHistDemands->horizontalHeader()->setStretchLastSection(true);
    grHistDemands->setItemDelegateForColumn(1, seriesDelegate);
    grHistDemands->setItemDelegateForColumn(2, seriesDelegate);
    lHD->addWidget(grHistDemands, 1);
    lHist->addWidget(gbHistDemands, 1);
    pcMain->addTab(tabHist, QStringLiteral("History setup"));

    // Operation plan export
    auto* tabExport = new QWidget(pcMain);
    auto* lExp = new QVBoxLayout(tabExport);
    QGroupBox* gbExport = MakeGroup(QStringLiteral("Export to folder"), tabExport, "gbExport");
    auto* fExp = new QFormLayout(gbExport);
    cbProdPlanExportToFolder = Named(new QCheckBox(QStringLiteral("Enabled"), gbExport), "cbProdPlanExportToFolder");
    fExp->addRow(cbProdPlanExportToFolder);
    auto* folderRow = new QHBoxLayout;
    teProdPlanFolder = Named(new QLineEdit(gbExport), "teProdPlanFolder");
    teProdPlanFolder->setReadOnly(true);
    btProdPlanSelectFolder = Named(new QPushButton(QStringLiteral("Select"), gbExport), "btProdPlanSelectFolder");
    folderRow->addWidget(teProdPlanFolder, 1);
    folderRow->addWidget(btProdPlanSelectFolder);
    fExp->addRow(QStringLiteral("Folder path:"), folderRow);
    seProdPlanMaxHours = Named(new QLineEdit(gbExport), "seProdPlanMaxHours");
    seProdPlanMaxHours->setValidator(new QIntValidator(0, 1000000000, seProdPlanMaxHours));
    fExp->addRow(QStringLiteral("Max hours to keep files:"), seProdPlanMaxHours);
    cbList = Named(new QComboBox(gbExport), "cbList");
    // The first entries are the system's regional settings (their texts name the
    // character when the item is loaded).
    cbList->addItems({QStringLiteral("System setting"), QStringLiteral(";"), QStringLiteral(","), QStringLiteral("Tab")});
    cbDecimal = Named(new QComboBox(gbExport), "cbDecimal");
    // Position 0 is the system's sign, 1 the point, 2 the comma, matching the array of decimal
    // signs in SetData and CheckSeparators.
    cbDecimal->addItems({QStringLiteral("System setting"), QStringLiteral("."), QStringLiteral(",")});
    fExp->addRow(QStringLiteral("List separator"), cbList);
    fExp->addRow(QStringLiteral("Decimal sign"), cbDecimal);
    lExp->addWidget(gbExport);
    lExp->addStretch(1);
    pcMain->addTab(tabExport, QStringLiteral("Operation plan export"));

    // Recalculation setup
    auto* tabRecalc = new QWidget(pcMain);
    auto* lRec = new QVBoxLayout(tabRecalc);
    cbAutoUpdateProviders =
        Named(new QCheckBox(QStringLiteral("Automatic update data providers"), tabRecalc), "cbAutoUpdateProviders");
    lRec->addWidget(cbAutoUpdateProviders);
    gbIntervals = Named(new QWidget(tabRecalc), "gbIntervals");
    auto* lInt = new QHBoxLayout(gbIntervals);
    lInt->addWidget(new QLabel(QStringLiteral("Interval"), gbIntervals));
    cbIntervalsProviders = Named(new QComboBox(gbIntervals), "cbIntervalsProviders");
    // The blanks before the short numbers line them up on the screen. Code that compares or stores
    // an entry trims it and reads the number.
    cbIntervalsProviders->addItems({QStringLiteral("  3"), QStringLiteral("  5"), QStringLiteral("10"),
                                    QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("60")});
    cbIntervalsProviders->setCurrentText(QStringLiteral("15"));
    lInt->addWidget(cbIntervalsProviders);
    lInt->addWidget(new QLabel(QStringLiteral("Minutes"), gbIntervals));
    lInt->addStretch(1);
    lRec->addWidget(gbIntervals);
    cbReceiveUpdateWarning = Named(
        new QCheckBox(QStringLiteral("Receive message that data is about to be updated"), tabRecalc), "cbReceiveUpdateWarning");
    lRec->addWidget(cbReceiveUpdateWarning);
    cbAutomaticRecalc =
        Named(new QCheckBox(QStringLiteral("Automatic day ahead recalculation"), tabRecalc), "cbAutomaticRecalc");
    lRec->addWidget(cbAutomaticRecalc);
    gbSchedule = Named(new QWidget(tabRecalc), "gbSchedule");
    auto* lSch = new QVBoxLayout(gbSchedule);
    auto* markets = new QHBoxLayout;
    cbAutoSpotMarket = Named(new QCheckBox(QStringLiteral("Send day ahead bids"), gbSchedule), "cbAutoSpotMarket");
    cbAutoSpotMarket->setChecked(true);
    cbAutoRegulatingPowerMarket =
        Named(new QCheckBox(QStringLiteral("Regulation power market"), gbSchedule), "cbAutoRegulatingPowerMarket");
    cbAutoPrimaryPowerMarket = Named(new QCheckBox(QStringLiteral("Primary market"), gbSchedule), "cbAutoPrimaryPowerMarket");
    cbAutoPrimaryPowerMarket->setVisible(false);
    cbAutoPrognosis = Named(new QCheckBox(QStringLiteral("Prognosis"), gbSchedule), "cbAutoPrognosis");
    for (QCheckBox* b : {cbAutoSpotMarket, cbAutoRegulatingPowerMarket, cbAutoPrimaryPowerMarket, cbAutoPrognosis}) {
        markets->addWidget(b);
        // clicked() comes from the user alone. GetData can set the boxes one after another without
        // the columns jumping, and calls UpdateAutoCalcColumns once afterwards.
        connect(b, &QCheckBox::clicked, this, [this] { UpdateAutoCalcColumns(); });
    }
    markets->addStretch(1);
    lSch->addLayout(markets);
    grAutoCalcSetup = MakeGrid(gbSchedule, FAutoCalcSetupDataSource, "grAutoCalcSetup");
    grAutoCalcSetup->setItemDelegateForColumn(0, new TTimeOfDayDelegate(this));
    grAutoCalcSetup->setItemDelegateForColumn(3, new TListDelegate(TAutoCalcSetupDataSource::IntervalTexts(), this));
    grAutoCalcSetup->setItemDelegateForColumn(4, new TListDelegate(TAutoCalcSetupDataSource::DayTexts(), this));
    grAutoCalcSetup->setItemDelegateForColumn(5, new TListDelegate(TAutoCalcSetupDataSource::HourTexts(), this));
    // Primary bids have no "Rest of day". The entry is taken from a copy, and SetValue still looks
    // the text up in the full list.
    QStringList primHours = TAutoCalcSetupDataSource::HourTexts();
    primHours.removeAt(int(kmhtRestOfDay));
    grAutoCalcSetup->setItemDelegateForColumn(7, new TListDelegate(primHours, this));
    grAutoCalcSetup->setItemDelegateForColumn(10, new TDaysInWeekDelegate(this));
    grAutoCalcSetup->setColumnHidden(1, true);
    grAutoCalcSetup->setColumnHidden(2, true);
    HeadsInTwoLines(*grAutoCalcSetup);
    lSch->addWidget(grAutoCalcSetup, 1);
    auto* schButtons = new QHBoxLayout;
    btAddAutoCalc = Named(new QPushButton(QStringLiteral("Add"), gbSchedule), "btAddAutoCalc");
    btDeleteAutoCalc = Named(new QPushButton(QStringLiteral("Delete"), gbSchedule), "btDeleteAutoCalc");
    schButtons->addWidget(btAddAutoCalc);
    schButtons->addWidget(btDeleteAutoCalc);
    schButtons->addStretch(1);
    lSch->addLayout(schButtons);
    lRec->addWidget(gbSchedule, 1);
    // With the schedule hidden the boxes stay at the top.
    lRec->addStretch(0);
    pcMain->addTab(tabRecalc, QStringLiteral("Recalculation setup"));

    connect(btAddAutoCalc, &QPushButton::clicked, this, [this] { btAddAutoCalcClick(); });
    connect(btDeleteAutoCalc, &QPushButton::clicked, this, [this] { btDeleteAutoCalcClick(); });
    connect(btProdPlanSelectFolder, &QPushButton::clicked, this, [this] { btProdPlanSelectFolderClick(); });
    connect(buAddLinePeriods, &QPushButton::clicked, this, [this] { buAddLinePeriodsClick(); });
    connect(buDeleteLineLower, &QPushButton::clicked, this, [this] { buDeleteLineLowerClick(); });
    connect(cbAutomaticRecalc, &QCheckBox::clicked, this, [this] { ShowGroups(); });
    connect(cbAutoUpdateProviders, &QCheckBox::clicked, this, [this] { ShowGroups(); });
    // A change made by code counts here as well as one by the user, which is why GetData blocks
    // both lists while it sets them.
    connect(cbList, &QComboBox::currentIndexChanged, this, [this] { CheckSeparators(); });
    connect(cbDecimal, &QComboBox::currentIndexChanged, this, [this] { CheckSeparators(); });
    pcMain->setCurrentIndex(0);
}

// Null when the window has no item or one of another kind; GetData and SetData test for it and
// then do nothing.
TKaloriMarktData* TKaloriMarktConfForm::Item() const { return dynamic_cast<TKaloriMarktData*>(Data()); }

void TKaloriMarktConfForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // An empty list hides the six item entries: the setup cannot be added, copied, renamed,
    // deleted, loaded or saved from this window's menu.
    MenuOnly(this, {});
}

// Shows the schedule and the provider interval only while their box is ticked. The hidden controls
// keep their contents, so ticking the box again brings the same values back.
void TKaloriMarktConfForm::ShowGroups()
{
    gbSchedule->setVisible(cbAutomaticRecalc->isChecked());
    gbIntervals->setVisible(cbAutoUpdateProviders->isChecked());
}

// A market's columns are shown while its box is ticked: 4 for day ahead, 5 and 6 for regulating, 9
// for the prognosis. Hiding does not alter the rows; SetData resets the values of a market that is
// switched off. Columns 7 and 8, the primary bids, stay hidden whatever the boxes say.
void TKaloriMarktConfForm::UpdateAutoCalcColumns()
{
    grAutoCalcSetup->setColumnHidden(4, !cbAutoSpotMarket->isChecked());
    grAutoCalcSetup->setColumnHidden(5, !cbAutoRegulatingPowerMarket->isChecked());
    grAutoCalcSetup->setColumnHidden(6, !cbAutoRegulatingPowerMarket->isChecked());
    grAutoCalcSetup->setColumnHidden(9, !cbAutoPrognosis->isChecked());
    grAutoCalcSetup->setColumnHidden(7, true);
    grAutoCalcSetup->setColumnHidden(8, true);
}

void TKaloriMarktConfForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TKaloriMarktData* item = Item();
    if (!item) return;
    TopPanelUpDate(item->UniqueID(), false, true);
    // 1. the grids
    FTimeSeriesDataSource->Refresh();
    // From here on the two grids write into the item directly. They keep the pointer until SetData
    // takes it away.
    FNotiSetupDataSource->FTradeData = item;
    FAutoCalcSetupDataSource->FTradeData = item;
    // 2. period and primary reserve
    if (TStrategyDataCalc* s = GetStrategyDataCalc(); s && s->GetData()) seNumOptiDays->setValue(s->GetData()->OptiDaysAhead());
    // The days before the optimization and the last days not shown belong to the project
    // identification, the optimization days to the strategy. They are shown here but are not part
    // of the item, and without those objects the controls keep their presets.
    if (TProjectIDCalc* p = GetProjectIDCalc(); p && p->GetData()) {
        seNumDaysBefore->setValue(p->GetData()->ExtendTSDays());
        seNumOfLastDaysNotShown->setValue(p->GetData()->LastDaysNotShown());
    }
    const int prim = int(item->PrimCalcSetup());
    // A stored number outside the buttons ticks none of them, and SetData then leaves the setting
    // as it is.
    if (prim >= 0 && prim < int(rbPrimCalc.size())) rbPrimCalc[size_t(prim)]->setChecked(true);
    FillSeries(cbPosPrice, QStringLiteral("None"), false, item->TSPrimPosPrice());
    FillSeries(cbPosProgPrice, QStringLiteral("None"), false, item->TSPrimPosProgPrice());
    FillSeries(cbNegPrice, QStringLiteral("None"), false, item->TSPrimNegPrice());
    FillSeries(cbNegProgPrice, QStringLiteral("None"), false, item->TSPrimNegProgPrice());
    // 4. an empty schedule gets its default row
    if (item->AutoCalcItems().Count() == 0) FAutoCalcSetupDataSource->Add();
    FNotiSetupDataSource->Refresh();
    FAutoCalcSetupDataSource->Refresh();
    // 5.-7. history
    FillHistory();
    // 8. recalculation
    gbPrimary->setVisible(!TradedUnits().empty());
    cbAutomaticRecalc->setChecked(item->AutoRecalculationEnabled());
    cbAutoUpdateProviders->setChecked(item->AutoDataProviderUpDateEnabled());
    // The service is optional. It is told the stored state when the window is filled, before the
    // user has changed anything.
    if (const auto& follow = KaloriMarktSetupServices().FollowShownSetup)
        follow(item->AutoRecalculationEnabled(), item->AutoDataProviderUpDateEnabled());
    ShowGroups();
    cbReceiveUpdateWarning->setChecked(item->ReceiveUpdateWarning);
    const bool autoCalc = cbAutomaticRecalc->isChecked();
    // The market boxes are ticked only together with the automatic recalculation, in the same way
    // as SetData stores them.
    cbAutoSpotMarket->setChecked(item->AutoCalcSpotEnabled && autoCalc);
    cbAutoRegulatingPowerMarket->setChecked(item->AutoCalcRegPowerEnabled && autoCalc);
    cbAutoPrognosis->setChecked(item->AutoCalcSendPrognosisEnabled && autoCalc);
    // A stored interval the list does not offer (another version's, a hand-edited file)
    // joins the list in its place: shown as another value, OK would overwrite it.
    const int32_t stored = item->ProviderUpdateIntervalMinutes();
    // Looks for the first entry that is not smaller. The list starts with 3, 5, 10, 15, 30, 60; a
    // stored 20 stops at position 4, finds 30 there and is inserted before it as " 20". A stored
    // 15 stops at position 3 and inserts nothing. Since the list is ascending, an entry added by
    // an earlier call is found again and not doubled.
    int at = 0;
    while (at < cbIntervalsProviders->count() && cbIntervalsProviders->itemText(at).trimmed().toInt() < stored) ++at;
    if (at == cbIntervalsProviders->count() || cbIntervalsProviders->itemText(at).trimmed().toInt() != stored)
        cbIntervalsProviders->insertItem(at, QStringLiteral("%1").arg(stored, 3));
    cbIntervalsProviders->setCurrentIndex(at);
    UpdateAutoCalcColumns();
    // 9. export
    cbProdPlanExportToFolder->setChecked(item->ProdPlanToFolderEnabled());
    teProdPlanFolder->setText(item->ProdPlanToFolderPath());
    seProdPlanMaxHours->setText(QString::number(item->ProdPlanToFolderMaxHourAge()));
    const QChar dec = item->ProdPlanToFolderDecimalSeparator();
    const QChar lst = item->ProdPlanToFolderListSeparator();
    // Held to the end of the method. The two lists are set one after the other, and in between
    // they can show the same character for both, for which CheckSeparators would open its message.
    const QSignalBlocker b1(cbDecimal), b2(cbList);
    const QChar systemList = FormatSettings().ListSeparator;
    cbList->setItemText(0, QStringLiteral("System setting (%1)")
                               .arg(systemList == QLatin1Char('\t') ? QStringLiteral("Tab") : QString(systemList)));
    cbDecimal->setItemText(0, QStringLiteral("System setting (%1)").arg(FormatSettings().DecimalSeparator));
    // The item stores the character and not "system", so the choice is recognised by comparing. On
    // a system with a decimal comma a stored comma therefore shows as the system setting and not
    // as entry 2. A character the list does not know shows as the system setting too.
    if (dec == FormatSettings().DecimalSeparator) cbDecimal->setCurrentIndex(0);
    else cbDecimal->setCurrentIndex(dec == QLatin1Char('.') ? 1 : dec == QLatin1Char(',') ? 2 : 0);
    if (lst == FormatSettings().ListSeparator) cbList->setCurrentIndex(0);
    else
        cbList->setCurrentIndex(lst == QLatin1Char(';')   ? 1
                                : lst == QLatin1Char(',') ? 2
                                : lst == QLatin1Char('\t') ? 3
                                                           : 0);
}

// Called by GetData after the item has been tested, and it relies on that. The order inside
// matters as well: the names and types offered come first, then the lines, then the demands.
void TKaloriMarktConfForm::FillHistory()
{
    FSeriesNames = SeriesNames();
    // 5. the units offered, with their energy types
    FUnitNames.clear();
    EtypeComboDic.clear();
    const std::vector<TKmTradedUnit*> traded = TradedUnits();
    for (TKmTradedUnit* t : traded) {
        QStringList types;
        // A traded unit offers the energy types of its members, gathered in one list, since a line
        // made for it speaks for them together.
        for (TEnergyPlant* u : Members(*t)) u->GetUsedEnergyTypesForPresentation(types);
        FUnitNames << t->GetDataName();
        EtypeComboDic.insert(t->GetDataName(), types);
    }
    std::vector<TEnergyPlant*> units = ProductionUnits();
    // The heat blow-off units are held apart from the production units and are added here. The
    // loop has no count: it ends at the first index for which no result comes back.
    if (TEnergyPlantCalc* calc = GetEnergyPlantCalc())
        for (int32_t i = 0; TEnergyPlantRes* r = calc->GetEnergyPlantRes(i, eptHeatBlowOff); ++i)
            if (r->InData()) units.push_back(r->InData());
    for (TEnergyPlant* u : units) {
        // A member of a traded unit is not offered by itself, because the traded unit stands for
        // it in the list.
        if (InAnyTradedUnit(u->UniqueID())) continue;
        QStringList types;
        u->GetUsedEnergyTypesForPresentation(types);
        FUnitNames << u->GetDataName();
        EtypeComboDic.insert(u->GetDataName(), types);
    }
    // 6. the lines of traded units, then of every unit
    grHistUnits2->setRowCount(0);
    auto addLines = [this](const QString& Name, const QStringList& Lines) {
        for (const QString& line : Lines) {
            // A line is the energy type's key and, where a series was chosen, its id:
            // "Heat_Prod;12" shows "Heat production" and the name of series 12. With the key alone
            // the series cell stays empty. Column 0 gets no item.
            const QStringList f = line.split(QLatin1Char(';'));
            const int r = grHistUnits2->rowCount();
            grHistUnits2->insertRow(r);
            grHistUnits2->setItem(r, 1, new QTableWidgetItem(Name));
            grHistUnits2->setItem(r, 2, new QTableWidgetItem(EtypeDic().value(f.value(0))));
            grHistUnits2->setItem(r, 3, new QTableWidgetItem(f.size() > 1 ? SeriesName(f[1].toUInt()) : QString()));
        }
    };
    for (TKmTradedUnit* t : traded) addLines(t->GetDataName(), t->TSHistMapList());
    // The units here include the members of traded units: a line such a unit already has is still
    // shown, though the list for column 1 does not offer the unit.
    for (TEnergyPlant* u : units) addLines(u->GetDataName(), u->TSHistMapList());
    // 7. demands by kind
    grHistDemands->setRowCount(0);
    TDemandCalc* dc = GetDemandCalc();
    TKaloriMarktData* item = Item();
    // A kind gets its row only if the project has a demand of it; the inner search stops at the
    // first.
    for (int k = 0; k < 4; ++k) {
        bool any = false;
        for (int32_t i = 0; dc && i < dc->DataCountD() && !any; ++i)
            if (TDemandData* d = dc->GetDemandData(i); d && int(d->DemandType()) == k) any = true;
        if (!any) continue;
        const int r = grHistDemands->rowCount();
        grHistDemands->insertRow(r);
        auto* label = new QTableWidgetItem(QLatin1String(DemandTexts[k]));
        // The label is read-only because StoreHistory recognises the kind by this text. An edited
        // label would make it skip the row.
        label->setFlags(label->flags() & ~Qt::ItemIsEditable);
        grHistDemands->setItem(r, 0, label);
        QString line;
        // The first line with the key counts. Its fields 1 and 2 are the ids of the realized
        // demand and the prognosis, written with a 0 in front: "dtHeat;012;0" is read as series 12
        // and no prognosis.
        for (const QString& l : item->TSHistDemandMapList())
            if (l.contains(QLatin1String(DemandKeys[k]))) {
                line = l;
                break;
            }
        const QStringList f = line.split(QLatin1Char(';'));
        grHistDemands->setItem(r, 1, new QTableWidgetItem(line.isEmpty() ? QString() : SeriesName(f.value(1).toUInt())));
        grHistDemands->setItem(r, 2, new QTableWidgetItem(line.isEmpty() ? QString() : SeriesName(f.value(2).toUInt())));
    }
}

void TKaloriMarktConfForm::StoreHistory()
{
    TKaloriMarktData* item = Item();
    const std::vector<TKmTradedUnit*> traded = TradedUnits();
    // The lists are emptied before the rows are read, as they are rebuilt whole from the table;
    // without this each OK would add the lines once more.
    for (TKmTradedUnit* t : traded) t->TSHistMapList().clear();
    const std::vector<TEnergyPlant*> units = ProductionUnits();
    for (TEnergyPlant* u : units) u->TSHistMapList().clear();
    for (int r = 0; r < grHistUnits2->rowCount(); ++r) {
        // A row added by the button has no items yet, so a missing item is read as an empty text.
        auto cell = [&](int c) { return grHistUnits2->item(r, c) ? grHistUnits2->item(r, c)->text() : QString(); };
        // "Electric production" with series 7 becomes "Elec_Prod;7". Without a series, or with
        // "None", the line is "Elec_Prod" alone, without a separator.
        QString line = EtypeKeyOf(cell(2));
        if (const uint32_t id = SeriesId(cell(3))) line += QLatin1Char(';') + QString::number(id);
        const QString name = cell(1);
        TEnergyPlant* unit = nullptr;
        for (TEnergyPlant* u : units)
            if (u->GetDataName() == name) unit = u;
        // The row is given to its unit by name. Production units are tried first and win over a
        // traded unit of the same name; a row whose name fits neither is not stored.
        if (unit) {
            unit->TSHistMapList() << line;
            continue;
        }
        for (TKmTradedUnit* t : traded)
            if (t->GetDataName() == name) {
                t->TSHistMapList() << line;
                break;
            }
    }
    QStringList demands;
    for (int r = 0; r < grHistDemands->rowCount(); ++r) {
        const QString kind = grHistDemands->item(r, 0)->text();
        int k = 0;
        while (k < 4 && kind != QLatin1String(DemandTexts[k])) ++k;
        // k has run past the last kind, so the text was not one of the known kinds and the row is
        // left out.
        if (k == 4) continue;
        const uint32_t real = SeriesId(grHistDemands->item(r, 1) ? grHistDemands->item(r, 1)->text() : QString());
        const uint32_t prog = SeriesId(grHistDemands->item(r, 2) ? grHistDemands->item(r, 2)->text() : QString());
        // A kind without either series gets no line; FillHistory shows such a kind with two empty
        // cells.
        if (!real && !prog) continue;
        // Both fields are always written and begin with a 0, so a missing series reads as 0.
        // Series 12 and no prognosis give "dtHeat;012;0", no realized demand and prognosis 34 give
        // "dtHeat;0;034". Reading the field as a decimal number drops the leading 0.
        QString line = QLatin1String(DemandKeys[k]) + QStringLiteral(";0");
        if (real) line += QString::number(real);
        line += QStringLiteral(";0");
        if (prog) line += QString::number(prog);
        demands << line;
    }
    item->SetTSHistDemandMapList(demands);
}

void TKaloriMarktConfForm::SetData()
{
    TKVBaseSiteForm::SetData();
    TKaloriMarktData* item = Item();
    // The base class runs first and can set _Exit; then nothing of this window is stored.
    if (_Exit || !item) return;
    // 1. settings held by the strategy and the project identification
    if (TStrategyDataCalc* s = GetStrategyDataCalc(); s && s->GetData()) s->GetData()->SetOptiDaysAhead(seNumOptiDays->value());
    if (TProjectIDCalc* p = GetProjectIDCalc(); p && p->GetData()) {
        p->GetData()->SetExtendTSDays(seNumDaysBefore->value());
        p->GetData()->SetLastDaysNotShown(seNumOfLastDaysNotShown->value());
    }
    // 2. primary reserve
    if (cbPosPrice->currentIndex() >= 0) item->SetTSPrimPosPrice(CurrentId(cbPosPrice));
    // A list without a current entry leaves the stored series as it is. "None" does have an entry
    // and stores 0.
    if (cbPosProgPrice->currentIndex() >= 0) item->SetTSPrimPosProgPrice(CurrentId(cbPosProgPrice));
    if (cbNegPrice->currentIndex() >= 0) item->SetTSPrimNegPrice(CurrentId(cbNegPrice));
    if (cbNegProgPrice->currentIndex() >= 0) item->SetTSPrimNegProgPrice(CurrentId(cbNegProgPrice));
    for (size_t i = 0; i < rbPrimCalc.size(); ++i)
        if (rbPrimCalc[i]->isChecked()) item->SetPrimCalcSetup(TKmPrimReserveCalcSetup(i));
    // 3. the grids let go of the item
    FNotiSetupDataSource->FTradeData = nullptr;
    // With the pointers gone GetRecordCount returns 0, so the two Refresh calls empty the grids,
    // and "Add" does nothing until GetData sets the item again. The method itself goes on with its
    // own pointer.
    FAutoCalcSetupDataSource->FTradeData = nullptr;
    FNotiSetupDataSource->Refresh();
    FAutoCalcSetupDataSource->Refresh();
    // 4.-5. history
    StoreHistory();
    // 6. recalculation
    const bool autoCalc = cbAutomaticRecalc->isChecked();
    item->SetAutoRecalculationEnabled(autoCalc);
    // Switching the automatic recalculation off drops the schedule, not just its display. The next
    // GetData finds it empty and puts in the default row.
    if (!autoCalc) item->AutoCalcItems().Clear();
    // The timer services may be unset, so each is tested before the call.
    const TKaloriMarktSetupServices& svc = KaloriMarktSetupServices();
    if (svc.EnableAutoCalcTimer) svc.EnableAutoCalcTimer(autoCalc);
    item->SetAutoDataProviderUpDateEnabled(cbAutoUpdateProviders->isChecked());
    if (svc.EnableUpdateProvidersTimer) svc.EnableUpdateProvidersTimer(cbAutoUpdateProviders->isChecked());
    // The default shown for a stored 0 is no choice of the user's: the 0 stays.
    if (const int32_t interval = cbIntervalsProviders->currentText().trimmed().toInt();
        interval != item->ProviderUpdateIntervalMinutes())
        item->SetAutoDataProviderIntervalMinutes(interval);
    // These flags have no setter of their own: a changed one still marks the project
    // changed (it is stored with it), though no result depends on it.
    bool flagChanged = false;
    // Compares before it writes, because afterwards the old value is gone. One changed flag is
    // enough: the result is collected over the calls and used once after the last of them.
    const auto storeFlag = [&flagChanged](bool& Field, bool Value) {
        flagChanged = flagChanged || Field != Value;
        Field = Value;
    };
    storeFlag(item->ReceiveUpdateWarning, cbReceiveUpdateWarning->isChecked());
    // 7. market flags and the rows they clean
    storeFlag(item->AutoCalcSpotEnabled, cbAutoSpotMarket->isChecked() && autoCalc);
    // Combined with the main switch, so no market stays enabled while the automatic recalculation
    // is off.
    storeFlag(item->AutoCalcRegPowerEnabled, cbAutoRegulatingPowerMarket->isChecked() && autoCalc);
    storeFlag(item->AutoCalcSendPrognosisEnabled, cbAutoPrognosis->isChecked() && autoCalc);
    if (flagChanged) {
        // Done once for the flags together, after they have been written. The caption observer is
        // optional.
        item->SetChanged(true);
        if (DataTreeObservers().RefreshCaption) DataTreeObservers().RefreshCaption();
    }
    // Columns of a market that is switched off are hidden, so their values could no longer be seen
    // or changed. They are reset here, so that a row does not go on asking for bids of that
    // market. After a cleared schedule the loop has nothing to do.
    for (int32_t i = 0; i < item->AutoCalcItems().Count(); ++i) {
        TKmarktAutoCalcItem& it = item->AutoCalcItems().Items(i);
        if (!item->AutoCalcSpotEnabled) it.SendDayAhead = kmdtNO;
        if (!item->AutoCalcRegPowerEnabled) {
            it.IncludeRegBids = kmhtNO;
            it.SendRegBids = false;
        }
        if (!item->AutoCalcSendPrognosisEnabled) it.SendProg = false;
    }
    // 8. export
    item->SetProdPlanToFolderEnabled(cbProdPlanExportToFolder->isChecked());
    item->SetProdPlanToFolderPath(teProdPlanFolder->text());
    item->SetProdPlanToFolderMaxHourAge(seProdPlanMaxHours->text().toInt());
    // The order is that of the two lists in the window. The character itself is stored, so
    // choosing the system setting stores the sign the system has at this moment. A list without a
    // current entry counts as position 0.
    const QChar decs[] = {FormatSettings().DecimalSeparator, QLatin1Char('.'), QLatin1Char(',')};
    const QChar lsts[] = {FormatSettings().ListSeparator, QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
    item->SetProdPlanToFolderDecimalSeparator(decs[std::max(0, cbDecimal->currentIndex())]);
    item->SetProdPlanToFolderListSeparator(lsts[std::max(0, cbList->currentIndex())]);
    // 9.
    item->ForceAutoCalcItemsUpdate = true;
}

// Compares the characters and not the positions: with a decimal comma in the system, "System
// setting" and a list separator of "," clash. The message only informs; the choice stays and the
// user changes it.
void TKaloriMarktConfForm::CheckSeparators()
{
    const QChar decs[] = {FormatSettings().DecimalSeparator, QLatin1Char('.'), QLatin1Char(',')};
    const QChar lsts[] = {FormatSettings().ListSeparator, QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')};
    if (decs[std::max(0, cbDecimal->currentIndex())] == lsts[std::max(0, cbList->currentIndex())])
        axsShowMessage(QStringLiteral("List separator must not be same as decimalsepartor"));
}

void TKaloriMarktConfForm::btAddAutoCalcClick() { FAutoCalcSetupDataSource->Add(); }

void TKaloriMarktConfForm::btDeleteAutoCalcClick()
{
    QSet<int> rows;
    // Whole rows are selected, so one row brings an index for each of its cells; the set reduces
    // them to row numbers. Exactly one row must be left.
    for (const QModelIndex& i : grAutoCalcSetup->selectionModel()->selectedIndexes()) rows << i.row();
    if (rows.size() != 1) {
        axsShowMessage(QStringLiteral("Please select a single item"));
        return;
    }
    TKaloriMarktData* item = FAutoCalcSetupDataSource->FTradeData;
    const int row = *rows.begin();
    // The item is null once SetData has let go of it, and the row is compared with the schedule
    // itself, not with what the grid still shows.
    if (!item || row < 0 || row >= item->AutoCalcItems().Count()) return;
    item->AutoCalcItems().Delete(row);
    item->ForceAutoCalcItemsUpdate = true;
    FAutoCalcSetupDataSource->Refresh();
}

void TKaloriMarktConfForm::btProdPlanSelectFolderClick()
{
    const QString now = teProdPlanFolder->text();
    // The dialog starts in the present folder if that still exists. Cancel returns an empty text,
    // which keeps the folder. The path is only shown here; SetData stores it.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder for export"),
                                                          QDir(now).exists() ? now : QString());
    if (!dir.isEmpty()) teProdPlanFolder->setText(dir);
}

// The new row has no cell items, which StoreHistory reads as empty texts. Until a unit is chosen
// in it the row belongs to nobody.
void TKaloriMarktConfForm::buAddLinePeriodsClick() { grHistUnits2->insertRow(grHistUnits2->rowCount()); }

// Without a current row the last one is removed, so the button also takes back a line that was
// just added. The stored lines change with SetData.
void TKaloriMarktConfForm::buDeleteLineLowerClick()
{
    if (grHistUnits2->rowCount() == 0) return;
    const int r = grHistUnits2->currentRow();
    grHistUnits2->removeRow(r >= 0 ? r : grHistUnits2->rowCount() - 1);
}

// ---- the traded units -----------------------------------------------------------------------------

void TECUDataSource::SetData(TKmTradedUnit* Data)
{
    // The reset brackets both the new traded unit and the new list, so a view never sees rows of
    // one with the other. The list keeps plain pointers to units owned elsewhere: after units were
    // added or deleted it has to be filled again before it is used.
    beginResetModel();
    FData = Data;
    FECUList.clear();
    for (TEnergyPlant* u : ProductionUnits())
        if (u->Elproduction() || u->ElConsumption()) FECUList.emplace_back(u->GetDataName(), u);
    endResetModel();
}

QStringList TECUDataSource::Headers() const
{
    return {QStringLiteral("UID"), QStringLiteral("Name"), QStringLiteral("Use"), QStringLiteral("Price independent"),
            QStringLiteral("Max effect calc."), QStringLiteral("Participate in day ahead")};
}

// Column 2 belongs to the traded unit and asks whether this plant is a member; columns 3 to 5 are
// settings of the plant itself and look the same from each traded unit's window.
QVariant TECUDataSource::GetValue(int Row, int Col) const
{
    TEnergyPlant* u = FECUList[size_t(Row)].second;
    switch (Col) {
        case 0: return u->UniqueID();
        case 1: return FECUList[size_t(Row)].first;
        case 2: return FData && FData->KaloUnitIncluded(u->UniqueID());
        case 3: return u->TradePriceIndep();
        case 4: return u->TradeMaxEffectCalc();
        case 5: return u->TradeDayAheadParticipate();
        default: return {};
    }
}

// Writes at once, without waiting for the window's SetData, which is why StoreEditedData has
// nothing to do for this grid. Columns 3 to 5 change the plant for whatever traded unit it is in.
void TECUDataSource::SetValue(int Row, int Col, const QVariant& V)
{
    TEnergyPlant* u = FECUList[size_t(Row)].second;
    switch (Col) {
        case 2:
            if (FData) FData->IncludeKaloUnit(V.toBool(), u->UniqueID());
            break;
        case 3: u->SetTradePriceIndep(V.toBool()); break;
        case 4: u->SetTradeMaxEffectCalc(V.toBool()); break;
        case 5: u->SetTradeDayAheadParticipate(V.toBool()); break;
        default: break;
    }
}

// The window of the node above the traded units. It edits nothing itself: it names the window and
// data class for its items, and DefFormClassName must be a name that RegisterKaloriMarktForms
// enters.
TKaloriMarktUnitBaseForm::TKaloriMarktUnitBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("KaloriMarktUnitBaseForm"));
    DefName = QStringLiteral("Traded unit");
    FNewLevel = true;
    DefFormClassName = QStringLiteral("TKaloriMarktUnitForm");
    DefDataClassName = QStringLiteral("TKmTradedUnit");
    FileExt = QLatin1String(KmTradedUnitFileExt);
    DefSubType = 720;
}

void TKaloriMarktUnitBaseForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // The parent node offers what creates an item, adding and loading. What acts on an existing
    // one is offered by the item's own window.
    MenuOnly(this, {QStringLiteral("AddItem"), QStringLiteral("LoadItem")});
}

// Creates the controls and connects them; no unit is read here. The names of form and data class
// repeat those of the parent node's window and have to stay the same as there.
TKaloriMarktUnitForm::TKaloriMarktUnitForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("KaloriMarktUnitForm"));
    // The site form keeps its name panel hidden until a descendant shows it.
    paTopPanel->show();
    FNewLevel = false;
    DefFormClassName = QStringLiteral("TKaloriMarktUnitForm");
    DefDataClassName = QStringLiteral("TKmTradedUnit");
    FileExt = QLatin1String(KmTradedUnitFileExt);
    DefName = QStringLiteral("Traded unit");
    DefNew = QStringLiteral("New");
    FECUDataSource = new TECUDataSource(this);

    auto* body = new QWidget(gboxBase);
    auto* cols = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    cols->addLayout(left, 1);
    cols->addLayout(right, 1);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(body, 1);

    QGroupBox* gbECU = MakeGroup(QStringLiteral("Energy conversion units"), body, "gbECU");
    auto* lEcu = new QVBoxLayout(gbECU);
    grECU = MakeGrid(gbECU, FECUDataSource, "grECU");
    grECU->setColumnHidden(0, true);
    lEcu->addWidget(grECU);
    left->addWidget(gbECU, 1);

    QGroupBox* gbTS = MakeGroup(QStringLiteral("Time series setup"), body, "gbTimeSeriesSetup");
    auto* fTs = new QFormLayout(gbTS);
    cbTsPlannedEl = Named(new QComboBox(gbTS), "cbTsPlannedEl");
    cbTsPlannedElLastTimeStamp = Named(new QComboBox(gbTS), "cbTsPlannedElLastTimeStamp");
    fTs->addRow(QStringLiteral("Time series for planned el-production: "), cbTsPlannedEl);
    fTs->addRow(QStringLiteral("Time series for last time stamp:"), cbTsPlannedElLastTimeStamp);
    fTs->addRow(new QLabel(QStringLiteral("Data providers for electricity markets:"), gbTS));
    // Makes one row of provider and item list and puts the new boxes into the members passed by
    // reference. The row is returned so that UpdateMarketControls can hide it as a whole, with its
    // labels. The label of the item list is handed out only where it has to be hidden separately,
    // as for the day-ahead market.
    auto providerRow = [&](const QString& Caption, QComboBox*& Prov, const char* PName, QComboBox*& Items,
                           const char* IName, QLabel** ItemLabel) {
        auto* row = new QWidget(gbTS);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(Caption, row));
        Prov = Named(new QComboBox(row), PName);
        l->addWidget(Prov, 1);
        auto* il = new QLabel(QStringLiteral("Item: "), row);
        l->addWidget(il);
        if (ItemLabel) *ItemLabel = il;
        Items = Named(new QComboBox(row), IName);
        l->addWidget(Items, 1);
        fTs->addRow(row);
        return row;
    };
    providerRow(QStringLiteral("Day ahead market: "), cbDayAheadProvider, "cbDayAheadProvider", cbDayAheadItem,
                "cbDayAheadItem", &lbDayAheadItem);
    paRegRow = providerRow(QStringLiteral("Regulating market: "), cbReg, "cbReg", cbRegItem, "cbRegItem", nullptr);
    paPrimRow = providerRow(QStringLiteral("Primary reserve market:"), cbPrim, "cbPrim", cbPrimItem, "cbPrimItem", nullptr);
    paRegReserveRow = providerRow(QStringLiteral("Regulating reserve market:"), cbRegReserve, "cbRegReserve",
                                  cbRegReserveItem, "cbRegReserveItem", nullptr);
    lbProviderHint = Named(new QLabel(gbTS), "lbProviderHint");
    lbProviderHint->setWordWrap(true);
    lbProviderHint->setVisible(false);
    fTs->addRow(lbProviderHint);
    cbNoWarnProdPlanChange =
        Named(new QCheckBox(QStringLiteral("No warning on production plan change"), gbTS), "cbNoWarnProdPlanChange");
    fTs->addRow(cbNoWarnProdPlanChange);
    left->addWidget(gbTS);

    gbRegReserve = MakeGroup(QStringLiteral("Regulating reserve settings"), body, "gbRegReserve");
    auto* lRR = new QVBoxLayout(gbRegReserve);
    cbRegReserveEnabled = Named(new QCheckBox(QStringLiteral("Enabled"), gbRegReserve), "cbRegReserveEnabled");
    lRR->addWidget(cbRegReserveEnabled);
    left->addWidget(gbRegReserve);

    gbPrimary = MakeGroup(QStringLiteral("Primary reserve settings"), body, "gbPrimary");
    auto* lP = new QVBoxLayout(gbPrimary);
    cbPrimEnabled = Named(new QCheckBox(QStringLiteral("Enabled"), gbPrimary), "cbPrimEnabled");
    lP->addWidget(cbPrimEnabled);
    paPrimContent = new QWidget(gbPrimary);
    auto* gP = new QGridLayout(paPrimContent);
    cePrimPosStand = Number(paPrimContent, 2, "cePrimPosStand");
    cePrimPosOffer = Number(paPrimContent, 2, "cePrimPosOffer");
    cePrimPosPrice = Number(paPrimContent, 1, "cePrimPosPrice");
    cePrimNegStand = Number(paPrimContent, 2, "cePrimNegStand");
    cePrimNegOffer = Number(paPrimContent, 2, "cePrimNegOffer");
    cePrimNegPrice = Number(paPrimContent, 1, "cePrimNegPrice");
    gP->addWidget(new QLabel(QStringLiteral("Positive"), paPrimContent), 0, 1);
    gP->addWidget(new QLabel(QStringLiteral("Negative"), paPrimContent), 0, 2);
    // The three arrays run parallel; entry r fills grid row r + 1 below the headings: caption,
    // positive, negative, unit. The last row is a price and the other two are capacities, hence
    // the different unit at r == 2.
    const char* rowsP[] = {"Standing:", "Offered:", "Price:"};
    QDoubleSpinBox* pos[] = {cePrimPosStand, cePrimPosOffer, cePrimPosPrice};
    QDoubleSpinBox* neg[] = {cePrimNegStand, cePrimNegOffer, cePrimNegPrice};
    for (int r = 0; r < 3; ++r) {
        gP->addWidget(new QLabel(QLatin1String(rowsP[r]), paPrimContent), r + 1, 0);
        gP->addWidget(pos[r], r + 1, 1);
        gP->addWidget(neg[r], r + 1, 2);
        gP->addWidget(new QLabel(r == 2 ? QStringLiteral("DKK") : QStringLiteral("MW"), paPrimContent), r + 1, 3);
    }
    lP->addWidget(paPrimContent);
    left->addWidget(gbPrimary);
    left->addStretch(1);

    gbDayAhead = MakeGroup(QStringLiteral("Day ahead market settings"), body, "gbDayAhead");
    auto* gD = new QGridLayout(gbDayAhead);
    cbSplitBlockBids = Named(new QCheckBox(QStringLiteral("Split block bids"), gbDayAhead), "cbSplitBlockBids");
    gD->addWidget(cbSplitBlockBids, 0, 0);
    // Four buttons, though the second has no text and is hidden by UpdateMarketControls. It keeps
    // the positions: 0 is price independent, 2 price dependent, 3 block bids, and GetData,
    // StoreEditedData and the grid rows below count on them.
    for (const char* t : {"Price independent hourly", "", "Price dependent hourly", "Block bids"})
        rgDayAheadBidType.push_back(new QRadioButton(QLatin1String(t), gbDayAhead));
    for (size_t i = 0; i < 4; ++i) {
        rgDayAheadBidType[i]->setObjectName(QStringLiteral("rbDayAheadBidType%1").arg(i));
        gD->addWidget(rgDayAheadBidType[i], int(i) + 1, 0);
    }
    auto* rowDep = new QHBoxLayout;
    cbUserPriceDep = Named(new QCheckBox(QStringLiteral("User defined:"), gbDayAhead), "cbUserPriceDep");
    teUserPriceDep = Named(new QLineEdit(gbDayAhead), "teUserPriceDep");
    // Prices in the project's currency.
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Fixed when the window is built: a currency changed later shows in a new window. Without
    // economy data DKK is used.
    const QString perMWh = (eco ? eco->GetCurrency() : QStringLiteral("DKK")) + QStringLiteral("/MWh");
    lbUserPriceDepUnit = new QLabel(perMWh, gbDayAhead);
    cbUseFullCapacity = Named(new QCheckBox(QStringLiteral("Use full capacity"), gbDayAhead), "cbUseFullCapacity");
    rowDep->addWidget(cbUserPriceDep);
    rowDep->addWidget(teUserPriceDep);
    rowDep->addWidget(lbUserPriceDepUnit);
    rowDep->addWidget(cbUseFullCapacity);
    // Grid row 3 holds button 2, as button i stands in row i + 1. The user-defined price therefore
    // sits beside "Price dependent hourly", and the block price in row 4 beside "Block bids".
    gD->addLayout(rowDep, 3, 1);
    auto* rowBlock = new QHBoxLayout;
    cbUserBlockBids = Named(new QCheckBox(QStringLiteral("User defined:"), gbDayAhead), "cbUserBlockBids");
    teUserBlockBid = Named(new QLineEdit(gbDayAhead), "teUserBlockBid");
    lbUserBlockBidUnit = new QLabel(perMWh, gbDayAhead);
    rowBlock->addWidget(cbUserBlockBids);
    rowBlock->addWidget(teUserBlockBid);
    rowBlock->addWidget(lbUserBlockBidUnit);
    rowBlock->addStretch(1);
    gD->addLayout(rowBlock, 4, 1);
    cbShowPriceInGraph = Named(new QCheckBox(QStringLiteral("Show price in graph"), gbDayAhead), "cbShowPriceInGraph");
    gD->addWidget(cbShowPriceInGraph, 5, 0);
    right->addWidget(gbDayAhead);

    gbRegulating = MakeGroup(QStringLiteral("Regulating market settings"), body, "gbRegulating");
    auto* lR = new QVBoxLayout(gbRegulating);
    cbRegEnabled = Named(new QCheckBox(QStringLiteral("Enabled"), gbRegulating), "cbRegEnabled");
    lR->addWidget(cbRegEnabled);
    paRegContent = new QWidget(gbRegulating);
    auto* fR = new QFormLayout(paRegContent);
    lbUpDownBelow = Named(new QLabel(QStringLiteral("Downward not allowed below:"), paRegContent), "lbUpDownBelow");
    ceDownMinEffect = Number(paRegContent, 2, "ceDownMinEffect");
    ceDownMaxDiff = Number(paRegContent, 2, "ceDownMaxDiff");
    ceUpMaxDiff = Number(paRegContent, 2, "ceUpMaxDiff");
    ceDownMinDiff = Number(paRegContent, 2, "ceDownMinDiff");
    ceUpMinDiff = Number(paRegContent, 2, "ceUpMinDiff");
    // The suffix belongs to the display; value() returns the bare number that is stored.
    for (QDoubleSpinBox* e : {ceDownMinEffect, ceDownMaxDiff, ceUpMaxDiff, ceDownMinDiff, ceUpMinDiff}) e->setSuffix(QStringLiteral(" MW"));
    fR->addRow(lbUpDownBelow, ceDownMinEffect);
    fR->addRow(QStringLiteral("Max capacity of downward bid:"), ceDownMaxDiff);
    fR->addRow(QStringLiteral("Max capacity of upward bid:"), ceUpMaxDiff);
    fR->addRow(QStringLiteral("Min capacity of downward bid:"), ceDownMinDiff);
    fR->addRow(QStringLiteral("Min capacity of upward bid:"), ceUpMinDiff);
    cbRegAllowBlowOff = Named(new QCheckBox(QStringLiteral("Allow blow off in regulation hour"), paRegContent), "cbRegAllowBlowOff");
    fR->addRow(cbRegAllowBlowOff);
    // The calculation has no blow-off of its own in a regulating hour: the stored
    // setting is kept, but not offered as if it acted.
    cbRegAllowBlowOff->setVisible(false);
    cbSpecialRegTS = Named(new QComboBox(paRegContent), "cbSpecialRegTS");
    fR->addRow(QStringLiteral("Special regulation time series:"), cbSpecialRegTS);
    ceSpecialMargin = Number(paRegContent, 1, "ceSpecialMargin");
    ceSpecialMargin->setSuffix(QLatin1Char(' ') + perMWh);
    fR->addRow(QStringLiteral("Margin:"), ceSpecialMargin);
    cbRegUserDefined = Named(new QCheckBox(QStringLiteral("User defined: "), paRegContent), "cbRegUserDefined");
    fR->addRow(cbRegUserDefined);
    paRegUserRows = new QWidget(paRegContent);
    auto* fU = new QFormLayout(paRegUserRows);
    teRegUserDownPrice = Named(new QLineEdit(paRegUserRows), "teRegUserDownPrice");
    teRegUserUpPrice = Named(new QLineEdit(paRegUserRows), "teRegUserUpPrice");
    fU->addRow(QStringLiteral("Downward regulating price:"), teRegUserDownPrice);
    fU->addRow(QStringLiteral("Upward regulating price:"), teRegUserUpPrice);
    fR->addRow(paRegUserRows);
    auto* calcRow = new QHBoxLayout;
    calcRow->addWidget(new QLabel(QStringLiteral("Calculate effect from:"), paRegContent));
    rbRegEffCalcMean = Named(new QRadioButton(QStringLiteral("Mean planned production"), paRegContent), "rbRegEffCalcMean");
    rbRegEffCalcMiddle = Named(new QRadioButton(QStringLiteral("Middle planned production"), paRegContent), "rbRegEffCalcMiddle");
    calcRow->addWidget(rbRegEffCalcMean);
    calcRow->addWidget(rbRegEffCalcMiddle);
    fR->addRow(calcRow);
    lR->addWidget(paRegContent);
    right->addWidget(gbRegulating);
    right->addStretch(1);

    // The four price fields take formulas and not plain numbers. Their text therefore passes
    // through FormulaToShown and FormulaToStored, unlike the number boxes.
    AddFunctionEdits({TFunctionEdit::Create(FlTSFunc, teUserPriceDep), TFunctionEdit::Create(FlTSFunc, teUserBlockBid),
                      TFunctionEdit::Create(FlTSFunc, teRegUserDownPrice), TFunctionEdit::Create(FlTSFunc, teRegUserUpPrice)});

    // toggled() also answers changes made by code, so GetData runs UpdateMarketControls several
    // times while the window is still being filled. That method must cope with half-filled
    // controls, and GetData calls it once more at the end.
    for (QCheckBox* b : {cbPrimEnabled, cbRegEnabled, cbUserPriceDep, cbUserBlockBids, cbRegUserDefined})
        connect(b, &QCheckBox::toggled, this, [this] { UpdateMarketControls(); });
    // The items must be refilled before the controls are updated, since the new provider decides
    // both. The other three providers change only their own item list.
    connect(cbDayAheadProvider, &QComboBox::currentIndexChanged, this, [this] {
        FillProviderItems(cbDayAheadProvider, cbDayAheadItem, true);
        UpdateMarketControls();
    });
    connect(cbReg, &QComboBox::currentIndexChanged, this, [this] { FillProviderItems(cbReg, cbRegItem, false); });
    connect(cbPrim, &QComboBox::currentIndexChanged, this, [this] { FillProviderItems(cbPrim, cbPrimItem, false); });
    connect(cbRegReserve, &QComboBox::currentIndexChanged, this,
            [this] { FillProviderItems(cbRegReserve, cbRegReserveItem, false); });
    // Comes last, because it reaches only the combo boxes already created.
    OpenListsBelow(*this);
}

TKmTradedUnit* TKaloriMarktUnitForm::Unit() const { return dynamic_cast<TKmTradedUnit*>(Data()); }

void TKaloriMarktUnitForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    MenuOnly(this, {QStringLiteral("CopyItem"), QStringLiteral("RenameItem"), QStringLiteral("DeleteItem"),
                    QStringLiteral("SaveItem")});
}

// Lists what the chosen provider offers: day-ahead items or price/amount items, each with its id
// as data. The first is preselected; GetData replaces that by the stored item afterwards. Without
// a provider, or without the provider calculator, the list stays empty.
void TKaloriMarktUnitForm::FillProviderItems(QComboBox* Providers, QComboBox* Items, bool DayAhead)
{
    Items->clear();
    Items->setEnabled(Providers->currentIndex() >= 0);
    TDataProviderCalc* calc = GetDataProviderCalc();
    TDataProviderBaseData* p = calc && Providers->currentIndex() >= 0 ? calc->GetDataFromId(CurrentId(Providers)) : nullptr;
    if (p) {
        if (DayAhead)
            for (int32_t i = 0; i < p->DayAheadItems().Count(); ++i)
                Items->addItem(p->DayAheadItems().GetItems(i).Name(), p->DayAheadItems().GetItems(i).UID());
        else
            for (int32_t i = 0; i < p->PriceAmountItems().Count(); ++i)
                Items->addItem(p->PriceAmountItems().GetItems(i).Name(), p->PriceAmountItems().GetItems(i).UID());
    }
    Items->setCurrentIndex(Items->count() > 0 ? 0 : -1);
    if (DayAhead) {
        // A day-ahead provider without items needs no choice, so the list and its label disappear.
        // The lists of the other markets stay visible when empty.
        Items->setVisible(Items->count() > 0);
        lbDayAheadItem->setVisible(Items->count() > 0);
    }
}

void TKaloriMarktUnitForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TKmTradedUnit* t = Unit();
    if (!t) return;
    FFilling = true;
    TopPanelUpDate(t->UniqueID(), false, true);
    FECUDataSource->SetData(t);
    // A reference to the unit's own settings, not a copy. It is safe to read through here because
    // the filling writes to the controls only.
    const TKmTradedUnitData& d = t->FData;
    const bool cons = t->ConsumptionUnit();
    lbUpDownBelow->setText(cons ? QStringLiteral("Upward not allowed below:") : QStringLiteral("Downward not allowed below:"));
    cbNoWarnProdPlanChange->setChecked(d.IgnoreProdPlanChange);
    FillSeries(cbTsPlannedEl, QString(), false, d.TSPlannedElProd);
    // The list has no "None": a unit without a plan shows none chosen (and keeps none on
    // OK) rather than taking the first series as its plan.
    if (cbTsPlannedEl->findData(d.TSPlannedElProd) < 0) cbTsPlannedEl->setCurrentIndex(-1);
    FillSeries(cbTsPlannedElLastTimeStamp, QLatin1String(SameAsPlanned), true, d.TSPlannedElProdLastTimeStamp);
    // Providers
    TDataProviderCalc* calc = GetDataProviderCalc();
    // The provider data are brought up to date before they are counted and listed; without a
    // calculator the four lists stay empty.
    if (calc) calc->UpdateInternalData(0, 0);
    // One line per market, so that the four pairs of lists go through the same steps. DayAhead
    // chooses the kind of items, Reserve adds the test for the regulating reserve, and Market is
    // the name put before a hint.
    struct TRow {
        QComboBox* Prov;
        QComboBox* Items;
        uint32_t ProvId, ItemId;
        bool DayAhead, Reserve;
        QString Market;
    };
    // A list offers the providers that serve its market: day-ahead items for the day-ahead
    // market, price/amount items for the reserve markets, and for the regulating reserve
    // also the provider's support of it.
    auto offers = [](const TDataProviderBaseData& p, const TRow& r) {
        if (r.DayAhead) return p.DayAheadItems().Count() > 0;
        if (p.PriceAmountItems().Count() == 0) return false;
        return !r.Reserve || p.SupportsRegulatingReserve(false);
    };
    const TRow rows[] = {{cbDayAheadProvider, cbDayAheadItem, d.DayAheadProvider, d.DayAheadProviderItem, true, false,
                          QStringLiteral("Day ahead market")},
                         {cbReg, cbRegItem, d.RegProvider, d.RegProviderItem, false, false, QStringLiteral("Regulating market")},
                         {cbPrim, cbPrimItem, d.PrimProvider, d.PrimProviderItem, false, false,
                          QStringLiteral("Primary reserve market")},
                         {cbRegReserve, cbRegReserveItem, d.RegReserveProvider, d.RegReserveProviderItem, false, true,
                          QStringLiteral("Regulating reserve market")}};
    QStringList hints;
    for (const TRow& r : rows) {
        {
            // Clearing and adding change the current index each time, and the handler would refill
            // the items and update the controls for each step. The block ends with the inner
            // braces; since the handler did not run, FillProviderItems is called explicitly after
            // it.
            const QSignalBlocker block(r.Prov);
            r.Prov->clear();
            for (int32_t i = 0; calc && i < calc->DataCount(); ++i)
                if (offers(*calc->GetData(i), r))
                    r.Prov->addItem(calc->GetData(i)->GetDataName(), calc->GetData(i)->UniqueID());
            // The provider is found by its id, as its position changes with what is offered. If
            // the stored one is not offered, the first entry is shown.
            const int at = r.Prov->findData(r.ProvId);
            r.Prov->setCurrentIndex(at >= 0 ? at : (r.Prov->count() > 0 ? 0 : -1));
            // An empty list says what it needs.
            const QString why =
                r.Prov->count() > 0 ? QString()
                : r.DayAhead        ? QStringLiteral("No provider has a day-ahead bid list (a store's \"Bid lists\")")
                : r.Reserve         ? QStringLiteral("No provider with a price/amount list serves the regulating reserve")
                                    : QStringLiteral("No provider has a price/amount list (a store's \"Bid lists\")");
            r.Prov->setPlaceholderText(why);
            r.Prov->setToolTip(why);
            if (!why.isEmpty()) hints << r.Market + QStringLiteral(": ") + why;
        }
        FillProviderItems(r.Prov, r.Items, r.DayAhead);
        // Replaces the preselected first item by the stored one. An item that no longer exists
        // gives -1, so none is shown and StoreEditedData leaves the stored id alone.
        if (!r.Reserve || r.Prov->count() > 0) r.Items->setCurrentIndex(r.Items->findData(r.ItemId));
    }
    lbProviderHint->setText(hints.join(QLatin1Char('\n')));
    lbProviderHint->setVisible(!hints.isEmpty());
    // Bid type
    const int bid = d.DayAheadBidType == kmDABPriceIndep ? 0 : d.DayAheadBidType == kmDABPriceDep ? 2 : 3;
    rgDayAheadBidType[size_t(bid)]->setChecked(true);
    cbSplitBlockBids->setChecked(d.SplitBlockBids);
    cbShowPriceInGraph->setChecked(d.ShowPriceInGraph);
    cbUserPriceDep->setChecked(d.UserDefPriceDep);
    // The stored text has a tab for the decimal sign and is turned into the user's notation before
    // it is shown.
    teUserPriceDep->setText(FormulaToShown(d.UserDefPriceDepValue));
    cbUseFullCapacity->setChecked(d.UserDefPriceDepUseFullCapacity);
    cbUserBlockBids->setChecked(d.UserDefBlock);
    teUserBlockBid->setText(FormulaToShown(d.UserDefBlockValue));
    cbRegReserveEnabled->setChecked(d.RegulatingReserveEnabled);
    cbPrimEnabled->setChecked(d.PrimaryEnabled);
    cePrimPosStand->setValue(d.PrimPosStand);
    cePrimPosOffer->setValue(d.PrimPosOffer);
    cePrimPosPrice->setValue(d.PrimPosPrice);
    cePrimNegStand->setValue(d.PrimNegStand);
    cePrimNegOffer->setValue(d.PrimNegOffer);
    cePrimNegPrice->setValue(d.PrimNegPrice);
    cbRegEnabled->setChecked(d.RegulatingEnabled);
    ceDownMinEffect->setValue(d.RegDownMin);
    ceDownMaxDiff->setValue(d.RegDownMaxDiff);
    ceUpMaxDiff->setValue(d.RegUpMaxDiff);
    ceDownMinDiff->setValue(d.RegDownMinDiff);
    ceUpMinDiff->setValue(d.RegUpMinDiff);
    cbRegAllowBlowOff->setChecked(d.RegAllowBlowOff);
    cbRegUserDefined->setChecked(d.RegulatingUserDef);
    teRegUserDownPrice->setText(FormulaToShown(d.RegUserDefDownValue));
    teRegUserUpPrice->setText(FormulaToShown(d.RegUserDefUpValue));
    rbRegEffCalcMean->setChecked(d.RegEffectCalcType == kmRECTMean);
    rbRegEffCalcMiddle->setChecked(d.RegEffectCalcType == kmRECTMiddle);
    FillSeries(cbSpecialRegTS, QStringLiteral("None"), false, d.SpecTS);
    ceSpecialMargin->setValue(d.SpecMargin);
    FFilling = false;
    // The last word on what is visible: by now the boxes, providers and bid type are set, which
    // was not so when the handlers ran during the filling.
    UpdateMarketControls();
}

// Works in two parts. The first depends on the window's own boxes and runs in any case; the second
// needs the day-ahead provider and asks it what it supports for a consuming or producing unit.
// Hidden controls keep their values and are stored like the visible ones.
void TKaloriMarktUnitForm::UpdateMarketControls()
{
    paPrimContent->setVisible(cbPrimEnabled->isChecked());
    paRegContent->setVisible(cbRegEnabled->isChecked());
    rgDayAheadBidType[1]->setVisible(false);
    // Disabled first and enabled again only if the provider supports price-dependent hourly bids;
    // without a provider it therefore stays disabled.
    rgDayAheadBidType[2]->setEnabled(false);
    const bool dep = cbUserPriceDep->isChecked(), block = cbUserBlockBids->isChecked();
    teUserPriceDep->setVisible(dep);
    lbUserPriceDepUnit->setVisible(dep);
    cbUseFullCapacity->setVisible(dep);
    teUserBlockBid->setVisible(block);
    lbUserBlockBidUnit->setVisible(block);
    paRegUserRows->setVisible(cbRegUserDefined->isChecked());
    TKmTradedUnit* t = Unit();
    TDataProviderCalc* calc = GetDataProviderCalc();
    TDataProviderBaseData* p =
        t && calc && cbDayAheadProvider->currentIndex() >= 0 ? calc->GetDataFromId(CurrentId(cbDayAheadProvider)) : nullptr;
    // Without a unit or a provider nobody can say which markets are supported, and the groups
    // below keep the visibility they had.
    if (!p) return;
    const bool cons = t->ConsumptionUnit();
    rgDayAheadBidType[2]->setEnabled(p->SupportsPriceDepHourlyBids(cons));
    // The group with the settings and the row with the provider are hidden together, for the
    // primary reserve here and for the regulating market below.
    gbPrimary->setVisible(p->SupportsPrimary(cons));
    paPrimRow->setVisible(p->SupportsPrimary(cons));
    gbRegulating->setVisible(p->SupportsRegulating(cons));
    paRegRow->setVisible(p->SupportsRegulating(cons));
    // The regulating reserve is the exception: it is shown as soon as one of the providers
    // supports it, whatever the chosen day-ahead provider can do.
    bool reserve = false;
    for (int32_t i = 0; i < calc->DataCount(); ++i)
        if (calc->GetData(i)->SupportsRegulatingReserve(false)) reserve = true;
    gbRegReserve->setVisible(reserve);
    paRegReserveRow->setVisible(reserve);
    // Once hidden the day-ahead settings stay hidden while the window lives.
    if (!p->SupportsPriceDepHourlyBids(cons) && !p->SupportsBlockBid(cons)) FDayAheadHidden = true;
    // The flag is set and not cleared in this method, so choosing another provider does not bring
    // the group back; a new window starts afresh.
    if (FDayAheadHidden) gbDayAhead->setVisible(false);
}

void TKaloriMarktUnitForm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (_Exit) return;
    StoreEditedData();
}

// Holds the storing apart from SetData, so it can run without the base class's part and without
// the test of _Exit. The ticks in the grid of units are already in place and are not touched.
void TKaloriMarktUnitForm::StoreEditedData()
{
    TKmTradedUnit* t = Unit();
    if (!t) return;
    // -1 means no colour was set on the panel, and the unit keeps its own.
    if (const int32_t c = PanelColour(this); c >= 0) t->SetColor(c);
    t->SetIgnoreProdPlanChange(cbNoWarnProdPlanChange->isChecked());
    // The index is tested, not the id: a unit without a plan shows no entry, and storing CurrentId
    // would be indistinguishable from storing 0. This rule holds for the provider and item lists
    // below too.
    if (cbTsPlannedEl->currentIndex() >= 0) t->SetTSPlannedElProd(CurrentId(cbTsPlannedEl));
    // Entry 0 is "same as planned" and stores 0; from entry 1 on the id of the series is stored.
    // No selection also gives 0.
    t->SetTSPlannedElProdLastTimeStamp(cbTsPlannedElLastTimeStamp->currentIndex() > 0 ? CurrentId(cbTsPlannedElLastTimeStamp) : 0);
    if (cbDayAheadProvider->currentIndex() >= 0) t->SetDayAheadProvider(CurrentId(cbDayAheadProvider));
    // SetSetting takes the field as a pointer to member, so settings without a setter of their own
    // go through one function and not directly into FData.
    if (cbDayAheadItem->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::DayAheadProviderItem, CurrentId(cbDayAheadItem));
    if (cbReg->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::RegProvider, CurrentId(cbReg));
    if (cbRegItem->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::RegProviderItem, CurrentId(cbRegItem));
    if (cbPrim->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::PrimProvider, CurrentId(cbPrim));
    if (cbPrimItem->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::PrimProviderItem, CurrentId(cbPrimItem));
    if (cbRegReserve->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::RegReserveProvider, CurrentId(cbRegReserve));
    if (cbRegReserveItem->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::RegReserveProviderItem, CurrentId(cbRegReserveItem));
    // Button 1 is not asked, as it is hidden and stands for no bid type. If none of the three is
    // ticked the stored type remains.
    if (rgDayAheadBidType[0]->isChecked()) t->SetDayAheadBidType(kmDABPriceIndep);
    else if (rgDayAheadBidType[2]->isChecked()) t->SetDayAheadBidType(kmDABPriceDep);
    else if (rgDayAheadBidType[3]->isChecked()) t->SetDayAheadBidType(kmDABBlockBids);
    t->SetSplitBlockBids(cbSplitBlockBids->isChecked());
    t->SetShowPriceInGraph(cbShowPriceInGraph->isChecked());
    t->SetUserDefPriceDep(cbUserPriceDep->isChecked());
    // The text is stored whether or not the box "User defined" is ticked, so a formula survives
    // while it is switched off.
    t->SetUserDefPriceDepValue(FormulaToStored(teUserPriceDep->text()));
    t->SetUserDefPriceDepUseFullCapacity(cbUseFullCapacity->isChecked());
    t->SetUserDefBlock(cbUserBlockBids->isChecked());
    t->SetUserDefBlockValue(FormulaToStored(teUserBlockBid->text()));
    t->SetSetting(&TKmTradedUnitData::RegulatingReserveEnabled, cbRegReserveEnabled->isChecked());
    t->SetSetting(&TKmTradedUnitData::PrimaryEnabled, cbPrimEnabled->isChecked());
    t->SetSetting(&TKmTradedUnitData::PrimPosStand, cePrimPosStand->value());
    t->SetSetting(&TKmTradedUnitData::PrimPosOffer, cePrimPosOffer->value());
    t->SetSetting(&TKmTradedUnitData::PrimPosPrice, cePrimPosPrice->value());
    t->SetSetting(&TKmTradedUnitData::PrimNegStand, cePrimNegStand->value());
    t->SetSetting(&TKmTradedUnitData::PrimNegOffer, cePrimNegOffer->value());
    t->SetSetting(&TKmTradedUnitData::PrimNegPrice, cePrimNegPrice->value());
    t->SetSetting(&TKmTradedUnitData::RegulatingEnabled, cbRegEnabled->isChecked());
    t->SetSetting(&TKmTradedUnitData::RegDownMin, ceDownMinEffect->value());
    t->SetSetting(&TKmTradedUnitData::RegDownMaxDiff, ceDownMaxDiff->value());
    t->SetSetting(&TKmTradedUnitData::RegUpMaxDiff, ceUpMaxDiff->value());
    t->SetSetting(&TKmTradedUnitData::RegDownMinDiff, ceDownMinDiff->value());
    t->SetSetting(&TKmTradedUnitData::RegUpMinDiff, ceUpMinDiff->value());
    t->SetSetting(&TKmTradedUnitData::RegAllowBlowOff, cbRegAllowBlowOff->isChecked());
    t->SetRegulatingUserDef(cbRegUserDefined->isChecked());
    t->SetRegUserDefDownValue(FormulaToStored(teRegUserDownPrice->text()));
    t->SetRegUserDefUpValue(FormulaToStored(teRegUserUpPrice->text()));
    // Two buttons for two values: whatever is not "mean" is stored as "middle".
    t->SetRegEffectCalcType(rbRegEffCalcMean->isChecked() ? kmRECTMean : kmRECTMiddle);
    if (cbSpecialRegTS->currentIndex() >= 0) t->SetSetting(&TKmTradedUnitData::SpecTS, CurrentId(cbSpecialRegTS));
    t->SetSetting(&TKmTradedUnitData::SpecMargin, ceSpecialMargin->value());
}

// ---- the groups -----------------------------------------------------------------------------------

TKaloriMarktDemandGroupBaseForm::TKaloriMarktDemandGroupBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("KaloriMarktDemandGroupBaseForm"));
    FNewLevel = true;
    DefFormClassName = QStringLiteral("TKaloriMarktDemandGroupForm");
    DefDataClassName = QStringLiteral("TKmDemandGroup");
    FileExt = QLatin1String(KmDemandGroupFileExt);
    DefName = QStringLiteral("Demand group");
    DefSubType = 720;
}

void TKaloriMarktDemandGroupBaseForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    MenuOnly(this, {QStringLiteral("AddItem"), QStringLiteral("LoadItem")});
}

// The counterpart for heat producing groups, with its own form, data class and file extension.
TKaloriMarktHeatProdGroupBaseForm::TKaloriMarktHeatProdGroupBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("KaloriMarktHeatProdGroupBaseForm"));
    FNewLevel = true;
    DefFormClassName = QStringLiteral("TKaloriMarktHeatProdGroupForm");
    DefDataClassName = QStringLiteral("TKmHeatProdGroup");
    FileExt = QLatin1String(KmHeatProdGroupFileExt);
    DefName = QStringLiteral("Heat producing group");
    DefSubType = 720;
}

void TKaloriMarktHeatProdGroupBaseForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    MenuOnly(this, {QStringLiteral("AddItem"), QStringLiteral("LoadItem")});
}

// Fills the list with the heat demands; other kinds are left out, as are null entries. The
// pointers belong to the demand calculator, so the list has to be filled again after demands were
// added or deleted. Group and list change inside one reset.
void TDemandDataSource::SetData(TKmDemandGroup* Data)
{
    beginResetModel();
    FData = Data;
    FDemandList.clear();
    if (TDemandCalc* dc = GetDemandCalc())
        for (int32_t i = 0; i < dc->DataCountD(); ++i)
            if (TDemandData* d = dc->GetDemandData(i); d && d->DemandType() == dtHeat)
                FDemandList.emplace_back(d->GetDataName(), d);
    endResetModel();
}

// Column 2 asks the group whether it holds the demand; without a group the box is simply unticked.
QVariant TDemandDataSource::GetValue(int Row, int Col) const
{
    TDemandData* d = FDemandList[size_t(Row)].second;
    switch (Col) {
        case 0: return d->UniqueID();
        case 1: return FDemandList[size_t(Row)].first;
        case 2: return FData && FData->DemandIncluded(d->UniqueID());
        default: return {};
    }
}

// A tick goes into the group at once. Only column 2 can be changed; the demand itself is not
// touched.
void TDemandDataSource::SetValue(int Row, int Col, const QVariant& V)
{
    if (Col == 2 && FData) FData->IncludeDemand(V.toBool(), FDemandList[size_t(Row)].second->UniqueID());
}

// Offers the heat producing units that are in no traded unit. A unit that joins a traded unit is
// thus missing from the list the next time it is filled, even if this group still holds its id.
void THeatProdDataSource::SetData(TKmHeatProdGroup* Data)
{
    beginResetModel();
    FData = Data;
    FHeatProdList.clear();
    for (TEnergyPlant* u : ProductionUnits())
        if (u->Heatproduction() && !InAnyTradedUnit(u->UniqueID())) FHeatProdList.emplace_back(u->GetDataName(), u);
    endResetModel();
}

// The name was copied when the list was filled, while id and membership are asked for anew, so a
// renamed unit shows its old name until the next SetData.
QVariant THeatProdDataSource::GetValue(int Row, int Col) const
{
    TEnergyPlant* u = FHeatProdList[size_t(Row)].second;
    switch (Col) {
        case 0: return u->UniqueID();
        case 1: return FHeatProdList[size_t(Row)].first;
        case 2: return FData && FData->UnitIncluded(u->UniqueID());
        default: return {};
    }
}

// As with the demands, a tick changes the group immediately; rows are safe to index because the
// base class has compared them with the record count.
void THeatProdDataSource::SetValue(int Row, int Col, const QVariant& V)
{
    if (Col == 2 && FData) FData->IncludeUnit(V.toBool(), FHeatProdList[size_t(Row)].second->UniqueID());
}

// The group's window has two parts with different timing: the ticks in the grid take effect at
// once, the history series and the box below it when the window is stored.
TKaloriMarktDemandGroupForm::TKaloriMarktDemandGroupForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("KaloriMarktDemandGroupForm"));
    // A group is named by the user: its name panel is shown (the site form keeps it hidden).
    paTopPanel->show();
    DefFormClassName = QStringLiteral("TKaloriMarktDemandGroupForm");
    DefDataClassName = QStringLiteral("TKmDemandGroup");
    FileExt = QLatin1String(KmDemandGroupFileExt);
    DefName = QStringLiteral("Demand group");
    DefNew = QStringLiteral("New");
    FDemandDataSource = new TDemandDataSource(this);
    QGroupBox* g = MakeGroup(QStringLiteral("Demands in this group"), gboxBase, "gbDemands");
    auto* l = new QVBoxLayout(g);
    grDemand = MakeGrid(g, FDemandDataSource, "grDemand");
    grDemand->setColumnHidden(0, true);
    l->addWidget(grDemand);
    QGroupBox* h = MakeGroup(QStringLiteral("Time series for historic values"), gboxBase, "gbHistory");
    auto* f = new QFormLayout(h);
    cbTsHistory = Named(new QComboBox(h), "cbTsHistory");
    f->addRow(QStringLiteral("Time series: "), cbTsHistory);
    cbStoreDuringCalc = Named(new QCheckBox(QStringLiteral("Store during calculation"), h), "cbStoreDuringCalc");
    f->addRow(cbStoreDuringCalc);
    auto* box = static_cast<QVBoxLayout*>(gboxBase->layout());
    box->addWidget(g, 1);
    box->addWidget(h);
}

TKmDemandGroup* TKaloriMarktDemandGroupForm::Group() const { return dynamic_cast<TKmDemandGroup*>(Data()); }

void TKaloriMarktDemandGroupForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    MenuOnly(this, {QStringLiteral("CopyItem"), QStringLiteral("RenameItem"), QStringLiteral("DeleteItem"),
                    QStringLiteral("SaveItem")});
}

void TKaloriMarktDemandGroupForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TKmDemandGroup* g = Group();
    if (!g) return;
    TopPanelUpDate(g->UniqueID(), false, true);
    FDemandDataSource->SetData(g);
    // Offers plain series only and leaves out those calculated by a function, unlike the price
    // lists of the other windows. "None" is entry 0 and stores 0.
    FillSeries(cbTsHistory, QStringLiteral("None"), true, g->FData.TSUid);
    cbStoreDuringCalc->setChecked(g->FData.StoreDuringCalc);
}

void TKaloriMarktDemandGroupForm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (!_Exit) StoreEditedData();
}

// The demands of the group are not stored here, since the grid has already written them. Reached
// through SetData only when the base class did not set _Exit.
void TKaloriMarktDemandGroupForm::StoreEditedData()
{
    TKmDemandGroup* g = Group();
    if (!g) return;
    if (const int32_t c = PanelColour(this); c >= 0) g->SetColor(c);
    if (cbTsHistory->currentIndex() >= 0) g->SetTSUid(CurrentId(cbTsHistory));
    g->SetStoreDuringCalc(cbStoreDuringCalc->isChecked());
}

// Unlike the demand group's window this one has the grid alone, without a history series.
TKaloriMarktHeatProdGroupForm::TKaloriMarktHeatProdGroupForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("KaloriMarktHeatProdGroupForm"));
    // A group is named by the user: its name panel is shown (the site form keeps it hidden).
    paTopPanel->show();
    DefFormClassName = QStringLiteral("TKaloriMarktHeatProdGroupForm");
    DefDataClassName = QStringLiteral("TKmHeatProdGroup");
    FileExt = QLatin1String(KmHeatProdGroupFileExt);
    DefName = QStringLiteral("Heat producing group");
    DefNew = QStringLiteral("New");
    FHeatProdDataSource = new THeatProdDataSource(this);
    QGroupBox* g = MakeGroup(QStringLiteral("Units in this group"), gboxBase, "gbUnits");
    auto* l = new QVBoxLayout(g);
    grHeatProd = MakeGrid(g, FHeatProdDataSource, "grHeatProd");
    grHeatProd->setColumnHidden(0, true);
    l->addWidget(grHeatProd);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(g, 1);
}

TKmHeatProdGroup* TKaloriMarktHeatProdGroupForm::Group() const { return dynamic_cast<TKmHeatProdGroup*>(Data()); }

void TKaloriMarktHeatProdGroupForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    MenuOnly(this, {QStringLiteral("CopyItem"), QStringLiteral("RenameItem"), QStringLiteral("DeleteItem"),
                    QStringLiteral("SaveItem")});
}

void TKaloriMarktHeatProdGroupForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TKmHeatProdGroup* g = Group();
    if (!g) return;
    TopPanelUpDate(g->UniqueID(), false, true);
    // Filled again on each GetData, so units added, deleted or taken into a traded unit in the
    // meantime are taken into account.
    FHeatProdDataSource->SetData(g);
}

void TKaloriMarktHeatProdGroupForm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (!_Exit) StoreEditedData();
}

// The colour is the one setting left to store, as the ticks for the units went into the group when
// they were made.
void TKaloriMarktHeatProdGroupForm::StoreEditedData()
{
    TKmHeatProdGroup* g = Group();
    if (!g) return;
    if (const int32_t c = PanelColour(this); c >= 0) g->SetColor(c);
}

// ---- the root's overview grid and the registration --------------------------------------------------

namespace {

// The overview grid for this root, without the colour column and without the default ribbon
// entries for adding and loading. It lives in an unnamed namespace and is reached from outside
// through the overview register.
class TKXDataOverviewKaloriMarktForm : public TKXDataOverviewBaseForm {
public:
    explicit TKXDataOverviewKaloriMarktForm(QWidget* parent = nullptr) : TKXDataOverviewBaseForm(parent)
    {
        setObjectName(QStringLiteral("TKXDataOverviewKaloriMarktForm"));
        // Must come first: it builds the grid that the following lines change.
        FormCreate();
        FUseDefaultAddRibbon = false;
        FUseDefaultLoadRibbon = false;
        Grid()->Model()->RemoveColumn(QStringLiteral("colColor"));
        // -1 marks the column as absent in both places that hold its position, the form and the
        // grid, so neither goes on using the number of a column that has moved up.
        colColor = -1;
        Grid()->ColorColumn = -1;
        // Looked up by name after the removal, because the columns behind the removed one have
        // moved and an earlier position could be off by one.
        colShowAsChart = Grid()->Model()->ColumnIndex(QStringLiteral("colShowAsChart"));
    }
};

}  // namespace

// Enters the windows by name; the functions create a window when it is asked for, without a
// parent. The names must be spelled exactly like the DefFormClassName texts of the windows for the
// parent nodes. It has to run before a data node asks for one of these windows.
void RegisterKaloriMarktForms()
{
    RegisterDataFormClass(QStringLiteral("TKaloriMarktConfForm"), [] { return new TKaloriMarktConfForm(); });
    RegisterDataFormClass(QStringLiteral("TKaloriMarktUnitBaseForm"), [] { return new TKaloriMarktUnitBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TKaloriMarktUnitForm"), [] { return new TKaloriMarktUnitForm(); });
    RegisterDataFormClass(QStringLiteral("TKaloriMarktDemandGroupBaseForm"),
                          [] { return new TKaloriMarktDemandGroupBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TKaloriMarktDemandGroupForm"), [] { return new TKaloriMarktDemandGroupForm(); });
    RegisterDataFormClass(QStringLiteral("TKaloriMarktHeatProdGroupBaseForm"),
                          [] { return new TKaloriMarktHeatProdGroupBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TKaloriMarktHeatProdGroupForm"),
                          [] { return new TKaloriMarktHeatProdGroupForm(); });
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewKaloriMarktForm"),
                                                     [] { return new TKXDataOverviewKaloriMarktForm(); });
}

}  // namespace kx
