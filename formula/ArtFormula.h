// The formula component: compiles formula texts and programs into 16-bit code,
// runs it, and owns the symbol tables that formulas refer to by name.
#pragma once

#include "formula/FormulaCalc.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace kx {

enum TFormulaError {
    ER_Ok,
    ER_ILLEGAL,
    ER_UNKNOWN,
    ER_RIGHT,
    ER_LEFT,
    ER_SYNTAX,
    ER_VARS,
    ER_NOTENOUGH,
    ER_IDENT,
    ER_FORWARD,
    // Beyond the language's own codes: texts the compiler refuses instead of
    // looping without end or exhausting the stack.
    ER_CONSTCYCLE,  // a constant whose text leads back to itself
    ER_NESTING,     // brackets, calls or constructs nested too deeply
    ER_EXPANSION    // constants that expand into an overlong text
};

// Nesting depth of brackets, calls and constructs (a BEGIN block is a call)
// that a formula may have; deeper texts are refused with ER_NESTING. Each
// level costs well under 1 KiB of native stack even in a debug build, so the
// deepest formula compiles on a 512 KiB thread stack.
constexpr int kMaxFormulaNesting = 256;
// The current thread's native stack has less than the reserve a nesting level or a
// subroutine call leaves for what it runs (false where the stack is not known).
bool FormulaStackNearlyFull();

// Message texts shared by every component of the process (see LoadLang and
// SetLocalString).
enum TFormulaMessage {
    kmGetVarValueNotSet,
    kmGetVarsCountOrGetVarValueNotSet,
    kmReturnsZeroVars,
    kmDoesNotExists,
    kmVariable,
    kmAlreadyExists,
    kmFunction,
    kmAlreadyDefined,
    kmUserFunction,
    kmConstant,
    kmWrongBytecode,
    kmCount
};
QString FormulaMessageText(TFormulaMessage m);
QString FormulaErrorText(TFormulaError e);

// A stamp no table state had before (TUserFunctionTable::Stamp).
uint64_t NewSymbolStamp() noexcept;
// Counts the changes of modules' functions (made through the module's entry, in whatever
// table holds it).
uint64_t ModuleRevision() noexcept;
void NoteModuleChanged() noexcept;

// Upper-cases a to z only (names of the symbol tables).
QString UpperCaseAscii(const QString& s);
// Upper-cases every UTF-16 unit on its own, so the length never changes.
QString UpperCaseUnits(const QString& s);

// Token codes of the lexer; those that are also opcodes keep that meaning.
namespace fc {
constexpr char16_t Forward = 218, LineMark = 219, Sub = 220, ConstWord = 221, Global = 222, Like = 223,
                   Return = 224, BNot = 225, BAnd = 226, BOr = 227, BXor = 228, Shr = 229, Shl = 230,
                   ExtVar = 231, Member = 232, Module = 233, ModuleCall = 234, Unknown = 235, Dec = 236,
                   Inc = 237, Series = 238, Till = 239, Assign = 240, Drop = 241, Jump = 242, Loop = 243,
                   If = 244, Builtin = 245, String = 246, Xor = 247, UserFunc = 248, LE = 249, GE = 250,
                   UMinus = 251, NE = 252, Var = 253, Number = 254, End = 255;
}  // namespace fc

struct TDirectCode;

// The user functions of formula objects and what their bodies point to without holding it.
// Objects set up alike share one table (TArtFormula::ShareSymbolsOf) until one of them
// changes it and gets a copy of its own: a calculation makes hundreds of formula objects
// with the same sixty-odd functions, on every thread of a run at once. A shared table's
// bodies read the running formula (their value stack's), never the object they were made in.
struct TUserFunctionTable {
    // Before the functions: their bodies may point into it.
    std::vector<std::shared_ptr<const void>> Kept;
    ATableItem Items;
    QHash<QString, int> Index;
    // The table this one was copied from: kept while the copy lives, so code translated
    // against it stays valid until it is translated again and no other table takes its place.
    std::shared_ptr<const TUserFunctionTable> CopiedFrom;
    // Made anew whenever the table may change (never the same for two states of any table):
    // what the compiler made of a text against it stands while it stays.
    uint64_t Stamp = 0;
};

// The global formula and each subroutine of a program.
struct TArtSubFormula {
    QString name;
    bool frwd = false;
    int32_t paramcount = 0;
    QStringList varnames;
    TCalcArray values;
    std::shared_ptr<TDefArray> defvalues;
    QString fcompiled;
    // fcompiled translated for direct dispatch: made on its first run and
    // again whenever fcompiled is another string.
    std::shared_ptr<const TDirectCode> direct;
};
using TArtSFArray = std::vector<std::unique_ptr<TArtSubFormula>>;

