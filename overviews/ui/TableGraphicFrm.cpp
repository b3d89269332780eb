/*
 * Shows and edits two kinds of table: an input/output list with its line chart, and a matrix over
 * two parameters. On each page a TNullableTableModel holds the records in stored order and a
 * TAscendingProxy sorts them for the grid, so grid rows must be mapped back before a record is
 * touched. Buttons, menus and pastes change the source model; its signals redraw the chart or
 * place the captions above the matrix. User changes set cChanged. The chart is drawn only once
 * ChartCreate has made it. In the matrix, record 0 holds the second parameter and column 0 the
 * first.
 */
#include "overviews/ui/TableGraphicFrm.h"
#include "formula/ui/ChartUtils.h"

#include "document/KVBaseData.h"
#include "foundation/QELSmallUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }

QString TrimBlanksAndControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b])) ++b;
    while (e > b && IsBlankOrControl(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// The pair comes first in the pattern, so a "\r\n" is one break and not two with an empty line
// between. Text that ends in a line break yields one more, empty line.
QStringList TextLines(const QString& Text)
{
    return Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

// Numbers typed into a cell: the locale's format with or without its thousands separators.
class TNumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Qt's default editor for a double is a spin box, which cannot stand for a cell without a
        // value.
        return new QLineEdit(Parent);
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        const QVariant v = Index.data(Qt::EditRole);
        static_cast<QLineEdit*>(Editor)->setText(v.isValid() ? FloatToStr(v.toDouble()) : QString());
    }
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override
    {
        const TFormatSettings& fs = FormatSettings();
        QString text = static_cast<QLineEdit*>(Editor)->text().trimmed();
        text.remove(fs.ThousandSeparator);
        double value = 0;
        // Empty text clears the cell if its column allows that, a number is stored, and text that
        // is no number leaves the model untouched, so the old value returns. With "," between
        // thousands, "1,234.5" arrives here as 1234.5.
        if (text.isEmpty())
            Model->setData(Index, QVariant(), Qt::EditRole);
        else if (TryStrToFloat(text, value, fs))
            Model->setData(Index, value, Qt::EditRole);
    }
};

void ConfigureChart(QChart* Chart)
{
    Chart->legend()->setVisible(true);
    Chart->legend()->setAlignment(Qt::AlignBottom);
    Chart->legend()->setBackgroundVisible(false);
    Chart->legend()->setBorderColor(Qt::transparent);
    Chart->legend()->setShowToolTips(false);
    Chart->setDropShadowEnabled(false);
    MakeChartBackTransparent(Chart);
}

QChartView* NewChartView(QChart* Chart, QWidget* Parent)
{
    // The view takes ownership of the chart, so the chart goes when the view or its parent does.
    auto* view = new QChartView(Chart, Parent);
    KeepChartTextsWhole(Chart);
    view->setRubberBand(QChartView::RectangleRubberBand);  // zoom; no panning
    view->setStyleSheet(QStringLiteral("background: transparent"));
    return view;
}

}  // namespace

// --- text and arithmetic ---------------------------------------------------------------------

bool TolerantFieldNumber(const QString& Field, double& Value, const TFormatSettings& Fs)
{
    QString s = TrimBlanksAndControls(Field);
    if (!s.isEmpty() && (s.endsWith(QLatin1Char('.')) || s.endsWith(Fs.DecimalSeparator))) s.chop(1);
    if (s.isEmpty()) return false;
    // With the mark turned into a point the invariant settings fit, and a locale with a decimal
    // comma accepts both "3,5" and "3.5".
    s.replace(Fs.DecimalSeparator, QLatin1Char('.'));
    // Other letters, blanks and separators within the field end it here: "5 kW" is no number,
    // while "1e3" goes on. Misplaced signs such as "1-2" pass this loop and are left to
    // TryStrToFloat.
    for (QChar c : s)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
              c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    return TryStrToFloat(s, Value, TFormatSettings::Invariant());
}

// Rows start at the first line whose first word is a number, so a caption line is passed over, and
// stop at the next line where it is not. "Input;Output", "1;10", "2", "3;30", "end" on separate
// lines give (1, 10), (2, 10), (3, 30). Null means that no line began with a number.
std::optional<std::vector<TConversionRow>> ParseConversionPaste(const QString& Text, const TFormatSettings& Fs)
{
    // The copy writes the locale's list separator, so a line is also split there, unless
    // that is the decimal mark or the line holds ";" or TAB (then a "," in it may be a
    // thousands separator, as in a table copied from a spreadsheet).
    static const QString delims = QStringLiteral(";\t");
    const QString withList = Fs.ListSeparator != Fs.DecimalSeparator ? delims + Fs.ListSeparator : delims;
    const QStringList lines = TextLines(Text);
    auto delimsOf = [&](const QString& Line) {
        return Line.contains(QLatin1Char(';')) || Line.contains(QLatin1Char('\t')) ? delims : withList;
    };
    auto firstField = [&](int Line, double& V) {
        return TolerantFieldNumber(ExtractWord(1, lines[Line], delimsOf(lines[Line])), V, Fs);
    };
    int first = -1;
    double v = 0;
    for (int i = 0; i < lines.size() && first < 0; ++i)
        if (firstField(i, v)) first = i;
    if (first < 0) return std::nullopt;
    std::vector<TConversionRow> rows;
    // Carried from line to line: a line without a readable second word repeats the output above
    // it, and 0 before there is one.
    double output = 0;
    for (int i = first; i < lines.size(); ++i) {
        double input = 0;
        if (!firstField(i, input)) break;
        QString second = ExtractWord(2, lines[i], delimsOf(lines[i]));
        const qsizetype at = second.indexOf(Fs.ThousandSeparator);
        if (at >= 0) second.remove(at, 1);
        double out = 0;
        if (TolerantFieldNumber(second, out, Fs)) output = out;
        rows.push_back({input, output});
    }
    return rows;
}

