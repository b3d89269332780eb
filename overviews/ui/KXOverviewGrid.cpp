/*
 * Implements an editable tree grid: rows owned below a hidden root, a Qt model over them, a
 * delegate that edits and paints cells, and a tree view with a second view laid over it to hold
 * the band-0 columns in place. An edit passes from the editor through setModelData to setData,
 * which ignores edits that change nothing, stores the value and calls OnValueEdited. Rebuilds run
 * BeginRebuild, AddRow and EndRebuild, which numbers the rows; ChangedCells is looked up by that
 * number. Both views share model, selection and filters, and SyncFrozen copies widths, expansion
 * and scroll position to the overlay.
 */
#include "overviews/ui/KXOverviewGrid.h"

#include "foundation/DateFormats.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

constexpr const char* RowMimeType = "application/x-kx-overview-row";

// A column of a season's days ("dd-mm"): day and month, no year.
bool IsSeasonDate(const TKXEditorProps* P) { return P && P->DisplayFormat == QLatin1String("dd-mm"); }

// TDateTime counts days from 30 December 1899.
QDate DateOfDateTime(double V) { return QDate(1899, 12, 30).addDays(qint64(std::floor(V))); }
// Replaces the day and keeps the time of day of the old value, since a date editor knows no time.
// An old value of 45000.25 with 1 January 2024 chosen gives 45292.25. An empty cell arrives as 0
// and yields midnight.
double DateTimeOfDate(const QDate& D, double Old)
{
    const double time = Old - std::floor(Old);
    return double(QDate(1899, 12, 30).daysTo(D)) + (time > 0 ? time : 0);
}

QFont GridFont(int PointSize, bool Bold = false)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(PointSize);
    f.setBold(Bold);
    return f;
}

// Lists a row before its children, depth first and without Parent itself. Reindex numbers the rows
// in this order.
void AppendRows(const TKXOverviewRow& Parent, std::vector<TKXOverviewRow*>& Out)
{
    for (const auto& c : Parent.Children) {
        Out.push_back(c.get());
        AppendRows(*c, Out);
    }
}

// Sorts within each parent, so a row never leaves its group. The sort is stable: rows with equal
// values keep the order they had, so sorting by one column and then another leaves the first order
// inside equal values of the second.
void SortChildren(TKXOverviewRow& Parent, int Col, bool Descending)
{
    std::stable_sort(Parent.Children.begin(), Parent.Children.end(),
                     [&](const std::unique_ptr<TKXOverviewRow>& a, const std::unique_ptr<TKXOverviewRow>& b) {
                         return CompareOverviewValues(a->Value(Col), b->Value(Col), Descending) < 0;
                     });
    for (auto& c : Parent.Children) SortChildren(*c, Col, Descending);
}

}  // namespace

// --- the changed cells -------------------------------------------------------------------------------------------

bool TKXCellsDict::AnyWithRowNdx(int32_t RowNdx) const
{
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it)
        if (it.key().RowNdx == RowNdx) return true;
    return false;
}

int32_t TKXCellsDict::CountCellsWithRowNdx(int32_t RowNdx) const
{
    int32_t n = 0;
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it)
        if (it.key().RowNdx == RowNdx) ++n;
    return n;
}

// Returns copies of the keys, so a caller may change the dictionary while going through the
// result.
std::vector<TKXCellIdentifier> TKXCellsDict::AllCellsWithColNdx(int32_t ColNdx) const
{
    std::vector<TKXCellIdentifier> out;
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it)
        if (it.key().ColNdx == ColNdx) out.push_back(it.key());
    return out;
}

// With an empty column list, one changed cell anywhere is enough for true.
bool TKXCellsDict::EditedInColumnsOtherThan(const std::vector<int32_t>& Columns) const
{
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it)
        if (std::find(Columns.begin(), Columns.end(), it.key().ColNdx) == Columns.end()) return true;
    return false;
}

// --- rows and values -------------------------------------------------------------------------------------------

int32_t TKXOverviewRow::Level() const
{
    // Counting starts at -1 because the hidden root is one of the parents: a top row gets 0, its
    // child 1, and the root itself -1.
    int32_t l = -1;
    for (const TKXOverviewRow* p = Parent; p; p = p->Parent) ++l;
    return l;
}

bool TKXOverviewRow::IsDescendantOf(const TKXOverviewRow* Other) const
{
    // The search starts at the parent, so a row is not its own descendant.
    for (const TKXOverviewRow* p = Parent; p; p = p->Parent)
        if (p == Other) return true;
    return false;
}

const TKXOverviewRow* TKXOverviewRow::Level0() const
{
    // Climbs until the parent is the hidden root, the one row without a parent. A top row returns
    // itself.
    const TKXOverviewRow* r = this;
    while (r->Parent && r->Parent->Parent) r = r->Parent;
    return r;
}

// A number 0 and a false are not empty; only an invalid or null value and an empty string are.
bool OverviewValueIsEmpty(const QVariant& V)
{
    if (!V.isValid() || V.isNull()) return true;
    return V.typeId() == QMetaType::QString && V.toString().isEmpty();
}

// Turns a stored value into the text of its cell. The model returns it as the display role, so
// column filters match against this text and not against the stored value.
QString OverviewDisplayText(const QVariant& V, const TKXEditorProps* Props)
{
    if (OverviewValueIsEmpty(V)) return QString();
    if (!Props) return V.toString();
    switch (Props->Kind) {
    case TKXEditorKind::Check:
    case TKXEditorKind::ReadOnlyCheck:
        // A check cell has no text, as the delegate draws its box.
        return QString();
    case TKXEditorKind::CheckList: {
        // The ticked entries by name.
        const QString state = V.toString();
        // The state holds one character per entry, by position: with the entries A, B and C, "101"
        // gives "A, C". The loop ends with the shorter of the two, so a state of another length
        // does no harm.
        QStringList on;
        for (int i = 0; i < Props->Items.size() && i < state.size(); ++i)
            if (state[i] == QLatin1Char('1')) on << Props->Items[i];
        return on.join(QStringLiteral(", "));
    }
    case TKXEditorKind::Date: {
        const double d = V.toDouble();
        if (Props->DisplayFormat == QLatin1String("MM-YYYY")) {
            uint16_t y = 0, m = 0, day = 0;
            DecodeDate(d, y, m, day);
            // Month and year are padded with zeros, so March 2024 reads 03-2024.
            return QStringLiteral("%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(y, 4, 10, QLatin1Char('0'));
        }
        // A season's day has no year (it lies in 2000 only to be a date).
        if (IsSeasonDate(Props)) return FormatDateTime(SeasonDateFormat(), d);
        return DateToStr(d);
    }
    case TKXEditorKind::Currency: {
        bool ok = false;
        const double d = V.toDouble(&ok);
        // Text that is not a number is shown as typed, which keeps a wrong entry visible in the
        // cell.
        if (!ok) return V.toString();
        const QString f = Props->DisplayFormat;
        // A format with sections ("#,# %;-#,# %") is the run-time library's picture as a whole.
        if (f.contains(QLatin1Char(';'))) return FormatFloat(f, d);
        // The numeric part of the format, then its literal tail (" years", " %").
        int n = 0;
        while (n < f.size() && QStringLiteral("#0.,").contains(f[n])) ++n;
        // For the format "0.00 %" the loop stops at n = 4: the value 12.5 is formatted with "0.00"
        // and " %" is appended. A format that starts with no picture character leaves n at 0 and
        // falls through to Decimals, and a negative Decimals to the plain number.
        if (n > 0) return FormatFloat(f.left(n), d) + f.mid(n);
        if (Props->Decimals >= 0) return FloatToStrF(d, ffFixed, 15, Props->Decimals);
        return FloatToStr(d);
    }
    default:
        if (V.typeId() == QMetaType::Double) return FloatToStr(V.toDouble());
        return V.toString();
    }
}

// Orders two cell values for SortRows, returning a negative number, 0 or a positive one. Only the
// comparison of two filled cells is reversed for a descending sort.
int CompareOverviewValues(const QVariant& A, const QVariant& B, bool Descending)
{
    // Empty cells always last, whatever the order.
    if (OverviewValueIsEmpty(A)) return OverviewValueIsEmpty(B) ? 0 : 1;
    if (OverviewValueIsEmpty(B)) return -1;
    int r = 0;
    const QString a = A.toString(), b = B.toString();
    // Values count as numbers when they are stored as such or when their text reads as one; if
    // either does not, both are compared as text. So the texts "9" and "10" sort as 9 before 10,
    // whereas a text comparison would put "10" first.
    double x = 0, y = 0;
    const bool numA = A.typeId() == QMetaType::Double || A.typeId() == QMetaType::Int ? (x = A.toDouble(), true)
                                                                                        : TryStrToFloat(a, x);
    const bool numB = B.typeId() == QMetaType::Double || B.typeId() == QMetaType::Int ? (y = B.toDouble(), true)
                                                                                        : TryStrToFloat(b, y);
    if (numA && numB)
        r = x < y ? -1 : (x > y ? 1 : 0);
    else
        r = a < b ? -1 : (a > b ? 1 : 0);
    return Descending ? -r : r;
}

// --- the model -------------------------------------------------------------------------------------------------

TKXOverviewModel::TKXOverviewModel(QObject* parent) : QAbstractItemModel(parent) {}
TKXOverviewModel::~TKXOverviewModel() = default;

int TKXOverviewModel::ColumnIndex(const QString& Name) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Name == Name) return int(i);
    return -1;
}

