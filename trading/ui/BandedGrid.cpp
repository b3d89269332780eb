/*
 * Draws a table with rows of band captions above its column heads and a row of texts below, from
 * the Bands and Columns that TBandedGrid holds. The data source answers the view's model calls
 * through GetValue and SetValue and looks up decimals, captions and editability in the grid, so it
 * reports no columns until SetDataSource has linked the two. Header and footer keep no geometry of
 * their own: they work it out from the header sections while painting. After a change of Bands or
 * Columns call Rebuild, after a change of visibility flags ApplyVisibility; both end in new column
 * widths and a repaint.
 */
#include "trading/ui/BandedGrid.h"

#include "platform/rtl/NumFormat.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionHeader>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

namespace {

// The pattern grows by one zero per decimal: 2 gives "#,##0.00", while 0 or less gives "#,##0"
// without a decimal point.
QString NumberText(double V, int Decimals)
{
    if (Decimals <= 0) return FormatFloat(QStringLiteral("#,##0"), V);
    return FormatFloat(QStringLiteral("#,##0.") + QString(Decimals, QLatin1Char('0')), V);
}

}  // namespace

// ---- the data source ------------------------------------------------------------------------

void TGridDataSource::DataChanged()
{
    // A reset makes the view drop its indexes, selection and open editor and ask for the row and
    // column counts again. The footer is no view of this model, so it has to be repainted
    // separately.
    beginResetModel();
    endResetModel();
    if (FGrid) FGrid->Footer()->update();
}

int TGridDataSource::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent is a cell, and cells have no children. A negative record
    // count is taken as 0.
    return parent.isValid() ? 0 : std::max(0, GetRecordCount());
}

int TGridDataSource::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !FGrid ? 0 : int(FGrid->Columns.size());
}

QString TGridDataSource::CellText(int ARecord, int AItem) const
{
    const QVariant v = GetValue(ARecord, AItem);
    if (!v.isValid()) return QString();
    // Without a grid, or for a column beyond its list, -1 sends the value down the text path.
    const int dec = FGrid && AItem >= 0 && AItem < int(FGrid->Columns.size()) ? FGrid->Columns[size_t(AItem)].Decimals : -1;
    // The column's decimals apply to doubles and ints; a text in a numeric column is shown as it
    // is.
    if (dec >= 0 && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)) return NumberText(v.toDouble(), dec);
    return v.toString();
}

QVariant TGridDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
    // The editor gets the value without the column's rounding: 3.456 in a column of two decimals
    // shows as 3.46 but opens as 3.456, so that confirming the editor does not cut it. As the
    // answer is a text, Qt's default delegate opens a line edit and setData has to parse what
    // comes back.
    if (role == Qt::EditRole) {
        const QVariant v = GetValue(index.row(), index.column());
        if (v.typeId() == QMetaType::Double) return FloatToStr(v.toDouble());
        return v.toString();
    }
    if (role == Qt::TextAlignmentRole) {
        const int dec = FGrid && index.column() < int(FGrid->Columns.size()) ? FGrid->Columns[size_t(index.column())].Decimals : -1;
        return int((dec >= 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

bool TGridDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    double v = 0;
    const QString text = value.toString().trimmed();
    // A number is taken directly, anything else must parse as one. On failure false goes back
    // before SetValue is reached, and the old value stays.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int) v = value.toDouble();
    else if (!TryStrToFloat(text, v)) return false;  // no number: nothing is written
    // The value is stored before the signal, because views read the cells again when it arrives.
    // The signal names the whole table, as a write may change other cells computed from this one.
    SetValue(index.row(), index.column(), v);
    // Not a reset: the view is still closing the editor that wrote.
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    if (FGrid) FGrid->Footer()->update();
    return true;
}

Qt::ItemFlags TGridDataSource::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FGrid && index.isValid() && index.column() < int(FGrid->Columns.size()) &&
        FGrid->Columns[size_t(index.column())].Editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TGridDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && FGrid && section >= 0 &&
        section < int(FGrid->Columns.size()))
        return FGrid->Columns[size_t(section)].Caption;
    // With no hint text the call falls through to the base class.
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && FGrid && FGrid->HeaderHintOf)
        if (const QString hint = FGrid->HeaderHintOf(section); !hint.isEmpty()) return hint;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- the header -----------------------------------------------------------------------------