// A line is taken whole or not at all: one field that is no number drops it. ";10;20" followed by
// "1;0.5;0.6" gives {none, 10, 20} and {1, 0.5, 0.6}.
std::vector<std::vector<TNullableDouble>> ParseMatrixPaste(const QString& Text, const TFormatSettings& Fs)
{
    std::vector<std::vector<TNullableDouble>> lines;
    const QStringList text = TextLines(Text);
    for (int i = 0; i < text.size(); ++i) {
        QString line = text[i];
        // Done before the split, which is possible because only ";" and TAB part the fields here:
        // "1,234;5" with "," between thousands gives 1234 and 5.
        line.remove(Fs.ThousandSeparator);
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("[;\t]")));
        std::vector<TNullableDouble> values;
        bool valid = true;
        for (int f = 0; f < fields.size() && valid; ++f) {
            // The corner of the matrix belongs to neither parameter, so its text is not read,
            // whatever it says. The missing value also marks the parameter row: if that line is
            // dropped, the first line left begins with a number.
            if (i == 0 && f == 0) {
                values.emplace_back();
                continue;
            }
            double v = 0;
            valid = TryStrToFloat(fields[f], v, Fs);
            values.emplace_back(v);
        }
        if (valid) lines.push_back(std::move(values));
    }
    return lines;
}

// q11 is the value at (x1, y1), q12 at (x1, y2), q21 at (x2, y1) and q22 at (x2, y2). With 0, 20,
// 10 and 30 on the unit square, the middle (0.5, 0.5) gives 0.25 * 60 = 15. Nothing limits x and y
// to the rectangle: outside it the formula extrapolates.
double BilinearInterpolation(double q11, double q12, double q21, double q22, double x1, double x2, double y1,
                             double y2, double x, double y)
{
    const double dx = x2 - x1, dy = y2 - y1;
    // Grid lines that coincide would divide by zero. One such pair leaves a straight interpolation
    // along the other axis, two leave the single value q11.
    const bool noX = std::fabs(dx) <= 1e-12, noY = std::fabs(dy) <= 1e-12;
    if (noX && noY) return q11;
    if (noX) return q11 + (y - y1) / dy * (q12 - q11);
    if (noY) return q11 + (x - x1) / dx * (q21 - q11);
    return (1 / (dx * dy)) *
           (q11 * (x2 - x) * (y2 - y) + q21 * (x - x1) * (y2 - y) + q12 * (x2 - x) * (y - y1) + q22 * (x - x1) * (y - y1));
}

// --- the table model -----------------------------------------------------------------------------

TNullableTableModel::TNullableTableModel(QStringList Headers, QString DisplayFormat, QObject* Parent)
    : QAbstractTableModel(Parent), FHeaders(std::move(Headers)), FDisplayFormat(std::move(DisplayFormat))
{
    // One flag for each column. setData reads it by column number without a range check, so a
    // change of the columns must keep the list as long as FHeaders.
    Nullable.assign(size_t(FHeaders.size()), true);
}

QVariant TNullableTableModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid()) return {};
    const TNullableDouble v = Value(Index.row(), Index.column());
    if (Role == Qt::DisplayRole) {
        // A read-only cell looks empty even when it holds a value, as the matrix corner may with
        // CornerMarker; EditRole still hands the value out.
        if (!v || (ReadOnlyCell && ReadOnlyCell(Index.row(), Index.column()))) return QString();
        return FormatFloat(FDisplayFormat, *v);
    }
    if (Role == Qt::EditRole) return v ? QVariant(*v) : QVariant();
    if (Role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (Role == Qt::BackgroundRole) {
        if (ReadOnlyCell && ReadOnlyCell(Index.row(), Index.column())) return QBrush(Qt::white);
        if (ParameterCell && ParameterCell(Index.row(), Index.column())) return QBrush(QColor(0xE8, 0xE8, 0xE8));
    }
    if (Role == Qt::FontRole && ParameterCell && ParameterCell(Index.row(), Index.column())) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

// Entries from the grid come this way, while changes through SetValue or the record methods do not
// run OnUserEdit. A cell in a column that is not nullable refuses to be cleared and keeps its
// value.
bool TNullableTableModel::setData(const QModelIndex& Index, const QVariant& V, int Role)
{
    if (Role != Qt::EditRole || !Index.isValid()) return false;
    if (!V.isValid() && !Nullable[size_t(Index.column())]) return false;
    SetValue(Index.row(), Index.column(), V.isValid() ? TNullableDouble(V.toDouble()) : std::nullopt);
    if (OnUserEdit) OnUserEdit();
    return true;
}

QVariant TNullableTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole) return {};
    if (Orientation == Qt::Horizontal) return Section < FHeaders.size() ? FHeaders[Section] : QString();
    // Counts from 1. The sort proxy passes on the section of the source model, so the grid shows
    // the number of the stored record, which need not run in sequence.
    return Section + 1;
}

Qt::ItemFlags TNullableTableModel::flags(const QModelIndex& Index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (!(ReadOnlyCell && ReadOnlyCell(Index.row(), Index.column()))) f |= Qt::ItemIsEditable;
    return f;
}

