/*
 * Runs compiled formulas one 16-bit unit at a time and keeps what their code refers to by index:
 * user functions, constants, variables and the message texts. ComputeStr compiles and then
 * computes; in the interpreter ExecuteCode hands each position to ExecuteInstruction, which works
 * on the value stack C and passes calls on to CallSub or C.DoFunction. CallSub points pformula at
 * the subroutine for the length of its run, so Var operands and name lookups find that routine's
 * variables first. Function tables may be shared between formula objects, so changes go through
 * OwnUserFunctions, which copies a shared table and gives it a new stamp. The message texts are
 * one table for the whole process.
 */
#include "formula/ArtFormula.h"

#include "platform/rtl/SysUtils.h"

#include "formula/FormulaFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <atomic>
#include <cstring>

#include <pthread.h>

namespace kx {

namespace {

// Takes ER_EXPANSION as the last error code, which gives 13 texts. A code added behind it needs
// this line changed as well as a text in kErrorDefaults.
constexpr int kErrorCount = ER_EXPANSION + 1;

struct TFormulaTexts {
    QString msg[kmCount];
    QString err[kErrorCount];
};

// In the order of TFormulaMessage, like the defaults below. The keys serve twice: LoadLang looks
// them up in the language file and SetLocalString accepts them as names.
const char* const kMessageKeys[kmCount] = {
    "cGetVarValueNotSet", "cGetVarsCountorGetVarValuenotset", "cReturnsZeroVars", "cDoesNotExists",
    "cVariable",          "cAlreadyExists",                   "cFunction",        "cAlreadyDefined",
    "cUserFunction",      "cConstant",                        "cWrongbytecode",
};
const char* const kMessageDefaults[kmCount] = {
    "GetVarValue not set!", "GetVarsCount or GetVarValue not set!", "returns zero vars!", "does not exists",
    "Variable",             "already exists",                       "Function",           "already defined",
    "User Function",        "Constant",                             "Wrong bytecode!",
};
// Indexed directly by TFormulaError, so the order must follow the enum: entry 9, ER_FORWARD, is
// the unsatisfied forward declaration.
const char* const kErrorDefaults[kErrorCount] = {
    "Ok",           "Illegal character", "Unknown identifier",    "\")\" expected",
    "\"(\" expected", "Syntax error",    "Variable not used",     "Not enough parameters",
    "Identifier already defined", "Unsatisfied forward declaration",
    "Constant refers to itself", "Formula nested too deeply", "Constants expand too far",
};

// Filled with the default texts on the first call. The reference is writable and common to all
// formula objects, so LoadLang or SetLocalString on one object changes the messages of the others
// too.
TFormulaTexts& FormulaTextTable()
{
    static TFormulaTexts t = [] {
        TFormulaTexts d;
        for (int i = 0; i < kmCount; ++i)
            d.msg[i] = QString::fromLatin1(kMessageDefaults[i]);
        for (int i = 0; i < kErrorCount; ++i)
            d.err[i] = QString::fromLatin1(kErrorDefaults[i]);
        return d;
    }();
    return t;
}

// The 29 constants every component starts with; they are text macros.
const char* const kConstants[][2] = {
    {"FALSE", "0"},       {"TRUE", "1"},        {"DIV", "\\"},         {"MOD", "%"},
    {"AND", "&"},         {"OR", "|"},          {"NOT", "!"},          {"BAND", "&&"},
    {"BOR", "||"},        {"BNOT", "!!"},       {"SHR", "<<"},         {"SHL", ">>"},
    {"BEGIN", "BLOCK("},  {"END", ")"},         {"ENDD", "))"},        {"VAR", "DEFINES("},
    {"THEN", ",BLOCK("},  {"ELSE", "),BLOCK("}, {"ENDIF", "),0)"},     {"WHILE", "LOOP("},
    {"DO", ",BLOCK("},    {"WEND", "))"},       {"FOR", "SERIES("},    {"NEXT", "))"},
    {"REPEAT", "TILL(BLOCK("}, {"UNTIL", "),"}, {"LN", "LOG"},         {"PROCEDURE", "SUB"},
    {"FUNCTION", "SUB"},
};

bool SameName(const QString& a, const QString& b, bool caseSensitive)
{
    return caseSensitive ? a == b : SameText(a, b);
}

// The low half comes first: units 1 and 2 give 1 + 2 * 65536 = 131073, and two units of 0xFFFF
// give -1. The high unit is widened to unsigned before the shift, because shifting it as an int
// could run into the sign bit.
int32_t ReadInt32(const char16_t* c)
{
    return static_cast<int32_t>(static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 16));
}

// Nested subroutine calls. Each costs native stack (the evaluator recurses), so
// deeper recursion is reported instead of exhausting the stack of a
// calculation thread (or of a sanitizer build, whose frames are larger).
constexpr int kMaxCallDepth = 2000;
// Counted per thread, not per object: calls nested through several formula objects add up, as they
// use the same native stack.
thread_local int tCallDepth = 0;

// Room a subroutine call leaves for the bodies and routines it runs. A small
// thread stack ends the recursion earlier than the depth above.
constexpr uintptr_t kStackReserve = 64 * 1024;

// The lowest address the current thread's stack may reach before a call is
// refused; 0 where the stack is not known.
uintptr_t StackFloor()
{
    // Worked out once per thread, as a running thread's stack keeps its place. With a 512 KiB
    // stack the floor lies 64 KiB above its lowest address and leaves 448 KiB for use; a stack no
    // larger than the reserve gives 0.
    thread_local const uintptr_t floor = [] {
        uintptr_t low = 0;
#if defined(__GLIBC__)
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size > kStackReserve)
                low = reinterpret_cast<uintptr_t>(addr) + kStackReserve;
            // pthread_getattr_np may allocate memory inside attr, so it is released here also when
            // the stack query fails.
            pthread_attr_destroy(&attr);
        }
#endif
        return low;
    }();
    return floor;
}