// Rows that already exist keep their shorter value list; SetValue lengthens it at the first write.
int TKXOverviewModel::AddColumn(TKXOverviewColumn C)
{
    beginResetModel();
    Columns.push_back(std::move(C));
    endResetModel();
    return int(Columns.size()) - 1;
}

// The value at the same position is taken out of each row, so that values and columns stay
// aligned. Columns behind the removed one move down by one, so a column number looked up earlier,
// say 4 when column 3 goes, has to be looked up again.
void TKXOverviewModel::RemoveColumn(const QString& Name)
{
    const int i = ColumnIndex(Name);
    if (i < 0) return;
    beginResetModel();
    Columns.erase(Columns.begin() + i);
    for (TKXOverviewRow* r : AllRows())
        if (size_t(i) < r->Values.size()) r->Values.erase(r->Values.begin() + i);
    endResetModel();
}

const TKXEditorProps* TKXOverviewModel::EditProps(TKXOverviewRow* Row, int Col) const
{
    if (Col < 0 || size_t(Col) >= Columns.size()) return nullptr;
    const TKXOverviewColumn& c = Columns[size_t(Col)];
    // A function that chooses by row takes precedence over the column's fixed properties. A null
    // result makes the cell read-only in flags and shows its value as plain text.
    if (c.GetEditProperties && Row) return c.GetEditProperties(Row);
    return c.Properties;
}

void TKXOverviewModel::Clear()
{
    beginResetModel();
    FRoot.Children.clear();
    FCount = 0;
    endResetModel();
}

// Opens a model reset that stays open until EndRebuild. The old rows are destroyed here, so row
// pointers taken earlier are no longer valid. While FResetting is set, SetValue writes without
// emitting signals.
void TKXOverviewModel::BeginRebuild()
{
    beginResetModel();
    FResetting = true;
    FRoot.Children.clear();
    FCount = 0;
}

// Closes the reset; without a BeginRebuild before it nothing happens. Rows are numbered before
// endResetModel because painting after the reset already looks up changed cells by AbsoluteIndex.
void TKXOverviewModel::EndRebuild()
{
    if (!FResetting) return;
    FResetting = false;
    Reindex();
    endResetModel();
}

// Appends a row below Parent, or at the top level for nullptr. No signal is emitted, so the views
// learn of the row only from a reset around the call. The returned pointer stays valid while
// further rows are added, as the vector moves the unique_ptr and not the row.
TKXOverviewRow* TKXOverviewModel::AddRow(TKXOverviewRow* Parent, TKVSubData* Data)
{
    auto row = std::make_unique<TKXOverviewRow>();
    row->Data = Data;
    row->Parent = Parent ? Parent : &FRoot;
    row->Values.resize(Columns.size());
    TKXOverviewRow* r = row.get();
    row->Parent->Children.push_back(std::move(row));
    return r;
}

std::vector<TKXOverviewRow*> TKXOverviewModel::AllRows() const
{
    std::vector<TKXOverviewRow*> out;
    AppendRows(FRoot, out);
    return out;
}

// Numbers the rows from 0 in tree order, collapsed and filtered ones included. A sort or rebuild
// numbers them anew, so a number kept from before may then mean another row.
void TKXOverviewModel::Reindex()
{
    int32_t n = 0;
    for (TKXOverviewRow* r : AllRows()) r->AbsoluteIndex = n++;
    FCount = n;
}

TKXOverviewRow* TKXOverviewModel::RowOf(const QModelIndex& I) const
{
    return I.isValid() ? static_cast<TKXOverviewRow*>(I.internalPointer()) : nullptr;
}

// Finds the row's position by searching its siblings, so the cost grows with the size of the
// group. The hidden root and nullptr give an invalid index.
QModelIndex TKXOverviewModel::IndexOf(const TKXOverviewRow* Row, int Col) const
{
    if (!Row || !Row->Parent) return {};
    const auto& siblings = Row->Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == Row) return createIndex(int(i), Col, const_cast<TKXOverviewRow*>(Row));
    return {};
}

// Writes a value from code. It tells the views but does not call OnValueEdited; that happens in
// setData alone, which keeps values filled in by the program apart from the user's edits.
void TKXOverviewModel::SetValue(TKXOverviewRow* Row, int Col, const QVariant& V)
{
    if (!Row || Col < 0) return;
    if (Row->Values.size() < Columns.size()) Row->Values.resize(Columns.size());
    Row->Values[size_t(Col)] = V;
    if (FResetting) return;
    const QModelIndex i = IndexOf(Row, Col);
    if (i.isValid()) emit dataChanged(i, i);
}