// A record or column out of range gives no value instead of failing; the bilinear chart relies on
// it when it asks an empty matrix for Value(0, 1).
TNullableDouble TNullableTableModel::Value(int Record, int Column) const
{
    if (Record < 0 || size_t(Record) >= FRecords.size()) return std::nullopt;
    const TRecord& r = FRecords[size_t(Record)];
    return Column >= 0 && size_t(Column) < r.size() ? r[size_t(Column)] : std::nullopt;
}

void TNullableTableModel::SetValue(int Record, int Column, TNullableDouble V)
{
    if (Record < 0 || size_t(Record) >= FRecords.size() || Column < 0 || Column >= FHeaders.size()) return;
    TRecord& r = FRecords[size_t(Record)];
    r.resize(size_t(FHeaders.size()));
    r[size_t(Column)] = V;
    emit dataChanged(index(Record, Column), index(Record, Column));
}

// Replaces the whole table under a model reset, so grid focus and mapped indexes from before are
// lost. Short records are filled up with missing values, long ones are cut.
void TNullableTableModel::SetRecords(std::vector<TRecord> Records)
{
    beginResetModel();
    FRecords = std::move(Records);
    for (TRecord& r : FRecords) r.resize(size_t(FHeaders.size()));
    endResetModel();
}

// A position out of range is moved to the nearest end: -1 inserts in front, a large number
// appends. The change must stay between the begin and end calls, from which the proxy keeps its
// row mapping.
void TNullableTableModel::InsertRecord(int At, TRecord Record)
{
    At = std::clamp(At, 0, rowCount());
    Record.resize(size_t(FHeaders.size()));
    beginInsertRows(QModelIndex(), At, At);
    FRecords.insert(FRecords.begin() + At, std::move(Record));
    endInsertRows();
}

void TNullableTableModel::RemoveRecord(int Record)
{
    if (Record < 0 || Record >= rowCount()) return;
    beginRemoveRows(QModelIndex(), Record, Record);
    FRecords.erase(FRecords.begin() + Record);
    endRemoveRows();
}

// Values stay by position: going from 4 columns to 2 cuts the last two, growing adds missing
// values. Flags of kept columns survive and new columns are nullable.
void TNullableTableModel::SetColumns(QStringList Headers)
{
    beginResetModel();
    FHeaders = std::move(Headers);
    Nullable.resize(size_t(FHeaders.size()), true);
    for (TRecord& r : FRecords) r.resize(size_t(FHeaders.size()));
    endResetModel();
}

void TNullableTableModel::AddColumn(const QString& Header, TNullableDouble Fill)
{
    const int at = columnCount();
    beginInsertColumns(QModelIndex(), at, at);
    FHeaders << Header;
    Nullable.push_back(true);
    for (TRecord& r : FRecords) {
        // Brings a short record to the old width first, so that Fill lands in the new column.
        r.resize(size_t(at));
        r.push_back(Fill);
    }
    endInsertColumns();
}

void TNullableTableModel::RemoveColumn(int Column)
{
    if (Column < 0 || Column >= columnCount()) return;
    beginRemoveColumns(QModelIndex(), Column, Column);
    FHeaders.removeAt(Column);
    Nullable.erase(Nullable.begin() + Column);
    for (TRecord& r : FRecords)
        if (size_t(Column) < r.size()) r.erase(r.begin() + Column);
    endRemoveColumns();
}

// A missing value sorts before any number, equal first columns are decided by the second, and full
// ties keep the stored order. Records (2, 5), (2, 3), (none, 9) show as (none, 9), (2, 3), (2, 5).
// A missing corner thus keeps the matrix's parameter row on top.
bool TAscendingProxy::lessThan(const QModelIndex& Left, const QModelIndex& Right) const
{
    auto* m = static_cast<const TNullableTableModel*>(sourceModel());
    for (int c = 0; c < std::min(2, m->columnCount()); ++c) {
        const TNullableDouble a = m->Value(Left.row(), c), b = m->Value(Right.row(), c);
        if (a != b) return !a || (b && *a < *b);
    }
    return Left.row() < Right.row();
}

// --- the frame --------------------------------------------------------------------------------------

TTableGraphicFrm::TTableGraphicFrm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TableGraphicFrm"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    l->addWidget(cxPageControl1);
    BuildLinearPage();
    BuildBilinearPage();
    cxPageControl1->setCurrentWidget(tsBilinear);
}

TTableGraphicFrm::~TTableGraphicFrm() = default;