// No user functions yet: the one empty table until the first is added.
const std::shared_ptr<TUserFunctionTable>& NoUserFunctions()
{
    // This static holds a reference of its own, so an object using the table sees a use count
    // above one. OwnUserFunctions therefore copies before adding, and the empty table stays empty.
    static const std::shared_ptr<TUserFunctionTable> none = std::make_shared<TUserFunctionTable>();
    return none;
}

}  // namespace

bool FormulaStackNearlyFull()
{
    // The stack grows towards lower addresses, so a frame below the floor has reached the reserve.
    // With an unknown stack the floor is 0, no address lies below it, and the answer is false.
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < StackFloor();
}

// Index the table without a check: m must be below kmCount, and e below must be one of the
// TFormulaError codes.
QString FormulaMessageText(TFormulaMessage m) { return FormulaTextTable().msg[m]; }
QString FormulaErrorText(TFormulaError e) { return FormulaTextTable().err[e]; }

// A name already in upper case is handed back shared: writing through a copy's
// iterators would copy its text (formula objects upper-case thousands of names).
QString UpperCaseAscii(const QString& s)
{
    const QChar* from = s.constData();
    const qsizetype n = s.size();
    // Ends at the first lower-case letter, 3 for "TSMean"; the second loop goes on from there,
    // since the units before it need no change.
    qsizetype i = 0;
    while (i < n && !(from[i].unicode() >= 'a' && from[i].unicode() <= 'z')) ++i;
    if (i == n) return s;
    QString r = s;
    // The non-const data() detaches r from s, so the caller's string keeps its text.
    QChar* to = r.data();
    for (; i < n; ++i)
        if (to[i].unicode() >= 'a' && to[i].unicode() <= 'z')
            to[i] = QChar(char16_t(to[i].unicode() - 32));
    return r;
}

QString UpperCaseUnits(const QString& s)
{
    // QChar::toUpper maps one unit to one unit: a sharp s stays as it is, where QString::toUpper
    // would make "SS" of it and shift the positions behind it.
    QString r = s;
    for (QChar& ch : r)
        ch = ch.toUpper();
    return r;
}

TFormulaStack::TFormulaStack(int capacity, TArtFormula* parent) : FParent(parent)
{
    // The capacity is room made in advance, not a limit; Push grows the stack beyond it.
    data.reserve(static_cast<size_t>(capacity));
}

// An empty stack gives 0, the same as a pushed 0 would; a caller that must tell them apart asks
// Num() first.
char16_t TFormulaStack::Pop()
{
    if (data.empty())
        return 0;
    const char16_t c = data.back();
    data.pop_back();
    return c;
}

QString TFormulaStack::PopEx()
{
    if (data.empty())
        return QString(QChar(char16_t(0)));
    const char16_t op = data.back();
    // These lengths match the steps of ExecuteInstruction, which moves on by 3 units for Sub,
    // Builtin and UserFunc and by 4 for ModuleCall. An opcode with another operand count has to be
    // changed in both places.
    int units = 1;
    if (op == fc::Sub || op == fc::Builtin || op == fc::UserFunc)
        units = 3;
    else if (op == fc::ModuleCall)
        units = 4;
    // An incomplete entry at the bottom of the stack yields the units there are, instead of being
    // filled up with zeros from Pop.
    units = std::min<int>(units, Num());
    QString r;
    for (int i = 0; i < units; ++i)
        r.append(QChar(Pop()));
    return r;
}

// The value stack starts with room for a few items and grows as pushes need: a
// calculation makes hundreds of formula objects, and each would otherwise make, clear and
// free two hundred items.
TArtFormula::TArtFormula(QObject* AOwner)
    : QObject(AOwner), S(200, this), C(16, this), pformula(&formula)
{
    SetInput(QString(QChar(char16_t(0))));
    // Every formula object starts with the same constants (calculations make hundreds of
    // objects): the table and its index are made once and shared until one changes.
    struct TBuiltinConstants {
        QList<TConstItem> Table;
        QHash<QString, int> Index;
    };
    // The initialisation of a local static is thread-safe, so objects made on several threads at
    // once wait for one table and then read it.
    static const TBuiltinConstants builtin = [] {
        TBuiltinConstants b;
        for (const auto& c : kConstants) {
            // The names go in upper-cased because FindConst looks them up by their upper-case form
            // without converting them.
            b.Table.push_back({UpperCaseAscii(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])});
            b.Index.insert(b.Table.back().name, static_cast<int>(b.Table.size() - 1));
        }
        return b;
    }();
    // Qt containers are implicitly shared, so these two assignments cost a reference each. The
    // first non-const access to ConstTable makes this object's own copy, which is why code that
    // just reads it goes through a const method or std::as_const.
    ConstTable = builtin.Table;
    constIndex = builtin.Index;
    FUser = NoUserFunctions();
}

TArtFormula::~TArtFormula() = default;

