/*
 * Keeps two ordered lists of callbacks for each formula kind: sections, which write rows of the
 * function list, and setups, which prepare an expression for formulas of that kind. Both live in
 * one process-wide table that the Add functions fill and ClearFormulaContexts empties.
 * BuildFunctionList and SetupFormulaContext run them in order and add what is built in here for
 * some kinds, and TestFormulaText tries a text on a temporary expression prepared the same way.
 * Listing a name and making it usable are separate steps, so a new variable needs both.
 */
#include "formula/FunctionList.h"

#include "formula/KXArtExpression.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kx {

namespace {

// Sorted by ascending order number with at most one part per number; AddPart keeps it so.
template <class F>
using TParts = std::vector<std::pair<int, F>>;

// The two lists are numbered independently: a section and a setup may share an order without
// replacing each other.
struct TFormulaContext {
    TParts<TFunctionListSection> Sections;
    TParts<TFormulaSymbolSetup> Setups;
};

// Built on the first call, so a registration made during static initialisation of another source
// file still finds the table ready.
std::array<TFormulaContext, kFlFromCount>& Contexts()
{
    static std::array<TFormulaContext, kFlFromCount> contexts;
    return contexts;
}

// at() throws std::out_of_range for a kind outside the table.
TFormulaContext& ContextOf(TFlFrom Kind) { return Contexts().at(size_t(Kind)); }

// Finds the first part whose order is not below Order, then replaces or inserts there. With parts
// at 10 and 30, order 20 goes between them, while a second 10 takes the place of the first. An
// empty callback is ignored, so it cannot remove a part, and the loops below can call every part
// without testing it.
template <class F>
void AddPart(TParts<F>& Parts, int Order, F Part)
{
    if (!Part) return;
    // A start-up of the program registers again: the part of an order is replaced.
    const auto at = std::lower_bound(Parts.begin(), Parts.end(), Order,
                                     [](const std::pair<int, F>& p, int o) { return p.first < o; });
    if (at != Parts.end() && at->first == Order)
        at->second = std::move(Part);
    else
        Parts.insert(at, {Order, std::move(Part)});
}

// The transmission-loss variables, after the external conditions.
void TransmissionLossVariables(TFunctionListRows& Rows, TPersistent*)
{
    Rows.Header(QStringLiteral("Transmission loss variables"));
    Rows.Entry(QStringLiteral("Cap(_)"), QString(), QStringLiteral("Returns the transmission capacity"));
}

// Writes no header of its own, so these rows continue whatever group the preceding section opened.
void TaxationVariables(TFunctionListRows& Rows, TPersistent*)
{
    Rows.Entry(QStringLiteral("ResultBeforeTax"), QString(), QStringLiteral("Result Before tax"));
    Rows.Entry(QStringLiteral("LossCarriedForward"), QString(), QStringLiteral("Loss carried forward"));
    Rows.Entry(QStringLiteral("Increment"), QString(), QStringLiteral("Increment"));
    Rows.Entry(QStringLiteral("FiscalYear"), QString(), QStringLiteral("Year "));
}

// The parts of the library itself for a kind, merged with the registered ones.
TParts<TFunctionListSection> SectionsOf(TFlFrom Kind)
{
    // A copy, so the built-in parts added below never enter the registered list or its count. On
    // an equal order the built-in part wins, since it is added last.
    TParts<TFunctionListSection> parts = ContextOf(Kind).Sections;
    switch (Kind) {
    case FlStrategyMaxa:
        // The template argument is spelled out because a lambda has its own type and deduction of
        // F would conflict with the list's.
        AddPart<TFunctionListSection>(parts, 0, [](TFunctionListRows& Rows, TPersistent*) {
            Rows.Entry(QStringLiteral("ReqPriority"), QString(), QStringLiteral("Priority of input requesting unit"));
        });
        break;
    case flPVLosses:
        AddPart<TFunctionListSection>(parts, 0, [](TFunctionListRows& Rows, TPersistent*) {
            Rows.Entry(QStringLiteral("PVdc"), QString(), QStringLiteral("Solar capacity before losses"));
        });
        break;
    case FLTransLoss:
        // The + 1 sorts this directly behind a section registered at kExternalConditionsOrder.
        AddPart<TFunctionListSection>(parts, kExternalConditionsOrder + 1, &TransmissionLossVariables);
        break;
    case FlTax:
        AddPart<TFunctionListSection>(parts, kExternalConditionsOrder + 1, &TaxationVariables);
        break;
    default:
        break;
    }
    return parts;
}

}  // namespace

void AddFunctionListSection(TFlFrom Kind, int Order, TFunctionListSection Section)
{
    AddPart(ContextOf(Kind).Sections, Order, std::move(Section));
}

void AddFormulaSymbolSetup(TFlFrom Kind, int Order, TFormulaSymbolSetup Setup)
{
    AddPart(ContextOf(Kind).Setups, Order, std::move(Setup));
}

// Drops the registered parts of every kind; the built-in sections and settings remain, as they are
// added anew on each use.
void ClearFormulaContexts()
{
    for (TFormulaContext& c : Contexts()) c = {};
}

// Counts registered sections only: a kind with just a built-in section reports 0 although its list
// shows that section's rows.
int FunctionListSectionCount(TFlFrom Kind) { return int(ContextOf(Kind).Sections.size()); }
int FormulaSymbolSetupCount(TFlFrom Kind) { return int(ContextOf(Kind).Setups.size()); }