struct TConstItem {
    QString name;
    QString value;
    // Not expanded where a "(" follows: there the user function of the same name is called.
    bool besideFunction = false;
};

// The operator stack of the compiler. Call entries span several units, the
// opcode on top; PopEx removes one whole entry, opcode first.
class TFormulaStack {
public:
    TFormulaStack(int capacity, TArtFormula* parent);
    TArtFormula* Parent() const { return FParent; }
    int Num() const { return static_cast<int>(data.size()); }
    void Clear() { data.clear(); }
    char16_t Top() const { return data.empty() ? char16_t(0) : data.back(); }
    void Push(char16_t c) { data.push_back(c); }
    char16_t Pop();
    QString PopEx();
    void SetNum(int n) { data.resize(static_cast<size_t>(n)); }

private:
    std::vector<char16_t> data;
    TArtFormula* FParent;
};

// The text the lexer reads, constants expanded in place. Units up to the
// furthest one read are kept in order and the rest is stored reversed, so an
// expansion at the reading position costs only the lengths involved, not the
// length of the remaining text.
class TLexInput {
public:
    void Assign(const QString& text);
    // The unit at 1-based position p; 0 outside the text.
    char16_t At(int p) const
    {
        if (p >= 1 && p <= static_cast<int>(front.size()))
            return front[p - 1].unicode();
        return Pull(p);
    }
    QString Mid(int start, int len) const;
    // Replaces the len units at start (all of them read already) by text.
    void Replace(int start, int len, const QString& text);
    int Size() const { return static_cast<int>(front.size() + back.size()); }

private:
    char16_t Pull(int p) const;
    mutable QString front;
    mutable std::vector<char16_t> back;
};

class TArtFormula : public QObject {
public:
    explicit TArtFormula(QObject* AOwner = nullptr);
    ~TArtFormula() override;

    // Compilation.
    bool Test(const QString& instr, int num = 0, const QStringList* vars = nullptr);
    QString Compile(const QString& instr, int num = 0, const QStringList* vars = nullptr);
    void CompileProgram(const QString& instr);
    QString ErrorText() const;
    // The name ErrorText quotes for an error at a name (an unknown identifier, ...), else
    // empty.
    QString ErrorIdentifier() const;

    // Evaluation.
    QString Compute(int num = 0, PCalcArray vals = nullptr);
    double ComputeN(int num = 0, PCalcArray vals = nullptr);
    // The function the compiled formula consists of where it is one call with constant
    // arguments alone and has run as such on numbers, with those arguments (Args, Count
    // where given); null otherwise (also before the formula's first run).
    const FTableItem* CallOnConstants(const double** Args = nullptr, int* Count = nullptr) const;
    QString ComputeStr(const QString& instr, int num = 0, const QStringList* vars = nullptr,
                       PCalcArray vals = nullptr);
    double ComputeStrN(const QString& instr, int num = 0, const QStringList* vars = nullptr,
                       PCalcArray vals = nullptr);
    QString RunSub(const QString& name, PCalcArray vals = nullptr);
    QString RunSub(int idx, PCalcArray vals = nullptr);

    // Arguments of variadic bodies, last argument first.
    void StartGetVars(int n);
    bool GetNextVar(TCalcItem& x, bool wantnumber);