// Empty before a function has been noted, and again after OwnUserFunctions has copied the table.
QString TArtFormula::FunctionName() const { return FLastFunction ? FLastFunction->name : QString(); }

// --- Symbols ---------------------------------------------------------------

int TArtFormula::FindConst(const QString& upperName) const { return constIndex.value(upperName, -1); }

// The test looks at the unit at pos alone. For a constant marked besideFunction, "OUTDOOR(_)"
// gives -1 and the name is left to the function, while "OUTDOOR;" or a blank before the bracket
// gives the constant's index.
int TArtFormula::ConstToExpand(const QString& upperName) const
{
    const int ci = FindConst(upperName);
    if (ci >= 0 && ConstTable[ci].besideFunction && input.At(pos) == '(') return -1;
    return ci;
}

PTableItem TArtFormula::AddUserFunction(const QString& name, const QString& upper, int paramcount,
                                        pformulafunction fun)
{
    // upper is used as given and becomes the key of the function; name appears in error texts
    // alone. A form that is not UpperCaseAscii(name) would be stored under the wrong key.
    return AddUserFunction(name, upper, paramcount, std::move(fun), nullptr, false, false);
}

PTableItem TArtFormula::AddUserFunction(const QString& name, int paramcount, pformulafunction fun,
                                        PDefArray defval, bool ismodule, bool replace)
{
    return AddUserFunction(name, UpperCaseAscii(name), paramcount, std::move(fun), std::move(defval), ismodule,
                           replace);
}

// Looks for the name among constants, built-in functions and user functions, in that order, and
// throws before an entry is written. With replace the entry found is overwritten where it stands,
// otherwise a new one is appended.
PTableItem TArtFormula::AddUserFunction(const QString& name, const QString& up, int paramcount,
                                        pformulafunction fun, PDefArray defval, bool ismodule, bool replace)
{
    const TFormulaTexts& t = FormulaTextTable();
    // A constant marked besideFunction may share its name with a function. std::as_const keeps the
    // lookup from detaching the shared constant list.
    if (const int ci = FindConst(up); ci >= 0 && !std::as_const(ConstTable)[ci].besideFunction)
        throw FormulaException(t.msg[kmConstant] + QStringLiteral(" \"") + name + QStringLiteral("\" ") +
                               t.msg[kmAlreadyDefined]);
    FTableItem* e = nullptr;
    const int b = FindBuiltinFunction(up);
    if (b >= 0) {
        if (!replace)
            throw FormulaException(t.msg[kmFunction] + QStringLiteral(" \"") + name + QStringLiteral("\" ") +
                                   t.msg[kmAlreadyDefined]);
        // Replacing a built-in overwrites the entry of BuiltinFunctions() itself, not one in this
        // object's table. NoteBuiltinReplaced is told so because the table stamp does not cover
        // that change.
        e = &BuiltinFunctions()[static_cast<size_t>(b)];
        NoteBuiltinReplaced();
    } else {
        // Must come before the search: if the table is shared this call replaces it by a copy, and
        // an entry found earlier would belong to the old table. The table gets a new stamp even
        // when a duplicate name is then refused.
        TUserFunctionTable& own = OwnUserFunctions();
        const auto it = own.Index.constFind(up);
        if (it != own.Index.constEnd()) {
            if (!replace)
                throw FormulaException(t.msg[kmUserFunction] + QStringLiteral(" \"") + name +
                                       QStringLiteral("\" ") + t.msg[kmAlreadyDefined]);
            // The replaced function keeps its index, so UserFunc operands that hold this index go
            // on to the new body.
            e = own.Items[static_cast<size_t>(*it)].get();
        } else {
            // The entries are held by pointer, so those handed out earlier stay where they are
            // when Items grows.
            own.Items.push_back(std::make_unique<FTableItem>());
            e = own.Items.back().get();
            own.Index.insert(up, static_cast<int>(own.Items.size() - 1));
        }
    }
    e->name = up;
    e->paramcount = paramcount;
    e->fun = std::move(fun);
    // Drops the number-only bodies of a replaced function; left in place, code on plain numbers
    // would go on calling the former body. AddNumericFunction sets its own after this returns.
    e->numeric = nullptr;
    e->numericContext = nullptr;
    e->numericCall = nullptr;
    e->numericCallContext = nullptr;
    e->defvalues = std::move(defval);
    e->module = ismodule;
    return e;
}

namespace {

// Copies an entry with its member functions at every depth, since each entry owns its members
// alone. The contexts are copied as bare pointers, so what they point to has to live as long as
// the copy too; OwnUserFunctions carries Kept over for that.
std::unique_ptr<FTableItem> CopyTableItem(const FTableItem& from)
{
    auto e = std::make_unique<FTableItem>();
    e->name = from.name;
    e->paramcount = from.paramcount;
    e->defvalues = from.defvalues;
    e->fun = from.fun;
    e->numeric = from.numeric;
    e->numericContext = from.numericContext;
    e->numericCall = from.numericCall;
    e->numericCallContext = from.numericCallContext;
    e->module = from.module;
    e->funs.reserve(from.funs.size());
    for (const auto& m : from.funs) e->funs.push_back(CopyTableItem(*m));
    return e;
}

}  // namespace

namespace {
std::atomic<uint64_t> gTableStamps{0};
std::atomic<uint64_t> gModuleRevision{0};
}  // namespace