void TTableGraphicFrm::BuildLinearPage()
{
    tsLinear = new QWidget(cxPageControl1);
    tsLinear->setObjectName(QStringLiteral("tsLinear"));
    cxPageControl1->addWidget(tsLinear);
    auto* row = new QHBoxLayout(tsLinear);
    row->setContentsMargins(0, 0, 0, 0);
    auto* table = new QWidget(tsLinear);
    table->setObjectName(QStringLiteral("gbTableGraphics"));
    table->setFixedWidth(300);
    auto* tl = new QVBoxLayout(table);
    tl->setContentsMargins(0, 0, 0, 0);
    // The third column holds the modified output. It is hidden in the grid and drawn as the
    // chart's second series.
    FConvModel = new TNullableTableModel({QStringLiteral("Input"), QStringLiteral("Output"), QString()},
                                         QStringLiteral("#,##0.00"), this);
    // A row needs its input for its place in the order and its x in the chart, so setData refuses
    // to clear it.
    FConvModel->Nullable[TableInput] = false;
    FConvModel->OnUserEdit = [this] { cChanged = true; };
    FConvProxy = new TAscendingProxy(this);
    FConvProxy->setSourceModel(FConvModel);
    // A row moves as soon as its input changes. A grid row is therefore no record number;
    // FocusedRecord and FocusRecord translate.
    FConvProxy->setDynamicSortFilter(true);
    FConvProxy->sort(0, Qt::AscendingOrder);
    convGrid = new QTableView(table);
    convGrid->setObjectName(QStringLiteral("convGrid"));
    convGrid->setModel(FConvProxy);
    convGrid->setItemDelegate(new TNumberDelegate(convGrid));
    convGrid->setColumnHidden(TableOutModified, true);
    convGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    convGrid->horizontalHeader()->setSectionsMovable(false);
    convGrid->setSortingEnabled(false);
    convGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    tl->addWidget(convGrid, 1);
    auto* strip = new QWidget(table);
    strip->setObjectName(QStringLiteral("ConversionPanel"));
    strip->setFixedHeight(34);
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(2, 2, 2, 2);
    addLineButton = new QPushButton(QStringLiteral("Add line"), strip);
    addLineButton->setObjectName(QStringLiteral("addLineButton"));
    deleteLineButton = new QPushButton(QStringLiteral("Delete line"), strip);
    deleteLineButton->setObjectName(QStringLiteral("deleteLineButton"));
    sl->addWidget(addLineButton);
    sl->addWidget(deleteLineButton);
    sl->addStretch(1);
    tl->addWidget(strip);
    row->addWidget(table);
    cxGroupBox1 = new QWidget(tsLinear);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setMinimumWidth(100);
    new QVBoxLayout(cxGroupBox1);
    cxGroupBox1->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(cxGroupBox1, 1);

    popConversion = new QMenu(this);
    popConversion->setObjectName(QStringLiteral("popConversion"));
    popConversion->addAction(QStringLiteral("Add line"), this, [this] { buAddlineClick(); });
    popConversion->addAction(QStringLiteral("Delete line"), this, [this] { buRemoveLineClick(); });
    popConversion->addAction(QStringLiteral("Copy from clipboard"), this, [this] { Copyfromclipboard1Click(); });
    popConversion->addAction(QStringLiteral("Copy to clipboard"), this, [this] { dxBarButton1Click(); });
    connect(convGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popConversion->popup(convGrid->viewport()->mapToGlobal(p)); });
    connect(addLineButton, &QPushButton::clicked, this, [this] { addLineButtonClick(); });
    connect(deleteLineButton, &QPushButton::clicked, this, [this] { deleteLineButtonClick(); });
    // Qt runs slots in the order of connection, and the proxy connected itself in setSourceModel
    // above. So it is up to date when the drawing reads the rows through it; connecting these
    // first would draw from the old mapping.
    connect(FConvModel, &QAbstractItemModel::modelReset, this, [this] { DrawConversionGraph(); });
    connect(FConvModel, &QAbstractItemModel::dataChanged, this, [this] { DrawConversionGraph(); });
    connect(FConvModel, &QAbstractItemModel::rowsInserted, this, [this] { DrawConversionGraph(); });
    connect(FConvModel, &QAbstractItemModel::rowsRemoved, this, [this] { DrawConversionGraph(); });
}

QStringList TTableGraphicFrm::MatrixHeaders(int Columns) const
{
    QStringList h{QStringLiteral("V")};
    for (int c = 1; c < Columns; ++c) h << QString();
    return h;
}