// Sorts in place and carries the persistent indexes along, through which the views remember the
// current cell and the expanded rows. Each one is resolved to its row before the sort and looked
// up again afterwards with the same column. Without that mapping, the expansion would stay at the
// old positions and open other groups.
void TKXOverviewModel::SortRows(int Col, bool Descending)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<TKXOverviewRow*> rows;
    for (const QModelIndex& i : before) rows.push_back(RowOf(i));
    SortChildren(FRoot, Col, Descending);
    Reindex();
    QModelIndexList after;
    for (size_t k = 0; k < rows.size(); ++k) after << IndexOf(rows[k], before[int(k)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

QModelIndex TKXOverviewModel::index(int row, int column, const QModelIndex& parent) const
{
    const TKXOverviewRow* p = parent.isValid() ? RowOf(parent) : &FRoot;
    if (!p || row < 0 || size_t(row) >= p->Children.size() || column < 0 || column >= columnCount()) return {};
    return createIndex(row, column, p->Children[size_t(row)].get());
}

QModelIndex TKXOverviewModel::parent(const QModelIndex& child) const
{
    TKXOverviewRow* r = RowOf(child);
    // Top rows report no parent, which keeps the root hidden from the views. Other rows name their
    // parent in column 0, matching rowCount, which gives children to that column only.
    if (!r || !r->Parent || r->Parent == &FRoot) return {};
    return IndexOf(r->Parent, 0);
}

int TKXOverviewModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    const TKXOverviewRow* p = parent.isValid() ? RowOf(parent) : &FRoot;
    return p ? int(p->Children.size()) : 0;
}

int TKXOverviewModel::columnCount(const QModelIndex&) const { return int(Columns.size()); }

// Supplies the display text, the raw value for editors, the check state and the alignment. Other
// roles, such as the font and text colour that the delegate reads for the name column, go to the
// ExtraData callback if there is one.
QVariant TKXOverviewModel::data(const QModelIndex& index, int role) const
{
    TKXOverviewRow* r = RowOf(index);
    if (!r) return {};
    const int col = index.column();
    const TKXEditorProps* p = EditProps(r, col);
    const bool check = p && (p->Kind == TKXEditorKind::Check || p->Kind == TKXEditorKind::ReadOnlyCheck);
    switch (role) {
    case Qt::DisplayRole:
        return OverviewDisplayText(r->Value(col), p);
    case Qt::EditRole:
        return r->Value(col);
    case Qt::CheckStateRole:
        if (!check) return {};
        return r->Value(col).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return p ? QVariant(int(p->Align)) : QVariant();
    default:
        return ExtraData ? ExtraData(r, col, role) : QVariant();
    }
}

// Takes an edit from the delegate. False means that nothing was stored, and then OnValueEdited is
// not called and the cell does not become a changed one. The tests below filter out edits that
// leave the value as it was.
bool TKXOverviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TKXOverviewRow* r = RowOf(index);
    if (!r) return false;
    const int col = index.column();
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    const QVariant old = r->Value(col);
    // The type counts too, because QVariant can find an integer 1 and a double 1 equal.
    if (old == v && old.typeId() == v.typeId()) return false;
    // A null value and an empty string are both empty, so leaving an empty cell with an empty
    // editor is no edit.
    if (OverviewValueIsEmpty(old) && OverviewValueIsEmpty(v)) return false;
    // A number cell shown from a text ("35.00") and left with its number (35) is unchanged:
    // only entering and leaving it must not count as an edit.
    if (const TKXEditorProps* p = EditProps(r, col); p && p->HoldsNumber()) {
        const auto number = [](const QVariant& V, double& D) {
            if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Int) {
                D = V.toDouble();
                return true;
            }
            return V.typeId() == QMetaType::QString && TryStrToFloat(V.toString().trimmed(), D);
        };
        double a = 0, b = 0;
        if (number(old, a) && number(v, b) && a == b) return false;
    }
    SetValue(r, col, v);
    if (OnValueEdited) OnValueEdited(r, col);
    return true;
}

Qt::ItemFlags TKXOverviewModel::flags(const QModelIndex& index) const
{
    TKXOverviewRow* r = RowOf(index);
    // The area outside the rows accepts drops as well; whether a given drop is allowed is decided
    // by CanDropOn.
    if (!r) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const TKXEditorProps* p = EditProps(r, index.column());
    if (!p || p->IsReadOnly() || (CanEdit && !CanEdit(r, index.column()))) return f;
    // A check cell gets no editable flag, so no editor opens on it; the delegate's editorEvent
    // toggles it directly.
    if (p->Kind == TKXEditorKind::Check) return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant TKXOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= Columns.size()) return {};
    if (role == Qt::DisplayRole) return Columns[size_t(section)].Caption;
    return {};
}

QStringList TKXOverviewModel::mimeTypes() const { return {QLatin1String(RowMimeType)}; }

QMimeData* TKXOverviewModel::mimeData(const QModelIndexList&) const
{
    auto* m = new QMimeData();
    // The content is just a marker. Which row is dragged is kept in the tree list, and the drag
    // handlers read it there.
    m->setData(QLatin1String(RowMimeType), QByteArrayLiteral("row"));
    return m;
}

// --- named styles ------------------------------------------------------------------------------------------------

TKXCellStyle* TKXOverviewStyles::Named(const QString& Name)
{
    // Looking up a new name inserts an empty pointer, which is filled at once. The map keeps
    // ownership, and the address handed out stays the same when more styles are added.
    std::shared_ptr<TKXCellStyle>& s = FStyles[Name];
    if (!s) {
        s = std::make_shared<TKXCellStyle>();
        s->Name = Name;
    }
    return s.get();
}

// Returns a shared, cached style. A BandKind other than 0 first picks the row colour by parity and
// then calls itself with 0 to add the font. Example: "Content" in bold with band kind 2 on row 3
// becomes "ContentOddFirst0"; on row 4 it becomes "ContentEven0". Since the object is shared, a
// change to it shows in each cell using that name.
TKXCellStyle* TKXOverviewStyles::Style(const QString& BaseName, uint8_t FontStyles, int BandKind, int RowIndex)
{
    if (BandKind != 0) {
        TKXCellStyle* s = nullptr;
        if (RowIndex % 2 == 0) {
            s = Style(BaseName + QStringLiteral("Even"), FontStyles, 0, RowIndex);
            s->Color = FColors.ContentEven;
        } else if (BandKind == 2) {
            s = Style(BaseName + QStringLiteral("OddFirst"), FontStyles, 0, RowIndex);
            s->Color = FColors.ContentOddFirstBand;
        } else {
            s = Style(BaseName + QStringLiteral("OddOther"), FontStyles, 0, RowIndex);
            s->Color = FColors.ContentOddOtherBand;
        }
        return s;
    }
    if (FontStyles == 0) return Named(BaseName);
    QString name = BaseName;
    const uint8_t order[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    // Each font style adds its digit, so bold with italic ends in "01". Different digits keep a
    // plain and a bold cell from sharing one style object.
    for (int i = 0; i < 4; ++i)
        if (FontStyles & order[i]) name += QString::number(i);
    TKXCellStyle* s = Named(name);
    s->Font.setBold(FontStyles & fsBold);
    s->Font.setItalic(FontStyles & fsItalic);
    s->Font.setUnderline(FontStyles & fsUnderline);
    s->Font.setStrikeOut(FontStyles & fsStrikeOut);
    return s;
}

// --- delegate ----------------------------------------------------------------------------------------------------

TKXOverviewDelegate::TKXOverviewDelegate(TKXOverviewTreeList& List) : QStyledItemDelegate(&List), FList(List) {}

QWidget* TKXOverviewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    TKXOverviewModel* m = FList.Model();
    TKXOverviewRow* r = m->RowOf(index);
    const TKXEditorProps* p = m->EditProps(r, index.column());
    // Returning no widget refuses the edit, even if the view was asked to open one from code.
    if (!p || p->IsReadOnly()) return nullptr;
    QWidget* w = nullptr;
    switch (p->Kind) {
    case TKXEditorKind::Date: {
        auto* e = new QDateEdit(parent);
        e->setDisplayFormat(p->DisplayFormat == QLatin1String("MM-YYYY") ? QStringLiteral("MM-yyyy")
                            : IsSeasonDate(p)                            ? DayMonthEditFormat()
                                                                         : DateEditFormat());
        e->setCalendarPopup(true);
        w = e;
        break;
    }
    case TKXEditorKind::CheckList: {
        // A drop-down of check boxes, one per entry.
        auto* e = new QComboBox(parent);
        e->setObjectName(QStringLiteral("CheckListEditor"));
        // The combo box is the parent of this model, so both go when the editor closes.
        auto* items = new QStandardItemModel(e);
        for (const QString& t : p->Items) {
            auto* it = new QStandardItem(t);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            it->setData(Qt::Unchecked, Qt::CheckStateRole);
            items->appendRow(it);
        }
        e->setModel(items);
        w = e;
        break;
    }
    case TKXEditorKind::Combo:
    case TKXEditorKind::Color: {
        auto* e = new QComboBox(parent);
        if (p->Kind == TKXEditorKind::Color) {
            // An entry reads name=number. "Blue=255" shows the text Blue with a swatch of colour
            // value 255 and keeps 255 as the item's data, by which setEditorData finds the entry
            // and which setModelData stores.
            for (int i = 0; i < p->Items.size(); ++i) {
                QPixmap px(12, 12);
                px.fill(QColor::fromRgb(QRgb(p->Items[i].section(QLatin1Char('='), 1).toUInt())));
                e->addItem(QIcon(px), p->Items[i].section(QLatin1Char('='), 0, 0),
                           p->Items[i].section(QLatin1Char('='), 1).toInt());
            }
        } else {
            e->addItems(p->Items);
        }
        w = e;
        break;
    }
    case TKXEditorKind::EditButton: {
        auto* b = new QToolButton(parent);
        b->setText(QStringLiteral("…"));
        b->setObjectName(QStringLiteral("erEditButton"));
        // The button writes no value itself: setEditorData and setModelData have no branch for it,
        // and the click is passed on with its row. The lambda holds the row pointer, so the row
        // has to exist as long as the button does.
        connect(b, &QToolButton::clicked, this, [this, r] {
            if (FList.OnEditButton) FList.OnEditButton(r);
        });
        w = b;
        break;
    }
    default: {
        auto* e = new QLineEdit(parent);
        e->setAlignment(p->Align);
        e->setFrame(false);
        w = e;
        break;
    }
    }
    w->setObjectName(w->objectName().isEmpty() ? QStringLiteral("InplaceEditor") : w->objectName());
    w->installEventFilter(const_cast<TKXOverviewDelegate*>(this));
    return w;
}