// The first stamp is 1, which leaves 0 to a table that has not been through OwnUserFunctions.
// Relaxed order is enough because the numbers need to be distinct and carry no other data between
// threads.
uint64_t NewSymbolStamp() noexcept { return gTableStamps.fetch_add(1, std::memory_order_relaxed) + 1; }
uint64_t ModuleRevision() noexcept { return gModuleRevision.load(std::memory_order_acquire); }
void NoteModuleChanged() noexcept { gModuleRevision.fetch_add(1, std::memory_order_acq_rel); }

TUserFunctionTable& TArtFormula::OwnUserFunctions()
{
    // Two objects on one table count two, so the first to change it copies. CopiedFrom then keeps
    // the old table's second reference, and the other object copies as well when it changes
    // something.
    if (FUser.use_count() > 1) {
        // Shared: this object's changes go into a copy; code translated against the
        // shared table is translated again.
        auto own = std::make_shared<TUserFunctionTable>();
        // The copied bodies may point into these objects, so the copy must hold them itself.
        own->Kept = FUser->Kept;
        own->Items.reserve(FUser->Items.size());
        for (const auto& from : FUser->Items) own->Items.push_back(CopyTableItem(*from));
        own->Index = FUser->Index;
        own->CopiedFrom = std::move(FUser);
        FUser = std::move(own);
        // Both pointers lead into the old table. Cleared, they make FunctionName() empty and a
        // Member or ModuleCall without a preceding Module a range error.
        FLastFunction = nullptr;
        FModuleList = nullptr;
    }
    // The caller may change it.
    FUser->Stamp = NewSymbolStamp();
    return *FUser;
}

void TArtFormula::ShareUserFunctions(const std::shared_ptr<TUserFunctionTable>& Table)
{
    // Indices and entries of functions already added would be lost with the table, so sharing is
    // refused then. Table must not be null: FUser is dereferenced without a test.
    if (!FUser->Items.empty())
        throw FormulaException(FormulaMessageText(kmUserFunction));
    FUser = Table;
}

std::shared_ptr<TUserFunctionTable> TArtFormula::TakeUserFunctions()
{
    // Makes sure that the table given away belongs to this object alone, and is neither another
    // object's nor the common empty one. Afterwards this object points at the empty table, so
    // FUser is never null.
    OwnUserFunctions();
    return std::exchange(FUser, NoUserFunctions());
}

void TArtFormula::ShareSymbolsOf(const TArtFormula& Other)
{
    // Code compiled earlier holds indices into the table replaced here, which is why this belongs
    // before anything is compiled or added.
    FUser = Other.FUser;
    ConstTable = Other.ConstTable;
    constIndex = Other.constIndex;
}

PTableItem TArtFormula::AddNumericFunction(const QString& name, int paramcount, TNumericBody body, void* context,
                                           bool replace)
{
    // The upper limit is the size of the args array in the general body below. Negative counts are
    // refused because a numeric body is not told how many arguments it gets.
    if (paramcount < 0 || paramcount > kMaxNumericParams || !body)
        throw FormulaException(FormulaMessageText(kmFunction) + QStringLiteral(" \"") + name + QStringLiteral("\""));
    PTableItem e = AddUserFunction(
        name, paramcount,
        [body, context, paramcount](TFormulaCalc& c) {
            double args[kMaxNumericParams];
            // The last argument is on top of the value stack as item 0. With three parameters
            // args[0] comes from item 2 and args[2] from item 0, so the body sees them in the
            // order they were written.
            for (int i = 0; i < paramcount; ++i)
                args[i] = c.ItemN(paramcount - 1 - i);
            return NumberItem(body(context, args));
        },
        nullptr, false, replace);
    // Set after the registration, which clears these two fields.
    e->numeric = body;
    e->numericContext = context;
    return e;
}

void TArtFormula::SetNumericCallBody(PTableItem fn, TNumericCallBody body, void* context)
{
    // A count of -1 stands for any number of arguments and is allowed here, unlike in
    // AddNumericFunction. For a null fn the message quotes an empty name.
    if (!fn || !body || fn->module || fn->paramcount < -1 || fn->paramcount > kMaxNumericParams)
        throw FormulaException(FormulaMessageText(kmFunction) + QStringLiteral(" \"") + (fn ? fn->name : QString()) +
                               QStringLiteral("\""));
    fn->numericCall = body;
    fn->numericCallContext = context;
}

PTableItem TArtFormula::AddModuleFunction(PTableItem module, const QString& name, int paramcount,
                                          pformulafunction fun, bool ismodule, bool replace)
{
    const QString up = UpperCaseAscii(name);
    const TFormulaTexts& t = FormulaTextTable();
    // Inside a module a constant blocks the name even when it is marked besideFunction.
    if (FindConst(up) >= 0)
        throw FormulaException(t.msg[kmConstant] + QStringLiteral(" \"") + name + QStringLiteral("\" ") +
                               t.msg[kmAlreadyDefined]);
    FTableItem* e = nullptr;
    // A linear search by upper-case name. Names within a module are unique because a match is
    // either refused or overwritten, so at most one entry fits.
    for (auto& m : module->funs)
        if (m->name == up) {
            if (!replace)
                throw FormulaException(t.msg[kmFunction] + QStringLiteral(" \"") + name +
                                       QStringLiteral("\" ") + t.msg[kmAlreadyDefined]);
            e = m.get();
        }
    if (!e) {
        module->funs.push_back(std::make_unique<FTableItem>());
        e = module->funs.back().get();
    }
    // A module's functions change the table it is in, whichever object's it is.
    NoteModuleChanged();
    e->name = up;
    e->paramcount = paramcount;
    e->fun = std::move(fun);
    e->numeric = nullptr;
    e->numericContext = nullptr;
    e->numericCall = nullptr;
    e->numericCallContext = nullptr;
    e->module = ismodule;
    return e;
}

