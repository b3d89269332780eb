// Running compiled code by direct dispatch: the translation of the stored
// code into operations and the loop that runs them. Every operation has a
// path for numbers that works on the value stack in place; any other item
// takes the operator routine the stored code would call, in the same order,
// so results and errors are those of running the stored code.
#include "formula/ArtFormulaDirect.h"

#include "formula/ArtFormula.h"
#include "formula/FormulaFunctions.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace kx {

namespace {

int32_t DirectReadInt32(const char16_t* c)
{
    return static_cast<int32_t>(static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 16));
}

// Units of the instruction at i with its operands; 0 for an unknown opcode
// or operands beyond the end.
int InstructionLength(const char16_t* c, int n, int i)
{
    int len;
    switch (c[i]) {
    case u'!':
    case u'%':
    case u'&':
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'<':
    case u'=':
    case u'>':
    case u'@':
    case u'\\':
    case u'^':
    case u'|':
    case fc::Like:
    case fc::Return:
    case fc::BNot:
    case fc::BAnd:
    case fc::BOr:
    case fc::BXor:
    case fc::Shr:
    case fc::Shl:
    case fc::Drop:
    case fc::Xor:
    case fc::LE:
    case fc::GE:
    case fc::UMinus:
    case fc::NE: len = 1; break;
    case fc::Global:
    case fc::Member:
    case fc::Module:
    case fc::Var: len = 2; break;
    case fc::LineMark:
    case fc::Jump:
    case fc::If:
    case fc::Sub:
    case fc::Builtin:
    case fc::UserFunc: len = 3; break;
    case fc::ModuleCall: len = 4; break;
    case fc::Number: len = 5; break;
    case fc::String:
    case fc::ExtVar: {
        if (i + 2 >= n)
            return 0;
        const int32_t units = DirectReadInt32(c + i + 1);
        if (units < 0 || units > n)
            return 0;
        len = 3 + units;
        break;
    }
    default: return 0;
    }
    return i + len <= n ? len : 0;
}

// The operator routines that depend on their operands alone (no texts, no
// number format), so that constant operands can be combined in advance.
bool ApplyPureOperator(TFormulaCalc& c, char16_t op)
{
    switch (op) {
    case u'!': c.cNOT(); return true;
    case u'%': c.cMod(); return true;
    case u'&': c.cAND(); return true;
    case u'*': c.Mult(); return true;
    case u'+': c.Plus(); return true;
    case u'-': c.Minus(); return true;
    case u'/': c.Division(); return true;
    case u'<': c.LT(); return true;
    case u'=': c.EQ(); return true;
    case u'>': c.GT(); return true;
    case u'\\': c.cDiv(); return true;
    case u'^': c.Pow(); return true;
    case u'|': c.cOR(); return true;
    case fc::BNot: c.bNOT(); return true;
    case fc::BAnd: c.bAND(); return true;
    case fc::BOr: c.bOR(); return true;
    case fc::BXor: c.bXOR(); return true;
    case fc::Shr: c.bSHR(); return true;
    case fc::Shl: c.bSHL(); return true;
    case fc::Xor: c.cXOR(); return true;
    case fc::LE: c.LE(); return true;
    case fc::GE: c.GE(); return true;
    case fc::UMinus: c.Uminus(); return true;
    case fc::NE: c.NE(); return true;
    default: return false;
    }
}

bool IsUnary(char16_t op)
{
    return op == u'!' || op == fc::BNot || op == fc::UMinus;
}

int CompareKind(char16_t op)
{
    switch (op) {
    case u'<': return dcLT;
    case fc::LE: return dcLE;
    case u'>': return dcGT;
    case fc::GE: return dcGE;
    case u'=': return dcEQ;
    case fc::NE: return dcNE;
    default: return -1;
    }
}

// Comparison of two numbers as the operator routines give it (IEEE 754: a
// NaN operand makes all but "<>" false).
[[gnu::always_inline]] inline bool Compare(uint8_t kind, double x, double y)
{
    switch (kind) {
    case dcLT: return x < y;
    case dcLE: return x <= y;
    case dcGT: return x > y;
    case dcGE: return x >= y;
    case dcEQ: return x == y;
    default: return !(x == y);
    }
}

// The rare parts of the item helpers stay out of the run loop.
[[gnu::noinline]] void DropText(TCalcItem& it) { it.str = QString(); }
[[gnu::noinline]] void AssignItem(TCalcItem& dst, const TCalcItem& src) { dst = src; }
[[gnu::noinline]] void ClearText(QString& s) { s.clear(); }

[[gnu::always_inline]] inline void SetNumber(TCalcItem& it, double v)
{
    it.data = v;
    it.typ = fdtnumber;
    if (!it.str.isNull()) [[unlikely]]
        DropText(it);
}

// CopyItem with its string case out of line.
[[gnu::always_inline]] inline void CopyDirectItem(TCalcItem& dst, const TCalcItem& src)
{
    if (src.typ == fdtnumber && src.str.isNull() && dst.str.isNull()) [[likely]] {
        dst.data = src.data;
        dst.typ = fdtnumber;
    } else {
        AssignItem(dst, src);
    }
}

// A body's result, released only when it holds a string (see TakeResult).
union TResultSlot {
    TCalcItem item;
    TResultSlot() {}
    ~TResultSlot() {}
};

// Moves a body's result that is not a plain number into its place, and ends it.
[[gnu::noinline]] void TakeResult(TCalcItem& dst, TCalcItem& r)
{
    dst.data = r.data;
    dst.typ = r.typ;
    dst.str = std::move(r.str);
    r.~TCalcItem();
}

// Most runs have no module name to forget.
[[gnu::always_inline]] inline void ForgetText(QString& s)
{
    if (!s.isNull()) [[unlikely]]
        ClearText(s);
}

TDirect WithConstant(TDirect op)
{
    return static_cast<TDirect>(static_cast<int>(op) + 5);
}
TDirect WithVariable(TDirect op)
{
    return static_cast<TDirect>(static_cast<int>(op) + 10);
}

// The items a call takes off the stack before it leaves its result: its
// arguments with the count of a variadic call and the extra items below (the
// dummy of a call without parameters is pushed first and taken again), or -1
// when that cannot be known before running.
int CallTakes(const char16_t* c, int n, int i, int count, int extra, const std::vector<uint8_t>& targeted,
              const std::vector<int32_t>& previous)
{
    if (count == 0)
        return extra;  // the dummy is pushed first
    if (count != 65535)
        return count + extra;
    // The count is the number the instruction before pushed (module paths in
    // between do not touch the stack); no jump may land after that number.
    int p = previous[static_cast<size_t>(i)];
    if (targeted[static_cast<size_t>(i)])
        return -1;
    while (p >= 0 && (c[p] == fc::Module || c[p] == fc::Member)) {
        if (targeted[static_cast<size_t>(p)])
            return -1;
        p = previous[static_cast<size_t>(p)];
    }
    if (p < 0 || c[p] != fc::Number)
        return -1;
    double v;
    std::memcpy(&v, c + p + 1, sizeof v);
    // Each counted argument took an instruction of its own, so no true count exceeds the
    // code's length (a 16-bit bound here refused calls the compiler had accepted).
    if (!(v >= 0 && v <= n) || std::trunc(v) != v)
        return -1;
    return static_cast<int>(v) + 1 + extra;
}