namespace {

// Where the editor of an empty date cell starts: a season at its usual first day (its
// year does not count), any other date at the start of the planning period.
QDate EmptyDateCellStart(const TKXEditorProps* P)
{
    if (IsSeasonDate(P)) return QDate(2000, 9, 1);
    TExtCondCalc* ext = GetExtCondCalc();
    // Without a calculation or a start time the editor begins at today's date.
    return ext && ext->CalcStartTime() > 0 ? DateOfDateTime(ext->CalcStartTime()) : QDate::currentDate();
}

}  // namespace

// Loads the cell's value into whichever editor createEditor made. The check list is tested before
// the plain combo box because both are QComboBox objects and the first match wins.
void TKXOverviewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::EditRole);
    TKXOverviewModel* m = FList.Model();
    const TKXEditorProps* p = m->EditProps(m->RowOf(index), index.column());
    if (auto* d = qobject_cast<QDateEdit*>(editor)) {
        d->setDate(OverviewValueIsEmpty(v) ? EmptyDateCellStart(p) : DateOfDateTime(v.toDouble()));
    } else if (auto* c = qobject_cast<QComboBox*>(editor); c && p && p->Kind == TKXEditorKind::CheckList) {
        const QString state = v.toString();
        if (auto* items = qobject_cast<QStandardItemModel*>(c->model()))
            for (int i = 0; i < items->rowCount(); ++i)
                items->item(i)->setData(i < state.size() && state[i] == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked,
                                        Qt::CheckStateRole);
    } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
        if (p && p->Kind == TKXEditorKind::Color)
            c->setCurrentIndex(c->findData(v.toInt()));
        else
            c->setCurrentIndex(c->findText(v.toString()));
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int;
        // A number is offered unformatted. With the displayed text, a value of 12.345 shown with
        // two decimals would come back shortened just by opening and leaving the cell.
        e->setText(p && p->Kind == TKXEditorKind::Currency && number ? FloatToStr(v.toDouble()) : v.toString());
    }
}

// Writes the editor's content back through setData, which decides whether it counts as a change.
// The order of the tests follows setEditorData, with the check list before the plain combo box.
void TKXOverviewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    TKXOverviewModel* m = FList.Model();
    const TKXEditorProps* p = m->EditProps(m->RowOf(index), index.column());
    if (auto* d = qobject_cast<QDateEdit*>(editor)) {
        model->setData(index, DateTimeOfDate(d->date(), index.data(Qt::EditRole).toDouble()), Qt::EditRole);
    } else if (auto* c = qobject_cast<QComboBox*>(editor); c && p && p->Kind == TKXEditorKind::CheckList) {
        // One character is written per entry, ticked or not: A and C out of A, B and C give "101".
        // The position carries the meaning, so the order of the entries must match that of the
        // stored state.
        QString state;
        if (auto* items = qobject_cast<QStandardItemModel*>(c->model()))
            for (int i = 0; i < items->rowCount(); ++i)
                state += items->item(i)->data(Qt::CheckStateRole).toInt() == Qt::Checked ? QLatin1Char('1')
                                                                                          : QLatin1Char('0');
        model->setData(index, state, Qt::EditRole);
    } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
        // A cell value that is not among the entries leaves the combo box without a choice; the
        // cell then keeps its value.
        if (c->currentIndex() < 0) return;
        if (p && p->Kind == TKXEditorKind::Color)
            model->setData(index, c->currentData().toInt(), Qt::EditRole);
        else
            model->setData(index, c->currentText(), Qt::EditRole);
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        if (p && p->Kind == TKXEditorKind::Currency) {
            // A number is stored as one; other text stays in the cell as typed, so that
            // Apply names it and writes nothing. Emptying the cell changes nothing.
            double v = 0;
            const QString t = e->text().trimmed();
            if (t.isEmpty()) return;
            if (!TryStrToFloat(t, v)) {
                model->setData(index, e->text(), Qt::EditRole);
                return;
            }
            // A column without decimals stores whole numbers, with halves rounded away from zero:
            // 2.5 becomes 3 and -2.5 becomes -3.
            if (p->Decimals == 0) v = std::round(v);
            model->setData(index, v, Qt::EditRole);
        } else {
            model->setData(index, e->text(), Qt::EditRole);
        }
    }
}

bool TKXOverviewDelegate::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            // Esc cancels the edit and then goes on as Esc on the grid (it closes it).
            auto* w = qobject_cast<QWidget*>(Watched);
            emit const_cast<TKXOverviewDelegate*>(this)->closeEditor(w, QAbstractItemDelegate::RevertModelCache);
            if (FList.OnKey) FList.OnKey(k);
            // The key is used up here. The base class would react to Esc as well and close the
            // same editor again.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(Watched, e);
}

// Toggles a check cell when the left button is released inside it; cells that cannot be checked
// keep Qt's behaviour. The double-click event itself is swallowed, but the release after it
// toggles again, so two quick clicks bring the box back to its first state.
bool TKXOverviewDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (!(model->flags(index) & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() != Qt::LeftButton || !option.rect.contains(m->position().toPoint())) return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QSize TKXOverviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Each row gets the same height, as setUniformRowHeights in both views requires. The extra
    // width makes room for the 4 pixels that paint leaves free on either side of the text.
    s.setHeight(FList.DefaultRowHeight);
    s.setWidth(s.width() + 12);
    return s;
}

