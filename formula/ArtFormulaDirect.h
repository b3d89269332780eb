// The form in which the formula component runs compiled code: the stored
// 16-bit code decoded once into operations with their operands resolved
// (numbers, variable slots, function entries, jump targets), constant
// operands folded, and frequent pairs of instructions joined into one
// operation. The stored code stays what callers keep and hand back.
#pragma once

#include "formula/FormulaCalc.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TArtFormula;
struct TUserFunctionTable;

enum class TDirect : uint8_t {
    PushNum,     // k
    PushVar,     // slot a of the current formula
    PushGlobal,  // slot a of the global formula
    PushStr,     // string a
    PushExt,     // external variable named by string a
    Add,
    Sub,
    Mul,
    Div,
    Cmp,  // comparison kind
    // The right operand is the constant k.
    AddK,
    SubK,
    MulK,
    DivK,
    CmpK,
    // The right operand is the declared variable in slot a.
    AddV,
    SubV,
    MulV,
    DivV,
    CmpV,
    Jump,        // to operation target
    JumpIfZero,  // pops the condition
    CmpJump,     // comparison of the two top items; jumps when it fails
    CmpKJump,    // comparison of the top item with k; jumps when it fails
    Drop,
    Line,         // the current line is a
    Call0,        // fn without parameters
    Call,         // fn with a arguments
    CallN,        // fn with a variable number of arguments (the count is on the stack)
    Subroutine,   // subroutine a with target arguments
    MaxMin,       // MAX (kind 0) or MIN (kind 1) of the a top items, while the
                  // built-in revision is target
    Instruction,  // the stored instruction at code index a, run as stored
    Return,
};

enum TDirectCmp : uint8_t { dcLT, dcLE, dcGT, dcGE, dcEQ, dcNE };

struct TDirectOp {
    TDirect op = TDirect::Return;
    uint8_t kind = 0;
    int32_t a = 0;
    int32_t target = 0;
    int32_t next = 0;  // code index after the instructions this operation stands for
    double k = 0;
    const FTableItem* fn = nullptr;
};

// The operations of code on numbers alone, run on plain numbers with the top one
// in a register (RunFast). "Var"/"K" before the operator: a declared variable or
// the constant is pushed with the operation.
enum class TFast : uint8_t {
    PushK,
    PushV,
    Add,
    Sub,
    Mul,
    Div,
    AddK,
    SubK,
    MulK,
    DivK,
    AddV,
    SubV,
    MulV,
    DivV,
    VarAddK,
    VarSubK,
    VarMulK,
    VarDivK,
    KAddV,
    KSubV,
    KMulV,
    KDivV,
    Cmp,
    CmpK,
    CmpV,
    And,
    Or,
    Xor,
    Not,
    Neg,
    Jump,
    JumpIfZero,
    CmpJump,
    CmpKJump,
    VarCmpKJump,
    Drop,
    Line,
    Max2,  // MAX or MIN (kind 1) of two, while the built-in revision is target
    MaxMin,
    Call,   // a numeric body with a arguments
    Call0,  // a numeric body without parameters
    CallR,  // a numeric body with the running formula and a arguments (a variadic call's
            // count joined in)
    Return,
};

struct TFastOp {
    TFast op = TFast::Return;
    uint8_t kind = 0;
    int32_t a = 0;
    int32_t target = 0;  // fast operation of a jump; built-in revision of MAX and MIN
    int32_t from = 0;    // the direct operation it starts at (where the general run goes on)
    int32_t slot = 0;    // the declared variable of the Var/K forms
    double k = 0;
    const FTableItem* fn = nullptr;
};

// Fast code that is one call on constants ("Output(2;1)") or a call of a call without
// parameters ("SPOT(_)"): the bodies are called in place of the fast run's loop, with the
// same arguments in the same places and the same run state written.
struct TDirectShape {
    enum TKind : uint8_t { None, OnConstants, OfCall };
    TKind kind = None;
    int count = 0;               // the (outer) call's arguments
    int inner = 0;               // OfCall: the fast operation of the call giving the argument
    int call = 0;                // the fast operation of the (outer) call
    double args[kMaxNumericParams] = {};
};

struct TDirectCode {
    // The user functions it was made against (its calls point into them): another table
    // (an object's copy of a shared one) is translated again. Objects of one table that
    // run the same code string share one translation.
    const TUserFunctionTable* functions = nullptr;
    QString source;   // the code it was made from (shared, not copied)
    bool ok = false;  // false: bad code, not run
    int depth = 0;    // the most items the code has on the stack at once
    std::vector<TDirectOp> ops;
    std::vector<QString> strings;
    // The code works on numbers alone (numbers, declared variables, arithmetic,
    // comparisons, jumps, MAX and MIN, calls): while the variables it reads hold
    // numbers it runs on a stack of plain numbers (RunNumeric).
    bool numeric = false;
    std::vector<int32_t> varSlots;  // the declared variables it reads
    bool keepsVariables = false;    // numeric without calls: no run can write a variable
    // The same code on plain numbers alone, calls only to numeric bodies (empty: none).
    std::vector<TFastOp> fast;
    std::vector<int32_t> fastSlots;  // the declared variables it reads
    int fastLast = 0;                // 1 + the highest of fastSlots (0: none)
    TDirectShape shape;
};

// The deepest stack the numeric run keeps in place.
inline constexpr int kNumericDepth = 32;

}  // namespace kx