TBandedHeaderView::TBandedHeaderView(TBandedGrid* Grid) : QHeaderView(Qt::Horizontal, Grid), FGrid(Grid)
{
    // A header put in place of the table's own does not react to clicks by default; without this
    // sectionClicked would not be emitted.
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

int TBandedHeaderView::RowHeight() const
{
    // The unit of the header's vertical layout: painting, hit tests and the size hint all count in
    // rows of this height.
    return fontMetrics().height() + 8;
}

int TBandedHeaderView::Levels() const
{
    // Counts rows, not bands: a top band with a shown child gives 2, no shown band gives 0. A
    // hidden band takes no row, so the header shrinks with it.
    int levels = 0;
    for (int b = 0; b < int(FGrid->Bands.size()); ++b)
        if (FGrid->BandShown(b)) levels = std::max(levels, FGrid->BandLevel(b) + 1);
    return levels;
}

QSize TBandedHeaderView::sizeHint() const
{
    // The base class supplies the width; the height is replaced. Two band levels give four rows:
    // two for the bands and two for the captions.
    QSize s = QHeaderView::sizeHint();
    // Captions may take two lines.
    s.setHeight(RowHeight() * (Levels() + 2));
    return s;
}

QRect TBandedHeaderView::BandRect(int Ndx) const
{
    int left = -1, right = -1;
    for (int c = 0; c < int(FGrid->Columns.size()); ++c) {
        if (isSectionHidden(c)) continue;
        // Climbs from the column's own band towards the top. A column in band 1 whose parent is
        // band 0 therefore counts for both, which lets a parent span the columns of its children.
        int b = FGrid->Columns[size_t(c)].Band;
        while (b >= 0 && b != Ndx) b = FGrid->Bands[size_t(b)].Parent;
        if (b != Ndx) continue;
        const int x = sectionViewportPosition(c);
        if (left < 0 || x < left) left = x;
        right = std::max(right, x + sectionSize(c));
    }
    if (left < 0) return {};
    const int h = RowHeight();
    return QRect(left, FGrid->BandLevel(Ndx) * h, right - left, h);
}

int TBandedHeaderView::BandAt(const QPoint& Pos) const
{
    // Below the band rows lie the column captions, which belong to no band. Above that line the
    // first shown band by index that contains the point wins.
    if (Pos.y() >= Levels() * RowHeight()) return -1;
    for (int b = 0; b < int(FGrid->Bands.size()); ++b)
        if (FGrid->BandShown(b) && BandRect(b).contains(Pos)) return b;
    return -1;
}

void TBandedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The caption in the bottom row only; the rows above belong to the bands.
    const int top = Levels() * RowHeight();
    // The base class passes the section at full header height; the part above the captions is cut
    // off and left for paintEvent to fill.
    QRect r(rect.left(), rect.top() + top, rect.width(), rect.height() - top);
    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = r;
    opt.section = logicalIndex;
    opt.textAlignment = Qt::AlignRight | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QFont f = font();
    // The index is tested because Columns can be shorter than the number of sections the header
    // still knows, until a reset makes it count again.
    if (logicalIndex < int(FGrid->Columns.size()) && FGrid->Columns[size_t(logicalIndex)].Underlined) f.setUnderline(true);
    painter->setFont(f);
    const QString text = logicalIndex < int(FGrid->Columns.size()) ? FGrid->Columns[size_t(logicalIndex)].Caption : QString();
    painter->drawText(r.adjusted(3, 0, -3, 0), int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap), text);
    painter->restore();
}

void TBandedHeaderView::paintEvent(QPaintEvent* e)
{
    // The base class paints the captions first, through paintSection. The painter for the bands is
    // opened after that, since a widget takes one active painter at a time.
    QHeaderView::paintEvent(e);
    QPainter p(viewport());
    for (int b = 0; b < int(FGrid->Bands.size()); ++b) {
        if (!FGrid->BandShown(b)) continue;
        const QRect r = BandRect(b);
        if (r.isEmpty()) continue;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        QFont f = font();
        f.setUnderline(FGrid->Bands[size_t(b)].Underlined);
        p.setFont(f);
        p.drawText(r.adjusted(3, 0, -3, 0), int(Qt::AlignCenter), FGrid->Bands[size_t(b)].Caption);
    }
}