// Draws one cell in layers: background, then dot, check box or text, then the separator at the
// right, then the frame of a changed cell. OnCustomDrawCell may take over the whole cell first by
// returning true.
void TKXOverviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    TKXOverviewModel* m = FList.Model();
    TKXOverviewRow* r = m->RowOf(index);
    if (!r) return;
    if (FList.OnCustomDrawCell && FList.OnCustomDrawCell(painter, option, index)) return;
    const TOverviewColors& c = FList.Colors();
    const int col = index.column();
    const QRect rect = option.rect;
    const bool changed = FList.ChangedCells && FList.ChangedCells->HasItem(r->AbsoluteIndex, col);
    // Rows alternate by their position among the rows shown, so the stripes stay regular when
    // groups are collapsed or rows filtered out.
    const int vis = FList.VisibleIndex(r);
    const bool focusedCell = FList.currentIndex().isValid() && FList.model()->index(0, 0).isValid() &&
                             m->RowOf(FList.currentIndex()) == r && FList.currentIndex().column() == col;
    // The content style of the cell, named and cached.
    uint8_t fontStyles = 0;
    if (col == FList.NameColumn) {
        // The font and, further down, the text colour that the model supplies are applied in the
        // name column only.
        const QFont f = index.data(Qt::FontRole).value<QFont>();
        if (index.data(Qt::FontRole).isValid()) {
            if (f.bold()) fontStyles |= fsBold;
            if (f.italic()) fontStyles |= fsItalic;
        }
    }
    // A changed cell takes the first band's odd colour whatever its row or band, while other cells
    // follow the stripes, with band kind 2 for band 0 and 1 for the others. The colour is set
    // separately below because band kind 0 assigns none.
    TKXCellStyle* style = changed ? FList.Styles().Style(QStringLiteral("ContentOddFirst"), fontStyles, 0, vis)
                                  : FList.Styles().Style(QStringLiteral("Content"), fontStyles,
                                                         FList.BandOf(col) == 0 ? 2 : 1, vis);
    if (changed) style->Color = c.ContentOddFirstBand;
    style->Font.setFamily(QStringLiteral("Verdana"));
    style->Font.setPointSize(8);
    style->TextColor = c.BoldText;

    const TKXEditorProps* p = m->EditProps(r, col);
    const bool colourCell = col == FList.ColorColumn && p && p->Kind == TKXEditorKind::Color;
    QColor back = style->Color.isValid() ? style->Color : c.ContentEven;
    // The focused cell's highlight covers the stripe. A cell of the colour column is striped by
    // row alone and ignores the changed state in its background.
    if (colourCell) back = focusedCell ? c.Highlight : (vis % 2 ? c.ContentOddFirstBand : c.ContentEven);
    else if (focusedCell) back = c.Highlight;
    painter->save();
    painter->fillRect(rect, back);
    if (colourCell && !OverviewValueIsEmpty(r->Value(col))) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        QColor dot = QColor::fromRgb(QRgb(r->Value(col).toUInt()));
        dot.setAlpha(255);
        painter->setBrush(dot);
        painter->setPen(Qt::NoPen);
        // The dot's diameter is half the row height: a row of 20 pixels gives a radius of 5.
        const int radius = rect.height() / 4;
        painter->drawEllipse(QPoint((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2), radius, radius);
    } else if (p && (p->Kind == TKXEditorKind::Check || p->Kind == TKXEditorKind::ReadOnlyCheck)) {
        // An empty read-only check draws no box at all, so it can be told from an unticked one; an
        // empty editable check draws an unticked box.
        if (!(p->Kind == TKXEditorKind::ReadOnlyCheck && OverviewValueIsEmpty(r->Value(col)))) {
            QStyleOptionViewItem o = option;
            o.rect = QRect(rect.center().x() - 7, rect.center().y() - 7, 14, 14);
            o.state = QStyle::State_Enabled |
                      (r->Value(col).toBool() ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &o, painter);
        }
    } else {
        QFont font = style->Font;
        if (col == FList.NameColumn) {
            font.setBold(fontStyles & fsBold);
            font.setItalic(fontStyles & fsItalic);
        }
        painter->setFont(font);
        QColor text = c.BoldText;
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (col == FList.NameColumn && fg.isValid()) text = fg.value<QColor>();
        painter->setPen(text);
        const QVariant a = index.data(Qt::TextAlignmentRole);
        const int align = a.isValid() ? a.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
        const QString s = index.data(Qt::DisplayRole).toString();
        // The column's horizontal alignment is kept and the vertical one replaced by centring. The
        // text is shortened to the width less 8 pixels, the two margins together.
        painter->drawText(rect.adjusted(4, 0, -4, 0), (align & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(s, Qt::ElideRight, rect.width() - 8));
    }
    if (col != FList.NameColumn) {
        painter->setPen(c.Background);
        painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    // The frame is drawn last so that the separator does not cut through its right edge.
    if (changed) {
        painter->setPen(c.Highlight);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

// --- header ---------------------------------------------------------------------------------------------------------

TKXOverviewHeader::TKXOverviewHeader(TKXOverviewTreeList& List) : QHeaderView(Qt::Horizontal, &List), FList(List)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

// Measures the widest line of the caption and reserves height for two lines at least, which gives
// short and two-line captions the same header height. With a font 13 pixels high, one line needs
// 13 + 12 = 25, but the result is 2 * 13 + 12 = 38, plus the band line if bands are shown.
QSize TKXOverviewHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFontMetrics fm(GridFont(8, true));
    int w = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const int h = int(lines.size()) * fm.height() + 12 + (FList.ShowBands ? FList.BandLineHeight : 0);
    return {w + 16, std::max(h, 2 * fm.height() + 12 + (FList.ShowBands ? FList.BandLineHeight : 0))};
}

// Draws one header section from top to bottom: band line, column background, rounded corners at
// the band's ends, caption, sort mark and separator. Qt calls it for one section at a time, so
// anything that spans several columns has to be drawn piece by piece.
void TKXOverviewHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const TOverviewColors& c = FList.Colors();
    const int band = FList.BandOf(logicalIndex);
    if (FList.OnCustomDrawHeader) {
        // The painter is saved around the callback so that its pen, font or clipping does not leak
        // into the drawing below when it declines.
        painter->save();
        const bool drawn = FList.OnCustomDrawHeader(painter, rect, logicalIndex);
        painter->restore();
        if (drawn) return;
    }
    painter->save();
    QRect r = rect;
    if (FList.ShowBands) {
        // The band line above the column captions.
        const QRect bandRect(rect.left(), rect.top(), rect.width(), FList.BandLineHeight);
        painter->fillRect(bandRect, c.Background);
        r.setTop(rect.top() + FList.BandLineHeight);
        // The band's caption is centred over all its visible columns; every section draws
        // the part of it that falls on the section.
        const QString caption = band >= 0 && band < FList.BandCaptions.size() ? FList.BandCaptions[band] : QString();
        if (!caption.isEmpty()) {
            // Collects the extent of the band's visible columns. For columns at 0 to 100 and 100
            // to 250 both sections centre the caption within 0 to 250, and the clip rectangle
            // leaves each its own part of the text.
            int left = rect.left(), right = rect.right() + 1;
            for (int l = 0; l < count(); ++l) {
                if (isSectionHidden(l) || FList.BandOf(l) != band) continue;
                const int x = sectionViewportPosition(l);
                left = std::min(left, x);
                right = std::max(right, x + sectionSize(l));
            }
            painter->save();
            painter->setClipRect(bandRect);
            painter->setFont(GridFont(8, true));
            painter->setPen(c.BoldText);
            painter->drawText(QRect(left, rect.top(), right - left, FList.BandLineHeight), Qt::AlignCenter, caption);
            painter->restore();
        }
    }
    painter->fillRect(r, band == 0 ? c.ContentOddFirstBand : c.ContentOddOtherBand);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const bool first = FList.IsFirstVisibleInBand(logicalIndex), last = FList.IsLastVisibleInBand(logicalIndex);
    const int L = r.left(), T = r.top(), R = r.right() + 1;
    // The wedge between the corner and an arc of 9 pixels radius is filled with the background
    // colour, which makes the first column of a band look rounded at its top left. The last column
    // is treated the same way, mirrored.
    if (first) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(L, T);
        path.lineTo(L + 9, T);
        path.arcTo(QRectF(L, T, 18, 18), 90, 90);
        path.lineTo(L, T);
        painter->fillPath(path, c.Background);
    }
    if (last) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(R - 1, T);
        path.lineTo(R - 10, T);
        path.arcTo(QRectF(R - 19, T, 18, 18), 90, -90);
        path.lineTo(R - 1, T);
        painter->fillPath(path, c.Background);
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setFont(GridFont(8, true));
    painter->setPen(c.BoldText);
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const int align = (logicalIndex == FList.NameColumn ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
    painter->drawText(r.adjusted(6, 2, -6, -2), align | Qt::TextWordWrap, text);
    if (FList.SortColumn == logicalIndex) {
        // The sort mark: a small triangle at the right.
        QPolygon tri;
        const int x = r.right() - 10, y = r.center().y();
        if (FList.SortDescending)
            tri << QPoint(x - 4, y - 2) << QPoint(x + 4, y - 2) << QPoint(x, y + 3);
        else
            tri << QPoint(x - 4, y + 3) << QPoint(x + 4, y + 3) << QPoint(x, y - 2);
        painter->setBrush(c.BoldText);
        painter->drawPolygon(tri);
    }
    if (logicalIndex != FList.NameColumn) {
        painter->setPen(c.Background);
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    painter->restore();
}

// --- the tree list ------------------------------------------------------------------------------------------------

TKXOverviewTreeList::TKXOverviewTreeList(const TOverviewColors& Colors, QWidget* parent)
    : QTreeView(parent), FColors(Colors), FStyles(Colors)
{
    setObjectName(QStringLiteral("tlMain"));
    FModel = new TKXOverviewModel(this);
    setModel(FModel);
    setHeader(new TKXOverviewHeader(*this));
    setItemDelegate(new TKXOverviewDelegate(*this));
    setFont(GridFont(8));
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // These triggers open an editor from the keyboard; no mouse trigger is set, so an edit by
    // click has to be started from code.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAllColumnsShowFocus(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (OnHeaderClicked) OnHeaderClicked(col);
    });
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ShowHeaderMenu(header(), p); });

    // The overlay is created after the model, header and settings above, because its constructor
    // copies them from this view. Stacking the viewport under it keeps the fixed columns on top.
    FFrozen = new TKXOverviewFrozenView(*this);
    viewport()->stackUnder(FFrozen);
    connect(header(), &QHeaderView::sectionResized, this, [this] { SyncFrozen(); });
    connect(FFrozen->header(), &QHeaderView::sectionResized, this, [this](int Col, int, int Size) {
        // Only a user's resize of a shown band-0 column goes back to the tree list.
        if (!FSyncing && Size > 0 && BandOf(Col) == 0 && !FFrozen->isColumnHidden(Col)) setColumnWidth(Col, Size);
    });
    // The scroll bars are linked in both directions. This ends by itself, since setting a value
    // that is already there emits no signal; the links for expanding and collapsing settle in the
    // same way.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FFrozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(FFrozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(this, &QTreeView::expanded, FFrozen, &QTreeView::expand);
    connect(this, &QTreeView::collapsed, FFrozen, &QTreeView::collapse);
    connect(FFrozen, &QTreeView::expanded, this, &QTreeView::expand);
    connect(FFrozen, &QTreeView::collapsed, this, &QTreeView::collapse);
    // A rebuild or a sort gives new rows: the filter applies to them too.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        if (Filtered()) ApplyFilter();
    });
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] {
        if (Filtered()) ApplyFilter();
    });
}