// Whether every instruction finds the items it takes on the stack, on every
// path through the code, counted from the height at which the code starts.
// Compiled code always does; code changed by hand may not, and would then
// read and write outside the stack.
bool StackStaysWithin(const char16_t* c, int n, const std::vector<uint8_t>& targeted,
                      const std::vector<int32_t>& previous, int& deepest)
{
    deepest = 0;
    std::vector<int32_t> depth(static_cast<size_t>(n) + 1, -1);
    std::vector<int32_t> work{0};
    depth[0] = 0;
    auto reach = [&](int at, int d) {
        if (at >= n)
            return true;  // the run ends
        int32_t& known = depth[static_cast<size_t>(at)];
        if (known < 0) {
            known = d;
            work.push_back(at);
            return true;
        }
        return known == d;
    };
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        const int d = depth[static_cast<size_t>(i)];
        deepest = std::max(deepest, d + 1);  // a call without parameters pushes a dummy first
        const int next = i + InstructionLength(c, n, i);
        int takes = 0, leaves = 0;
        switch (c[i]) {
        case fc::Number:
        case fc::String:
        case fc::ExtVar:
        case fc::Var:
        case fc::Global: leaves = 1; break;
        case u'!':
        case fc::BNot:
        case fc::UMinus: takes = leaves = 1; break;
        case fc::Drop: takes = 1; break;
        case fc::LineMark:
        case fc::Module:
        case fc::Member: break;
        case fc::Return: continue;
        case fc::Jump:
            if (!reach(DirectReadInt32(c + i + 1), d))
                return false;
            continue;
        case fc::If:
            if (d < 1 || !reach(DirectReadInt32(c + i + 1), d - 1))
                return false;
            takes = 1;
            break;
        case fc::Builtin:
        case fc::UserFunc:
            takes = CallTakes(c, n, i, c[i + 2], 0, targeted, previous);
            leaves = 1;
            break;
        case fc::ModuleCall:
            takes = CallTakes(c, n, i, c[i + 3], c[i + 2], targeted, previous);
            leaves = 1;
            break;
        case fc::Sub:
            takes = c[i + 2];
            leaves = 1;
            break;
        default:  // the operators with two operands
            takes = 2;
            leaves = 1;
            break;
        }
        if (takes < 0 || d < takes || !reach(next, d - takes + leaves))
            return false;
        deepest = std::max(deepest, d - takes + leaves);
    }
    return true;
}

bool IsFastCall(const TFastOp& f)
{
    return f.op == TFast::Call || f.op == TFast::Call0 || f.op == TFast::CallR;
}

// The arguments a fast call takes off the stack.
int FastCallCount(const TFastOp& f)
{
    return f.op == TFast::Call0 ? 0 : f.a;
}

// One call on constants, or a call of one argument given by a call without parameters,
// then the end (see TDirectShape).
void FindShape(TDirectCode& d)
{
    const std::vector<TFastOp>& f = d.fast;
    // The run ends at the first return (the code's own end follows it).
    size_t n = 0;
    while (n < f.size() && f[n].op != TFast::Return)
        ++n;
    if (n == f.size() || n < 1 || !IsFastCall(f[n - 1]))
        return;
    ++n;  // with the return
    TDirectShape s;
    s.call = static_cast<int>(n - 2);
    s.count = FastCallCount(f[n - 2]);
    if (n == 3 && s.count == 1 && IsFastCall(f[0]) && FastCallCount(f[0]) == 0) {
        s.kind = TDirectShape::OfCall;
        s.inner = 0;
    } else if (static_cast<size_t>(s.count) == n - 2 && s.count <= kMaxNumericParams) {
        for (int i = 0; i < s.count; ++i) {
            if (f[static_cast<size_t>(i)].op != TFast::PushK)
                return;
            s.args[i] = f[static_cast<size_t>(i)].k;
        }
        s.kind = TDirectShape::OnConstants;
    } else {
        return;
    }
    d.shape = s;
}

// The code on plain numbers, where every operation has a form there: numbers,
// declared variables, arithmetic, comparisons, the logical operators, jumps, MAX
// and MIN in place, calls of numeric bodies. An operation whose operand a jump
// may land on between them stays apart.
void BuildFast(TDirectCode& d, const char16_t* c)
{
    const std::vector<TDirectOp>& ops = d.ops;
    if (d.depth + 1 > kNumericDepth)
        return;
    std::vector<uint8_t> landing(ops.size() + 1, 0);
    for (const TDirectOp& op : ops)
        if (op.op == TDirect::Jump || op.op == TDirect::JumpIfZero || op.op == TDirect::CmpJump ||
            op.op == TDirect::CmpKJump)
            landing[static_cast<size_t>(op.target)] = 1;
    std::vector<TFastOp> fast;
    std::vector<int32_t> fastOf(ops.size() + 1, 0);
    auto slotOf = [&](int32_t slot) {
        if (std::find(d.fastSlots.begin(), d.fastSlots.end(), slot) == d.fastSlots.end())
            d.fastSlots.push_back(slot);
    };
    auto shifted = [](TFast base, TDirect op, TDirect first) {
        return static_cast<TFast>(static_cast<int>(base) + static_cast<int>(op) - static_cast<int>(first));
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        const TDirectOp& o = ops[i];
        fastOf[i] = static_cast<int32_t>(fast.size());
        TFastOp f;
        f.from = static_cast<int32_t>(i);
        f.kind = o.kind;
        f.a = o.a;
        f.k = o.k;
        f.fn = o.fn;
        f.target = o.target;
        const TDirectOp* next = i + 1 < ops.size() && !landing[i + 1] ? &ops[i + 1] : nullptr;
        switch (o.op) {
        case TDirect::PushNum:
            if (next && next->op >= TDirect::AddV && next->op <= TDirect::DivV) {
                f.op = shifted(TFast::KAddV, next->op, TDirect::AddV);
                f.slot = next->a;
                slotOf(next->a);
                fastOf[++i] = static_cast<int32_t>(fast.size());
            } else {
                f.op = TFast::PushK;
            }
            break;
        case TDirect::PushVar:
            slotOf(o.a);
            f.slot = o.a;
            if (next && next->op >= TDirect::AddK && next->op <= TDirect::DivK) {
                f.op = shifted(TFast::VarAddK, next->op, TDirect::AddK);
                f.k = next->k;
                fastOf[++i] = static_cast<int32_t>(fast.size());
            } else if (next && next->op == TDirect::CmpKJump) {
                f.op = TFast::VarCmpKJump;
                f.kind = next->kind;
                f.k = next->k;
                f.target = next->target;
                fastOf[++i] = static_cast<int32_t>(fast.size());
            } else {
                f.op = TFast::PushV;
            }
            break;
        case TDirect::Add:
        case TDirect::Sub:
        case TDirect::Mul:
        case TDirect::Div: f.op = shifted(TFast::Add, o.op, TDirect::Add); break;
        case TDirect::AddK:
        case TDirect::SubK:
        case TDirect::MulK:
        case TDirect::DivK: f.op = shifted(TFast::AddK, o.op, TDirect::AddK); break;
        case TDirect::AddV:
        case TDirect::SubV:
        case TDirect::MulV:
        case TDirect::DivV:
            f.op = shifted(TFast::AddV, o.op, TDirect::AddV);
            f.slot = o.a;
            slotOf(o.a);
            break;
        case TDirect::Cmp: f.op = TFast::Cmp; break;
        case TDirect::CmpK: f.op = TFast::CmpK; break;
        case TDirect::CmpV:
            f.op = TFast::CmpV;
            f.slot = o.a;
            slotOf(o.a);
            break;
        case TDirect::Jump: f.op = TFast::Jump; break;
        case TDirect::JumpIfZero: f.op = TFast::JumpIfZero; break;
        case TDirect::CmpJump: f.op = TFast::CmpJump; break;
        case TDirect::CmpKJump: f.op = TFast::CmpKJump; break;
        case TDirect::Drop: f.op = TFast::Drop; break;
        case TDirect::Line: f.op = TFast::Line; break;
        case TDirect::MaxMin: f.op = o.a == 2 ? TFast::Max2 : TFast::MaxMin; break;
        case TDirect::Call0:
        case TDirect::Call: {
            const int count = o.op == TDirect::Call0 ? 0 : o.a;
            if (o.fn->module || o.fn->paramcount != count)
                return;
            if (o.fn->numeric) {
                f.op = o.op == TDirect::Call0 ? TFast::Call0 : TFast::Call;
            } else if (o.fn->numericCall && count <= kMaxNumericParams) {
                f.op = TFast::CallR;
                f.a = count;
            } else {
                return;
            }
            break;
        }
        case TDirect::CallN: {
            // A function of any number of arguments with its count pushed just before, as
            // the compiler writes it: the count is joined into the call (the general run
            // goes on from the count's push).
            if (!o.fn->numericCall || o.fn->module || o.fn->paramcount != -1 || landing[i] || fast.empty() ||
                fast.back().op != TFast::PushK || fast.back().from + 1 != static_cast<int32_t>(i))
                return;
            TFastOp& count = fast.back();
            if (!(count.k >= 0 && count.k <= kMaxNumericParams && std::trunc(count.k) == count.k))
                return;
            count.op = TFast::CallR;
            count.a = static_cast<int32_t>(count.k);
            count.fn = o.fn;
            continue;
        }
        case TDirect::Instruction:
            switch (c[o.a]) {
            case u'&': f.op = TFast::And; break;
            case u'|': f.op = TFast::Or; break;
            case fc::Xor: f.op = TFast::Xor; break;
            case u'!': f.op = TFast::Not; break;
            case fc::UMinus: f.op = TFast::Neg; break;
            default: return;
            }
            break;
        case TDirect::Return: f.op = TFast::Return; break;
        default: return;
        }
        fast.push_back(f);
    }
    fastOf[ops.size()] = static_cast<int32_t>(fast.size());
    for (TFastOp& f : fast)
        if (f.op == TFast::Jump || f.op == TFast::JumpIfZero || f.op == TFast::CmpJump || f.op == TFast::CmpKJump ||
            f.op == TFast::VarCmpKJump)
            f.target = fastOf[static_cast<size_t>(f.target)];
    for (const int32_t slot : d.fastSlots)
        d.fastLast = std::max(d.fastLast, slot + 1);
    d.fast = std::move(fast);
    FindShape(d);
}

}  // namespace

