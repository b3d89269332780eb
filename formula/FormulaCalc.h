// The value item of the formula language, the value stack with one routine per
// operator, and the function-body contract shared by built-in and user functions.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TArtFormula;
class TFormulaCalc;

// Errors of the formula component (compile errors, missing callbacks, bad code).
class FormulaException : public Exception {
public:
    using Exception::Exception;
};

enum TFormulaDataType : uint8_t { fdtnumber = 0, fdtstring = 1, fdtgetvar = 2 };

// One value: a number, a string, or an external variable (its name in str),
// which is fetched through the component's GetVarValue callback when read.
struct TCalcItem {
    double data = 0.0;
    QString str;
    TFormulaDataType typ = fdtnumber;
};

using PCalcItem = TCalcItem*;
using TCalcArray = std::vector<TCalcItem>;
using PCalcArray = TCalcArray*;
// Defaults of a function's parameters by position; fdtgetvar means "no default".
using TDefArray = std::array<TCalcItem, 256>;
using PDefArray = std::shared_ptr<const TDefArray>;

// A default list with the given items in its first positions and "no default"
// everywhere else.
PDefArray MakeDefArray(std::initializer_list<TCalcItem> items);
TCalcItem NoDefault();
// Every function body returns one of these; inline, so a body costs no call.
inline TCalcItem NumberItem(double value)
{
    TCalcItem i;
    i.data = value;
    return i;
}
inline TCalcItem StringItem(const QString& text)
{
    TCalcItem i;
    i.str = text;
    i.typ = fdtstring;
    return i;
}

// The body of a function: reads its arguments from the stack (the last one is
// item 0), neither pushes nor pops, and returns the result.
using pformulafunction = std::function<TCalcItem(TFormulaCalc&)>;

// A function body on numbers alone: the arguments in order (the first at args[0]),
// the result returned. It gives what the entry's general body gives for number
// arguments and touches neither the formula component nor its stack, so code on
// numbers calls it directly, without the value stack.
using TNumericBody = double (*)(void* context, const double* args);
// The most parameters a function with a numeric body takes.
inline constexpr int kMaxNumericParams = 8;
// A body on numbers alone that reads the formula object running it (what a general body
// reads through its value stack's parent): the arguments in order and their count (a
// function of any number of arguments gets the count of the call, not its count item).
// It gives what the entry's general body gives for number arguments, writes no variable
// and touches neither the value stack nor the run's state.
using TNumericCallBody = double (*)(void* context, TArtFormula& running, const double* args, int count);

struct FTableItem;
using PTableItem = FTableItem*;
// Entries keep their addresses: compiled code and callers refer to them.
using ATableItem = std::vector<std::unique_ptr<FTableItem>>;

// A built-in, user or module function.
struct FTableItem {
    QString name;             // upper case (a to z)
    int32_t paramcount = 0;   // -1: any number of arguments
    PDefArray defvalues;      // defaults by position, or none
    pformulafunction fun;
    TNumericBody numeric = nullptr;  // the same body on numbers alone, or none
    void* numericContext = nullptr;
    // The same body on numbers alone with the running formula, or none (beside fun, at
    // most kMaxNumericParams arguments; code on plain numbers calls it directly).
    TNumericCallBody numericCall = nullptr;
    void* numericCallContext = nullptr;
    bool module = false;      // the entry is a module whose members follow
    ATableItem funs;          // the members of a module
};

// dst = src, without touching the strings when both are numbers without one.
inline void CopyItem(TCalcItem& dst, const TCalcItem& src)
{
    if (src.typ == fdtnumber && src.str.isNull() && dst.str.isNull()) {
        dst.data = src.data;
        dst.typ = fdtnumber;
    } else {
        dst = src;
    }
}

void SetCalcItemNumber(TCalcItem& item, double value);
void SetCalcItemString(TCalcItem& item, const QString& text);
// Conversions of an item; strings are read with the process-wide number format.
double CalcItemToNumber(const TCalcItem& item, const TArtFormula* component);
QString CalcItemToString(const TCalcItem& item, const TArtFormula* component);
// As CalcItemToNumber, but a text that is not a number gives false instead of
// the conversion error; errors of callbacks still pass through.
bool TryCalcItemToNumber(const TCalcItem& item, const TArtFormula* component, double& value);

// The value stack of the evaluator. It only grows (by 200) and keeps its items
// between runs, so numeric evaluation allocates nothing.
class TFormulaCalc {
public:
    TFormulaCalc(int capacity, TArtFormula* parent);

    TArtFormula* Parent() const { return fParent; }
    int Num() const { return pos; }
    void Clear() { pos = 0; }
    void SetNum(int n) { pos = n; }

    void PushN(double n)
    {
        TCalcItem& it = Grow();
        it.data = n;
        it.typ = fdtnumber;
        if (!it.str.isNull())
            it.str = QString();
    }
    void PushS(const QString& s);
    void Push(const TCalcItem& x)
    {
        // The item may be one of the stack's own, which a growth moves.
        if (pos == max) {
            TCalcItem copy = x;
            Grow() = std::move(copy);
        } else {
            data[static_cast<size_t>(pos++)] = x;
        }
    }
    double PopN();
    QString PopS();
    void Pop(int n) { pos -= n; }
    double TopN() const { return ItemN(0); }
    QString TopS() const { return ItemS(0); }
    double ItemN(int i) const
    {
        const TCalcItem& it = *Item(i);
        return it.typ == fdtnumber ? it.data : CalcItemToNumber(it, fParent);
    }
    QString ItemS(int i) const;
    TCalcItem* Item(int i) { return &data[static_cast<size_t>(pos - 1 - i)]; }
    const TCalcItem* Item(int i) const { return &data[static_cast<size_t>(pos - 1 - i)]; }

    void Plus();
    void PlusS();
    void Minus();
    void Mult();
    void Division();
    void cDiv();
    void cMod();
    void Pow();
    void Uminus();
    void EQ();
    void NE();
    void LT();
    void LE();
    void GT();
    void GE();
    void cAND();
    void cOR();
    void cXOR();
    void cNOT();
    void bAND();
    void bOR();
    void bXOR();
    void bNOT();
    void bSHL();
    void bSHR();
    void Like();

    void DoFunction(const FTableItem& fun, int cnt, bool module, int addcnt);

private:
    friend class TArtFormula;  // its direct-dispatch loop works on the items in place

    // Room for n more items, grown by 200 as a push grows it.
    void Reserve(int n)
    {
        while (max - pos < n) {
            max += 200;
            data.resize(static_cast<size_t>(max));
        }
    }
    TCalcItem& Grow()
    {
        if (pos == max) {
            max += 200;
            data.resize(static_cast<size_t>(max));
        }
        return data[static_cast<size_t>(pos++)];
    }
    // Compares the two top items: -1, 0, 1, or 2 when unordered (NaN).
    int Compare();
    void SetResult(double v)
    {
        --pos;
        TCalcItem& it = data[static_cast<size_t>(pos - 1)];
        it.data = v;
        it.typ = fdtnumber;
        if (!it.str.isNull())
            it.str = QString();
    }

    int max;
    int pos = 0;
    TCalcArray data;
    TArtFormula* fParent;
};

// Truncation toward zero into a signed 64-bit integer; NaN and values outside
// the range give the smallest 64-bit integer, as the formula language defines.
int64_t FormulaTruncInt64(double x);

}  // namespace kx
