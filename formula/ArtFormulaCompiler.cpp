// The one-pass compiler of the formula component: operator precedence with an
// operator stack, calls with fixed, default and variable argument lists,
// module members, the control constructs and the $ variable forms.
#include "formula/ArtFormula.h"

#include "formula/FormulaFunctions.h"

#include <cstring>

namespace kx {

namespace {

// 1 binds tightest; markers and everything else never give way to an operator.
int Level(char16_t op)
{
    // CompileOperand moves a waiting operator into the code when its level is not above that of
    // the incoming one. A '(' marker has 8 and a ',' marker 100, both above the loosest operator
    // at 7, so no operator can pull a marker off the stack.
    switch (op) {
    case fc::Builtin:
    case fc::UserFunc:
    case fc::ModuleCall:
        return 1;
    // Being tighter than the prefix operators, ^ stays above a waiting minus on the stack and is
    // put out first, so -2^2 is -(2^2).
    case '^':
        return 2;
    case '!':
    case fc::BNot:
    case fc::UMinus:
        return 3;
    case '*':
    case '/':
    case '\\':
    case '%':
    case '&':
    case fc::BAnd:
    case fc::Shr:
    case fc::Shl:
        return 4;
    case '+':
    case '-':
    case '@':
        return 5;
    case '|':
    case fc::BOr:
    case fc::BXor:
    case fc::Xor:
        return 6;
    case '=':
    case '<':
    case '>':
    case fc::LE:
    case fc::GE:
    case fc::NE:
    case fc::Like:
        return 7;
    case '(':
    case ')':
        return 8;
    default:
        return 100;
    }
}

// Tells infix operators from tokens that end an expression. The prefix codes '!', BNot and UMinus
// are left out on purpose: after a complete operand they cannot continue the chain, so
// CompileOperand returns them to its caller like a ')'.
bool IsOperatorCode(int t)
{
    switch (t) {
    case '%':
    case '&':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '@':
    case '\\':
    case '^':
    case '|':
    case fc::Like:
    case fc::BAnd:
    case fc::BOr:
    case fc::BXor:
    case fc::Shr:
    case fc::Shl:
    case fc::Xor:
    case fc::LE:
    case fc::GE:
    case fc::NE:
        return true;
    default:
        return false;
    }
}

// 65535 marks a variable argument list; the real count is then put out as a number just ahead of
// the call, see CompileArguments.
char16_t CountUnit(int paramcount) { return paramcount < 0 ? char16_t(65535) : char16_t(paramcount); }

}  // namespace

// Low unit first: 70000 becomes the units 4464 and 1. PatchJump writes the same layout, so the two
// must change together.
void TArtFormula::EmitInt(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    temp.append(QChar(char16_t(u & 0xFFFF)));
    temp.append(QChar(char16_t(u >> 16)));
}

// The eight bytes of the double are copied unchanged into four code units, so the code holds the
// machine's own byte order and the exact value.
void TArtFormula::EmitNumber(double v)
{
    char16_t units[4];
    std::memcpy(units, &v, sizeof v);
    Emit(fc::Number);
    temp.append(reinterpret_cast<const QChar*>(units), 4);
}

// The length goes ahead of the text, so a string may contain units that equal instruction codes or
// zero.
void TArtFormula::EmitString(char16_t op, const QString& s)
{
    Emit(op);
    EmitInt(static_cast<int32_t>(s.size()));
    temp.append(s);
}

void TArtFormula::EmitCall(char16_t op, int idx, int paramcount)
{
    Emit(op);
    Emit(char16_t(idx));
    Emit(CountUnit(paramcount));
}

// Returns the index of the two placeholder units, not of the instruction, for a later PatchJump.
// An index stays valid while temp grows, which a pointer into it would not.
int TArtFormula::EmitJump(char16_t op)
{
    Emit(op);
    const int at = static_cast<int>(temp.size());
    EmitInt(0);
    return at;
}

// A jump continues at the instruction after the stored position, that is at
// the code unit with 0-based index target.
void TArtFormula::PatchJump(int at, int target)
{
    // Both units are overwritten in place, so the code keeps its length. Targets count from the
    // start of temp, so inserting units ahead of patched code would make its jumps land wrongly.
    const uint32_t u = static_cast<uint32_t>(target);
    temp[at] = QChar(char16_t(u & 0xFFFF));
    temp[at + 1] = QChar(char16_t(u >> 16));
}

// Puts out a mark just when the line differs from the last one marked, so several operands on one
// line share one mark.
void TArtFormula::EmitLineMark()
{
    if (!StoreLines)
        return;
    const int line = ErrLine();
    if (line == FLastLineMark)
        return;
    FLastLineMark = line;
    Emit(fc::LineMark);
    EmitInt(line);
}

// Moves the operators that belong to the innermost bracket or argument into the code, last pushed
// first, then removes the marker. The caller must have pushed that marker before.
void TArtFormula::Unwind(char16_t marker)
{
    while (S.Num() > 0 && S.Top() != marker)
        temp.append(S.PopEx());
    S.Pop();
}

// Compiles one argument completely and returns the token that ended it, or 0 after an error. The
// marker shields operators waiting outside: in 2*(1+3) the + would otherwise put out the
// looser-placed * before the 3 had been read.
int TArtFormula::CompileArgument(char16_t marker)
{
    S.Push(marker);
    const int k = CompileOperand();
    Unwind(marker);
    return k;
}

bool TArtFormula::Test(const QString& instr, int num, const QStringList* vars)
{
    // The decimal comma and the point are made alike, so 1,5 reads as 1.5. No comma of the text
    // survives this, so the ',' token tested for below is written differently, as the ; in
    // $A[1;2].
    QString text = instr;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text = UpperCaseUnits(text);
    pformula->fcompiled.clear();
    num = std::max(num, 0);
    usedvars.assign(static_cast<size_t>(num), false);
    // With num 0 the names and values already in the formula are kept. Otherwise the name list is
    // filled up with empty strings wherever vars is missing or shorter than num.
    if (num > 0) {
        pformula->varnames.clear();
        for (int i = 0; i < num; ++i)
            pformula->varnames.append(vars && i < vars->size() ? (*vars)[i] : QString());
        pformula->values.resize(static_cast<size_t>(num));
    }
    SetInput(text + QChar(char16_t(0)));
    pos = spos = lines = 1;
    offset = soffset = 0;
    pformula->paramcount = num;
    temp.clear();
    FError = ER_Ok;
    FNesting = 0;
    FLastLineMark = -1;
    EmitLineMark();
    const int k = CompileOperand();
    // A program's expression may also be ended by a token that opens another declaration or by a
    // ','. Elsewhere just End will do, so the stray bracket in 1+2) is refused.
    const bool endOk = k == fc::End || (FProgram && (k == fc::Global || k == fc::Sub || k == fc::Forward ||
                                                     k == fc::ConstWord || k == ','));
    if (endOk && FError == ER_Ok) {
        // The outermost expression has no marker, so its last operators are put out here: for 1+2
        // the + is still waiting.
        while (S.Num() > 0)
            temp.append(S.PopEx());
        if (TestUsedVars && !FProgram)
            for (bool used : usedvars)
                if (!used) {
                    SetError(ER_VARS);
                    return false;
                }
        FEndToken = k;
        if (!temp.isEmpty())
            return true;
    }
    SetError(ER_SYNTAX);
    return false;
}

namespace {

// What Compile made of a text and the state it left, for the symbols it compiled against.
// A run makes its formula objects anew for every period and compiles the same texts with
// the same shared symbols (the prices, the amounts, the markets' factors): a text is
// compiled once per thread and set of symbols.
struct TCompiledText {
    // The owner names the table: its control block is not reused while this is held.
    std::weak_ptr<const TUserFunctionTable> Table;
    // The owner shows that it is the same table object, the stamp that it is in the state the text
    // was compiled against.
    uint64_t Stamp = 0;
    // Held, so that a list with the same data has the same constants (a change detaches).
    QList<TConstItem> Consts;
    uint32_t Builtins = 0;
    uint64_t Modules = 0;
    uint32_t Flags = 0;
    // The lexer's state after the compile. It is stored with the code so that a reused result
    // leaves the compiler as a real pass would.
    TLexInput Input;
    QString Code, Tmp;
    int32_t Pos = 1, SPos = 1, Lines = 1, Offset = 0, SOffset = 0;
    double Data = 0;
    int EndToken = 0, LastLineMark = -1;
};

// One text can have several entries, one for each set of symbols and options it was compiled with.
// Count is the total over all texts, not the number of keys.
struct TCompiledTexts {
    QHash<QString, std::vector<TCompiledText>> ByText;
    size_t Count = 0;
};

constexpr size_t kMaxCompiledTexts = 512;

TCompiledTexts& ThreadCompiledTexts()
{
    // Each thread has its own store, so no lock is needed, and a text used on two threads is
    // compiled on both.
    thread_local TCompiledTexts texts;
    return texts;
}

}  // namespace

QString TArtFormula::Compile(const QString& instr, int num, const QStringList* vars)
{
    // Test does not empty the operator stack. A compile that failed can leave operators and
    // markers there, which would end up in the code of the next text.
    S.Clear();
    C.Clear();
    xlines = 0;
    xoffset = 0;
    xsoffset = 0;
    // A plain expression (no variables, no program): a function of its text, the symbols
    // and the lexer's options alone.
    const bool plain = num <= 0 && pformula == &formula && !FProgram && !FNoExpand && fsubformula.empty();
    // One bit for each option. An option that affects the code or the final state needs its own
    // bit, or code made under another setting would be reused.
    const uint32_t flags = uint32_t(CaseSensitive) | uint32_t(NoLeadingZero) << 1 | uint32_t(UnQuotedString) << 2 |
                           uint32_t(TestUsedVars) << 3 | uint32_t(StoreLines) << 4 | uint32_t(ExternGetVar) << 5;
    // Two weak or shared pointers have the same owner when neither orders before the other, which
    // needs no lock on the table. Constants are compared by data address, so an equal list held in
    // separate memory counts as different and merely costs a compile.
    auto same = [&](const TCompiledText& e) {
        return !e.Table.owner_before(FUser) && !FUser.owner_before(e.Table) && e.Stamp == FUser->Stamp &&
               e.Consts.constData() == ConstTable.constData() && e.Consts.size() == ConstTable.size() &&
               e.Builtins == BuiltinRevision() && e.Modules == ModuleRevision() && e.Flags == flags;
    };
    TCompiledTexts& texts = ThreadCompiledTexts();
    if (plain)
        if (const auto it = texts.ByText.constFind(instr); it != texts.ByText.constEnd())
            for (const TCompiledText& e : *it)
                if (same(e)) {
                    // The state Test and the lines below leave.
                    pformula->fcompiled.clear();
                    usedvars.clear();
                    SetInput(QString());
                    input = e.Input;
                    pos = e.Pos;
                    spos = e.SPos;
                    lines = e.Lines;
                    offset = e.Offset;
                    soffset = e.SOffset;
                    pformula->paramcount = 0;
                    FError = ER_Ok;
                    FNesting = 0;
                    FLastLineMark = e.LastLineMark;
                    FEndToken = e.EndToken;
                    tmp = e.Tmp;
                    data = e.Data;
                    temp = e.Code;
                    pformula->fcompiled = temp;
                    return temp;
                }
    // A text that fails throws before anything is stored, so it is compiled again on each call.
    if (!Test(instr, num, vars))
        throw FormulaException(ErrorText());
    // Test leaves the code without its closing Return, so it is added before the copies for the
    // formula and the store are taken.
    temp.append(QChar(fc::Return));
    pformula->fcompiled = temp;
    if (plain) {
        // At the limit the whole store is emptied instead of dropping single entries, so the text
        // after the 512th starts a new one with Count 1.
        if (texts.Count >= kMaxCompiledTexts) {
            texts.ByText.clear();
            texts.Count = 0;
        }
        TCompiledText e;
        e.Table = FUser;
        e.Stamp = FUser->Stamp;
        e.Consts = ConstTable;
        e.Builtins = BuiltinRevision();
        e.Modules = ModuleRevision();
        e.Flags = flags;
        e.Code = temp;
        e.Input = input;
        e.Tmp = tmp;
        e.Pos = pos;
        e.SPos = spos;
        e.Lines = lines;
        e.Offset = offset;
        e.SOffset = soffset;
        e.Data = data;
        e.EndToken = FEndToken;
        e.LastLineMark = FLastLineMark;
        texts.ByText[instr].push_back(std::move(e));
        ++texts.Count;
    }
    return temp;
}

// Despite its name this compiles a whole infix chain. Operands go straight into the code,
// operators wait on the stack: 1+2*3 gives 1, 2, 3 and leaves + and * for the caller to put out as
// * +. Returns the token that ended the chain, already consumed, or 0 on failure; the caller
// decides whether that token is acceptable.
int TArtFormula::CompileOperand()
{
    // Brackets, calls and constructs nest through this function; beyond this
    // depth, or where the thread's stack runs low (a small calculation thread, a
    // sanitizer build's larger frames), the text is refused before the native stack
    // runs out.
    struct Depth {
        int& n;
        explicit Depth(int& d) : n(++d) {}
        // Runs on every return, the failing ones included, so the depth is right again for the
        // caller.
        ~Depth() { --n; }
    } depth(FNesting);
    if (FNesting > kMaxFormulaNesting || FormulaStackNearlyFull()) {
        SetError(ER_NESTING);
        return 0;
    }
    // Prefix operators and the operands of an infix chain are taken in turn,
    // without going deeper.
    for (;;) {
        int t = NextToken();
        // An operand is due here, so an empty text or a trailing operator as in 1+ fails.
        if (t == fc::End || t == 0)
            return 0;
        // A leading + produces no code. Just one is skipped; a second one reaches the default case
        // as a syntax error.
        if (t == '+') {
            t = NextToken();
            if (t == fc::End || t == 0)
                return 0;
        }
        if (t == '!' || t == fc::BNot || t == '-') {
            // Minus gets its own code here because the prefix form binds tighter than the infix
            // one: -A*B is (-A)*B.
            S.Push(t == '-' ? fc::UMinus : char16_t(t));
            continue;
        }
        // Stays -1 unless CompileModule or CompileDollar has already read the token after the
        // operand; that token must not be fetched a second time.
        int next = -1;
        switch (t) {
        case fc::Number:
            EmitNumber(data);
            break;
        case fc::String:
            EmitString(fc::String, tmp);
            break;
        case fc::Var:
        case fc::Global:
            // A negative value is no index, and the cast to a code unit would turn it into a wrong
            // one.
            if (data < 0) {
                SetError(ER_SYNTAX);
                return 0;
            }
            Emit(char16_t(t));
            Emit(char16_t(data));
            break;
        case fc::ExtVar:
            EmitString(fc::ExtVar, tmp);
            break;
        case '(': {
            S.Push('(');
            if (CompileOperand() != ')') {
                SetError(ER_RIGHT);
                return 0;
            }
            Unwind('(');
            break;
        }
        case fc::Builtin: {
            // The index is taken from data before the arguments are compiled, because their tokens
            // overwrite data.
            const int idx = static_cast<int>(data);
            const FTableItem& e = BuiltinFunctions()[static_cast<size_t>(idx)];
            if (!CompileArguments(e.paramcount, e.defvalues.get()))
                return 0;
            EmitCall(fc::Builtin, idx, e.paramcount);
            break;
        }
        case fc::UserFunc:
            if (!CompileModule(static_cast<int>(data), next))
                return 0;
            break;
        case fc::Sub: {
            if (data < 0) {
                SetError(ER_SYNTAX);
                return 0;
            }
            const int idx = static_cast<int>(data);
            const TArtSubFormula& s = *fsubformula[static_cast<size_t>(idx)];
            if (!CompileArguments(s.paramcount, s.defvalues.get()))
                return 0;
            EmitCall(fc::Sub, idx, s.paramcount);
            break;
        }
        case fc::Return:
            if (NextToken() != '(') {
                SetError(ER_LEFT);
                return 0;
            }
            if (CompileArgument('(') != ')') {
                SetError(ER_RIGHT);
                return 0;
            }
            Emit(fc::Return);
            break;
        case fc::If:
        case fc::Loop:
        case fc::Till:
        case fc::Series:
            if (!CompileConstruct(t))
                return 0;
            break;
        case '$':
            if (!CompileDollar(next))
                return 0;
            break;
        default:
            SetError(ER_SYNTAX);
            return 0;
        }
        EmitLineMark();
        const int k = next >= 0 ? next : NextToken();
        if (k == fc::End)
            return fc::End;
        if (!IsOperatorCode(k))
            return k;
        // Equal levels also give way, which groups from the left: in 8-3-2 the second minus puts
        // out the first, giving 8 3 - 2 -, that is 3. The loop stops at the marker of the
        // enclosing bracket or argument.
        while (S.Num() > 0 && Level(S.Top()) <= Level(char16_t(k)))
            temp.append(S.PopEx());
        S.Push(char16_t(k));
    }
}

// Puts the arguments into the code in written order, fills omitted ones from the defaults and
// consumes the closing bracket. A count of 0 makes the brackets optional, a negative one means a
// variable list.
bool TArtFormula::CompileArguments(int paramcount, const TDefArray* defaults)
{
    auto emitDefault = [&](int i) {
        // A default of type fdtgetvar counts as none, so the argument must be written. The bound
        // on i matters for variable lists, whose count has no limit of its own.
        if (!defaults || i > 255 || (*defaults)[static_cast<size_t>(i)].typ == fdtgetvar) {
            SetError(ER_NOTENOUGH);
            return false;
        }
        const TCalcItem& d = (*defaults)[static_cast<size_t>(i)];
        if (d.typ == fdtstring)
            EmitString(fc::String, d.str);
        else
            EmitNumber(d.data);
        return true;
    };
    if (paramcount == 0) {
        // Just a look ahead: without a bracket the token must stay unread for the operator loop.
        if (Peek() == '(') {
            NextToken();
            if (NextToken() != ')') {
                SetError(ER_RIGHT);
                return false;
            }
        }
        return true;
    }
    if (NextToken() != '(') {
        SetError(ER_LEFT);
        return false;
    }
    if (paramcount < 0) {
        int count = 0;
        // A ) directly after the ( means no arguments. After a separator the same ) means an
        // omitted argument, which needs a default.
        if (Peek() == ')') {
            NextToken();
        } else {
            for (;;) {
                int k;
                const int pk = Peek();
                if (pk == ',' || pk == ')') {
                    if (!emitDefault(count))
                        return false;
                    k = NextToken();
                } else {
                    k = CompileArgument(',');
                }
                ++count;
                if (k == ')')
                    break;
                if (k != ',') {
                    SetError(ER_RIGHT);
                    return false;
                }
            }
        }
        // The number of arguments follows them as one more item: the arguments 1 and 2 give 1, 2,
        // 2.
        EmitNumber(count);
        return true;
    }
    bool closed = false;
    for (int i = 0; i < paramcount; ++i) {
        // After an early ) the remaining places take their defaults: with three parameters and one
        // argument written, places 1 and 2 are filled here.
        if (closed) {
            if (!emitDefault(i))
                return false;
            continue;
        }
        int k;
        const int pk = Peek();
        if (pk == ',' || pk == ')') {
            if (!emitDefault(i))
                return false;
            k = NextToken();
        } else {
            k = CompileArgument(',');
        }
        if (k == ')') {
            closed = true;
        } else if (k == ',') {
            // A separator after the last parameter announces one argument too many.
            if (i == paramcount - 1) {
                SetError(ER_RIGHT);
                return false;
            }
        } else {
            SetError(i < paramcount - 1 ? ER_NOTENOUGH : ER_RIGHT);
            return false;
        }
    }
    return true;
}

// Compiles a user function or a path of module members. next is set just for an assignment, whose
// value has already read the token that follows it.
bool TArtFormula::CompileModule(int idx, int& next)
{
    const FTableItem& e = *userfunc()[static_cast<size_t>(idx)];
    if (!e.module) {
        if (!CompileArguments(e.paramcount, e.defvalues.get()))
            return false;
        EmitCall(fc::UserFunc, idx, e.paramcount);
        return true;
    }
    int extra = 0;
    if (Peek() != '.') {
        // Written with its argument list: the module is called first and its
        // result is the extra item of the member call.
        if (!CompileArguments(e.paramcount, e.defvalues.get()))
            return false;
        EmitCall(fc::UserFunc, idx, e.paramcount);
        if (Peek() != '.')
            return true;
        extra = std::max(e.paramcount, 0);
    }
    // The path is collected apart from temp because the member's arguments must come first in the
    // code. For M.N.F(1) the order is the number 1, Module with the index of M, Member with that
    // of N, then ModuleCall with that of F.
    QString path;
    path.append(QChar(fc::Module));
    path.append(QChar(char16_t(idx)));
    const ATableItem* list = &e.funs;
    // An exact comparison, so the caller must pass the name in upper case. Returns -1 when the
    // current list has no such member.
    auto find = [&](const QString& upper) -> int {
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i]->name == upper)
                return static_cast<int>(i);
        return -1;
    };
    for (;;) {
        NextToken();  // the "."
        const int t = NextToken(false, false, true);
        if (t != fc::Unknown) {
            SetError(ER_SYNTAX);
            return false;
        }
        // Kept because the look ahead may replace tmp; it is put back before an unknown name is
        // reported.
        const QString name = tmp;
        if (Peek() == fc::Assign) {
            // Assigning to a member is a call of its setter: for RATE the list is searched for
            // SETRATE, which must take exactly one parameter.
            const int mi = find(QStringLiteral("SET") + UpperCaseAscii(name));
            if (mi < 0) {
                tmp = QStringLiteral("SET") + name;
                SetError(ER_UNKNOWN);
                return false;
            }
            if ((*list)[static_cast<size_t>(mi)]->paramcount != 1) {
                SetError(ER_SYNTAX);
                return false;
            }
            NextToken();
            const int k = CompileArgument(',');
            if (k == 0) {
                SetError(ER_SYNTAX);
                return false;
            }
            temp.append(path);
            Emit(fc::ModuleCall);
            Emit(char16_t(mi));
            Emit(char16_t(extra));
            Emit(1);
            // The value runs up to the token that ends the whole expression, so that token is
            // handed on instead of being read again.
            next = k;
            return true;
        }
        const int mi = find(UpperCaseAscii(name));
        if (mi < 0) {
            tmp = name;
            SetError(ER_UNKNOWN);
            return false;
        }
        const FTableItem& m = *(*list)[static_cast<size_t>(mi)];
        // Another point after a nested module goes one level deeper. Without it the module itself
        // is called like an ordinary member.
        if (m.module && Peek() == '.') {
            path.append(QChar(fc::Member));
            path.append(QChar(char16_t(mi)));
            list = &m.funs;
            continue;
        }
        if (!CompileArguments(m.paramcount, m.defvalues.get()))
            return false;
        temp.append(path);
        Emit(fc::ModuleCall);
        Emit(char16_t(mi));
        Emit(char16_t(extra));
        Emit(CountUnit(m.paramcount));
        return true;
    }
}