namespace {

// A thread's translations of the code strings it ran, for the table they were made
// against: the objects a run makes for every period run the code strings the compiler
// shares between them (a text compiled once per thread and set of symbols).
struct TTranslated {
    QString Source;  // held: the same data is the same code
    std::weak_ptr<const TUserFunctionTable> Table;
    uint64_t Stamp = 0;
    uint32_t Builtins = 0;
    std::shared_ptr<const TDirectCode> Code;
};

constexpr size_t kMaxTranslated = 256;

std::vector<TTranslated>& ThreadTranslations()
{
    thread_local std::vector<TTranslated> translated;
    return translated;
}

// The kept translation of Code against Table, or null.
std::shared_ptr<const TDirectCode> KeptTranslation(const QString& Code,
                                                   const std::shared_ptr<TUserFunctionTable>& Table)
{
    if (Code.isEmpty()) return nullptr;
    const uint32_t revision = BuiltinRevision();
    for (const TTranslated& t : ThreadTranslations())
        if (t.Source.isSharedWith(Code) && !t.Table.owner_before(Table) && !Table.owner_before(t.Table) &&
            t.Stamp == Table->Stamp && t.Builtins == revision)
            return t.Code;
    return nullptr;
}

void KeepTranslation(const QString& Code, const std::shared_ptr<TUserFunctionTable>& Table, uint32_t Revision,
                     const std::shared_ptr<const TDirectCode>& Made)
{
    // A string without data of its own (a literal) shares it with none.
    if (Code.isEmpty() || !QString(Code).data_ptr().d_ptr() || !Made->ok) return;
    std::vector<TTranslated>& kept = ThreadTranslations();
    if (kept.size() >= kMaxTranslated) kept.clear();
    kept.push_back({Code, Table, Table->Stamp, Revision, Made});
}

}  // namespace

std::shared_ptr<const TDirectCode> TArtFormula::Translate(const QString& code)
{
    const uint32_t revision = BuiltinRevision();
    auto d = std::make_shared<TDirectCode>();
    d->functions = FUser.get();
    d->source = code;
    const char16_t* c = reinterpret_cast<const char16_t*>(code.utf16());
    const int n = static_cast<int>(code.size());

    // Instruction boundaries and jump targets. Code that does not decode, or
    // jumps into an instruction, is bad code.
    std::vector<uint8_t> boundary(static_cast<size_t>(n) + 1, 0), targeted(static_cast<size_t>(n) + 1, 0);
    std::vector<int32_t> targets, previous(static_cast<size_t>(n) + 1, -1);
    for (int i = 0, last = -1; i < n;) {
        const int len = InstructionLength(c, n, i);
        if (len == 0)
            return d;
        boundary[static_cast<size_t>(i)] = 1;
        previous[static_cast<size_t>(i)] = last;
        if (c[i] == fc::Jump || c[i] == fc::If)
            targets.push_back(DirectReadInt32(c + i + 1));
        last = i;
        i += len;
    }
    boundary[static_cast<size_t>(n)] = 1;
    for (const int32_t t : targets) {
        if (t < 0 || (t < n && !boundary[static_cast<size_t>(t)]))
            return d;
        if (t <= n)
            targeted[static_cast<size_t>(t)] = 1;
    }
    if (!StackStaysWithin(c, n, targeted, previous, d->depth))
        return d;

    std::vector<TDirectOp>& ops = d->ops;
    // Per operation: a jump may land on it. An operation may take in the
    // instruction after it unless that one is a jump target.
    std::vector<uint8_t> landing;
    std::vector<int32_t> firstOp(static_cast<size_t>(n) + 1, 0);
    auto last = [&](TDirect k) { return !ops.empty() && ops.back().op == k; };
    auto lastTwoNumbers = [&] {
        return ops.size() >= 2 && ops.back().op == TDirect::PushNum && ops[ops.size() - 2].op == TDirect::PushNum &&
               !landing.back();
    };
    for (int i = 0; i < n;) {
        const int len = InstructionLength(c, n, i);
        const int next = i + len;
        const bool target = targeted[static_cast<size_t>(i)];
        firstOp[static_cast<size_t>(i)] = static_cast<int32_t>(ops.size());
        const char16_t opc = c[i];
        TDirectOp o;
        o.next = next;
        auto add = [&](TDirect op) {
            o.op = op;
            ops.push_back(o);
            landing.push_back(target);
        };
        // Takes this instruction into the last operation.
        auto join = [&](TDirect op) {
            ops.back().op = op;
            ops.back().next = next;
        };
        // Constant operands: the routine's own result, unless it raises (left
        // to run time).
        auto fold = [&]() -> bool {
            const bool unary = IsUnary(opc);
            if (target || !(unary ? last(TDirect::PushNum) : lastTwoNumbers()))
                return false;
            TFormulaCalc scratch(4, this);
            if (!unary)
                scratch.PushN(ops[ops.size() - 2].k);
            scratch.PushN(ops.back().k);
            try {
                if (!ApplyPureOperator(scratch, opc))
                    return false;
            } catch (const std::exception&) {
                return false;
            }
            const TCalcItem& r = *scratch.Item(0);
            if (r.typ != fdtnumber)
                return false;
            if (!unary) {
                ops.pop_back();
                landing.pop_back();
            }
            ops.back().k = r.data;
            ops.back().next = next;
            return true;
        };
        auto call = [&](const FTableItem* fn, char16_t count, int builtin) {
            o.fn = fn;
            if (count == 0) {
                add(TDirect::Call0);
            } else if (count != 65535) {
                o.a = count;
                add(TDirect::Call);
            } else if ((builtin == biMAX || builtin == biMIN) && !target && last(TDirect::PushNum) &&
                       ops.back().k >= 1 && ops.back().k <= 65534 && std::trunc(ops.back().k) == ops.back().k &&
                       HasBuiltinBody(*fn, builtin)) {
                TDirectOp& p = ops.back();
                p.a = static_cast<int32_t>(p.k);
                p.kind = builtin == biMIN ? 1 : 0;
                p.target = static_cast<int32_t>(revision);
                p.fn = fn;
                join(TDirect::MaxMin);
            } else {
                add(TDirect::CallN);
            }
        };
        switch (opc) {
        case fc::Number:
            std::memcpy(&o.k, c + i + 1, sizeof o.k);
            add(TDirect::PushNum);
            break;
        case fc::String:
        case fc::ExtVar:
            o.a = static_cast<int32_t>(d->strings.size());
            d->strings.emplace_back(reinterpret_cast<const QChar*>(c + i + 3), len - 3);
            add(opc == fc::String ? TDirect::PushStr : TDirect::PushExt);
            break;
        case fc::Var:
        case fc::Global:
            o.a = c[i + 1];
            add(opc == fc::Var ? TDirect::PushVar : TDirect::PushGlobal);
            break;
        case u'+':
        case u'-':
        case u'*':
        case u'/': {
            if (fold())
                break;
            const TDirect op = opc == u'+'   ? TDirect::Add
                               : opc == u'-' ? TDirect::Sub
                               : opc == u'*' ? TDirect::Mul
                                             : TDirect::Div;
            if (!target && last(TDirect::PushNum))
                join(WithConstant(op));
            else if (!target && last(TDirect::PushVar))
                join(WithVariable(op));
            else
                add(op);
            break;
        }
        case u'<':
        case u'=':
        case u'>':
        case fc::LE:
        case fc::GE:
        case fc::NE: {
            if (fold())
                break;
            const auto kind = static_cast<uint8_t>(CompareKind(opc));
            if (!target && (last(TDirect::PushNum) || last(TDirect::PushVar))) {
                ops.back().kind = kind;
                join(last(TDirect::PushNum) ? TDirect::CmpK : TDirect::CmpV);
            } else {
                o.kind = kind;
                add(TDirect::Cmp);
            }
            break;
        }
        case fc::If:
            o.target = DirectReadInt32(c + i + 1);
            if (!target && (last(TDirect::CmpK) || last(TDirect::Cmp))) {
                ops.back().target = o.target;
                join(last(TDirect::CmpK) ? TDirect::CmpKJump : TDirect::CmpJump);
            } else {
                add(TDirect::JumpIfZero);
            }
            break;
        case fc::Jump:
            o.target = DirectReadInt32(c + i + 1);
            add(TDirect::Jump);
            break;
        case fc::Drop: add(TDirect::Drop); break;
        case fc::LineMark:
            o.a = DirectReadInt32(c + i + 1);
            add(TDirect::Line);
            break;
        case fc::Return: add(TDirect::Return); break;
        case fc::Sub:
            o.a = c[i + 1];
            o.target = c[i + 2];
            add(TDirect::Subroutine);
            break;
        case fc::Builtin:
            if (c[i + 1] < kBuiltinCount) {
                call(&BuiltinFunctions()[c[i + 1]], c[i + 2], c[i + 1]);
            } else {
                o.a = i;
                add(TDirect::Instruction);
            }
            break;
        case fc::UserFunc:
            // Entries never move nor go away; an index beyond the list stays
            // an instruction (its error, or a function registered later).
            if (static_cast<size_t>(c[i + 1]) < userfunc().size()) {
                call(userfunc()[c[i + 1]].get(), c[i + 2], -1);
            } else {
                o.a = i;
                add(TDirect::Instruction);
            }
            break;
        default:
            if (fold())
                break;
            o.a = i;
            add(TDirect::Instruction);
            break;
        }
        i = next;
    }
    firstOp[static_cast<size_t>(n)] = static_cast<int32_t>(ops.size());
    TDirectOp end;
    end.next = n;
    ops.push_back(end);
    for (TDirectOp& op : ops)
        if (op.op == TDirect::Jump || op.op == TDirect::JumpIfZero || op.op == TDirect::CmpJump ||
            op.op == TDirect::CmpKJump)
            op.target = firstOp[static_cast<size_t>(std::min(op.target, n))];
    d->numeric = d->depth + 1 <= kNumericDepth;
    for (const TDirectOp& op : ops) {
        switch (op.op) {
        case TDirect::PushVar:
        case TDirect::AddV:
        case TDirect::SubV:
        case TDirect::MulV:
        case TDirect::DivV:
        case TDirect::CmpV:
            if (std::find(d->varSlots.begin(), d->varSlots.end(), op.a) == d->varSlots.end())
                d->varSlots.push_back(op.a);
            break;
        case TDirect::PushNum:
        case TDirect::Add:
        case TDirect::Sub:
        case TDirect::Mul:
        case TDirect::Div:
        case TDirect::Cmp:
        case TDirect::AddK:
        case TDirect::SubK:
        case TDirect::MulK:
        case TDirect::DivK:
        case TDirect::CmpK:
        case TDirect::Jump:
        case TDirect::JumpIfZero:
        case TDirect::CmpJump:
        case TDirect::CmpKJump:
        case TDirect::Drop:
        case TDirect::Line:
        case TDirect::Call0:
        case TDirect::Call:
        case TDirect::MaxMin:
        case TDirect::Return: break;
        default: d->numeric = false; break;
        }
    }
    d->keepsVariables = d->numeric && std::none_of(ops.begin(), ops.end(), [](const TDirectOp& op) {
        return op.op == TDirect::Call0 || op.op == TDirect::Call;
    });
    BuildFast(*d, c);
    d->ok = true;
    return d;
}

