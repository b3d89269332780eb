/*
 * Implements a small spreadsheet: a formula parser, a table model with inputs and results, and a
 * view that draws it. A new input makes the model evaluate the whole sheet; a formula gets other
 * cells through a lookup callback that leads back into Evaluate, so cells are computed in the
 * order they need each other. Errors travel as ordinary values through the arithmetic and are
 * shown as the cell's text. ApplyLayout measures the texts as they stand at the call, so it comes
 * after SetSheet and after the cells are filled; SheetSize then adds up the resulting widths and
 * heights.
 */
#include "compare/ui/DraftSheet.h"

#include "economy/EcoKeyFigures.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>

#include <cmath>
#include <numbers>

namespace kx {

namespace {

// Recursive descent over the formula text: expr = term {(+|-) term}; term = unary
// {(*|/) unary}; unary = {+|-} primary; primary = number | reference | name(args) |
// (expr).
class TFormulaParser {
public:
    // Keeps references to both arguments, so the text and the lookup must outlive the parser.
    // EvaluateSheetFormula meets this by using a parser for a single expression.
    TFormulaParser(const QString& Text, const TSheetLookup& Lookup) : FText(Text), FLookup(Lookup) {}

    // Parsing and calculating happen in one pass. A syntax error only sets FSyntax and parsing
    // goes on; here it replaces whatever value came out. Text left over after a complete
    // expression counts as one too, as in "1 2".
    TSheetValue Run()
    {
        TSheetValue v = Expr();
        SkipBlanks();
        if (!FSyntax && FPos < FText.size()) FSyntax = true;
        if (FSyntax) return TSheetValue::OfError(kSheetNameError);
        // A formula that shows an empty cell shows 0.
        return v.Kind == TSheetValue::Empty ? TSheetValue::OfNumber(0) : v;
    }

private:
    // Leaves FPos on the returned character, so a caller can consume it with ++FPos. At the end of
    // the text it returns the null character, which matches no operator or bracket.
    QChar Peek()
    {
        SkipBlanks();
        return FPos < FText.size() ? FText[FPos] : QChar();
    }
    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos].isSpace()) ++FPos;
    }
    bool Take(QChar C)
    {
        if (Peek() != C) return false;
        ++FPos;
        return true;
    }

    // Arithmetic on two operands: the first error wins, an empty cell counts as 0 and a
    // text only when it reads as a number.
    static bool AsNumber(const TSheetValue& V, double& N, TSheetValue& Err)
    {
        switch (V.Kind) {
        case TSheetValue::Empty: N = 0; return true;
        case TSheetValue::Number: N = V.Num; return true;
        case TSheetValue::Text:
            if (SheetTextToNumber(V.Str, N)) return true;
            Err = TSheetValue::OfError(kSheetValueError);
            return false;
        case TSheetValue::Error: Err = V; return false;
        }
        return false;
    }
    static TSheetValue Apply(QChar Op, const TSheetValue& A, const TSheetValue& B)
    {
        double x = 0, y = 0;
        TSheetValue err;
        if (!AsNumber(A, x, err) || !AsNumber(B, y, err)) return err;
        double r = 0;
        if (Op == u'+') r = x + y;
        else if (Op == u'-') r = x - y;
        else if (Op == u'*') r = x * y;
        else {
            // Tested before dividing, because the infinity or NaN would otherwise be reported
            // below as kSheetNumError.
            if (y == 0) return TSheetValue::OfError(kSheetDivError);
            r = x / y;
        }
        return std::isfinite(r) ? TSheetValue::OfNumber(r) : TSheetValue::OfError(kSheetNumError);
    }

    TSheetValue Expr()
    {
        TSheetValue v = Term();
        for (;;) {
            const QChar c = Peek();
            if (c != u'+' && c != u'-') return v;
            ++FPos;
            // Folding into v makes operators of equal rank work from the left: 8-3-2 gives 5, then
            // 3. Products are finished inside Term, so they bind tighter than sums.
            v = Apply(c, v, Term());
        }
    }
    TSheetValue Term()
    {
        TSheetValue v = Unary();
        for (;;) {
            const QChar c = Peek();
            if (c != u'*' && c != u'/') return v;
            ++FPos;
            v = Apply(c, v, Unary());
        }
    }
    TSheetValue Unary()
    {
        // A sign is calculated as 0 - x or 0 + x, so even a plus turns an empty cell into 0 and an
        // unreadable text into kSheetValueError. The recursion allows repeated signs: --3 is 3.
        if (Take(u'-')) return Apply(u'-', TSheetValue::OfNumber(0), Unary());
        if (Take(u'+')) return Apply(u'+', TSheetValue::OfNumber(0), Unary());
        return Primary();
    }
    TSheetValue Primary()
    {
        const QChar c = Peek();
        if (c == u'(') {
            ++FPos;
            TSheetValue v = Expr();
            if (!Take(u')')) FSyntax = true;
            return v;
        }
        if (c.isDigit() || c == FormatSettings().DecimalSeparator) return Number();
        if (c.isLetter()) return NameOrReference();
        FSyntax = true;
        return TSheetValue::OfError(kSheetNameError);
    }
    TSheetValue Number()
    {
        // \G ties the match to FPos; without it the search could find a number further on. With a
        // decimal comma, "1,5e3" is taken whole, becomes "1.5e3" and gives 1500.
        const QRegularExpression re(QStringLiteral("\\G[0-9]*(?:%1[0-9]*)?(?:[eE][+-]?[0-9]+)?")
                                        .arg(QRegularExpression::escape(FormatSettings().DecimalSeparator)));
        const QRegularExpressionMatch m = re.match(FText, FPos);
        QString digits = m.captured(0);
        FPos += digits.size();
        digits.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        bool ok = false;
        const double v = digits.toDouble(&ok);
        // The pattern can also match nothing or a lone decimal separator; the conversion rejects
        // both.
        if (!ok) FSyntax = true;
        return TSheetValue::OfNumber(v);
    }
    TSheetValue NameOrReference()
    {
        const qsizetype start = FPos;
        while (FPos < FText.size() && FText[FPos].isLetter()) ++FPos;
        const QString letters = FText.mid(start, FPos - start).toUpper();
        const qsizetype digitsStart = FPos;
        while (FPos < FText.size() && FText[FPos].isDigit()) ++FPos;
        if (FPos > digitsStart) {
            int column = 0;
            // Column letters count in base 26 with A as 1, and the lookup wants numbers from zero:
            // AB12 gives 1*26+2 = 28, so column 27 and row 11. Lower case works because the
            // letters were raised above.
            for (QChar l : letters) column = column * 26 + (l.unicode() - u'A' + 1);
            const int row = FText.mid(digitsStart, FPos - digitsStart).toInt();
            // Catches A0 and also a row number too large for int, which toInt returns as 0. A cell
            // beyond the sheet's edge is left to the lookup.
            if (row < 1) return TSheetValue::OfError(kSheetRefError);
            return FLookup(row - 1, column - 1);
        }
        // Letters without digits can only be a function name, so an opening bracket must follow.
        if (!Take(u'(')) {
            FSyntax = true;
            return TSheetValue::OfError(kSheetNameError);
        }
        std::vector<TSheetValue> args;
        if (!Take(u')')) {
            do args.push_back(Expr());
            while (Take(kSheetListSeparator));
            if (!Take(u')')) FSyntax = true;
        }
        return Call(letters, args);
    }

    static TSheetValue Call(const QString& Name, const std::vector<TSheetValue>& Args)
    {
        std::vector<double> n;
        // Checks the number of arguments, then converts them into n in order. The first one that
        // is no number ends the call with its error.
        auto numbers = [&](size_t Min, size_t Max, TSheetValue& Err) {
            if (Args.size() < Min || Args.size() > Max) {
                Err = TSheetValue::OfError(kSheetValueError);
                return false;
            }
            for (const TSheetValue& a : Args) {
                double x = 0;
                if (!AsNumber(a, x, Err)) return false;
                n.push_back(x);
            }
            return true;
        };
        TSheetValue err;
        if (Name == QLatin1String("PV")) {
            // PV(rate; periods; payment [; future value [; at the start]]).
            if (!numbers(3, 5, err)) return err;
            // Optional arguments left out become 0: no future value, and payment at the end of
            // each period.
            n.resize(5, 0.0);
            const double rate = n[0], periods = n[1], pmt = n[2], fv = n[3], type = n[4] != 0 ? 1 : 0;
            double pv = 0;
            // A zero rate needs its own formula because the general one divides by the rate. PV(0;
            // 10; -100) is 1000. At rate 0.1 over 2 periods with payment -100, q is 1.21 and the
            // result 210 / 1.21, about 173.55.
            if (rate == 0) pv = -(fv + pmt * periods);
            else {
                const double q = std::pow(1 + rate, periods);
                // Happens for a rate of -1 with positive periods, where the power is 0.
                if (q == 0) return TSheetValue::OfError(kSheetDivError);
                pv = -(fv + pmt * (1 + rate * type) * (q - 1) / rate) / q;
            }
            return std::isfinite(pv) ? TSheetValue::OfNumber(pv) : TSheetValue::OfError(kSheetNumError);
        }
        if (Name == QLatin1String("IRR")) {
            // IRR(investment; yearly income; years): the investment at the start of the
            // first year, the income at the end of each year.
            if (!numbers(3, 3, err)) return err;
            const double years = std::round(n[2]);
            // Beyond any planning period the yearly arrays would not fit in memory.
            if (years > 100000) return TSheetValue::OfError(kSheetNumError);
            // Zero or negative years give empty arrays, so the conversion to size_t never gets a
            // negative number and the first element is written only when it exists.
            const size_t len = years > 0 ? size_t(years) : 0;
            TCashFlowArrays a;
            a.Revenues.assign(len, n[1]);
            a.Investments.assign(len, 0.0);
            // The investment is entered as a positive amount and stored as a negative one, in the
            // first year only.
            if (len > 0) a.Investments[0] = -n[0];
            for (TCashFlowArray* z : {&a.OperationExpenditures, &a.Taxes, &a.DebtService, &a.Disbursements})
                z->assign(len, 0.0);
            const double rate = CalcInternalRateOfReturn(a, true, false);
            // These two results are markers, not rates, and must be caught before the number is
            // returned. As text they show in the cell, but a formula calculating with them gets
            // kSheetValueError.
            if (rate == kIRRAbove100) return TSheetValue::OfText(QStringLiteral("> 100 %"));
            if (rate == kIRRBelowMinus100) return TSheetValue::OfText(QStringLiteral("< -100 %"));
            return std::isfinite(rate) ? TSheetValue::OfNumber(rate) : TSheetValue::OfError(kSheetNumError);
        }
        // Half the product of two sides and the sine of the angle between them, in degrees: 3, 4
        // and 90 give 6.
        if (Name == QLatin1String("TRIANGLEAREA")) {
            if (!numbers(3, 3, err)) return err;
            return TSheetValue::OfNumber(0.5 * n[0] * n[1] * std::sin(n[2] * std::numbers::pi / 180));
        }
        return TSheetValue::OfError(kSheetNameError);
    }

    const QString& FText;
    const TSheetLookup& FLookup;
    qsizetype FPos = 0;
    bool FSyntax = false;
};

}  // namespace