void TTableGraphicFrm::BuildBilinearPage()
{
    tsBilinear = new QWidget(cxPageControl1);
    tsBilinear->setObjectName(QStringLiteral("tsBilinear"));
    cxPageControl1->addWidget(tsBilinear);
    auto* l = new QVBoxLayout(tsBilinear);
    l->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout();
    auto button = [&](const char* Name, const char* Caption) {
        auto* b = new QPushButton(QLatin1String(Caption), tsBilinear);
        b->setObjectName(QLatin1String(Name));
        buttons->addWidget(b);
        return b;
    };
    btnAddLineBanded = button("btnAddLineBanded", "Add line");
    btnDeleteLineBand = button("btnDeleteLineBand", "Delete line");
    btnShowasGraphic = button("btnShowasGraphic", "");
    btnShowasGraphic->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnShowasGraphic->setToolTip(QStringLiteral("Show as graphics"));
    btbDeleteColumnBand = button("btbDeleteColumnBand", "Delete column");
    btnAddColumn = button("btnAddColumn", "Add column");
    btnPasteBand = button("btnPasteBand", "Paste ");
    buttons->addStretch(1);
    l->addLayout(buttons);
    auto* bands = new QWidget(tsBilinear);
    FBand1 = new QLabel(QStringLiteral("1. Parameter"), bands);
    FBand2 = new QLabel(QStringLiteral("2. Parameter -->"), bands);
    for (QLabel* b : {FBand1, FBand2}) {
        b->setAlignment(Qt::AlignCenter);
        b->setFrameShape(QFrame::StyledPanel);
    }
    bands->setFixedHeight(FBand1->sizeHint().height() + 2);
    l->addWidget(bands);
    FMatModel = new TNullableTableModel(MatrixHeaders(2), QStringLiteral("#,##0.0000"), this);
    // Only the corner is locked. The next rule marks record 0 or column 0 but not both, that is
    // the parameter values around the matrix.
    FMatModel->ReadOnlyCell = [](int Record, int Column) { return Record == 0 && Column == 0; };
    FMatModel->ParameterCell = [](int Record, int Column) { return (Record == 0) != (Column == 0); };
    FMatModel->OnUserEdit = [this] { cChanged = true; };
    FMatProxy = new TAscendingProxy(this);
    FMatProxy->setSourceModel(FMatModel);
    FMatProxy->setDynamicSortFilter(true);
    FMatProxy->sort(0, Qt::AscendingOrder);
    gridLookup = new QTableView(tsBilinear);
    gridLookup->setObjectName(QStringLiteral("gridLookup"));
    gridLookup->setModel(FMatProxy);
    gridLookup->setItemDelegate(new TNumberDelegate(gridLookup));
    gridLookup->setSortingEnabled(false);
    gridLookup->setWordWrap(true);
    gridLookup->setColumnWidth(0, 102);
    gridLookup->setColumnWidth(1, 130);
    gridLookup->setContextMenuPolicy(Qt::CustomContextMenu);
    gridLookup->installEventFilter(this);
    l->addWidget(gridLookup, 1);
    connect(gridLookup->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceBands(); });
    connect(gridLookup->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { PlaceBands(); });
    connect(FMatModel, &QAbstractItemModel::modelReset, this, [this] { PlaceBands(); });
    connect(FMatModel, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int) {
        gridLookup->setColumnWidth(first, 64);
        PlaceBands();
    });
    connect(FMatModel, &QAbstractItemModel::columnsRemoved, this, [this] { PlaceBands(); });

    dxBarPopupMenu1 = new QMenu(this);
    dxBarPopupMenu1->setObjectName(QStringLiteral("dxBarPopupMenu1"));
    dxBarPopupMenu1->addAction(QStringLiteral("Add line"), this, [this] { btnAddLineBandedClick(); });
    dxBarPopupMenu1->addAction(QStringLiteral("Delete line"), this, [this] { btnDeleteLineBandClick(); });
    dxBarPopupMenu1->addAction(QStringLiteral("Add column"), this, [this] { btnAddColumnClick(); });
    dxBarPopupMenu1->addAction(QStringLiteral("Delete column"), this, [this] { btbDeleteColumnBandClick(); });
    dxBarPopupMenu1->addAction(QStringLiteral("Paste from clipboard"), this, [this] { CopyfromclipboardBandedViewMatClick(); });
    dxBarPopupMenu1->addAction(QStringLiteral("Show as graphics"), this, [this] { btnShowasGraphicClick(); });
    connect(gridLookup, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { dxBarPopupMenu1->popup(gridLookup->viewport()->mapToGlobal(p)); });
    connect(btnAddLineBanded, &QPushButton::clicked, this, [this] { btnAddLineBandedClick(); });
    connect(btnDeleteLineBand, &QPushButton::clicked, this, [this] { btnDeleteLineBandClick(); });
    connect(btnAddColumn, &QPushButton::clicked, this, [this] { btnAddColumnClick(); });
    connect(btbDeleteColumnBand, &QPushButton::clicked, this, [this] { btbDeleteColumnBandClick(); });
    connect(btnPasteBand, &QPushButton::clicked, this, [this] { btnPasteBandClick(); });
    connect(btnShowasGraphic, &QPushButton::clicked, this, [this] { btnShowasGraphicClick(); });
}

bool TTableGraphicFrm::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == gridLookup && e->type() == QEvent::Resize) PlaceBands();
    if (chartView1 && Watched == chartView1 && e->type() == QEvent::MouseButtonDblClick) {
        ShowChartEditor(chart1, this);
        return true;
    }
    return QWidget::eventFilter(Watched, e);
}

void TTableGraphicFrm::PlaceBands()
{
    if (!FBand1 || !gridLookup) return;
    QHeaderView* h = gridLookup->horizontalHeader();
    // The columns begin after the row numbers and the frame. With 20 and 1 for these and columns
    // of 102, 130 and 64, the first caption lies at 21 with width 102, the second at 123 with
    // width 194.
    const int offset = gridLookup->verticalHeader()->width() + gridLookup->frameWidth();
    const int first = h->sectionSize(0);
    int rest = 0;
    for (int c = 1; c < FMatModel->columnCount(); ++c) rest += h->sectionSize(c);
    FBand1->setGeometry(offset, 0, first, FBand1->parentWidget()->height());
    FBand2->setGeometry(offset + first, 0, std::max(rest, 0), FBand2->parentWidget()->height());
}

// --- the chart ------------------------------------------------------------------------------------

void MakeChartBackTransparent(QChart* Chart)
{
    if (!Chart) return;
    Chart->setBackgroundBrush(Qt::transparent);
    Chart->setBackgroundPen(Qt::NoPen);
    Chart->setBackgroundRoundness(0);
    Chart->legend()->setBrush(Chart->backgroundBrush());
}

