// What a formula field may use, by the kind of field: the rows of the list of functions
// that its picker shows, and the symbols that its formula test registers. The formula
// library knows no project: the calculation-side objects of the later folders add their
// list sections and symbol set-ups per kind when they register (AddFunctionListSection,
// AddFormulaSymbolSetup); the library adds the fixed texts and orders the parts.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TKXArtExpression;
class TPersistent;

// The formula context kinds (stored as one byte, in this order).
enum TFlFrom : uint8_t {
    FlEco,
    FlTSFunc,
    FLEUnit,
    FLTransCapacity,
    FLTransLoss,
    FlTemperature,
    FlStorageLoss,
    FlStrategyPrio,
    FlStrategyMaxa,
    FlKeyFigures,
    FlTax,
    FlHeatPump,
    flFuels,
    flInletOutlet,
    flMarket,
    flSolar,
    flPVLosses,
    flEnvMethods,
    flStorageContent,
    flAddLineWizard,
};
inline constexpr int kFlFromCount = int(flAddLineWizard) + 1;

// The kinds of list rows.
enum TFunctionRowType : int32_t { frtHeader = 0, frtLine = 1, frtEntry = 2 };

struct TFunctionListRow {
    int32_t RecType = frtEntry;
    QString Function;     // the text to insert; a header's or line's text
    QString Unit;         // a unit, or a name belonging to the entry
    QString Description;  // for a time series: its name
    bool IsTSOrTSF = false;
};

class TFunctionListRows {
public:
    void Header(const QString& Text, const QString& Unit = QString()) { FRows.push_back({frtHeader, Text, Unit, {}, false}); }
    void Line(const QString& Text) { FRows.push_back({frtLine, Text, {}, {}, false}); }
    void Entry(const QString& Function, const QString& Unit = QString(), const QString& Description = QString(),
               bool IsTSOrTSF = false)
    {
        FRows.push_back({frtEntry, Function, Unit, Description, IsTSOrTSF});
    }
    const std::vector<TFunctionListRow>& Rows() const { return FRows; }
    int32_t Count() const { return int32_t(FRows.size()); }
    const TFunctionListRow& operator[](int32_t I) const { return FRows.at(size_t(I)); }
    void Clear() { FRows.clear(); }

private:
    std::vector<TFunctionListRow> FRows;
};

// A part of a kind's list, built from the current project; Item is the data item whose
// formula is edited (may be null).
using TFunctionListSection = std::function<void(TFunctionListRows& Rows, TPersistent* Item)>;
// A part of a kind's symbols, registered on the expression.
using TFormulaSymbolSetup = std::function<void(TKXArtExpression& Expr, TPersistent* Item)>;

// The parts run in ascending Order; a part of an order a kind has already replaces the
// earlier one (so registering again adds nothing twice). The library's own prefix
// entries ("ReqPriority", "PVdc") have order 0, the generic external conditions should
// have kExternalConditionsOrder; the standard functions always close a list.
inline constexpr int kExternalConditionsOrder = 10;
void AddFunctionListSection(TFlFrom Kind, int Order, TFunctionListSection Section);
void AddFormulaSymbolSetup(TFlFrom Kind, int Order, TFormulaSymbolSetup Setup);
// Forgets every part added (the end of the program, tests).
void ClearFormulaContexts();
// How many parts a kind has (tests, the census).
int FunctionListSectionCount(TFlFrom Kind);
int FormulaSymbolSetupCount(TFlFrom Kind);

// The sections "Math functions" and "Date and Time functions" that close every list.
void AddStandardFunctions(TFunctionListRows& Rows);
// The list of a kind. ForText: the list of ShowFunctionListForText, which has no rows
// for the add-line wizard.
TFunctionListRows BuildFunctionList(TFlFrom Kind, TPersistent* Item, bool ForText = false);
// Registers on Expr the symbols and functions that formulas of the kind may use.
void SetupFormulaContext(TFlFrom Kind, TKXArtExpression& Expr, TPersistent* Item);
// Compiles and evaluates Text with the kind's symbols in a fresh expression (with its
// data expression) and tells the user "Formula OK" or the error; gives the verdict.
// Silent: nothing is shown.
bool TestFormulaText(TFlFrom Kind, const QString& Text, TPersistent* Item, bool Silent = false);

}  // namespace kx
