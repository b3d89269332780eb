// A small protected spreadsheet: a cell model that holds what was typed into each cell
// (a number, a text or a formula starting with "="), evaluates the formulas and shows
// the results in number formats; merged cells, bold and wrapped cells, blue frames and
// locked cells. Formulas know numbers, cell references ("D5"), + - * /, brackets and the
// functions PV, IRR and TriangleArea, arguments separated by ";". Failed evaluations
// show as a spreadsheet shows them ("#VALUE!", "#DIV/0!", "#NAME?", "#REF!").
// Main thread only.
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtWidgets/QTableView>

#include <functional>
#include <vector>

namespace kx {

// The result of a cell or a formula.
struct TSheetValue {
    enum TKind { Empty, Number, Text, Error };
    TKind Kind = Empty;
    double Num = 0;
    QString Str;  // the text, or the error's text

    static TSheetValue OfNumber(double V) { return {Number, V, {}}; }
    static TSheetValue OfText(const QString& S) { return {Text, 0, S}; }
    static TSheetValue OfError(const QString& S) { return {Error, 0, S}; }
    bool operator==(const TSheetValue&) const = default;
};

inline const QString kSheetValueError = QStringLiteral("#VALUE!");
inline const QString kSheetDivError = QStringLiteral("#DIV/0!");
inline const QString kSheetNameError = QStringLiteral("#NAME?");
inline const QString kSheetRefError = QStringLiteral("#REF!");
inline const QString kSheetNumError = QStringLiteral("#NUM!");
// The separator of a function's arguments.
inline constexpr QChar kSheetListSeparator = u';';

// The value of the cell at the 0-based row and column (an error value for a cell
// outside the sheet or one whose formula refers back to itself).
using TSheetLookup = std::function<TSheetValue(int Row, int Column)>;

// Evaluates Formula (without its "="); numbers in it are written with the program's
// decimal separator.
TSheetValue EvaluateSheetFormula(const QString& Formula, const TSheetLookup& Lookup);
// "A1" style name of the 0-based column ("A", ..., "Z", "AA").
QString SheetColumnName(int Column);
// A typed text as a number: the program's decimal separator, thousands separators in
// groups of three; false for anything else.
bool SheetTextToNumber(const QString& Text, double& Value);

enum class TSheetNumberFormat { General, Integer, TwoDecimals };  // "0" and "0.00"

struct TSheetCell {
    QString Input;  // as typed
    TSheetNumberFormat Format = TSheetNumberFormat::General;
    bool Bold = false;
    bool Wrap = false;
    int PointSize = 0;  // 0: the view's
    bool Framed = false;
    bool Locked = false;
};

class TDraftSheet : public QAbstractTableModel {
public:
    explicit TDraftSheet(QObject* Parent = nullptr);

    void Resize(int Rows, int Columns);
    TSheetCell& Cell(int Row, int Column);
    const TSheetCell& Cell(int Row, int Column) const;
    // Sets the cell's input and recalculates the sheet.
    void SetInput(int Row, int Column, const QString& Text);
    TSheetValue Value(int Row, int Column) const;
    // The text the cell shows.
    QString DisplayText(int Row, int Column) const;
    void Recalculate();

    // A protected sheet takes input only in unlocked cells.
    void SetProtected(bool Value) { FProtected = Value; }
    bool IsProtected() const { return FProtected; }
    struct TMerge {
        int Row, Column, Rows, Columns;
    };
    void Merge(int Row, int Column, int Rows, int Columns) { FMerges.push_back({Row, Column, Rows, Columns}); }
    const std::vector<TMerge>& Merges() const { return FMerges; }
    // Between a batch of changes: no recalculation until the batch ends.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // Column letters and row numbers, as a spreadsheet names its cells.
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    TSheetValue Evaluate(int Row, int Column, std::vector<char>& State);

    int FRows = 0, FColumns = 0;
    std::vector<TSheetCell> FCells;
    std::vector<TSheetValue> FValues;
    std::vector<TMerge> FMerges;
    bool FProtected = false;
    int FUpdating = 0;
};

// The sheet's view: no headers, no scroll bars, the model's merges as spans and its
// frames drawn as medium blue borders.
class TDraftSheetView : public QTableView {
public:
    explicit TDraftSheetView(QWidget* Parent = nullptr);
    void SetSheet(TDraftSheet* Sheet);
    TDraftSheet* Sheet() const { return FSheet; }
    // The merges applied as spans; the first column fitted to its cells outside merges;
    // rows with bigger or wrapped text fitted.
    void ApplyLayout();
    // The size that shows every cell without scrolling.
    QSize SheetSize() const;
    // Keys typed on a cell that takes no input do nothing (a list view would jump to a
    // cell whose text starts with them, and the next keys would land there).
    void keyboardSearch(const QString&) override {}

private:
    TDraftSheet* FSheet = nullptr;
};

}  // namespace kx