TSheetValue EvaluateSheetFormula(const QString& Formula, const TSheetLookup& Lookup)
{
    return TFormulaParser(Formula, Lookup).Run();
}

// The reverse of the letter counting in formulas. There is no letter for zero, hence the i - 1 in
// each step: 25 gives Z, 26 AA and 27 AB.
QString SheetColumnName(int Column)
{
    QString s;
    for (int i = Column + 1; i > 0; i = (i - 1) / 26) s.prepend(QChar(u'A' + (i - 1) % 26));
    return s;
}

// Thousand separators are accepted only before groups of exactly three digits. With a point for
// thousands and a decimal comma, "1.234,5" is 1234.5, while "1.23" is no number and stays text in
// a cell.
bool SheetTextToNumber(const QString& Text, double& Value)
{
    const TFormatSettings& fs = FormatSettings();
    const QString t = Text.trimmed();
    const QString dec = QRegularExpression::escape(fs.DecimalSeparator);
    const QString thou = QRegularExpression::escape(fs.ThousandSeparator);
    const QRegularExpression re(QStringLiteral("^[+-]?(?:[0-9]{1,3}(?:%1[0-9]{3})+|[0-9]*)(?:%2[0-9]*)?(?:[eE][+-]?[0-9]+)?$")
                                    .arg(thou, dec));
    if (t.isEmpty() || !re.match(t).hasMatch()) return false;
    QString plain = t;
    // The thousand separators must go first: if they are points, a decimal point put in earlier
    // would be removed with them and "1.234,5" would become 12345.
    plain.remove(fs.ThousandSeparator);
    plain.replace(fs.DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    Value = plain.toDouble(&ok);
    return ok;
}

// ---- the model ------------------------------------------------------------------------------

TDraftSheet::TDraftSheet(QObject* Parent) : QAbstractTableModel(Parent) {}

// Discards all inputs, formats, values and merges. FValues always has the length of FCells, and
// both use the index Row * FColumns + Column; with 4 columns, row 2, column 1 is element 9.
void TDraftSheet::Resize(int Rows, int Columns)
{
    beginResetModel();
    FRows = Rows;
    FColumns = Columns;
    FCells.assign(size_t(Rows * Columns), TSheetCell());
    FValues.assign(FCells.size(), TSheetValue());
    FMerges.clear();
    endResetModel();
}

TSheetCell& TDraftSheet::Cell(int Row, int Column) { return FCells.at(size_t(Row * FColumns + Column)); }
const TSheetCell& TDraftSheet::Cell(int Row, int Column) const { return FCells.at(size_t(Row * FColumns + Column)); }

// While an update is open only the text is stored and the values stay as they were, which spares a
// full recalculation per cell when many are filled. The lock of a cell is not checked here, only
// in setData.
void TDraftSheet::SetInput(int Row, int Column, const QString& Text)
{
    Cell(Row, Column).Input = Text;
    if (!FUpdating) Recalculate();
}

// Updates may be nested; only the end of the outermost one recalculates.
void TDraftSheet::EndUpdate()
{
    if (--FUpdating == 0) Recalculate();
}

TSheetValue TDraftSheet::Value(int Row, int Column) const
{
    if (Row < 0 || Column < 0 || Row >= FRows || Column >= FColumns) return TSheetValue::OfError(kSheetRefError);
    return FValues[size_t(Row * FColumns + Column)];
}

// State per cell: 0 not evaluated, 1 being evaluated (a reference back to it is a
// cycle), 2 done.
TSheetValue TDraftSheet::Evaluate(int Row, int Column, std::vector<char>& State)
{
    if (Row < 0 || Column < 0 || Row >= FRows || Column >= FColumns) return TSheetValue::OfError(kSheetRefError);
    const size_t k = size_t(Row * FColumns + Column);
    if (State[k] == 2) return FValues[k];
    // With A1 "=B1" and B1 "=A1", evaluating A1 asks for B1, which asks for A1 again and gets this
    // error, so both cells show it. State 1 must therefore be set before the formula is evaluated.
    if (State[k] == 1) return TSheetValue::OfError(kSheetRefError);
    State[k] = 1;
    const QString& in = FCells[k].Input;
    TSheetValue v;
    double n = 0;
    // Only an equals sign as the very first character makes a formula; with a blank before it the
    // input is text.
    if (in.startsWith(QLatin1Char('=')))
        v = EvaluateSheetFormula(in.mid(1), [&](int R, int C) { return Evaluate(R, C, State); });
    else if (SheetTextToNumber(in, n)) v = TSheetValue::OfNumber(n);
    else if (!in.isEmpty()) v = TSheetValue::OfText(in);
    FValues[k] = v;
    State[k] = 2;
    return v;
}

// Starts with fresh states, so every cell is computed anew and just once, whatever order the
// references run in.
void TDraftSheet::Recalculate()
{
    std::vector<char> state(FCells.size(), 0);
    for (int r = 0; r < FRows; ++r)
        for (int c = 0; c < FColumns; ++c) Evaluate(r, c, state);
    // The whole sheet is reported because a change can reach any cell. An empty sheet has no valid
    // corner indexes to report.
    if (FRows > 0 && FColumns > 0) emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
}

QString TDraftSheet::DisplayText(int Row, int Column) const
{
    const TSheetValue v = Value(Row, Column);
    switch (v.Kind) {
    case TSheetValue::Empty: return {};
    case TSheetValue::Text:
    case TSheetValue::Error: return v.Str;
    case TSheetValue::Number: break;
    }
    // Cell is reached only for a number; a position outside the sheet has already returned as an
    // error text. The format changes the display only, and formulas keep using the full value.
    switch (Cell(Row, Column).Format) {
    case TSheetNumberFormat::Integer: return FormatFloat(QStringLiteral("0"), v.Num);
    case TSheetNumberFormat::TwoDecimals: return FormatFloat(QStringLiteral("0.00"), v.Num);
    case TSheetNumberFormat::General: break;
    }
    return FloatToStr(v.Num);
}

int TDraftSheet::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FRows; }
int TDraftSheet::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FColumns; }