void TBandedHeaderView::mousePressEvent(QMouseEvent* e)
{
    FPressedBand = BandAt(e->position().toPoint());
    // A press in the band rows, on a band or on a gap between bands, is kept from the base class,
    // which would otherwise start a click or a resize of the section below it.
    if (FPressedBand >= 0 || e->position().y() < Levels() * RowHeight()) return;
    QHeaderView::mousePressEvent(e);
}

void TBandedHeaderView::mouseReleaseEvent(QMouseEvent* e)
{
    // The remembered band is cleared whatever follows, so a later release cannot report it again.
    // A click counts when press and release hit the same band.
    const int pressed = std::exchange(FPressedBand, -1);
    if (e->position().y() < Levels() * RowHeight()) {
        if (pressed >= 0 && BandAt(e->position().toPoint()) == pressed) emit bandClicked(pressed);
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
}

// ---- the footer -----------------------------------------------------------------------------

TGridFooter::TGridFooter(TBandedGrid* Grid) : QWidget(Grid), FGrid(Grid) {}

QSize TGridFooter::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

QString TGridFooter::Text(int Col) const
{
    if (Col < 0 || Col >= int(FGrid->Columns.size())) return QString();
    const TGridColumn& c = FGrid->Columns[size_t(Col)];
    TGridDataSource* s = FGrid->DataSource();
    if (c.FooterSum && s) {
        // Added up anew at each call, over all records. An empty cell converts to 0 and adds
        // nothing. The sum is shown with two decimals whatever the column's own setting.
        double sum = 0;
        for (int r = 0; r < s->GetRecordCount(); ++r) sum += s->GetSumValue(r, Col).toDouble();
        return FormatFloat(QStringLiteral(",.00"), sum);
    }
    return FGrid->FooterTextOf ? FGrid->FooterTextOf(Col) : QString();
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    QHeaderView* h = FGrid->View()->horizontalHeader();
    // Section positions count from the header's viewport, but the footer starts at the grid's left
    // edge. The row header's width, if shown, and the view's frame make up the difference.
    const int dx = FGrid->View()->verticalHeader()->isVisible() ? FGrid->View()->verticalHeader()->width() : 0;
    for (int c = 0; c < int(FGrid->Columns.size()); ++c) {
        if (h->isSectionHidden(c)) continue;
        const QString t = Text(c);
        if (t.isEmpty()) continue;
        const QRect r(dx + h->sectionViewportPosition(c) + FGrid->View()->frameWidth(), 0, h->sectionSize(c), height());
        const bool sum = FGrid->Columns[size_t(c)].FooterSum;
        p.drawText(r.adjusted(3, 0, -3, 0), int((sum ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter), t);
    }
}

// ---- the grid -------------------------------------------------------------------------------

TBandedGrid::TBandedGrid(QWidget* Parent) : QWidget(Parent)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FView = new QTableView(this);
    FHeader = new TBandedHeaderView(this);
    FView->setHorizontalHeader(FHeader);
    FView->setSortingEnabled(false);
    FView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FView->verticalHeader()->hide();
    FFooter = new TGridFooter(this);
    lay->addWidget(FView, 1);
    lay->addWidget(FFooter);
    connect(FHeader, &TBandedHeaderView::bandClicked, this, &TBandedGrid::bandClicked);
    connect(FHeader, &QHeaderView::sectionClicked, this, &TBandedGrid::columnHeaderClicked);
    // The footer reads section positions and widths while painting, so it must repaint when a
    // column is resized or the table scrolls sideways.
    connect(FHeader, &QHeaderView::sectionResized, FFooter, qOverload<>(&QWidget::update));
    connect(FView->horizontalScrollBar(), &QScrollBar::valueChanged, FFooter, qOverload<>(&QWidget::update));
}

void TBandedGrid::SetDataSource(TGridDataSource* Source)
{
    FSource = Source;
    // The link comes before setModel, which makes the view ask for the column count; without a
    // grid that count would be 0. The view does not take ownership of the model.
    if (FSource) FSource->SetGrid(this);
    FView->setModel(FSource);
}

int TBandedGrid::BandLevel(int Band) const
{
    int level = 0;
    // Band 2 under band 1 under top band 0 gives 2. The Parent chain must end in -1; a loop in it
    // would never leave this line.
    for (int b = Bands[size_t(Band)].Parent; b >= 0; b = Bands[size_t(b)].Parent) ++level;
    return level;
}

bool TBandedGrid::BandShown(int Band) const
{
    // One hidden band anywhere up the chain hides the bands and columns below it.
    for (int b = Band; b >= 0; b = Bands[size_t(b)].Parent)
        if (!Bands[size_t(b)].Visible) return false;
    return true;
}

bool TBandedGrid::ColumnShown(int Col) const
{
    const TGridColumn& c = Columns[size_t(Col)];
    return c.Visible && (c.Band < 0 || BandShown(c.Band));
}

void TBandedGrid::Rebuild()
{
    // The reset comes first so that the view has a section for each new column before
    // ApplyVisibility hides and sizes them by index.
    if (FSource) FSource->DataChanged();
    ApplyVisibility();
}

void TBandedGrid::FitColumns()
{
    // Automatic width: the shown columns share the width, none narrower than 80 pixels
    // nor than its share of its bands' captions (a band of one column cut its caption);
    // what the wider ones take the others give up, as long as they keep their least.
    std::vector<int> bandColumns(Bands.size(), 0), least(Columns.size(), 0);
    std::vector<int> shown;
    for (int c = 0; c < int(Columns.size()); ++c) {
        if (FView->isColumnHidden(c)) continue;
        shown.push_back(c);
        // Counts the shown columns below each band at every level, for sharing out the caption
        // widths.
        for (int b = Columns[size_t(c)].Band; b >= 0; b = Bands[size_t(b)].Parent) ++bandColumns[size_t(b)];
    }
    if (shown.empty()) return;
    const QFontMetrics fm = FHeader->fontMetrics();
    for (const int c : shown) {
        int w = 80;
        for (int b = Columns[size_t(c)].Band; b >= 0; b = Bands[size_t(b)].Parent) {
            const int caption = fm.horizontalAdvance(Bands[size_t(b)].Caption) + 12;
            // Division rounding up: a caption of 250 pixels over 3 columns asks (250 + 2) / 3 = 84
            // of each. The divisor is at least 1, because this column was counted itself.
            w = std::max(w, (caption + bandColumns[size_t(b)] - 1) / bandColumns[size_t(b)]);
        }
        least[size_t(c)] = w;
    }
    const int avail = FView->viewport()->width() - 2;
    std::vector<bool> wide(Columns.size(), false);
    int share = 0;
    // Repeats until no further column needs more than the equal share. With 500 pixels and least
    // widths 80, 80 and 240, the first share is 166; the third column is fixed at 240, and the
    // others then share 260 at 130 each. It ends because a column once marked wide stays so.
    for (bool changed = true; changed;) {
        changed = false;
        int rest = avail, others = 0;
        for (const int c : shown) {
            if (wide[size_t(c)]) rest -= least[size_t(c)];
            else ++others;
        }
        share = others > 0 ? rest / others : 0;
        for (const int c : shown)
            if (!wide[size_t(c)] && least[size_t(c)] > share) wide[size_t(c)] = changed = true;
    }
    // If the least widths together exceed the room they are kept, and the table scrolls.
    for (const int c : shown) FHeader->resizeSection(c, std::max(least[size_t(c)], share));
}

void TBandedGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Widths are computed afresh, so those dragged by hand are lost when the grid changes size.
    FitColumns();
}

void TBandedGrid::ApplyVisibility()
{
    // Hiding comes before fitting, as FitColumns asks the view, not the flags, which columns are
    // shown.
    for (int c = 0; c < int(Columns.size()); ++c) FView->setColumnHidden(c, !ColumnShown(c));
    FitColumns();
    FHeader->updateGeometry();
    // The header's height follows the band levels now shown.
    FHeader->setFixedHeight(FHeader->sizeHint().height());
    FHeader->viewport()->update();
    FFooter->update();
}

void TBandedGrid::SetFooterVisible(bool Value)
{
    FFooter->setVisible(Value);
}

bool TBandedGrid::FooterVisible() const
{
    // isHidden tells the footer's own setting; isVisible would also be false while the grid itself
    // is not on screen.
    return !FFooter->isHidden();
}

void TBandedGrid::BeginUpdate()
{
    // The outermost call alone switches painting off, and the matching EndUpdate switches it on
    // again.
    if (FLockCount++ == 0) setUpdatesEnabled(false);
}

void TBandedGrid::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, so the count cannot go below 0.
    if (FLockCount > 0 && --FLockCount == 0) {
        setUpdatesEnabled(true);
        update();
    }
}

}  // namespace kx