// Writes descriptions only. Nothing here makes a function callable, so these texts have to be kept
// in step with the functions by hand.
void AddStandardFunctions(TFunctionListRows& Rows)
{
    Rows.Header(QStringLiteral("Math functions"));
    Rows.Entry(QStringLiteral("Min(function1;function2;function3;....)"), QString(),
               QStringLiteral("Minimum of passed functions"));
    Rows.Entry(QStringLiteral("Max(function1;function2;function3;....)"), QString(),
               QStringLiteral("Maximum of passed functions"));
    Rows.Entry(QStringLiteral("Avg(function1;function2;function3;....)"), QString(),
               QStringLiteral("Average of passed functions"));
    Rows.Entry(QStringLiteral("Sum(function1;function2;function3;....)"), QString(),
               QStringLiteral("Sum of passed functions"));
    Rows.Entry(QStringLiteral("Round(function;n)"), QString(),
               QStringLiteral("Round a function to a specific number of decimal places"));
    Rows.Entry(QStringLiteral("Trunc(function;n)"), QString(),
               QStringLiteral("Truncate a function to a specific number of decimal places"));
    Rows.Entry(QStringLiteral("If(expression;x;y)"), QString(),
               QStringLiteral("If expression is true, the function returns x, otherwise y"));
    Rows.Entry(QStringLiteral("Z(function;value1;value2)"), QString(), QStringLiteral("[see manual or onlinehelp]"));
    Rows.Entry(QStringLiteral("(function1[Comparison operator]function2)"), QString(),
               QStringLiteral("Boolean expression, returns 1 if expression is true and 0 if expression is false"));
    Rows.Line(QStringLiteral("In making the formula expression you are allowed to use standard arithmetic operators "
                             "(+.-,*,/,^) and "));
    Rows.Line(QStringLiteral("standard mathematical functions (abs, arctan, cos, exp, frac, int,ln, pi, round, sin, "
                             "sqr, sqrt, floor, ceil)"));
    Rows.Line(QStringLiteral("Comparison operators (=, <>, >, <, >=, <=)"));
    Rows.Header(QStringLiteral("Date and Time functions"));
    Rows.Entry(QStringLiteral("year(_), month(_), day(_), hour(_), minute(_)"), QString(),
               QStringLiteral("Returns corresponded part of date-time"));
    Rows.Entry(QStringLiteral("DayofWeek(_)"), QString(), QStringLiteral("Returns the day of the week, 1 = Monday, 7 = Sunday"));
    Rows.Entry(QStringLiteral("IsHoliday(_)"), QString(), QStringLiteral("Returns 1 = Holiday 0 = Not Holiday"));
}

// Rows specific to the kind come first, then the standard functions, then Step for the wizard.
// Item is handed through to the sections untouched. For the wizard, ForText gives an empty list,
// without even the standard functions.
TFunctionListRows BuildFunctionList(TFlFrom Kind, TPersistent* Item, bool ForText)
{
    TFunctionListRows rows;
    if (Kind == flAddLineWizard && ForText) return rows;
    for (const auto& [order, section] : SectionsOf(Kind)) section(rows, Item);
    AddStandardFunctions(rows);
    if (Kind == flAddLineWizard) {
        rows.Header(QStringLiteral("Step"));
        rows.Entry(QStringLiteral("Step(VALUE)"), QStringLiteral(" "), QStringLiteral("Increases with VALUE for every record"));
    }
    return rows;
}

// Expr is changed in place: registered setups run first, then the fixed settings of the kind,
// which therefore have the last word. A data expression has to be attached to Expr beforehand if
// it is to receive its settings too.
void SetupFormulaContext(TFlFrom Kind, TKXArtExpression& Expr, TPersistent* Item)
{
    // The loss variables read the storage while they are registered.
    if (Kind == FlStorageLoss) Expr.SetDataObj(Item);
    for (const auto& [order, setup] : ContextOf(Kind).Setups) setup(Expr, Item);
    switch (Kind) {
    case FLEUnit:
        Expr.SetPositiveValuesOnly(true);
        // The data expression is optional, hence the null test; when present it gets the same
        // restriction as the main one.
        if (TKXArtExpression* d = Expr.DataExpr()) d->SetPositiveValuesOnly(true);
        break;
    case FlStrategyMaxa:
        // Gives the name listed by SectionsOf for this kind a fixed value, so that formulas using
        // it can be evaluated.
        Expr.AddUserConstant(QStringLiteral("ReqPriority"), QStringLiteral("1"));
        break;
    case flPVLosses:
    case flEnvMethods:
    case flStorageContent:
        // For these kinds the object is set after the setups, so a setup that needs the item has
        // to use its own parameter, not the expression's data object.
        Expr.SetDataObj(Item);
        break;
    default:
        break;
    }
}

// Both expressions are local, so nothing registered for the test outlives the call. A setup that
// throws a standard exception makes the result false, just like a text that fails the test.
bool TestFormulaText(TFlFrom Kind, const QString& Text, TPersistent* Item, bool Silent)
{
    TKXArtExpression expr;
    TKXArtExpression data;
    // Attached before SetupFormulaContext runs, because that call looks for the data expression
    // when the kind is FLEUnit.
    expr.SetDataExpr(&data);
    expr.SetSilent(Silent);
    try {
        SetupFormulaContext(Kind, expr, Item);
        return expr.Test(Text);
    } catch (const std::exception&) {
        // Test has told the user already; nothing else may escape into the window.
        return false;
    }
}

}  // namespace kx