// With test set nothing is stored: the call throws if the name is taken and returns if it is free.
// Without it a new name is appended, and a known one throws unless a program is being compiled.
void TArtFormula::AddUserConstant(const QString& name, const QString& value, bool test)
{
    const QString up = UpperCaseAscii(name);
    const int idx = FindConst(up);
    if (idx >= 0) {
        if (FProgram && !test) {
            // The constant keeps its place in the list, so constIndex stays right. Writing here
            // detaches the list from the objects that share it.
            ConstTable[idx].value = value;
            return;
        }
        const TFormulaTexts& t = FormulaTextTable();
        throw FormulaException(t.msg[kmConstant] + QStringLiteral(" \"") + name + QStringLiteral("\" ") +
                               t.msg[kmAlreadyDefined]);
    }
    if (test)
        return;
    ConstTable.push_back({up, value});
    constIndex.insert(up, static_cast<int>(ConstTable.size() - 1));
}

void TArtFormula::AddUserConstantBesideFunction(const QString& name, const QString& value)
{
    AddUserConstant(name, value);
    // Looked up again because AddUserConstant may have appended the constant or, in a program,
    // changed an existing one; both end up marked.
    if (const int ci = FindConst(UpperCaseAscii(name)); ci >= 0) ConstTable[ci].besideFunction = true;
}

void TArtFormula::MyConst(QStringList& SL) const
{
    for (const TConstItem& c : std::as_const(ConstTable))
        SL.append(c.name);
}

// --- Variables -------------------------------------------------------------

TArtSubFormula* TArtFormula::FindVarIn(const QString& name, int& index) const
{
    // Returns the first match, so of two equal names the earlier one is found. The position counts
    // in varnames and is used by the callers as an index into values.
    auto search = [&](const TArtSubFormula* f) {
        for (qsizetype i = 0; i < f->varnames.size(); ++i)
            if (SameName(f->varnames[i], name, CaseSensitive))
                return static_cast<int>(i);
        return -1;
    };
    index = search(pformula);
    if (index >= 0)
        return pformula;
    // The formula being run goes first, so a subroutine's variable hides a global one of the same
    // name. The second search is skipped where the current formula is the global one already.
    if (pformula != &formula) {
        index = search(&formula);
        if (index >= 0)
            return const_cast<TArtSubFormula*>(&formula);
    }
    return nullptr;
}

// The index alone does not tell which formula it belongs to: during a subroutine run 0 may be the
// routine's first variable or the first global one. FindVarIn gives both.
int TArtFormula::FindVar(const QString& name) const
{
    int index = -1;
    FindVarIn(name, index);
    return index;
}

void TArtFormula::AddVar(const QString& name, const TCalcItem& value)
{
    int index = -1;
    if (FindVarIn(name, index)) {
        const TFormulaTexts& t = FormulaTextTable();
        throw FormulaException(t.msg[kmVariable] + QLatin1Char(' ') + name + QLatin1Char(' ') +
                               t.msg[kmAlreadyExists]);
    }
    // A name searched in vain during a subroutine run ends in the global formula.
    TArtSubFormula* f = &formula;
    // Brings names and values to the same length before adding. With three values and one name,
    // two empty names are filled in and the new variable gets index 3 in both lists; names without
    // a value get a default item instead.
    while (f->varnames.size() < static_cast<qsizetype>(f->values.size()))
        f->varnames.append(QString());
    f->values.resize(static_cast<size_t>(f->varnames.size()));
    f->varnames.append(name);
    f->values.push_back(value);
}

void TArtFormula::SetVar(const QString& name, const TCalcItem& value)
{
    int index = -1;
    if (TArtSubFormula* f = FindVarIn(name, index)) {
        f->values[static_cast<size_t>(index)] = value;
        return;
    }
    // An unknown name becomes a global variable, even when it is assigned inside a subroutine.
    if (AutoCreateVars) {
        AddVar(name, value);
        return;
    }
    const TFormulaTexts& t = FormulaTextTable();
    throw FormulaException(t.msg[kmVariable] + QLatin1Char(' ') + name + QLatin1Char(' ') + t.msg[kmDoesNotExists]);
}

PCalcItem TArtFormula::GetVar(const QString& name)
{
    int index = -1;
    // The pointer leads to the stored value, so writing through it changes the variable. IncVar
    // and DecVar rely on this.
    if (TArtSubFormula* f = FindVarIn(name, index))
        return &f->values[static_cast<size_t>(index)];
    const TFormulaTexts& t = FormulaTextTable();
    throw FormulaException(t.msg[kmVariable] + QLatin1Char(' ') + name + QLatin1Char(' ') + t.msg[kmDoesNotExists]);
}

PCalcItem TArtFormula::IncVar(const QString& name)
{
    PCalcItem p = GetVar(name);
    // Whatever the variable held is read as a number, and the sum is written back to it. The
    // caller gets the variable, not a copy of its new value.
    SetCalcItemNumber(*p, CalcItemToNumber(*p, this) + 1);
    return p;
}