// --- the fixed band 0 ---------------------------------------------------------------------------------------------------

TKXOverviewFrozenView::TKXOverviewFrozenView(TKXOverviewTreeList& List) : QTreeView(&List), FList(List)
{
    setObjectName(QStringLiteral("tlMainFixedBand"));
    setModel(List.Model());
    // With a common selection model both views have the same current cell, so FocusedRow holds for
    // either of them.
    setSelectionModel(List.selectionModel());
    setHeader(new TKXOverviewHeader(List));
    // A delegate of its own: editors close only in the view that opened them.
    setItemDelegate(new TKXOverviewDelegate(List));
    setFont(List.font());
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(List.selectionMode());
    setSelectionBehavior(List.selectionBehavior());
    setEditTriggers(List.editTriggers());
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAllColumnsShowFocus(false);
    // The overlay shows no scroll bars; it follows the tree list's vertical one, and its columns
    // take no part in horizontal scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (FList.OnHeaderClicked) FList.OnHeaderClicked(col);
    });
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const int col = header()->logicalIndexAt(p);
        if (QMenu* m = FList.HeaderMenu(col, this)) {
            m->exec(header()->mapToGlobal(p));
            delete m;
        }
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The item menu opens as from the tree list.
    connect(this, &QWidget::customContextMenuRequested, &List, [this](const QPoint& p) {
        // The position is converted from the overlay's viewport over screen coordinates into the
        // tree list's, where the handler expects it.
        emit FList.customContextMenuRequested(FList.viewport()->mapFromGlobal(viewport()->mapToGlobal(p)));
    });
}

void TKXOverviewFrozenView::CloseEditorOf(const QModelIndex& I)
{
    // Does nothing if this view has no editor on the cell, so the tree list can call it without
    // knowing which view is editing.
    if (QWidget* editor = indexWidget(I)) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TKXOverviewFrozenView::keyPressEvent(QKeyEvent* e)
{
    if (FList.OnKey && FList.OnKey(e)) return;
    QTreeView::keyPressEvent(e);
}

void TKXOverviewFrozenView::startDrag(Qt::DropActions supportedActions)
{
    TKXOverviewRow* r = FList.FocusedRow();
    if (!r || !FList.CanStartDrag || !FList.CanStartDrag(r)) return;
    // The dragged row is kept in the tree list even when the drag begins here, so a drop in either
    // view finds it. The base call returns once the drag has ended, and the row is then forgotten.
    FList.SetDraggedRow(r);
    QTreeView::startDrag(supportedActions);
    FList.SetDraggedRow(nullptr);
}

void TKXOverviewFrozenView::dragEnterEvent(QDragEnterEvent* e)
{
    if (FList.DraggedRow() && e->mimeData()->hasFormat(QLatin1String(RowMimeType)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TKXOverviewFrozenView::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasFormat(QLatin1String(RowMimeType)) &&
        FList.CanDropOn(FList.DraggedRow(), FList.Model()->RowOf(indexAt(e->position().toPoint()))))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TKXOverviewFrozenView::dropEvent(QDropEvent* e)
{
    // With the ignore action, Qt's startDrag does not take the drag for a finished move and so
    // does not remove the source row.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    FList.DropOn(FList.Model()->RowOf(indexAt(e->position().toPoint())));
}

void TKXOverviewFrozenView::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                                    const QModelIndex& index) const
{
    // The indent has to be filled before the base class draws the row, or it would cover the
    // branch signs.
    FList.PaintRowIndent(painter, options, index, *this);
    QTreeView::drawRow(painter, options, index);
}

int TKXOverviewTreeList::FrozenWidth() const
{
    // The widths are read from the tree list and not from the overlay, so the result holds before
    // the overlay has been brought up to date.
    int w = 0;
    for (int c = 0; c < int(FModel->Columns.size()); ++c)
        if (!isColumnHidden(c) && BandOf(c) == 0) w += columnWidth(c);
    return w;
}

// Brings the overlay into line with the tree list: hidden columns, widths, indentation, expanded
// rows, size and scroll position. Setting these emits signals that lead back here or to the tree
// list, and FSyncing stops that circle. The null test covers layout calls made before the
// constructor has created the overlay.
void TKXOverviewTreeList::SyncFrozen()
{
    if (FSyncing || !FFrozen) return;
    FSyncing = true;
    for (int c = 0; c < int(FModel->Columns.size()); ++c) {
        const bool hide = isColumnHidden(c) || BandOf(c) != 0;
        FFrozen->setColumnHidden(c, hide);
        if (!hide && FFrozen->columnWidth(c) != columnWidth(c)) FFrozen->setColumnWidth(c, columnWidth(c));
    }
    FFrozen->setRootIsDecorated(rootIsDecorated());
    FFrozen->setIndentation(indentation());
    // expandAll and rebuilds change the expanded rows without signals.
    for (TKXOverviewRow* r : FModel->AllRows())
        if (!r->Children.empty()) {
            const QModelIndex i = FModel->IndexOf(r);
            if (FFrozen->isExpanded(i) != isExpanded(i)) FFrozen->setExpanded(i, isExpanded(i));
        }
    FFrozen->header()->setFixedHeight(header()->height());
    const int w = FrozenWidth();
    // The overlay covers header and rows but stops at the end of the viewport, which leaves the
    // horizontal scroll bar free.
    FFrozen->setGeometry(frameWidth(), frameWidth(), w, header()->height() + viewport()->height());
    // A fixed band that leaves the other columns no room would hide them for good: it
    // then scrolls with them.
    FFrozen->setVisible(w > 0 && viewport()->width() - w >= MinScrollRoom);
    FFrozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    FSyncing = false;
}

void TKXOverviewTreeList::updateGeometries()
{
    // The base class settles the header height and viewport size first; the overlay is then fitted
    // to them.
    QTreeView::updateGeometries();
    SyncFrozen();
}

void TKXOverviewTreeList::resizeEvent(QResizeEvent* e)
{
    QTreeView::resizeEvent(e);
    SyncFrozen();
}

bool TKXOverviewTreeList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A band-0 cell scrolled under the fixed band edits there, where it can be seen.
    if (index.isValid() && BandOf(index.column()) == 0 && FFrozen && !FFrozen->isHidden() &&
        horizontalScrollBar()->value() > 0)
        return FFrozen->EditCell(index, trigger, event);
    return QTreeView::edit(index, trigger, event);
}

// Adjusts Qt's scrolling to the overlay, since a cell Qt takes for visible may lie beneath it.
void TKXOverviewTreeList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int h = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    if (!index.isValid() || !FFrozen || FFrozen->isHidden()) return;
    if (BandOf(index.column()) == 0) {
        // The fixed band shows it wherever the other columns stand.
        horizontalScrollBar()->setValue(h);
        return;
    }
    const int left = visualRect(index).left(), covered = FrozenWidth();
    // Scrolls back by the covered part: with a fixed band of 200 pixels and a cell starting at
    // 150, the bar goes back by 50 and the cell starts right beside the band.
    if (left < covered) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (covered - left));
}