// Runs the operations; -1 at the end, else (step mode was switched on by a
// callback) the code index from which the stored code runs on.
//
// The stack pointer is kept in locals, and the top item, while it is a
// number, in a register (its place on the stack is kept, not written). Both
// are handed back to the value stack before anything else works on it
// (operator routines, function bodies, stored instructions, errors).
__attribute__((always_inline)) inline int TArtFormula::RunDirect(const TDirectCode& code, int from)
{
#define KX_INLINE __attribute__((always_inline))
    const TDirectOp* const ops = code.ops.data();
    const TDirectOp* op = ops + from;
    TFormulaCalc& c = C;
    // Room for the deepest stack the code builds, so that pushes need no check.
    c.Reserve(code.depth);
    TCalcItem* base = c.data.data();
    TCalcItem* sp = base + c.pos;  // one past the top item
    double acc = 0;
    bool inAcc = false;  // the top item is the number acc

    auto flush = [&]() KX_INLINE {
        if (inAcc) {
            SetNumber(sp[-1], acc);
            inAcc = false;
        }
    };
    auto save = [&]() KX_INLINE {
        flush();
        c.pos = static_cast<int>(sp - base);
    };
    auto load = [&]() KX_INLINE {
        base = c.data.data();
        sp = base + c.pos;
    };
    auto reserve = [&]() KX_INLINE -> TCalcItem& { return *sp++; };
    auto pushNumber = [&](double v) KX_INLINE {
        if (inAcc)
            SetNumber(sp[-1], acc);
        reserve();
        acc = v;
        inAcc = true;
    };
    auto pushItem = [&](const TCalcItem& v) KX_INLINE {
        if (v.typ == fdtnumber && v.str.isNull()) {
            pushNumber(v.data);
        } else {
            flush();
            CopyDirectItem(reserve(), v);
        }
    };
    // The top item as a number, when it is one.
    auto topNumber = [&](double& x) KX_INLINE {
        if (inAcc) {
            x = acc;
            return true;
        }
        x = sp[-1].data;
        return sp[-1].typ == fdtnumber;
    };
    auto variable = [&](int slot) KX_INLINE -> const TCalcItem& {
        if (static_cast<size_t>(slot) >= pformula->values.size()) {
            save();
            throw ERangeError();
        }
        return pformula->values[static_cast<size_t>(slot)];
    };
    using Routine = void (TFormulaCalc::*)();
    static constexpr Routine routines[] = {&TFormulaCalc::LT, &TFormulaCalc::LE, &TFormulaCalc::GT,
                                           &TFormulaCalc::GE, &TFormulaCalc::EQ, &TFormulaCalc::NE};
    auto routine = [&](Routine r) KX_INLINE {
        save();
        (c.*r)();
        load();
    };
    // Two operands on the stack.
    auto binary = [&](auto f, Routine r) KX_INLINE {
        double y;
        if (topNumber(y) && sp[-2].typ == fdtnumber) {
            acc = f(sp[-2].data, y);
            inAcc = true;
            --sp;
        } else {
            routine(r);
        }
    };
    // The right operand is the constant of the operation.
    auto withConstant = [&](auto f, Routine r) KX_INLINE {
        double x;
        if (topNumber(x)) {
            acc = f(x, op->k);
            inAcc = true;
        } else {
            SetNumber(reserve(), op->k);
            routine(r);
        }
    };
    // The right operand is a declared variable.
    auto withVariable = [&](auto f, Routine r) KX_INLINE {
        const TCalcItem& v = variable(op->a);
        double x;
        if (v.typ == fdtnumber && topNumber(x)) {
            acc = f(x, v.data);
            inAcc = true;
        } else {
            flush();
            CopyDirectItem(reserve(), v);
            routine(r);
        }
    };
    // A body's result in place of its first argument (all arguments on the stack).
    auto call = [&](int args) KX_INLINE {
        save();
        FLastFunction = op->fn;
        FParamCount = op->fn->paramcount;
        TResultSlot slot;
        TCalcItem& r = *new (&slot.item) TCalcItem(op->fn->fun(c));
        load();
        TCalcItem& dst = sp[-args];
        sp -= args - 1;
        if (r.typ == fdtnumber && r.str.isNull() && dst.str.isNull()) [[likely]] {
            // A number without a string holds nothing to release.
            acc = r.data;
            inAcc = true;
        } else {
            TakeResult(dst, r);
        }
    };
#undef KX_INLINE
    const auto add = [](double x, double y) { return x + y; };
    const auto sub = [](double x, double y) { return x - y; };
    const auto mul = [](double x, double y) { return x * y; };
    const auto div = [](double x, double y) { return x / y; };
    const auto cmp = [&op](double x, double y) { return Compare(op->kind, x, y) ? 1.0 : 0.0; };
    for (;;) {
        switch (op->op) {
        case TDirect::PushNum: pushNumber(op->k); break;
        case TDirect::PushVar: pushItem(variable(op->a)); break;
        case TDirect::PushGlobal:
            if (static_cast<size_t>(op->a) >= formula.values.size()) {
                save();
                throw ERangeError();
            }
            pushItem(formula.values[static_cast<size_t>(op->a)]);
            break;
        case TDirect::PushStr:
        case TDirect::PushExt: {
            flush();
            TCalcItem& it = reserve();
            it.str = code.strings[static_cast<size_t>(op->a)];
            it.typ = op->op == TDirect::PushStr ? fdtstring : fdtgetvar;
            break;
        }
        case TDirect::Add: binary(add, &TFormulaCalc::Plus); break;
        case TDirect::Sub: binary(sub, &TFormulaCalc::Minus); break;
        case TDirect::Mul: binary(mul, &TFormulaCalc::Mult); break;
        case TDirect::Div: binary(div, &TFormulaCalc::Division); break;
        case TDirect::Cmp: binary(cmp, routines[op->kind]); break;
        case TDirect::AddK: withConstant(add, &TFormulaCalc::Plus); break;
        case TDirect::SubK: withConstant(sub, &TFormulaCalc::Minus); break;
        case TDirect::MulK: withConstant(mul, &TFormulaCalc::Mult); break;
        case TDirect::DivK: withConstant(div, &TFormulaCalc::Division); break;
        case TDirect::CmpK: withConstant(cmp, routines[op->kind]); break;
        case TDirect::AddV: withVariable(add, &TFormulaCalc::Plus); break;
        case TDirect::SubV: withVariable(sub, &TFormulaCalc::Minus); break;
        case TDirect::MulV: withVariable(mul, &TFormulaCalc::Mult); break;
        case TDirect::DivV: withVariable(div, &TFormulaCalc::Division); break;
        case TDirect::CmpV: withVariable(cmp, routines[op->kind]); break;
        case TDirect::Jump: op = ops + op->target; continue;
        case TDirect::JumpIfZero: {
            double v;
            if (topNumber(v)) {
                --sp;
                inAcc = false;
            } else {
                save();
                v = c.PopN();
                load();
            }
            if (v == 0) {
                op = ops + op->target;
                continue;
            }
            break;
        }
        case TDirect::CmpJump:
        case TDirect::CmpKJump: {
            const bool withK = op->op == TDirect::CmpKJump;
            double x, y = op->k;
            bool holds;
            if (withK ? topNumber(x) : topNumber(y) && sp[-2].typ == fdtnumber) {
                if (!withK)
                    x = sp[-2].data;
                holds = Compare(op->kind, x, y);
                sp -= withK ? 1 : 2;
                inAcc = false;
            } else {
                if (withK)
                    SetNumber(reserve(), op->k);
                save();
                (c.*routines[op->kind])();
                holds = c.PopN() != 0;
                load();
            }
            if (!holds) {
                op = ops + op->target;
                continue;
            }
            break;
        }
        case TDirect::Drop:
            --sp;
            inAcc = false;
            break;
        case TDirect::Line:
            lines = op->a;
            xlines = 0;
            break;
        case TDirect::Call0:
            ForgetText(FModuleName);
            flush();
            SetNumber(reserve(), 0);  // the dummy argument
            call(1);
            if (Step) {
                save();
                return op->next;
            }
            break;
        case TDirect::Call:
            ForgetText(FModuleName);
            call(op->a);
            if (Step) {
                save();
                return op->next;
            }
            break;
        case TDirect::MaxMin: {
            ForgetText(FModuleName);
            flush();
            const int count = op->a;
            bool numbers = sp - count >= base && static_cast<uint32_t>(op->target) == BuiltinRevision();
            for (int j = 1; numbers && j <= count; ++j)
                numbers = sp[-j].typ == fdtnumber;
            if (!numbers) {
                SetNumber(reserve(), op->k);
                goto variadic;
            }
            // The values in delivery order (last argument first), as the
            // body's running extremes take them.
            double mx = sp[-1].data, mn = mx;
            for (int j = 2; j <= count; ++j) {
                const double v = sp[-j].data;
                if (std::isnan(v) || std::isnan(mx)) {
                    mx = mn = std::numeric_limits<double>::quiet_NaN();
                } else {
                    if (v > mx)
                        mx = v;
                    if (v < mn)
                        mn = v;
                }
            }
            FLastFunction = op->fn;
            FParamCount = op->fn->paramcount;
            FGetVarCount = count;
            FGetVarNext = count + 1;
            FExpandedNext = -1;
            sp -= count - 1;
            SetNumber(sp[-1], op->kind ? mn : mx);
            break;
        }
        case TDirect::CallN:
            ForgetText(FModuleName);
        variadic:
            save();
            c.DoFunction(*op->fn, 65535, false, 0);
            load();
            if (Step)
                return op->next;
            break;
        case TDirect::Subroutine:
            save();
            CallSub(op->a, op->target);
            load();
            if (Step)
                return op->next;
            break;
        case TDirect::Instruction: {
            const QString& s = code.source;
            save();
            ExecuteInstruction(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<int>(s.size()), op->a);
            load();
            if (Step)
                return op->next;
            break;
        }
        case TDirect::Return: save(); return -1;
        default: __builtin_unreachable();
        }
        ++op;
    }
}