PCalcItem TArtFormula::DecVar(const QString& name)
{
    PCalcItem p = GetVar(name);
    SetCalcItemNumber(*p, CalcItemToNumber(*p, this) - 1);
    return p;
}

// --- Language strings ------------------------------------------------------

void TArtFormula::LoadLang(const QString& lngfile)
{
    QFile f(lngfile);
    QStringList lines;
    // If the file cannot be opened, lines stays empty, which replaces the strings loaded before
    // and brings back the default messages.
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(f.readAll());
        bool inSection = false;
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Also takes off the carriage return of files with CR LF line ends, without which a
            // section line would not end in "]".
            line = line.trimmed();
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                // Each section line decides anew, so another section ends the reading and a second
                // [ArtFormula] resumes it. The case of the name does not matter.
                inSection = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("ArtFormula"),
                                                                            Qt::CaseInsensitive) == 0;
                continue;
            }
            if (inSection && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char(';')))
                lines.append(line);
        }
    }
    flocalstrings = lines;
    TFormulaTexts& t = FormulaTextTable();
    // A key the file lacks gets the table's own text, not the one of an
    // earlier language file.
    for (int i = 0; i < kmCount; ++i)
        t.msg[i] = GetLocalString(QString::fromLatin1(kMessageKeys[i]), QString::fromLatin1(kMessageDefaults[i]));
    t.err[ER_FORWARD] =
        GetLocalString(QStringLiteral("cUnsatisfied"), QString::fromLatin1(kErrorDefaults[ER_FORWARD]));
    // These texts only change through SetLocalString.
    for (int e = ER_ILLEGAL; e <= ER_IDENT; ++e)
        t.err[e] = QString::fromLatin1(kErrorDefaults[e]);
    // Runs last, so texts the handler sets with SetLocalString are not overwritten by the defaults
    // above.
    if (OnLoadLang)
        OnLoadLang(this);
}

QString TArtFormula::GetLocalString(const QString& name, const QString& defvalue) const
{
    for (const QString& line : flocalstrings) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The first line with the key decides. The text starts right behind the first "=", so
        // "cFunction=a=b" gives "a=b", and blanks after the sign are kept; an empty text counts as
        // missing and gives defvalue.
        if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            const QString v = line.mid(eq + 1);
            return v.isEmpty() ? defvalue : v;
        }
    }
    return defvalue;
}

void TArtFormula::SetLocalString(const QString& name, const QString& value)
{
    // Changes the process-wide table and leaves flocalstrings alone, so GetLocalString does not
    // see the new text. A name that fits none of the keys is ignored.
    TFormulaTexts& t = FormulaTextTable();
    for (int i = 0; i < kmCount; ++i)
        if (name.compare(QLatin1String(kMessageKeys[i]), Qt::CaseInsensitive) == 0) {
            t.msg[i] = value;
            return;
        }
    static const struct {
        const char* key;
        TFormulaError e;
    } errKeys[] = {
        {"cUnsatisfied", ER_FORWARD},        {"cIllegalCharacter", ER_ILLEGAL},
        {"cUnknownIdentifier", ER_UNKNOWN},  {"cSyntaxError", ER_SYNTAX},
        {"cVariableNotUsed", ER_VARS},       {"cNotEnoughParameters", ER_NOTENOUGH},
        {"cIdentifierAlreadyDefined", ER_IDENT},
    };
    for (const auto& k : errKeys)
        if (name.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0) {
            t.err[k.e] = value;
            return;
        }
    // One word serves both bracket errors: the value "missing" gives the texts ")" missing and "("
    // missing, each with its bracket in quotes.
    if (name.compare(QLatin1String("cExpected"), Qt::CaseInsensitive) == 0) {
        t.err[ER_RIGHT] = QStringLiteral("\")\" ") + value;
        t.err[ER_LEFT] = QStringLiteral("\"(\" ") + value;
    }
}

// --- Evaluation ------------------------------------------------------------

void TArtFormula::CallSub(int idx, int cnt)
{
    if (idx < 0 || static_cast<size_t>(idx) >= fsubformula.size())
        throw ERangeError();
    // Tested before the arguments are taken and the depth is raised, so a refused call has nothing
    // to undo.
    if (tCallDepth >= kMaxCallDepth || reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < StackFloor())
        throw FormulaException(QStringLiteral("Stack overflow"));
    TArtSubFormula* sub = fsubformula[static_cast<size_t>(idx)].get();
    if (sub->varnames.size() > sub->paramcount)
        sub->varnames.resize(sub->paramcount);
    // Makes a slot for each parameter even when fewer arguments come: with three parameters and
    // two arguments a read of the third finds an item instead of raising a range error.
    sub->values.resize(static_cast<size_t>(std::max(sub->paramcount, cnt)));
    // The first argument lies deepest: with cnt 3, values[0] is copied from item 2 and values[2]
    // from item 0. The copies are made before Pop takes the arguments away.
    for (int j = 0; j < cnt; ++j)
        sub->values[static_cast<size_t>(j)] = *C.Item(cnt - 1 - j);
    C.Pop(cnt);
    // The height below the arguments. On return the stack must stand at h + 1, the result in place
    // of the arguments.
    const int h = C.Num();
    // A destructor does this so that pformula and the depth are put back also when the body
    // throws; otherwise later lookups would end in the subroutine, and the depth would stay too
    // high for the thread.
    struct Restore {
        TArtFormula* a;
        TArtSubFormula* prev;
        ~Restore()
        {
            a->pformula = prev;
            --tCallDepth;
        }
    } restore{this, pformula};
    ++tCallDepth;
    pformula = sub;
    lines = 1;
    xlines = 0;
    // The body starts without the caller's module path, so its member codes cannot resolve against
    // a module it did not name itself.
    FModuleName.clear();
    FModuleList = nullptr;
    Execute(*sub);
    // Exactly one result, also when RETURN left partial values below it.
    if (C.Num() > h + 1) {
        TCalcItem& top = *C.Item(0);
        // Position h counted from the bottom. With h = 2 and five items the target is item 5 - 1 -
        // 2 = 2, the third from the bottom; the top moves there and the stack is cut to three.
        TCalcItem& dst = *C.Item(C.Num() - 1 - h);
        dst.data = top.data;
        dst.typ = top.typ;
        dst.str = std::move(top.str);
        C.SetNum(h + 1);
    } else if (C.Num() <= h) {
        // A body that leaves nothing gives 0, so the calling expression still finds its operand.
        C.SetNum(h);
        C.PushN(0);
    }
}