// --- filters ------------------------------------------------------------------------------------------------

bool TKXOverviewTreeList::CanFilter(int Col) const
{
    return Col >= 0 && size_t(Col) < FModel->Columns.size() && FModel->Columns[size_t(Col)].Filterable;
}

// Sets the text to look for in a column; an empty text removes that column's filter. Columns not
// marked as filterable are ignored, so FilterText can count on each key being a column that
// existed when it was set.
void TKXOverviewTreeList::SetColumnFilter(int Col, const QString& Text)
{
    if (!CanFilter(Col)) return;
    if (Text.isEmpty())
        FFilters.remove(Col);
    else
        FFilters.insert(Col, Text);
    ApplyFilter();
}

void TKXOverviewTreeList::ClearFilters()
{
    FFilters.clear();
    ApplyFilter();
}

QString TKXOverviewTreeList::FilterText() const
{
    QStringList parts;
    // Builds, for instance, Name contains "oil" and Unit contains "kW". Captions can have several
    // lines in the header; simplified puts them on one.
    for (auto it = FFilters.cbegin(); it != FFilters.cend(); ++it)
        parts << QStringLiteral("%1 contains \"%2\"")
                     .arg(FModel->Columns[size_t(it.key())].Caption.simplified(), it.value());
    return parts.join(QStringLiteral(" and "));
}

// Hides the rows that do not match and reports whether any row below Parent stays. The children
// are handled first: a row stays if one of its descendants does, or if it contains the text of
// every filter itself. With the filter "oil", a group Prices stays for its child Oil price, while
// the child Gas price goes. Without filters the inner loop never runs, so each row is shown again;
// ClearFilters relies on that.
bool TKXOverviewTreeList::FilterRows(const QModelIndex& Parent)
{
    bool any = false;
    for (int r = 0; r < FModel->rowCount(Parent); ++r) {
        const QModelIndex i = FModel->index(r, 0, Parent);
        bool show = FilterRows(i);
        if (!show) {
            show = true;
            for (auto it = FFilters.cbegin(); show && it != FFilters.cend(); ++it)
                show = FModel->index(r, it.key(), Parent)
                           .data(Qt::DisplayRole)
                           .toString()
                           .contains(it.value(), Qt::CaseInsensitive);
        }
        setRowHidden(r, Parent, !show);
        // The overlay has to hide the same rows, or its lines would no longer stand beside those
        // of the tree list.
        FFrozen->setRowHidden(r, Parent, !show);
        any = any || show;
    }
    return any;
}

void TKXOverviewTreeList::ApplyFilter()
{
    FilterRows({});
    SyncFrozen();
    // The callback comes last, when both views already show the new state.
    if (OnFilterChanged) OnFilterChanged();
}

// Tells about filtering alone: a row inside a collapsed group is out of sight but not filtered
// out. A null row gives false.
bool TKXOverviewTreeList::RowFilteredOut(const TKXOverviewRow* Row) const
{
    const QModelIndex i = FModel->IndexOf(Row);
    return i.isValid() && isRowHidden(i.row(), i.parent());
}

// Returns nullptr for a column that cannot be filtered. Otherwise the caller shows the menu and
// deletes it afterwards. Confirming the dialog with an empty text clears the filter, while
// cancelling leaves it as it was.
QMenu* TKXOverviewTreeList::HeaderMenu(int Col, QWidget* Parent)
{
    if (!CanFilter(Col)) return nullptr;
    auto* m = new QMenu(Parent);
    m->setObjectName(QStringLiteral("HeaderMenu"));
    const QString caption = FModel->Columns[size_t(Col)].Caption.simplified();
    m->addAction(QStringLiteral("Filter..."), this, [this, Col, caption] {
        bool ok = false;
        const QString t = QInputDialog::getText(this, QStringLiteral("Filter"), caption, QLineEdit::Normal,
                                                ColumnFilter(Col), &ok);
        if (ok) SetColumnFilter(Col, t);
    });
    QAction* clear = m->addAction(QStringLiteral("Clear filter"), this, [this, Col] { SetColumnFilter(Col, {}); });
    clear->setEnabled(FFilters.contains(Col));
    return m;
}

void TKXOverviewTreeList::ShowHeaderMenu(QHeaderView* Header, const QPoint& Pos)
{
    if (QMenu* m = HeaderMenu(Header->logicalIndexAt(Pos), this)) {
        m->exec(Header->mapToGlobal(Pos));
        delete m;
    }
}

TKXOverviewTreeList::~TKXOverviewTreeList() = default;

TKXOverviewRow* TKXOverviewTreeList::FocusedRow() const { return FModel->RowOf(currentIndex()); }

// Counts the rows actually shown from the top, skipping collapsed and hidden ones. A row that is
// not shown gives the number of shown rows. The walk starts at the first row for each call, and
// painting calls it for each cell.
int TKXOverviewTreeList::VisibleIndex(const TKXOverviewRow* Row) const
{
    int n = 0;
    for (QModelIndex i = FModel->index(0, 0); i.isValid(); i = indexBelow(i), ++n)
        if (FModel->RowOf(i) == Row) return n;
    return n;
}