    // Symbols.
    PTableItem AddUserFunction(const QString& name, int paramcount, pformulafunction fun,
                               PDefArray defval = nullptr, bool ismodule = false, bool replace = false);
    // The same with the name's upper-case form already made (UpperCaseAscii(name)): a
    // caller registering the same names in every object keeps both.
    PTableItem AddUserFunction(const QString& name, const QString& upper, int paramcount, pformulafunction fun);
    // Room for More user functions besides those there are (a table made of many at once
    // grows its index once).
    void ReserveUserFunctions(qsizetype More)
    {
        TUserFunctionTable& t = OwnUserFunctions();
        t.Items.reserve(t.Items.size() + size_t(More));
        t.Index.reserve(t.Index.size() + More);
    }
    // Keeps Object alive as long as this formula object's functions: what their bodies
    // point to without holding it (a body holding a reference costs every function an
    // allocation).
    void KeepAlive(std::shared_ptr<const void> Object) { OwnUserFunctions().Kept.push_back(std::move(Object)); }
    // Starts from Other's user functions and constants: one table for both until either
    // changes it. Only before this object has user functions or constants of its own.
    void ShareSymbolsOf(const TArtFormula& Other);
    // This object's user functions, taken away (it is left without any) to be shared.
    std::shared_ptr<TUserFunctionTable> TakeUserFunctions();
    // A function on numbers alone (at most kMaxNumericParams parameters): code on
    // numbers calls body directly; everywhere else a general body reads the
    // arguments as numbers (texts convert as for any function) and calls it.
    PTableItem AddNumericFunction(const QString& name, int paramcount, TNumericBody body, void* context,
                                  bool replace = false);
    // Gives a user function (as AddUserFunction returned it) a body on numbers alone that
    // reads the running formula, called by code on plain numbers instead of the general
    // body; at most kMaxNumericParams parameters or any number (-1). Replacing the
    // function drops it.
    static void SetNumericCallBody(PTableItem fn, TNumericCallBody body, void* context);
    PTableItem AddModuleFunction(PTableItem module, const QString& name, int paramcount, pformulafunction fun,
                                 bool ismodule = false, bool replace = false);
    void AddUserConstant(const QString& name, const QString& value, bool test = false);
    // A constant beside the user function of the same name: an item named as its own
    // symbol ("outdoor", OUTDOOR) is its id as an argument ("TSMean(outdoor;-1;0)") and
    // its value where it is called ("OUTDOOR(_)"). The function may be added after it.
    void AddUserConstantBesideFunction(const QString& name, const QString& value);
    void MyConst(QStringList& SL) const;

    // Variables of the current formula (during a subroutine run, names not
    // found there are looked up in the global formula).
    int FindVar(const QString& name) const;
    void AddVar(const QString& name, const TCalcItem& value);
    void SetVar(const QString& name, const TCalcItem& value);
    PCalcItem GetVar(const QString& name);
    PCalcItem IncVar(const QString& name);
    PCalcItem DecVar(const QString& name);

    // Language strings.
    void LoadLang(const QString& lngfile);
    QString GetLocalString(const QString& name, const QString& defvalue) const;
    void SetLocalString(const QString& name, const QString& value);
    const QStringList& LocalStrings() const { return flocalstrings; }
    void SetLocalStrings(const QStringList& l) { flocalstrings = l; }

    // Properties.
    bool UnQuotedString = false;
    bool TestUsedVars = false;
    bool CaseSensitive = false;
    bool Step = false;
    bool StoreLines = false;
    bool CaseSensitiveString = true;
    bool ExternGetVar = false;
    bool NoLeadingZero = false;
    bool ZeroEmptyString = false;
    bool AutoCreateVars = false;
    std::function<void(const QString& Vname, int n, QString& Val, bool wantnumber)> GetVarValue;
    std::function<void(const QString& Vname, int& count, bool wantnumber)> GetVarsCount;
    std::function<void(TArtFormula*)> OnStep;
    std::function<void(TArtFormula*)> OnLoadLang;

    void SetStop(bool stop) { FStop = stop; }
    TFormulaError Error() const { return FError; }
    int ErrPos() const { return spos + soffset + xsoffset; }
    int ErrLine() const { return lines + xlines; }
    int ErrStrPos() const { return pos + offset + xoffset; }
    const QString& Compiled() const { return formula.fcompiled; }
    void SetCompiled(const QString& code) { formula.fcompiled = code; }
    QString FunctionName() const;
    const QString& ModuleName() const { return FModuleName; }
    int ParamCount() const { return FParamCount; }
    const ATableItem& MyUserFunc() const { return FUser->Items; }
    TFormulaCalc& Calc() { return C; }
    TArtSubFormula& Global() { return formula; }
    TArtSubFormula* Subroutine() const { return pformula; }
    const TArtSFArray& SubFormula() const { return fsubformula; }

protected:
    // Starts from the user functions every object of a kind has, made once and shared
    // until the object changes its table; only before it has user functions of its own.
    void ShareUserFunctions(const std::shared_ptr<TUserFunctionTable>& Table);

private:
    friend class TFormulaCalc;

    PTableItem AddUserFunction(const QString& name, const QString& up, int paramcount, pformulafunction fun,
                               PDefArray defval, bool ismodule, bool replace);
    // The table to change: this object's own, copied first while another shares it.
    TUserFunctionTable& OwnUserFunctions();
    const ATableItem& userfunc() const { return FUser->Items; }
    // Whether f's direct form is this object's translation of its code as it stands (the
    // same code string and user functions); false where there is none.
    bool DirectCurrent(const TArtSubFormula& f) const;