void TArtFormula::ExecuteCode(const QString& code, int from)
{
    // Points into code, which therefore must not change while it runs.
    const char16_t* c = reinterpret_cast<const char16_t*>(code.utf16());
    const int n = static_cast<int>(code.size());
    for (int i = from; i < n;) {
        // Stepping checks FStop before each instruction; FStopped records that the run was broken
        // off rather than finished. processEvents lets event handlers run between two
        // instructions, so one of them can call SetStop.
        if (Step) {
            if (FStop) {
                FStopped = true;
                return;
            }
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
        i = ExecuteInstruction(c, n, i);
        // Return ends the run here, before OnStep would be called for it.
        if (i < 0)
            return;
        if (Step && OnStep)
            OnStep(this);
    }
}

// Carries out the instruction at i and returns the position of the next one, or -1 after Return.
// Opcodes without operands leave the switch and move on by one unit; the others return their own
// step.
int TArtFormula::ExecuteInstruction(const char16_t* c, int n, int i)
{
    // Operands beyond the end of the code, and jumps before its start, are
    // bad code, not a read outside the string.
    auto need = [&](int units) {
        // The operands occupy i + 1 to i + units, so the last must lie below n. With n = 10 and i
        // = 8 one unit fits, and two are refused.
        if (units < 0 || i + units >= n)
            throw FormulaException(FormulaTextTable().msg[kmWrongBytecode]);
    };
    // A target at or beyond the end is let through: the loop in ExecuteCode then ends as if the
    // code had run out.
    auto target = [&](int32_t t) {
        if (t < 0)
            throw FormulaException(FormulaTextTable().msg[kmWrongBytecode]);
        return t;
    };
    switch (c[i]) {
    case u'!': C.cNOT(); break;
    case u'%': C.cMod(); break;
    case u'&': C.cAND(); break;
    case u'*': C.Mult(); break;
    case u'+': C.Plus(); break;
    case u'-': C.Minus(); break;
    case u'/': C.Division(); break;
    case u'<': C.LT(); break;
    case u'=': C.EQ(); break;
    case u'>': C.GT(); break;
    case u'@': C.PlusS(); break;
    case u'\\': C.cDiv(); break;
    case u'^': C.Pow(); break;
    case u'|': C.cOR(); break;
    case fc::LineMark:
        need(2);
        lines = ReadInt32(c + i + 1);
        xlines = 0;
        return i + 3;
    case fc::Sub:
        need(2);
        CallSub(c[i + 1], c[i + 2]);
        return i + 3;
    case fc::Global: {
        need(1);
        const size_t k = c[i + 1];
        if (k >= formula.values.size())
            throw ERangeError();
        // Global always reads the outer formula, Var below the one being run. In the global
        // formula itself both reach the same list.
        C.Push(formula.values[k]);
        return i + 2;
    }
    case fc::Like: C.Like(); break;
    case fc::Return: return -1;
    case fc::BNot: C.bNOT(); break;
    case fc::BAnd: C.bAND(); break;
    case fc::BOr: C.bOR(); break;
    case fc::BXor: C.bXOR(); break;
    case fc::Shr: C.bSHR(); break;
    case fc::Shl: C.bSHL(); break;
    case fc::ExtVar: {
        need(2);
        const int len = ReadInt32(c + i + 1);
        need(2 + len);
        C.PushS(QString(reinterpret_cast<const QChar*>(c + i + 3), len));
        // Marks the text as the name of an external variable; GetNextVar replaces such an item by
        // the values the callbacks supply.
        C.Item(0)->typ = fdtgetvar;
        return i + 3 + len;
    }
    case fc::Member: {
        need(1);
        const size_t k = c[i + 1];
        if (!FModuleList || k >= FModuleList->size())
            throw ERangeError();
        // A module path is walked in steps: for a function in module B of module A, Module selects
        // A, Member goes on to B and ModuleCall calls the function. FModuleName grows from "A" to
        // "A.B" along the way.
        const FTableItem& m = *(*FModuleList)[k];
        if (FModuleName.isEmpty())
            FModuleName = m.name;
        else
            FModuleName += QLatin1Char('.') + m.name;
        FModuleList = &m.funs;
        return i + 2;
    }
    case fc::Module: {
        need(1);
        const size_t k = c[i + 1];
        if (k >= userfunc().size())
            throw ERangeError();
        FModuleName = userfunc()[k]->name;
        FModuleList = &userfunc()[k]->funs;
        return i + 2;
    }
    case fc::ModuleCall: {
        need(3);
        const size_t k = c[i + 1];
        if (!FModuleList || k >= FModuleList->size())
            throw ERangeError();
        // ModuleCall has one operand more than the other calls; it is handed over last, where they
        // pass 0.
        C.DoFunction(*(*FModuleList)[k], c[i + 3], true, c[i + 2]);
        return i + 4;
    }
    case fc::Drop: C.Pop(1); break;
    case fc::Jump:
        need(2);
        return target(ReadInt32(c + i + 1));
    case fc::If:
        need(2);
        // Takes the condition off the stack in both cases; 0 jumps, any other number goes on
        // behind the operand.
        if (C.PopN() == 0)
            return target(ReadInt32(c + i + 1));
        return i + 3;
    case fc::Builtin: {
        need(2);
        const unsigned k = c[i + 1];
        if (k >= static_cast<unsigned>(kBuiltinCount))
            throw ERangeError();
        // ModuleName() must not go on naming the module of an earlier call; UserFunc does the
        // same.
        FModuleName.clear();
        C.DoFunction(BuiltinFunctions()[k], c[i + 2], false, 0);
        return i + 3;
    }
    case fc::String: {
        need(2);
        const int len = ReadInt32(c + i + 1);
        need(2 + len);
        C.PushS(QString(reinterpret_cast<const QChar*>(c + i + 3), len));
        return i + 3 + len;
    }
    case fc::Xor: C.cXOR(); break;
    case fc::UserFunc: {
        need(2);
        const size_t k = c[i + 1];
        if (k >= userfunc().size())
            throw ERangeError();
        FModuleName.clear();
        C.DoFunction(*userfunc()[k], c[i + 2], false, 0);
        return i + 3;
    }
    case fc::LE: C.LE(); break;
    case fc::GE: C.GE(); break;
    case fc::UMinus: C.Uminus(); break;
    case fc::NE: C.NE(); break;
    case fc::Var: {
        need(1);
        const size_t k = c[i + 1];
        if (k >= pformula->values.size())
            throw ERangeError();
        C.Push(pformula->values[k]);
        return i + 2;
    }
    case fc::Number: {
        need(4);
        double d;
        // Copied bytewise because the four units need not be aligned for a double. The bytes are
        // in the machine's own order, so compiled code does not carry over to one with another
        // byte order.
        std::memcpy(&d, c + i + 1, sizeof d);
        C.PushN(d);
        return i + 5;
    }
    default:
        // Also reached by token codes that have no case here, such as Series or Till.
        throw FormulaException(FormulaTextTable().msg[kmWrongBytecode]);
    }
    return i + 1;
}

QString TArtFormula::ComputeStr(const QString& instr, int num, const QStringList* vars, PCalcArray vals)
{
    Compile(instr, num, vars);
    return Compute(num, vals);
}

double TArtFormula::ComputeStrN(const QString& instr, int num, const QStringList* vars, PCalcArray vals)
{
    Compile(instr, num, vars);
    return ComputeN(num, vals);
}

void TArtFormula::StartGetVars(int n)
{
    // Call this before the first GetNextVar. The arguments are read from items 1 to n, leaving out
    // item 0, so n = 3 reads items 1, 2 and 3. Values left over from an earlier expansion are
    // dropped.
    FGetVarCount = n;
    FGetVarNext = 1;
    FExpandedNext = -1;
}

// Puts the next argument into x and returns whether another follows, so callers loop while it is
// true. Reading past the end throws, which includes the first call after StartGetVars(0).
bool TArtFormula::GetNextVar(TCalcItem& x, bool wantnumber)
{
    if (FExpandedNext >= 0) {
        SetCalcItemString(x, FExpanded[FExpandedNext]);
        --FExpandedNext;
        return FExpandedNext >= 0 || FGetVarNext <= FGetVarCount;
    }
    // The second test covers a count larger than the stack: item k exists where k is below Num().
    if (FGetVarNext > FGetVarCount || FGetVarNext >= C.Num())
        throw ERangeError();
    const TCalcItem& it = *C.Item(FGetVarNext);
    ++FGetVarNext;
    if (it.typ == fdtgetvar) {
        const TFormulaTexts& t = FormulaTextTable();
        if (!GetVarsCount || !GetVarValue)
            throw FormulaException(t.msg[kmGetVarsCountOrGetVarValueNotSet]);
        // Copied because the callbacks below may work with this formula object, and a reference
        // into the value stack might not outlast that.
        const QString name = it.str;
        int count = 0;
        GetVarsCount(name, count, wantnumber);
        if (count <= 0)
            throw FormulaException(QLatin1Char('"') + name + t.msg[kmReturnsZeroVars]);
        FExpanded.clear();
        for (int i = 0; i < count; ++i) {
            QString v;
            GetVarValue(name, i, v, wantnumber);
            FExpanded.append(v);
        }
        // The values come out last first, like the arguments. With three, x gets value 2 now and
        // FExpandedNext becomes 1; the next two calls give values 1 and 0 and leave it at -1. A
        // single value sets it to -1 at once, and the result depends on the remaining arguments.
        SetCalcItemString(x, FExpanded[count - 1]);
        FExpandedNext = count - 2;
        return FExpandedNext >= 0 || FGetVarNext <= FGetVarCount;
    }
    x = it;
    return FGetVarNext <= FGetVarCount;
}

}  // namespace kx