// The name is put out as a string or computed by a bracketed expression. What follows it then
// chooses the builtin that works on that name: decrement, increment, assignment or, failing these,
// reading the value.
bool TArtFormula::CompileDollar(int& next)
{
    const int t = NextToken(false, true, false);
    switch (t) {
    case fc::Var:
    case fc::Global:
    case fc::ExtVar:
    case fc::String:
        EmitString(fc::String, tmp);
        break;
    case '(':
        S.Push('(');
        if (CompileOperand() != ')') {
            SetError(ER_RIGHT);
            return false;
        }
        Unwind('(');
        break;
    default:
        SetError(ER_SYNTAX);
        return false;
    }
    int k = NextToken();
    if (k == '[') {
        // $A[1;2] names the variable A1_2.
        for (int i = 0;; ++i) {
            // The name is joined piece by piece: for $A[1;2] the code is "A" 1 @ "_" @ 2 @.
            if (i > 0) {
                EmitString(fc::String, QStringLiteral("_"));
                Emit('@');
            }
            const int e = CompileArgument(',');
            if (e == 0) {
                SetError(ER_SYNTAX);
                return false;
            }
            Emit('@');
            if (e == ']')
                break;
            if (e != ',') {
                SetError(ER_SYNTAX);
                return false;
            }
        }
        k = NextToken();
    }
    if (k == fc::Dec) {
        EmitCall(fc::Builtin, biDEC, 1);
    } else if (k == fc::Inc) {
        EmitCall(fc::Builtin, biINC, 1);
    } else if (k == fc::Assign) {
        // The value is compiled after the name, so SET finds the name first and the value second.
        const int e = CompileArgument(',');
        if (e == 0) {
            SetError(ER_SYNTAX);
            return false;
        }
        EmitCall(fc::Builtin, biSET, 2);
        next = e;
    } else {
        EmitCall(fc::Builtin, biVAL, 1);
        // This token was read merely to look for a suffix, so it goes back to the operator loop.
        // Dec and Inc are used up here and leave next alone.
        next = k;
    }
    return true;
}