// Numeric code on a stack of plain numbers: the same operations in the same order as
// RunDirect's paths for numbers, so the same results, without the value stack's items.
// What is not a plain number (a variable holding a text, a call's result that is not
// a number, a built-in MAX or MIN changed since the translation) hands the numbers to
// the value stack, and RunDirect goes on from there.
int TArtFormula::RunNumeric(const TDirectCode& code)
{
    // The declared variables the code reads, all numbers.
    auto variablesFit = [this, &code]() __attribute__((always_inline)) {
        const std::vector<TCalcItem>& values = pformula->values;
        for (const int32_t slot : code.varSlots) {
            if (static_cast<size_t>(slot) >= values.size())
                return false;
            const TCalcItem& v = values[static_cast<size_t>(slot)];
            if (v.typ != fdtnumber || !v.str.isNull())
                return false;
        }
        return true;
    };
    if (!variablesFit())
        return RunDirect(code);
    TFormulaCalc& c = C;
    c.Reserve(code.depth);
    const int pos0 = c.pos;
    const TCalcItem* vars = pformula->values.data();
    const TDirectOp* const ops = code.ops.data();
    const TDirectOp* op = ops;
    double st[kNumericDepth];
    double* sp = st;  // one past the top
    // The numbers onto the value stack, above what it held at the start.
    auto handOver = [&]() __attribute__((always_inline)) {
        TCalcItem* base = c.data.data() + pos0;
        const int h = static_cast<int>(sp - st);
        for (int i = 0; i < h; ++i)
            SetNumber(base[i], st[i]);
        c.pos = pos0 + h;
    };
    auto general = [&](const TDirectOp* at) {
        handOver();
        return RunDirect(code, static_cast<int>(at - ops));
    };
    // Direct threading: each operation jumps straight to the next one's code.
#define KX_NEXT                                                                                                      \
    do {                                                                                                             \
        ++op;                                                                                                        \
        goto* labels[static_cast<size_t>(op->op)];                                                                   \
    } while (false)
#define KX_JUMP                                                                                                      \
    do {                                                                                                             \
        op = ops + op->target;                                                                                       \
        goto* labels[static_cast<size_t>(op->op)];                                                                   \
    } while (false)
    static void* const labels[] = {
        &&PushNum, &&PushVar, &&Other,  &&Other,      &&Other,   &&Add,      &&Sub,  &&Mul,  &&Div,
        &&Cmp,     &&AddK,    &&SubK,   &&MulK,       &&DivK,    &&CmpK,     &&AddV, &&SubV, &&MulV,
        &&DivV,    &&CmpV,    &&Jump,   &&JumpIfZero, &&CmpJump, &&CmpKJump, &&Drop, &&Line, &&Call,
        &&Call,    &&Other,   &&Other,  &&MaxMin,     &&Other,   &&Return};
    static_assert(sizeof labels / sizeof labels[0] == static_cast<size_t>(TDirect::Return) + 1);
    goto* labels[static_cast<size_t>(op->op)];
PushNum:
    *sp++ = op->k;
    KX_NEXT;
PushVar:
    *sp++ = vars[op->a].data;
    KX_NEXT;
Add:
    sp[-2] = sp[-2] + sp[-1];
    --sp;
    KX_NEXT;
Sub:
    sp[-2] = sp[-2] - sp[-1];
    --sp;
    KX_NEXT;
Mul:
    sp[-2] = sp[-2] * sp[-1];
    --sp;
    KX_NEXT;
Div:
    sp[-2] = sp[-2] / sp[-1];
    --sp;
    KX_NEXT;
Cmp:
    sp[-2] = Compare(op->kind, sp[-2], sp[-1]) ? 1.0 : 0.0;
    --sp;
    KX_NEXT;
AddK:
    sp[-1] = sp[-1] + op->k;
    KX_NEXT;
SubK:
    sp[-1] = sp[-1] - op->k;
    KX_NEXT;
MulK:
    sp[-1] = sp[-1] * op->k;
    KX_NEXT;
DivK:
    sp[-1] = sp[-1] / op->k;
    KX_NEXT;
CmpK:
    sp[-1] = Compare(op->kind, sp[-1], op->k) ? 1.0 : 0.0;
    KX_NEXT;
AddV:
    sp[-1] = sp[-1] + vars[op->a].data;
    KX_NEXT;
SubV:
    sp[-1] = sp[-1] - vars[op->a].data;
    KX_NEXT;
MulV:
    sp[-1] = sp[-1] * vars[op->a].data;
    KX_NEXT;
DivV:
    sp[-1] = sp[-1] / vars[op->a].data;
    KX_NEXT;
CmpV:
    sp[-1] = Compare(op->kind, sp[-1], vars[op->a].data) ? 1.0 : 0.0;
    KX_NEXT;
Jump:
    KX_JUMP;
JumpIfZero:
    if (*--sp == 0)
        KX_JUMP;
    KX_NEXT;
CmpJump: {
    const bool holds = Compare(op->kind, sp[-2], sp[-1]);
    sp -= 2;
    if (!holds)
        KX_JUMP;
    KX_NEXT;
}
CmpKJump:
    if (!Compare(op->kind, *--sp, op->k))
        KX_JUMP;
    KX_NEXT;
Drop:
    --sp;
    KX_NEXT;
Line:
    lines = op->a;
    xlines = 0;
    KX_NEXT;
MaxMin: {
    ForgetText(FModuleName);
    const int count = op->a;
    if (static_cast<uint32_t>(op->target) != BuiltinRevision() || sp - count < st)
        return general(op);
    // In delivery order (last argument first), as RunDirect takes them.
    double mx = sp[-1], mn = mx;
    for (int j = 2; j <= count; ++j) {
        const double v = sp[-j];
        if (std::isnan(v) || std::isnan(mx)) {
            mx = mn = std::numeric_limits<double>::quiet_NaN();
        } else {
            if (v > mx)
                mx = v;
            if (v < mn)
                mn = v;
        }
    }
    FLastFunction = op->fn;
    FParamCount = op->fn->paramcount;
    FGetVarCount = count;
    FGetVarNext = count + 1;
    FExpandedNext = -1;
    sp -= count - 1;
    sp[-1] = op->kind ? mn : mx;
    KX_NEXT;
}
Call: {
    ForgetText(FModuleName);
    int args = op->a;
    if (op->op == TDirect::Call0) {
        *sp++ = 0;  // the dummy argument
        args = 1;
    }
    handOver();
    FLastFunction = op->fn;
    FParamCount = op->fn->paramcount;
    TResultSlot slot;
    TCalcItem& r = *new (&slot.item) TCalcItem(op->fn->fun(c));
    // The result in place of the first argument, as RunDirect puts it; the items
    // below it, which a body may have touched, are read back.
    TCalcItem* base = c.data.data();
    const int at = c.pos - args;
    bool numbers = at >= pos0 && r.typ == fdtnumber && r.str.isNull() && base[at].str.isNull();
    for (int i = pos0; numbers && i < at; ++i)
        numbers = base[i].typ == fdtnumber && base[i].str.isNull();
    if (!numbers || !variablesFit()) {
        TCalcItem& dst = base[at];
        if (r.typ == fdtnumber && r.str.isNull() && dst.str.isNull()) {
            dst.data = r.data;
            dst.typ = fdtnumber;
        } else {
            TakeResult(dst, r);
        }
        c.pos = at + 1;
        if (Step)
            return op->next;
        return RunDirect(code, static_cast<int>(op - ops) + 1);
    }
    sp = st;
    for (int i = pos0; i < at; ++i)
        *sp++ = base[i].data;
    *sp++ = r.data;
    vars = pformula->values.data();
    if (Step) {
        handOver();
        return op->next;
    }
    KX_NEXT;
}
Return:
    handOver();
    return -1;
Other:
    return general(op);
#undef KX_NEXT
#undef KX_JUMP
}