QVariant TDraftSheet::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid()) return {};
    const TSheetCell& cell = Cell(Index.row(), Index.column());
    switch (Role) {
    case Qt::DisplayRole: return DisplayText(Index.row(), Index.column());
    // The editor gets the formula as typed, while the display role shows its result.
    case Qt::EditRole: return cell.Input;
    case Qt::FontRole: {
        if (!cell.Bold && cell.PointSize == 0) return {};
        QFont f;
        f.setBold(cell.Bold);
        if (cell.PointSize > 0) f.setPointSize(cell.PointSize);
        return f;
    }
    case Qt::TextAlignmentRole: {
        const TSheetValue v = Value(Index.row(), Index.column());
        const Qt::Alignment h = v.Kind == TSheetValue::Number ? Qt::AlignRight
                                : v.Kind == TSheetValue::Error ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
        return QVariant::fromValue(h | (cell.Wrap ? Qt::AlignTop : Qt::AlignVCenter));
    }
    default: return {};
    }
}

bool TDraftSheet::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    // The flags are tested again because setData can be called without going through the view's
    // editor. The change signal comes from the recalculation in SetInput.
    if (!Index.isValid() || Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable)) return false;
    SetInput(Index.row(), Index.column(), Value.toString());
    return true;
}

Qt::ItemFlags TDraftSheet::flags(const QModelIndex& Index) const
{
    if (!Index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Locked has an effect only while the sheet is protected.
    if (!FProtected || !Cell(Index.row(), Index.column()).Locked) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TDraftSheet::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole) return QAbstractTableModel::headerData(Section, Orientation, Role);
    return Orientation == Qt::Horizontal ? SheetColumnName(Section) : QString::number(Section + 1);
}