// Further calls do nothing. The chart is empty at first; its points come with the next
// DrawConversionGraph, which finds the output as series 0 and the modified output as series 1, so
// the order of adding counts.
void TTableGraphicFrm::ChartCreate()
{
    if (chart1) return;
    chart1 = new QChart();
    chart1->addSeries(new QLineSeries(chart1));
    chart1->addSeries(new QLineSeries(chart1));
    auto* x = new QValueAxis(chart1);
    auto* y = new QValueAxis(chart1);
    x->setMinorTickCount(1);
    chart1->addAxis(x, Qt::AlignBottom);
    chart1->addAxis(y, Qt::AlignLeft);
    // A series can attach only axes that the chart already has, and it needs both to be scaled by
    // them.
    for (QAbstractSeries* s : chart1->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart1->series()[0]->setName(QStringLiteral("Output"));
    chart1->series()[1]->setName(QStringLiteral("Modified"));
    ConfigureChart(chart1);
    chartView1 = NewChartView(chart1, cxGroupBox1);
    chartView1->setObjectName(QStringLiteral("chart1"));
    chartView1->viewport()->installEventFilter(this);
    chartView1->installEventFilter(this);
    cxGroupBox1->layout()->addWidget(chartView1);
}

// Runs on each change of the conversion model and does nothing until ChartCreate was called.
// FDrawing stops a call that arrives while one is running.
void TTableGraphicFrm::DrawConversionGraph()
{
    if (!chart1 || FDrawing) return;
    FDrawing = true;
    auto* x = static_cast<QValueAxis*>(chart1->axes(Qt::Horizontal).value(0));
    auto* y = static_cast<QValueAxis*>(chart1->axes(Qt::Vertical).value(0));
    double minX = 2147483647.0, maxX = -2147483647.0;
    bool any = false;
    for (const auto& r : FConvModel->Records())
        if (r[TableInput]) {
            minX = std::min(minX, *r[TableInput]);
            maxX = std::max(maxX, *r[TableInput]);
            any = true;
        }
    if (any)
        x->setRange(minX, maxX);
    else
        x->setRange(0, 0);
    auto* s0 = static_cast<QLineSeries*>(chart1->series()[0]);
    auto* s1 = static_cast<QLineSeries*>(chart1->series()[1]);
    QList<QPointF> p0, p1;
    double minY = 2147483647.0, maxY = -2147483647.0;
    // Points are taken in the grid's ascending order, since a line series joins them as they come;
    // in stored order the line could run back and forth.
    for (const auto& r : DisplayedRows()) {
        if (!r[TableInput]) continue;
        for (auto [column, list] : {std::pair{TableOutput, &p0}, std::pair{TableOutModified, &p1}})
            if (r[size_t(column)]) {
                list->append(QPointF(*r[TableInput], *r[size_t(column)]));
                minY = std::min(minY, *r[size_t(column)]);
                maxY = std::max(maxY, *r[size_t(column)]);
            }
    }
    s0->replace(p0);
    s1->replace(p1);
    if (!p0.isEmpty() || !p1.isEmpty()) {
        // Leaves 5 % of the span free above and below: outputs from 10 to 30 give an axis from 9
        // to 31. Without any point the axis keeps its last range.
        const double span = maxY - minY;
        y->setRange(minY - 0.05 * span, maxY + 0.05 * span);
    }
    FDrawing = false;
}

// Never below 0, since the search starts there: an empty table and one with outputs -5 and -2 both
// give 0.
double TTableGraphicFrm::MaxOut() const
{
    double m = 0;
    for (const auto& r : FConvModel->Records())
        if (r[TableOutput]) m = std::max(m, *r[TableOutput]);
    return m;
}

// --- linear page -------------------------------------------------------------------------------------

int TTableGraphicFrm::FocusedRecord() const
{
    // The grid's index belongs to the proxy; the result counts in the stored order of FConvModel,
    // -1 for no focus.
    const QModelIndex i = convGrid->currentIndex();
    return i.isValid() ? FConvProxy->mapToSource(i).row() : -1;
}

void TTableGraphicFrm::FocusRecord(int Record)
{
    if (Record < 0 || Record >= FConvModel->rowCount()) {
        convGrid->setCurrentIndex(QModelIndex());
        return;
    }
    convGrid->setCurrentIndex(FConvProxy->mapFromSource(FConvModel->index(Record, TableInput)));
}

std::vector<TNullableTableModel::TRecord> TTableGraphicFrm::DisplayedRows() const
{
    std::vector<TNullableTableModel::TRecord> rows;
    for (int r = 0; r < FConvProxy->rowCount(); ++r)
        rows.push_back(FConvModel->Records()[size_t(FConvProxy->mapToSource(FConvProxy->index(r, 0)).row())]);
    return rows;
}

void TTableGraphicFrm::addLineButtonClick()
{
    const int focused = FocusedRecord();
    // The new input is one above the focused one, so 5 gives 6. Without focus it repeats the last
    // row shown, which has the largest input, and an empty table starts at 0.
    double input = 0;
    if (focused >= 0)
        input = FConvModel->Value(focused, TableInput).value_or(0) + 1;
    else if (FConvProxy->rowCount() > 0)
        input = DisplayedRows().back()[TableInput].value_or(0);
    // Appended to the records; the proxy shows the row where its input belongs. The third value
    // stays missing, so the row adds no point to the modified series.
    FConvModel->InsertRecord(FConvModel->rowCount(), {input, 0.0, std::nullopt});
    FocusRecord(FConvModel->rowCount() - 1);
    cChanged = true;
}

void TTableGraphicFrm::buAddlineClick()
{
    // Directly after the focused record in stored order, or in front with input 0 when none is
    // focused. Record 1 with input 4 gets a new record 2 with input 5.
    const int at = FocusedRecord() + 1;
    // The record before the new one exists once the table has two records.
    const double input = FConvModel->rowCount() + 1 < 2 || at == 0 ? 0 : FConvModel->Value(at - 1, TableInput).value_or(0) + 1;
    FConvModel->InsertRecord(at, {input, 0.0, 0.0});
    FocusRecord(at);
    cChanged = true;
}

void TTableGraphicFrm::deleteLineButtonClick()
{
    const int focused = FocusedRecord();
    if (focused < 0) return;
    FConvModel->RemoveRecord(focused);
    DrawConversionGraph();
    cChanged = true;
}

void TTableGraphicFrm::buRemoveLineClick()
{
    const int focused = FocusedRecord();
    // Unlike the button, the menu keeps record 0 as well. That is the first stored record, not
    // always the top row of the grid.
    if (focused <= 0) return;
    FConvModel->RemoveRecord(focused);
    DrawConversionGraph();
    cChanged = true;
}

void TTableGraphicFrm::Copyfromclipboard1Click()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    const auto rows = ParseConversionPaste(text);
    // Text without a single number keeps the table.
    if (!rows) return;
    std::vector<TNullableTableModel::TRecord> records;
    for (const TConversionRow& r : *rows) records.push_back({r.Input, r.Output, std::nullopt});
    FConvModel->SetRecords(std::move(records));
    DrawConversionGraph();
    cChanged = true;
}