int TKXOverviewTreeList::BandOf(int Col) const
{
    // A column number out of range counts as band 0.
    return Col >= 0 && size_t(Col) < FModel->Columns.size() ? FModel->Columns[size_t(Col)].Band : 0;
}

// Goes through the columns in the order shown, skips hidden ones and those of other bands, and
// compares the first that is left. If the band's first column is hidden, the next one gets the
// rounded corner in the header.
bool TKXOverviewTreeList::IsFirstVisibleInBand(int Col) const
{
    const int band = BandOf(Col);
    for (int v = 0; v < header()->count(); ++v) {
        const int l = header()->logicalIndex(v);
        if (isColumnHidden(l) || BandOf(l) != band) continue;
        return l == Col;
    }
    return false;
}

bool TKXOverviewTreeList::IsLastVisibleInBand(int Col) const
{
    const int band = BandOf(Col);
    for (int v = header()->count() - 1; v >= 0; --v) {
        const int l = header()->logicalIndex(v);
        if (isColumnHidden(l) || BandOf(l) != band) continue;
        return l == Col;
    }
    return false;
}

void TKXOverviewTreeList::ApplyColumns()
{
    // Visibility comes from the column descriptions; a column hidden directly in the view appears
    // again if its description says visible.
    for (size_t i = 0; i < FModel->Columns.size(); ++i) setColumnHidden(int(i), !FModel->Columns[i].Visible);
}

// Gives each visible column the width of its widest content or header. The upper limit is applied
// before the lower one, so the minimum wins: a natural width of 400 with a maximum of 300 and a
// minimum of 320 ends at 320.
void TKXOverviewTreeList::BestFitColumns()
{
    for (size_t i = 0; i < FModel->Columns.size(); ++i) {
        const TKXOverviewColumn& c = FModel->Columns[i];
        if (!c.Visible) continue;
        int w = std::max(sizeHintForColumn(int(i)), header()->sectionSizeHint(int(i)));
        if (c.BestFitMaxWidth > 0) w = std::min(w, c.BestFitMaxWidth);
        w = std::max(w, c.MinWidth);
        setColumnWidth(int(i), w);
    }
    // The name column fills band 0 up to its minimum width.
    const int short_ = MinFirstBandWidth - FrozenWidth();
    // The other columns of the band have their widths by now, so the missing part is known: a band
    // 40 pixels too narrow widens the name column by 40.
    if (short_ > 0 && NameColumn >= 0 && !isColumnHidden(NameColumn))
        setColumnWidth(NameColumn, columnWidth(NameColumn) + short_);
}

bool TKXOverviewTreeList::Editing() const
{
    // Either view may hold the editor, because edit passes some band-0 cells on to the overlay.
    return state() == QAbstractItemView::EditingState || (FFrozen && FFrozen->Editing());
}

void TKXOverviewTreeList::CancelEdit()
{
    if (!Editing()) return;
    // The editor of the current cell closes without writing its value back.
    if (QWidget* editor = indexWidget(currentIndex())) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    // The editor may sit in the overlay instead; the view without one does nothing.
    if (FFrozen) FFrozen->CloseEditorOf(currentIndex());
}

namespace {
// One of the grid's own Ctrl+Shift keys, asked as a shortcut: the grid takes it.
bool TakesGridKey(QEvent* e)
{
    // Qt asks with this event whether the focused widget wants a key before using it as a
    // shortcut. Accepting it makes the key arrive as a normal key press, which then reaches OnKey.
    if (e->type() != QEvent::ShortcutOverride) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Only these four modifiers are compared, because arrow keys can also carry the keypad
    // modifier, which would spoil an exact match.
    const Qt::KeyboardModifiers mods =
        k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier)) return false;
    if (k->key() != Qt::Key_S && k->key() != Qt::Key_R && k->key() != Qt::Key_Left && k->key() != Qt::Key_Right)
        return false;
    e->accept();
    return true;
}
}  // namespace

bool TKXOverviewTreeList::event(QEvent* e) { return TakesGridKey(e) || QTreeView::event(e); }
bool TKXOverviewFrozenView::event(QEvent* e) { return TakesGridKey(e) || QTreeView::event(e); }

void TKXOverviewTreeList::keyPressEvent(QKeyEvent* e)
{
    // The grid's own key handler comes first; a key it reports as handled does not reach Qt's
    // navigation or start an edit.
    if (OnKey && OnKey(e)) return;
    QTreeView::keyPressEvent(e);
}

bool TKXOverviewTreeList::DragMoveAt(TKXOverviewRow* Dragged, const QPoint& Pos)
{
    return CanDropOn(Dragged, FModel->RowOf(indexAt(Pos)));
}

// Starts a drag only when the owner has set CanStartDrag and it agrees for the focused row.
// FDragged is valid for the duration of the base call, which lasts until the row is dropped or the
// drag is cancelled.
void TKXOverviewTreeList::startDrag(Qt::DropActions supportedActions)
{
    TKXOverviewRow* r = FocusedRow();
    if (!r || !CanStartDrag || !CanStartDrag(r)) return;
    FDragged = r;
    QTreeView::startDrag(supportedActions);
    FDragged = nullptr;
}

void TKXOverviewTreeList::dragEnterEvent(QDragEnterEvent* e)
{
    // FDragged is set only while a row of this grid is being dragged, so rows from another grid
    // are refused although their data has the same format.
    if (FDragged && e->mimeData()->hasFormat(QLatin1String(RowMimeType)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TKXOverviewTreeList::dragMoveEvent(QDragMoveEvent* e)
{
    if (FDragged && e->mimeData()->hasFormat(QLatin1String(RowMimeType)) &&
        DragMoveAt(FDragged, e->position().toPoint()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TKXOverviewTreeList::dropEvent(QDropEvent* e)
{
    // The view moves no rows itself: only the data moves, and the rebuild shows it.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    DropOn(FModel->RowOf(indexAt(e->position().toPoint())));
}

// Ends a drop from either view. FDragged is cleared before the callback, since OnDrop may rebuild
// the rows and free the dragged one while the drag is still unwinding; the callback gets the local
// copy.
void TKXOverviewTreeList::DropOn(TKXOverviewRow* Target)
{
    TKXOverviewRow* dragged = FDragged;
    if (CanDropOn(dragged, Target) && OnDrop) {
        FDragged = nullptr;
        OnDrop(dragged, Target);
    }
}

void TKXOverviewTreeList::PaintRowIndent(QPainter* painter, const QStyleOptionViewItem& options,
                                         const QModelIndex& index, const QTreeView& View) const
{
    // The indent in front of the first cell takes the row's colour.
    TKXOverviewRow* r = FModel->RowOf(index);
    if (!r || !options.rect.isValid()) return;
    const int vis = VisibleIndex(r);
    TKXCellStyle* s = const_cast<TKXOverviewStyles&>(FStyles).Style(QStringLiteral("NodeIndent"), 0, 2, vis);
    // The width is the position of the first column plus one indentation step per level. With a
    // step of 20 and root decoration on, a row of level 1 with its first column at 0 gets 20 * 2 =
    // 40 pixels. The view is passed in because the tree list scrolls sideways and the overlay does
    // not; a width that falls below 0 is cut to 0.
    const int indentWidth = View.columnViewportPosition(View.header()->logicalIndex(0)) +
                            (View.rootIsDecorated() ? View.indentation() : 0) * (r->Level() + 1);
    painter->fillRect(QRect(options.rect.left(), options.rect.top(), std::max(0, indentWidth), options.rect.height()),
                      s->Color.isValid() ? s->Color : FColors.ContentEven);
}

void TKXOverviewTreeList::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    // The same order as in the overlay: the indent first, then the cells and branch signs on top.
    PaintRowIndent(painter, options, index, *this);
    QTreeView::drawRow(painter, options, index);
}

}  // namespace kx