// Compiles the constructs into jumps around their arguments, in the order these are written. The
// fc::If instruction goes on to the next one when the condition holds and jumps otherwise.
bool TArtFormula::CompileConstruct(int token)
{
    if (NextToken() != '(') {
        SetError(ER_LEFT);
        return false;
    }
    auto arg = [this](char16_t marker, int expect) {
        if (CompileArgument(marker) == expect)
            return true;
        // A separator where ) is due is reported as a missing bracket, a ) where a separator is
        // due as too few arguments.
        SetError(expect == ')' ? ER_RIGHT : ER_NOTENOUGH);
        return false;
    };
    auto here = [this] { return static_cast<int>(temp.size()); };
    switch (token) {
    case fc::If: {
        if (!arg('(', ','))
            return false;
        const int toElse = EmitJump(fc::If);
        if (!arg(',', ','))
            return false;
        // Ends the first branch by skipping the second, so just one of the two values is left as
        // the result.
        const int toEnd = EmitJump(fc::Jump);
        PatchJump(toElse, here());
        if (!arg(',', ')'))
            return false;
        PatchJump(toEnd, here());
        return true;
    }
    case fc::Loop: {
        // The counter starts at -1 and is raised before each test, so the value of the construct
        // is the number of completed passes, 0 if the condition fails at once. The addition goes
        // directly into the code, as it must run before the condition.
        EmitNumber(-1);
        const int p = here();
        EmitNumber(1);
        Emit('+');
        if (!arg('(', ','))
            return false;
        const int toEnd = EmitJump(fc::If);
        if (!arg(',', ')'))
            return false;
        // The body's value is dropped on each pass, so that the counter is on top again when the
        // jump returns to the addition.
        Emit(fc::Drop);
        PatchJump(EmitJump(fc::Jump), p);
        PatchJump(toEnd, here());
        return true;
    }
    case fc::Till: {
        // The body comes before the test and so runs at least once; starting from 0, the counter
        // is 1 after the first pass.
        EmitNumber(0);
        const int p = here();
        EmitNumber(1);
        Emit('+');
        if (!arg('(', ','))
            return false;
        Emit(fc::Drop);
        if (!arg(',', ')'))
            return false;
        // Jumps back while the condition does not hold. The target is already known, so the jump
        // is patched at once.
        PatchJump(EmitJump(fc::If), p);
        return true;
    }
    case fc::Series: {
        if (!arg('(', ','))
            return false;
        Emit(fc::Drop);
        EmitNumber(-1);
        const int p = here();
        EmitNumber(1);
        Emit('+');
        if (!arg(',', ','))
            return false;
        const int toEnd = EmitJump(fc::If);
        // The step is written before the body but must run after it. The condition therefore jumps
        // over the step to the body, the body jumps back to the step, and the step to the counter
        // at p.
        const int toBody = EmitJump(fc::Jump);
        const int step = here();
        if (!arg(',', ','))
            return false;
        Emit(fc::Drop);
        PatchJump(EmitJump(fc::Jump), p);
        PatchJump(toBody, here());
        if (!arg(',', ')'))
            return false;
        Emit(fc::Drop);
        PatchJump(EmitJump(fc::Jump), step);
        // Reached when the condition fails, with the counter left as the value: the number of
        // times the body ran.
        PatchJump(toEnd, here());
        return true;
    }
    default:
        SetError(ER_SYNTAX);
        return false;
    }
}

}  // namespace kx