// ---- the view -------------------------------------------------------------------------------

namespace {

// Wraps the text of wrapped cells and draws the frames of framed ones.
class TDraftSheetDelegate : public QStyledItemDelegate {
public:
    TDraftSheetDelegate(TDraftSheetView* View) : QStyledItemDelegate(View), FView(View) {}
    // The base class uses this option for its size hint as well as for painting, so wrapped cells
    // also get the height they need when a row is fitted to its contents.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (FView->Sheet() && FView->Sheet()->Cell(Index.row(), Index.column()).Wrap)
            Option->features |= QStyleOptionViewItem::WrapText;
    }
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::paint(Painter, Option, Index);
        if (!FView->Sheet() || !FView->Sheet()->Cell(Index.row(), Index.column()).Framed) return;
        Painter->save();
        Painter->setPen(QPen(QColor(Qt::blue), 2));
        // The pen is 2 wide and centred on the line, so the rectangle is moved in by 1 to keep the
        // frame inside its cell. It is drawn after the base painting, which would otherwise cover
        // it.
        Painter->drawRect(Option.rect.adjusted(1, 1, -1, -1));
        Painter->restore();
    }

private:
    TDraftSheetView* FView;
};

}  // namespace

TDraftSheetView::TDraftSheetView(QWidget* Parent) : QTableView(Parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Without scroll bars the view has to be given the room that SheetSize returns for the whole
    // sheet to be visible.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    setItemDelegate(new TDraftSheetDelegate(this));
}