// Code on plain numbers alone (TDirectCode::fast), the top number in a register:
// the operations of RunDirect's paths for numbers in the same order, so the same
// results. Gives -2 with the result when it ran to the end (-3: it left no item); where a call's body or
// a built-in MAX or MIN has changed since the translation, the numbers go to the
// value stack and RunDirect goes on from there (its result is then returned).
int TArtFormula::RunFast(const TDirectCode& code, double& result)
{
    const TCalcItem* const vars = pformula->values.data();
    const TFastOp* const ops = code.fast.data();
    const TFastOp* op = ops;
    // st[0] is never an item: the first push writes the empty register there.
    double st[kNumericDepth + 1];
    double* sp = st;  // items: st[1] .. sp[-1] and top (sp - st of them)
    double top = 0;
#define KX_NEXT                                                                                                      \
    do {                                                                                                             \
        ++op;                                                                                                        \
        goto* labels[static_cast<size_t>(op->op)];                                                                   \
    } while (false)
#define KX_JUMP                                                                                                      \
    do {                                                                                                             \
        op = ops + op->target;                                                                                       \
        goto* labels[static_cast<size_t>(op->op)];                                                                   \
    } while (false)
#define KX_VAR(s) vars[s].data
    static void* const labels[] = {
        &&PushK,  &&PushV,   &&Add,    &&Sub,        &&Mul,     &&Div,      &&AddK,        &&SubK,  &&MulK,
        &&DivK,   &&AddV,    &&SubV,   &&MulV,       &&DivV,    &&VarAddK,  &&VarSubK,     &&VarMulK, &&VarDivK,
        &&KAddV,  &&KSubV,   &&KMulV,  &&KDivV,      &&Cmp,     &&CmpK,     &&CmpV,        &&And,   &&Or,
        &&Xor,    &&Not,     &&Neg,    &&Jump,       &&JumpIfZero, &&CmpJump, &&CmpKJump,  &&VarCmpKJump,
        &&Drop,   &&Line,    &&Max2,   &&MaxMin,     &&Call,    &&Call0,    &&CallR,       &&Return};
    static_assert(sizeof labels / sizeof labels[0] == static_cast<size_t>(TFast::Return) + 1);
    goto* labels[static_cast<size_t>(op->op)];
PushK:
    *sp++ = top;
    top = op->k;
    KX_NEXT;
PushV:
    *sp++ = top;
    top = KX_VAR(op->slot);
    KX_NEXT;
Add:
    top = *--sp + top;
    KX_NEXT;
Sub:
    top = *--sp - top;
    KX_NEXT;
Mul:
    top = *--sp * top;
    KX_NEXT;
Div:
    top = *--sp / top;
    KX_NEXT;
AddK:
    top = top + op->k;
    KX_NEXT;
SubK:
    top = top - op->k;
    KX_NEXT;
MulK:
    top = top * op->k;
    KX_NEXT;
DivK:
    top = top / op->k;
    KX_NEXT;
AddV:
    top = top + KX_VAR(op->slot);
    KX_NEXT;
SubV:
    top = top - KX_VAR(op->slot);
    KX_NEXT;
MulV:
    top = top * KX_VAR(op->slot);
    KX_NEXT;
DivV:
    top = top / KX_VAR(op->slot);
    KX_NEXT;
VarAddK:
    *sp++ = top;
    top = KX_VAR(op->slot) + op->k;
    KX_NEXT;
VarSubK:
    *sp++ = top;
    top = KX_VAR(op->slot) - op->k;
    KX_NEXT;
VarMulK:
    *sp++ = top;
    top = KX_VAR(op->slot) * op->k;
    KX_NEXT;
VarDivK:
    *sp++ = top;
    top = KX_VAR(op->slot) / op->k;
    KX_NEXT;
KAddV:
    *sp++ = top;
    top = op->k + KX_VAR(op->slot);
    KX_NEXT;
KSubV:
    *sp++ = top;
    top = op->k - KX_VAR(op->slot);
    KX_NEXT;
KMulV:
    *sp++ = top;
    top = op->k * KX_VAR(op->slot);
    KX_NEXT;
KDivV:
    *sp++ = top;
    top = op->k / KX_VAR(op->slot);
    KX_NEXT;
Cmp:
    top = Compare(op->kind, *--sp, top) ? 1.0 : 0.0;
    KX_NEXT;
CmpK:
    top = Compare(op->kind, top, op->k) ? 1.0 : 0.0;
    KX_NEXT;
CmpV:
    top = Compare(op->kind, top, KX_VAR(op->slot)) ? 1.0 : 0.0;
    KX_NEXT;
And: {
    const double x = *--sp;
    top = x != 0 && top != 0 ? 1.0 : 0.0;
    KX_NEXT;
}
Or: {
    const double x = *--sp;
    top = x != 0 || top != 0 ? 1.0 : 0.0;
    KX_NEXT;
}
Xor: {
    const double x = *--sp;
    top = (x == 0) != (top == 0) ? 1.0 : 0.0;
    KX_NEXT;
}
Not:
    top = top == 0 ? 1.0 : 0.0;
    KX_NEXT;
Neg:
    top = -top;
    KX_NEXT;
Jump:
    KX_JUMP;
JumpIfZero: {
    const double v = top;
    top = *--sp;
    if (v == 0)
        KX_JUMP;
    KX_NEXT;
}
CmpJump: {
    const bool holds = Compare(op->kind, sp[-1], top);
    sp -= 2;
    top = *sp;
    if (!holds)
        KX_JUMP;
    KX_NEXT;
}
CmpKJump: {
    const bool holds = Compare(op->kind, top, op->k);
    top = *--sp;
    if (!holds)
        KX_JUMP;
    KX_NEXT;
}
VarCmpKJump:
    if (!Compare(op->kind, KX_VAR(op->slot), op->k))
        KX_JUMP;
    KX_NEXT;
Drop:
    top = *--sp;
    KX_NEXT;
Line:
    lines = op->a;
    xlines = 0;
    KX_NEXT;
Max2: {
    if (static_cast<uint32_t>(op->target) != BuiltinRevision()) [[unlikely]]
        goto general;
    // In delivery order (the last argument first), as the body's running extremes take them.
    const double last = top, first = *--sp;
    if (std::isnan(first) || std::isnan(last))
        top = std::numeric_limits<double>::quiet_NaN();
    else if (op->kind)
        top = first < last ? first : last;
    else
        top = first > last ? first : last;
    FLastFunction = op->fn;
    FParamCount = op->fn->paramcount;
    FGetVarCount = 2;
    FGetVarNext = 3;
    FExpandedNext = -1;
    KX_NEXT;
}
MaxMin: {
    if (static_cast<uint32_t>(op->target) != BuiltinRevision()) [[unlikely]]
        goto general;
    const int count = op->a;
    double mx = top, mn = mx;
    for (int j = 1; j < count; ++j) {
        const double v = sp[-j];
        if (std::isnan(v) || std::isnan(mx)) {
            mx = mn = std::numeric_limits<double>::quiet_NaN();
        } else {
            if (v > mx)
                mx = v;
            if (v < mn)
                mn = v;
        }
    }
    FLastFunction = op->fn;
    FParamCount = op->fn->paramcount;
    FGetVarCount = count;
    FGetVarNext = count + 1;
    FExpandedNext = -1;
    sp -= count - 1;
    top = op->kind ? mn : mx;
    KX_NEXT;
}
Call: {
    const FTableItem& fn = *op->fn;
    const TNumericBody body = fn.numeric;
    if (!body) [[unlikely]]
        goto general;
    // The arguments in order, the last one from the register.
    *sp = top;
    sp -= op->a - 1;
    FLastFunction = &fn;
    FParamCount = fn.paramcount;
    top = body(fn.numericContext, sp);
    KX_NEXT;
}
Call0: {
    const FTableItem& fn = *op->fn;
    const TNumericBody body = fn.numeric;
    if (!body) [[unlikely]]
        goto general;
    *sp++ = top;
    FLastFunction = &fn;
    FParamCount = fn.paramcount;
    top = body(fn.numericContext, sp);
    KX_NEXT;
}
CallR: {
    const FTableItem& fn = *op->fn;
    const TNumericCallBody body = fn.numericCall;
    if (!body) [[unlikely]]
        goto general;
    // The arguments in order, the last one from the register; the result takes the
    // first one's place (without arguments, a place of its own), as a general call puts it.
    const int count = op->a;
    if (count == 0) {
        *sp++ = top;
    } else {
        *sp = top;
        sp -= count - 1;
    }
    FLastFunction = &fn;
    FParamCount = fn.paramcount;
    top = body(fn.numericCallContext, *this, sp, count);
    KX_NEXT;
}
Return:
    result = top;
    return sp == st ? -3 : -2;
general: {
    // The items onto the value stack above what it holds, as RunDirect keeps them.
    TFormulaCalc& c = C;
    const int h = static_cast<int>(sp - st);
    c.Reserve(h);
    TCalcItem* base = c.data.data() + c.pos;
    for (int i = 1; i < h; ++i)
        SetNumber(base[i - 1], st[i]);
    if (h > 0)
        SetNumber(base[h - 1], top);
    c.pos += h;
    return RunDirectCall(code, op->from);
}
#undef KX_NEXT
#undef KX_JUMP
#undef KX_VAR
}