// The counterpart of ParseConversionPaste: rows in grid order, hidden columns left out, a missing
// value as an empty field. With ";" as list separator, 1.5 and 20 become "1.5;20".
QString TTableGraphicFrm::ConversionText(const TFormatSettings& Fs) const
{
    QString text;
    for (const auto& r : DisplayedRows()) {
        QStringList fields;
        for (int c : {TableInput, TableOutput})
            if (!convGrid->isColumnHidden(c)) fields << (r[size_t(c)] ? FloatToStr(*r[size_t(c)], Fs) : QString());
        text += fields.join(Fs.ListSeparator) + QStringLiteral("\r\n");
    }
    return text;
}

void TTableGraphicFrm::dxBarButton1Click() { QGuiApplication::clipboard()->setText(ConversionText()); }

// --- bilinear page ---------------------------------------------------------------------------------------

void TTableGraphicFrm::PopulateTVBandedView()
{
    auto* series = dynamic_cast<TExtCondWeather*>(Data);
    if (!series) return;
    const TDoubleMat& m = series->BiInterPolMat();
    BLI_Mat = TDoubleMat(m.Rows(), m.Cols());
    for (uint32_t r = 0; r < m.Rows(); ++r)
        for (uint32_t c = 0; c < m.Cols(); ++c) BLI_Mat.SetItem(r, c, m.GetItem(r, c));
    // One column for the first parameter and at least one for values, even for an empty matrix.
    const int cols = std::max(2, int(m.Cols()));
    std::vector<TNullableTableModel::TRecord> records;
    for (uint32_t r = 0; r < BLI_Mat.Rows(); ++r) {
        // Starts with missing values. The corner keeps its one, which shows blank and sorts record
        // 0 to the top.
        TNullableTableModel::TRecord rec(static_cast<size_t>(cols));
        for (uint32_t c = 0; c < BLI_Mat.Cols(); ++c)
            if (r != 0 || c != 0) rec[c] = BLI_Mat.GetItem(r, c);
        records.push_back(std::move(rec));
    }
    // Emptied first, because SetColumns resets the model and would bring the old records up under
    // the new columns for a moment.
    FMatModel->SetRecords({});
    FMatModel->SetColumns(MatrixHeaders(cols));
    FMatModel->SetRecords(std::move(records));
    for (int c = 2; c < cols; ++c) gridLookup->setColumnWidth(c, 64);
}

int TTableGraphicFrm::FocusedMatrixRecord() const
{
    const QModelIndex i = gridLookup->currentIndex();
    return i.isValid() ? FMatProxy->mapToSource(i).row() : -1;
}

int TTableGraphicFrm::FocusedMatrixColumn() const
{
    const QModelIndex i = gridLookup->currentIndex();
    // The proxy reorders rows only, so the column needs no mapping.
    return i.isValid() ? i.column() : -1;
}

void TTableGraphicFrm::FocusMatrixCell(int Record, int Column)
{
    gridLookup->setCurrentIndex(FMatProxy->mapFromSource(FMatModel->index(Record, Column)));
}

void TTableGraphicFrm::btnAddLineBandedClick()
{
    // All zeros, so the new line sorts by a first parameter of 0 until the user enters one. The
    // very first line is the parameter row instead, and its corner takes CornerMarker, which
    // data() hides and MatrixFromGrid skips.
    TNullableTableModel::TRecord rec(size_t(FMatModel->columnCount()), 0.0);
    if (FMatModel->rowCount() == 0) rec[0] = CornerMarker;
    FMatModel->InsertRecord(FMatModel->rowCount(), std::move(rec));
    cChanged = true;
}

void TTableGraphicFrm::btnDeleteLineBandClick()
{
    const int focused = FocusedMatrixRecord();
    // Record 0 holds the second parameter's values, without which the columns mean nothing; -1 is
    // no focus.
    if (focused <= 0) return;
    FMatModel->RemoveRecord(focused);
    cChanged = true;
}

void TTableGraphicFrm::btnAddColumnClick()
{
    FMatModel->AddColumn(QString(), 0.0);
    cChanged = true;
}

void TTableGraphicFrm::btbDeleteColumnBandClick()
{
    const int focused = FocusedMatrixColumn();
    if (focused <= 0) return;
    FMatModel->RemoveColumn(focused);
    cChanged = true;
}

void TTableGraphicFrm::CopyfromclipboardBandedViewMatClick()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    const auto lines = ParseMatrixPaste(text);
    int cols = 2;
    // The parameter row, known by its missing corner, sets the width: ";10;20;30" gives 4 columns.
    // If that line was dropped in parsing, the first one left starts with a number and the grid
    // gets 2 columns. Each line has at least one field, so front() is valid.
    if (!lines.empty() && !lines.front().front().has_value()) cols = std::max(2, int(lines.front().size()));
    std::vector<TNullableTableModel::TRecord> records;
    for (const auto& line : lines) {
        TNullableTableModel::TRecord rec(static_cast<size_t>(cols));
        // Fields beyond the columns of the parameter row have no second-parameter value.
        for (size_t f = 0; f < line.size() && f < size_t(cols); ++f) rec[f] = line[f];
        records.push_back(std::move(rec));
    }
    // The grid is replaced even when no line could be read, where the linear paste keeps its
    // table.
    FMatModel->SetRecords({});
    FMatModel->SetColumns(MatrixHeaders(cols));
    FMatModel->SetRecords(std::move(records));
    cChanged = true;
}