// The view does not take ownership of the sheet. It may be null, which the layout, size and
// drawing code allow for.
void TDraftSheetView::SetSheet(TDraftSheet* Sheet)
{
    FSheet = Sheet;
    setModel(Sheet);
}

// The order matters: the spans come first because the width loop asks for them, and the first
// column's width comes before the row heights because wrapped text needs more lines in a narrower
// column.
void TDraftSheetView::ApplyLayout()
{
    if (!FSheet) return;
    clearSpans();
    for (const TDraftSheet::TMerge& m : FSheet->Merges()) setSpan(m.Row, m.Column, m.Rows, m.Columns);
    // The first column as wide as its widest text outside merged cells.
    int width = horizontalHeader()->defaultSectionSize() / 2;
    for (int r = 0; r < FSheet->rowCount(); ++r) {
        // A heading merged across several columns has their joint width and must not widen the
        // first one.
        if (columnSpan(r, 0) > 1) continue;
        const TSheetCell& cell = FSheet->Cell(r, 0);
        QFont f = font();
        f.setBold(cell.Bold);
        if (cell.PointSize > 0) f.setPointSize(cell.PointSize);
        width = std::max(width, QFontMetrics(f).horizontalAdvance(FSheet->DisplayText(r, 0)) + 16);
    }
    setColumnWidth(0, width);
    // Only rows with a font size of their own or with wrapped, non-empty text are fitted; the
    // others keep their height.
    for (int r = 0; r < FSheet->rowCount(); ++r) {
        bool fit = false;
        for (int c = 0; c < FSheet->columnCount() && !fit; ++c)
            fit = FSheet->Cell(r, c).PointSize > 0 || (FSheet->Cell(r, c).Wrap && !FSheet->Cell(r, c).Input.isEmpty());
        if (fit) resizeRowToContents(r);
    }
}

// Adds the frame on both sides to the current widths and heights, so a later change of layout
// needs a new call. Without a sheet only the frame is left.
QSize TDraftSheetView::SheetSize() const
{
    int w = 2 * frameWidth(), h = 2 * frameWidth();
    if (FSheet) {
        for (int c = 0; c < FSheet->columnCount(); ++c) w += columnWidth(c);
        for (int r = 0; r < FSheet->rowCount(); ++r) h += rowHeight(r);
    }
    return {w, h};
}

}  // namespace kx