namespace {

// A fast call's body on the arguments at args (count of them; the place of the result
// when none), as RunFast calls it; false: the body is gone.
[[gnu::always_inline]] inline bool HasFastBody(const TFastOp& op)
{
    return op.op == TFast::CallR ? op.fn->numericCall != nullptr : op.fn->numeric != nullptr;
}

}  // namespace

// The fast run of a code of one shape (TDirectShape): the same bodies on the same
// arguments, the same state written; a body gone since the translation runs it the
// fast way from the start (nothing has been called yet).
int TArtFormula::RunShape(const TDirectCode& code, double& result)
{
    const TDirectShape& s = code.shape;
    const TFastOp& call = code.fast[static_cast<size_t>(s.call)];
    if (!HasFastBody(call)) [[unlikely]]
        return RunFast(code, result);
    const FTableItem& fn = *call.fn;
    // The arguments in order (bodies only read them): the constants in place, or the
    // inner call's result.
    const double* args = s.args;
    double given[2] = {0, 0};
    if (s.kind == TDirectShape::OfCall) {
        const TFastOp& inner = code.fast[static_cast<size_t>(s.inner)];
        if (!HasFastBody(inner)) [[unlikely]]
            return RunFast(code, result);
        const FTableItem& fi = *inner.fn;
        FLastFunction = &fi;
        FParamCount = fi.paramcount;
        given[0] = inner.op == TFast::CallR ? fi.numericCall(fi.numericCallContext, *this, given, 0)
                                            : fi.numeric(fi.numericContext, given);
        args = given;
    }
    FLastFunction = &fn;
    FParamCount = fn.paramcount;
    result = call.op == TFast::CallR ? fn.numericCall(fn.numericCallContext, *this, args, s.count)
                                     : fn.numeric(fn.numericContext, args);
    return -2;
}