    // Lexer and names.
    int NextToken(bool peek = false, bool strings = false, bool nolookup = false);
    int ReadToken(bool strings, bool nolookup);
    int Peek() { return NextToken(true, false, true); }
    bool SkipBlanks();
    int PeekCode();
    int Join(char16_t half, int joined, bool strings, bool nolookup);
    bool ExpandConstant(int ci, int start, int& chain);
    void SetInput(const QString& text);
    int ClassifyIdentifier(const QString& name, bool forward = false);
    int FindConst(const QString& upperName) const;
    // The constant to expand at the identifier just read (pos behind it), or -1.
    int ConstToExpand(const QString& upperName) const;
    void SetError(TFormulaError e)
    {
        if (FError == ER_Ok)
            FError = e;
    }

    // Compiler.
    int CompileOperand();
    int CompileArgument(char16_t marker);
    void Unwind(char16_t marker);
    bool CompileArguments(int paramcount, const TDefArray* defaults);
    bool CompileModule(int idx, int& next);
    bool CompileConstruct(int token);
    bool CompileDollar(int& next);
    void Emit(char16_t c) { temp.append(QChar(c)); }
    void EmitInt(int32_t v);
    void EmitNumber(double v);
    void EmitString(char16_t op, const QString& s);
    void EmitCall(char16_t op, int idx, int paramcount);
    int EmitJump(char16_t op);
    void PatchJump(int at, int target);
    void EmitLineMark();

    // Program compilation.
    [[noreturn]] void ProgramError(TFormulaError e);
    int ReadGlobals();
    int ReadConsts();
    int ReadForward();
    int ReadSub();
    void ReadParameters(TArtSubFormula& sub);
    bool ReadLiteral(TCalcItem& item);
    int FindSub(const QString& name) const;

    // Evaluation.
    void RunCode(TArtSubFormula& code, int num, PCalcArray vals);
    // kRunInline: the run loop itself is inlined (the compute entry only).
    template <bool kRunInline>
    void RunCodeInline(TArtSubFormula& code, int num, PCalcArray vals);
    void Execute(TArtSubFormula& code);
    template <bool kRunInline>
    void ExecuteInline(TArtSubFormula& code);
    void ExecuteCode(const QString& code, int from);
    int ExecuteInstruction(const char16_t* c, int n, int i);
    std::shared_ptr<const TDirectCode> Translate(const QString& code);
    int RunDirect(const TDirectCode& code, int from = 0);
    int RunDirectCall(const TDirectCode& code, int from = 0);
    int RunNumeric(const TDirectCode& code);
    int RunFast(const TDirectCode& code, double& result);
    int RunShape(const TDirectCode& code, double& result);
    bool FastValuesIn(const TDirectCode& code, int num, TCalcArray* vals, size_t& copied);
    void CallSub(int idx, int cnt);
    TArtSubFormula* FindVarIn(const QString& name, int& index) const;

    TFormulaStack S;
    TFormulaCalc C;
    TArtSubFormula formula;
    TArtSubFormula* pformula;
    TArtSFArray fsubformula;
    std::shared_ptr<TUserFunctionTable> FUser;
    // Shared with every object until one adds or changes a constant: a copy is one
    // reference, not two strings a constant (formula objects are made by the hundred,
    // on every thread of a run at once).
    QList<TConstItem> ConstTable;
    QHash<QString, int> constIndex;
    std::vector<bool> usedvars;
    QStringList flocalstrings;

    // Compiler state.
    TLexInput input;
    int32_t pos = 1, spos = 1, lines = 1, offset = 0, soffset = 0, xoffset = 0, xsoffset = 0, xlines = 0;
    QString tmp;
    double data = 0;
    QString temp;
    TFormulaError FError = ER_Ok;
    bool FProgram = false;     // a program is being compiled
    bool FNoExpand = false;    // constants are not expanded (program-level names)
    int FEndToken = 0;
    int FLastLineMark = -1;
    int FNesting = 0;  // depth of the operand being compiled
    // The codes of the last run of joinable units (";", "+", "-", "|", "&",
    // "!"), by position: each one's token depends on the one after it, so
    // the run is read once from its end instead of again for every unit.
    std::vector<std::pair<int, int>> FJoinCodes;
    bool FJoinCodesNoExpand = false;
    // The expanded constants whose text the lexer may still read: a constant
    // met again inside its own text would expand without end.
    struct TExpansion {
        int start, end, constant;
    };
    std::vector<TExpansion> FExpansions;
    int64_t FExpandedUnits = 0;

    // Run state.
    bool FStop = false;
    bool FStopped = false;
    const FTableItem* FLastFunction = nullptr;
    int FParamCount = 0;
    QString FModuleName;
    const ATableItem* FModuleList = nullptr;
    int FGetVarNext = 0;
    int FGetVarCount = 0;
    QStringList FExpanded;
    int FExpandedNext = -1;
};

}  // namespace kx