// Null when the grid has no record. Otherwise the records go over in stored order, not in the
// grid's, with 0 for a missing cell. The corner is not written, so CornerMarker never reaches the
// matrix.
std::unique_ptr<TDoubleMat> TTableGraphicFrm::MatrixFromGrid() const
{
    if (FMatModel->rowCount() == 0) return nullptr;
    auto m = std::make_unique<TDoubleMat>(uint32_t(FMatModel->rowCount()), uint32_t(FMatModel->columnCount()));
    for (int r = 0; r < FMatModel->rowCount(); ++r)
        for (int c = 0; c < FMatModel->columnCount(); ++c)
            if (r != 0 || c != 0) m->SetItem(uint32_t(r), uint32_t(c), FMatModel->Value(r, c).value_or(0));
    return m;
}

std::unique_ptr<QDialog> TTableGraphicFrm::ShowChartBilinearAsGraphics()
{
    // The dialog is a child of this frame and belongs to the returned pointer too, so the caller
    // must let it go before the frame is destroyed, or it is deleted twice.
    auto dlg = std::make_unique<QDialog>(this);
    dlg->setObjectName(QStringLiteral("BilinearGraphics"));
    dlg->resize(700, 700);
    auto* chart = new QChart();
    chart->setTitle(Data ? Data->GetDataName() : QString());
    QFont f = chart->titleFont();
    f.setPointSize(13);
    chart->setTitleFont(f);
    auto* x = new QValueAxis(chart);
    auto* y = new QValueAxis(chart);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Rows in the grid's order (ascending first parameter), row 0 first.
    std::vector<int> order;
    for (int r = 0; r < FMatProxy->rowCount(); ++r) order.push_back(FMatProxy->mapToSource(FMatProxy->index(r, 0)).row());
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    // One line for each value column, named by its second parameter. Record 0 = (none, 10, 20) and
    // record 1 = (1, 0.5, 0.6) give series "10" with the point (1, 0.5) and series "20" with (1,
    // 0.6).
    for (int c = 1; c < FMatModel->columnCount(); ++c) {
        auto* s = new QLineSeries(chart);
        s->setName(FloatToStr(FMatModel->Value(0, c).value_or(0)));
        for (int r : order) {
            if (r == 0) continue;
            const double px = FMatModel->Value(r, 0).value_or(0), py = FMatModel->Value(r, c).value_or(0);
            s->append(px, py);
            // The first point sets all four limits; starting from 0 would stretch the axes to the
            // origin. Without points they stay 0.
            if (!any) {
                minX = maxX = px;
                minY = maxY = py;
                any = true;
            }
            minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    x->setRange(minX, maxX);
    y->setRange(minY, maxY);
    ConfigureChart(chart);
    auto* l = new QVBoxLayout(dlg.get());
    auto* view = NewChartView(chart, dlg.get());
    view->setObjectName(QStringLiteral("BilinearChart"));
    l->addWidget(view);
    return dlg;
}

void TTableGraphicFrm::btnShowasGraphicClick()
{
    std::unique_ptr<QDialog> dlg = ShowChartBilinearAsGraphics();
    dlg->exec();
}

// --- the chart editor -------------------------------------------------------------------------------------

void ShowChartEditor(QChart* Chart, QWidget* Parent)
{
    // One editor at a time for the whole program: exec runs its own event loop, in which a second
    // double click can arrive.
    static bool open = false;
    if (!Chart || open) return;
    open = true;
    QDialog dlg(Parent);
    dlg.setObjectName(QStringLiteral("ChartEditor"));
    dlg.setWindowTitle(QStringLiteral("Edit chart"));
    auto* form = new QFormLayout(&dlg);
    auto* title = new QLineEdit(Chart->title(), &dlg);
    title->setObjectName(QStringLiteral("edTitle"));
    form->addRow(QStringLiteral("Title"), title);
    auto* legend = new QCheckBox(QStringLiteral("Show legend"), &dlg);
    legend->setObjectName(QStringLiteral("chbLegend"));
    legend->setChecked(Chart->legend()->isVisible());
    form->addRow(legend);
    std::vector<std::pair<QLineEdit*, QCheckBox*>> rows;
    for (QAbstractSeries* s : Chart->series()) {
        auto* name = new QLineEdit(s->name(), &dlg);
        auto* visible = new QCheckBox(QStringLiteral("Visible"), &dlg);
        visible->setChecked(s->isVisible());
        auto* row = new QHBoxLayout();
        row->addWidget(name, 1);
        row->addWidget(visible);
        form->addRow(QStringLiteral("Series"), row);
        rows.emplace_back(name, visible);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() == QDialog::Accepted) {
        Chart->setTitle(title->text());
        Chart->legend()->setVisible(legend->isChecked());
        const QList<QAbstractSeries*> series = Chart->series();
        // The list is read anew after the dialog, so the loop stops at the shorter of the two in
        // case series came or went meanwhile.
        for (qsizetype i = 0; i < series.size() && size_t(i) < rows.size(); ++i) {
            series[i]->setName(rows[size_t(i)].first->text());
            series[i]->setVisible(rows[size_t(i)].second->isChecked());
        }
    }
    // Has to be reached from each path after open = true, or no chart editor opens again.
    open = false;
}

}  // namespace kx