// Copies the first num values in (as CopyValuesIn) and tells whether every declared
// variable the fast code reads is then a plain number.
bool TArtFormula::FastValuesIn(const TDirectCode& code, int num, TCalcArray* vals, size_t& copied)
{
    std::vector<TCalcItem>& values = pformula->values;
    const size_t size = values.size();
    size_t n = 0;
    bool plain = true;
    if (vals && num > 0) {
        n = std::min({static_cast<size_t>(num), vals->size(), size});
        TCalcItem* dst = values.data();
        const TCalcItem* src = vals->data();
        for (size_t i = 0; i < n; ++i) {
            if (src[i].typ == fdtnumber && src[i].str.isNull() && dst[i].str.isNull()) [[likely]] {
                dst[i].data = src[i].data;
                dst[i].typ = fdtnumber;
            } else {
                AssignItem(dst[i], src[i]);
                plain = false;
            }
        }
    }
    copied = n;
    if (plain && static_cast<size_t>(code.fastLast) <= n)
        return true;
    if (static_cast<size_t>(code.fastLast) > size)
        return false;
    for (const int32_t slot : code.fastSlots) {
        const TCalcItem& v = values[static_cast<size_t>(slot)];
        if (v.typ != fdtnumber || !v.str.isNull())
            return false;
    }
    return true;
}

namespace {

// Variables created by the last run are dropped; the declared ones stay.
[[gnu::noinline]] void TrimToDeclared(TArtSubFormula& f)
{
    if (f.varnames.size() > f.paramcount)
        f.varnames.resize(f.paramcount);
    f.values.resize(static_cast<size_t>(f.paramcount));
}

[[gnu::always_inline]] inline size_t CopyValuesIn(TArtSubFormula& f, int num, const TCalcArray& vals)
{
    const size_t n = std::min({static_cast<size_t>(num), vals.size(), f.values.size()});
    TCalcItem* dst = f.values.data();
    const TCalcItem* src = vals.data();
    for (size_t i = 0; i < n; ++i)
        CopyDirectItem(dst[i], src[i]);
    return n;
}

[[gnu::always_inline]] inline void CopyValuesOut(const TArtSubFormula& f, size_t n, TCalcArray& vals)
{
    const size_t m = std::min(n, f.values.size());
    const TCalcItem* src = f.values.data();
    TCalcItem* dst = vals.data();
    for (size_t i = 0; i < m; ++i)
        CopyDirectItem(dst[i], src[i]);
}

}  // namespace

int TArtFormula::RunDirectCall(const TDirectCode& code, int from) { return RunDirect(code, from); }

inline bool TArtFormula::DirectCurrent(const TArtSubFormula& f) const
{
    const TDirectCode* d = f.direct.get();
    return d && d->functions == FUser.get() && d->source.isSharedWith(f.fcompiled);
}

template <bool kRunInline>
__attribute__((always_inline)) inline void TArtFormula::ExecuteInline(TArtSubFormula& f)
{
    // The direct form is made on the first run of a code and kept while the
    // code string stays the same (a string without shared data, such as a
    // literal, is translated again for every run).
    if (!DirectCurrent(f)) [[unlikely]] {
        if (auto kept = KeptTranslation(f.fcompiled, FUser)) {
            f.direct = std::move(kept);
        } else {
            const uint32_t revision = BuiltinRevision();
            f.direct = Translate(f.fcompiled);
            KeepTranslation(f.fcompiled, FUser, revision, f.direct);
        }
    }
    const TDirectCode& direct = *f.direct;
    if (!direct.ok)
        throw FormulaException(FormulaMessageText(kmWrongBytecode));
    if (Step) {
        ExecuteCode(direct.source, 0);
        return;
    }
    int rest;
    if (direct.numeric)
        rest = RunNumeric(direct);
    else if constexpr (kRunInline)
        rest = RunDirect(direct);
    else
        rest = RunDirectCall(direct);
    if (rest >= 0) {
        // A callback switched step mode on: its instruction counts as a
        // step, the rest runs step by step.
        if (OnStep)
            OnStep(this);
        ExecuteCode(direct.source, rest);
    }
}

// The run loop; inlined into ComputeN, which calculations call over and over.
template <bool kRunInline>
__attribute__((always_inline)) inline void TArtFormula::RunCodeInline(TArtSubFormula& code, int num, PCalcArray vals)
{
    xlines = 0;
    lines = 1;
    ForgetText(FModuleName);
    FModuleList = nullptr;
    TArtSubFormula& f = *pformula;
    if (f.values.size() != static_cast<size_t>(f.paramcount) || f.varnames.size() > f.paramcount)
        TrimToDeclared(f);
    const size_t n = vals && num > 0 ? CopyValuesIn(f, num, *vals) : 0;
    FError = ER_Ok;
    FStop = false;
    FStopped = false;
    ExecuteInline<kRunInline>(code);
    // Code that cannot write a variable would copy the same values back.
    if (n > 0 && !(code.direct && code.direct->keepsVariables))
        CopyValuesOut(f, n, *vals);
}

void TArtFormula::RunCode(TArtSubFormula& code, int num, PCalcArray vals) { RunCodeInline<false>(code, num, vals); }
void TArtFormula::Execute(TArtSubFormula& code) { ExecuteInline<false>(code); }

QString TArtFormula::Compute(int num, PCalcArray vals)
{
    C.Clear();
    RunCode(*pformula, num, vals);
    if (FStopped || C.Num() == 0)
        return QString();
    return C.TopS();
}

const FTableItem* TArtFormula::CallOnConstants(const double** Args, int* Count) const
{
    const TArtSubFormula& f = *pformula;
    const TDirectCode* d = f.direct.get();
    if (!DirectCurrent(f) || d->fast.empty() || d->shape.kind != TDirectShape::OnConstants) return nullptr;
    if (Args) *Args = d->shape.args;
    if (Count) *Count = d->shape.count;
    return d->fast[static_cast<size_t>(d->shape.call)].fn;
}

double TArtFormula::ComputeN(int num, PCalcArray vals)
{
    // Code on plain numbers that ran before: nothing to set up but the run state and
    // the values, and no value stack.
    TArtSubFormula& f = *pformula;
    const TDirectCode* d = f.direct.get();
    size_t n = 0;
    if (DirectCurrent(f) && !d->fast.empty() && !Step &&
        f.values.size() == static_cast<size_t>(f.paramcount) && f.varnames.size() <= f.paramcount &&
        ((d->fastLast == 0 && !(vals && num > 0)) || FastValuesIn(*d, num, vals, n))) [[likely]] {
        C.Clear();
        xlines = 0;
        lines = 1;
        ForgetText(FModuleName);
        FModuleList = nullptr;
        FError = ER_Ok;
        FStop = false;
        FStopped = false;
        double r;
        int rest = d->shape.kind != TDirectShape::None ? RunShape(*d, r) : RunFast(*d, r);
        if (rest == -2) [[likely]] {
            // The result where the value stack keeps it.
            if (C.max == 0) [[unlikely]]
                C.Reserve(1);
            SetNumber(C.data[0], r);
            C.pos = 1;
            return r;
        }
        if (rest == -3)
            return 0;
        // A body or a built-in changed since the translation: the general run went on.
        if (rest >= 0) {
            if (OnStep)
                OnStep(this);
            ExecuteCode(d->source, rest);
        }
        if (n > 0)
            CopyValuesOut(f, n, *vals);
        if (FStopped || C.Num() == 0)
            return 0;
        return C.TopN();
    }
    C.Clear();
    RunCodeInline<true>(*pformula, num, vals);
    if (FStopped || C.Num() == 0)
        return 0;
    return C.TopN();
}

}  // namespace kx
