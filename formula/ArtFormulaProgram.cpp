// Programs of the formula component: global variables, constants and
// subroutines, and running a subroutine by name or index.
#include "formula/ArtFormula.h"

namespace kx {

namespace {

// The codes Global, Sub and Forward stand both for the keywords and for names found by
// ClassifyIdentifier. After a body, the name of a global or a subroutine would look like the start
// of a section; the spelling in name tells them apart.
bool IsSectionWord(const QString& name, int token)
{
    const QString up = UpperCaseAscii(name);
    switch (token) {
    case fc::Global: return up == QLatin1String("GLOBAL");
    case fc::Sub: return up == QLatin1String("SUB");
    case fc::Forward: return up == QLatin1String("FORWARD");
    case fc::ConstWord: return up == QLatin1String("CONST");
    default: return true;
    }
}

}  // namespace

void TArtFormula::ProgramError(TFormulaError e)
{
    // ER_Ok keeps the error the lexer has set, which is why callers pass it for token 0. This
    // always throws, so nothing after a call runs, and a name meant for the message must be in tmp
    // beforehand.
    if (e != ER_Ok)
        FError = e;
    else if (FError == ER_Ok)
        FError = ER_SYNTAX;
    throw FormulaException(ErrorText());
}

int TArtFormula::FindSub(const QString& name) const
{
    for (size_t i = 0; i < fsubformula.size(); ++i) {
        const QString& n = fsubformula[i]->name;
        if (CaseSensitive ? n == name : UpperCaseAscii(n) == UpperCaseAscii(name))
            return static_cast<int>(i);
    }
    return -1;
}

// Takes one number or string token, also from PI or a constant's text. A signed number starts with
// another token and gives false, with item unchanged.
bool TArtFormula::ReadLiteral(TCalcItem& item)
{
    const int t = NextToken(false, false, true);
    if (t == fc::Number) {
        item = NumberItem(data);
        return true;
    }
    if (t == fc::String) {
        item = StringItem(tmp);
        return true;
    }
    return false;
}

void TArtFormula::ReadParameters(TArtSubFormula& sub)
{
    if (Peek() != '(')
        return;
    NextToken();
    QStringList names;
    for (;;) {
        const int t = NextToken(false, false, true);
        if (t == ')')
            break;
        // A comma is just skipped, so empty places as in "a,,b" are allowed.
        if (t == ',')
            continue;
        if (t != fc::Unknown)
            ProgramError(t == 0 ? ER_Ok : ER_SYNTAX);
        const QString name = tmp;
        // pformula is still the global formula here, so this refuses a parameter named like a
        // function, a global or a listed subroutine; the loop below adds the names of this list.
        bool known = ClassifyIdentifier(name) != 0;
        for (const QString& n : names)
            known = known || (CaseSensitive ? n == name : UpperCaseAscii(n) == UpperCaseAscii(name));
        if (known) {
            tmp = name;
            ProgramError(ER_IDENT);
        }
        // The 257th name is refused before its default is stored, which keeps the index into
        // defvalues at 255 or less.
        if (names.size() >= 256)
            ProgramError(ER_SYNTAX);
        // Made with the first parameter and filled with NoDefault, so a place without "=" counts
        // as having no default.
        if (!sub.defvalues) {
            sub.defvalues = std::make_shared<TDefArray>();
            sub.defvalues->fill(NoDefault());
        }
        TCalcItem def = NoDefault();
        if (Peek() == '=') {
            NextToken();
            if (!ReadLiteral(def))
                ProgramError(ER_SYNTAX);
        }
        (*sub.defvalues)[static_cast<size_t>(names.size())] = def;
        names.append(name);
    }
    sub.varnames = names;
    sub.paramcount = static_cast<int32_t>(names.size());
    sub.values.resize(static_cast<size_t>(names.size()));
}

// Reads "a=1, b" as a with 1 and b with 0, and returns the first token after the list.
int TArtFormula::ReadGlobals()
{
    for (;;) {
        int t = NextToken(false, false, true);
        if (t != fc::Unknown)
            ProgramError(t == 0 ? ER_Ok : ER_SYNTAX);
        const QString name = tmp;
        // Globals read earlier are variables of the current formula at this point, so a duplicate
        // is refused as well.
        if (ClassifyIdentifier(name) != 0) {
            tmp = name;
            ProgramError(ER_IDENT);
        }
        TCalcItem v = NumberItem(0);
        t = NextToken(false, false, true);
        if (t == '=') {
            if (!ReadLiteral(v))
                ProgramError(ER_SYNTAX);
            t = NextToken(false, false, true);
        }
        formula.varnames.append(name);
        formula.values.push_back(v);
        ++formula.paramcount;
        if (t != ',')
            return t;
        // A comma may also close the list: when something other than a name follows, that token is
        // the result.
        if (Peek() != fc::Unknown)
            return NextToken(false, false, true);
    }
}

int TArtFormula::ReadConsts()
{
    auto at = [this](int p) -> char16_t { return input.At(p); };
    // Names are read as written: an existing constant is redefined, not expanded.
    FNoExpand = true;
    int t = NextToken(false, false, true);
    FNoExpand = false;
    for (;;) {
        if (t != fc::Unknown)
            ProgramError(t == 0 ? ER_Ok : ER_SYNTAX);
        const QString name = tmp;
        if (ClassifyIdentifier(name) != 0) {
            tmp = name;
            ProgramError(ER_IDENT);
        }
        if (NextToken(false, false, true) != '=')
            ProgramError(ER_SYNTAX);
        const int start = pos;
        // The text is taken raw: blanks, commas and "//" belong to it, a tab or a line break ends
        // it. "K= 2+3" stores " 2+3".
        for (char16_t c = at(pos); c != 13 && c != 10 && c != 9 && c != 0; c = at(pos)) {
            ++pos;
            ++spos;
        }
        const QString text = input.Mid(start, pos - start);
        if (text.isEmpty())
            ProgramError(ER_SYNTAX);
        AddUserConstant(name, text);
        // Another definition follows when a name is followed by "="; else the
        // next section starts (PROCEDURE and FUNCTION expand to SUB).
        const int p = pos, sp = spos, l = lines;
        // Without expansion this look ahead changes no text, so the saved position still fits when
        // it goes back to read the token again with expansion on.
        FNoExpand = true;
        t = NextToken(false, false, true);
        const bool another = t == fc::Unknown && Peek() == '=';
        FNoExpand = false;
        if (!another) {
            pos = p;
            spos = sp;
            lines = l;
            return NextToken(false, false, true);
        }
    }
}

int TArtFormula::ReadForward()
{
    int t = NextToken(false, false, true);
    if (t == fc::Sub)
        t = NextToken(false, false, true);
    if (t != fc::Unknown)
        ProgramError(t == 0 ? ER_Ok : ER_SYNTAX);
    const QString name = tmp;
    if (ClassifyIdentifier(name) != 0) {
        tmp = name;
        ProgramError(ER_IDENT);
    }
    auto sub = std::make_unique<TArtSubFormula>();
    sub->name = name;
    sub->frwd = true;
    ReadParameters(*sub);
    // Listed with frwd set, the subroutine can be called from bodies that come before its own.
    fsubformula.push_back(std::move(sub));
    t = NextToken(false, false, true);
    if (t == ',')
        t = NextToken(false, false, true);
    return t;
}

int TArtFormula::ReadSub()
{
    const int t = NextToken(false, false, true);
    if (t != fc::Unknown)
        ProgramError(t == 0 ? ER_Ok : ER_SYNTAX);
    const QString name = tmp;
    TArtSubFormula* sub = nullptr;
    const int c = ClassifyIdentifier(name, true);
    if (c == fc::Forward) {
        // data still holds the index from ClassifyIdentifier. The parameters are those of the
        // FORWARD declaration, so the heading may repeat no more than an empty "()".
        sub = fsubformula[static_cast<size_t>(data)].get();
        sub->frwd = false;
        if (Peek() == '(') {
            NextToken();
            if (NextToken(false, false, true) != ')')
                ProgramError(ER_SYNTAX);
        }
    } else if (c != 0) {
        tmp = name;
        ProgramError(ER_IDENT);
    } else {
        auto created = std::make_unique<TArtSubFormula>();
        created->name = name;
        ReadParameters(*created);
        sub = created.get();
        // Listed before its body is compiled, so the body can call its own subroutine. sub stays
        // valid because the vector holds pointers and their targets do not move.
        fsubformula.push_back(std::move(created));
    }

    // The body: one expression compiled from here; positions keep referring
    // to the whole program text through the corrections.
    S.Clear();
    C.Clear();
    xoffset = ErrStrPos() - 1;
    xsoffset = ErrPos() - 1;
    xlines = ErrLine() - 1;
    // The length leaves out the last unit, where CompileProgram puts a 0: with 10 units and pos 4
    // the body text is units 4 to 9.
    const QString rest = input.Mid(pos, input.Size() - pos);
    const QStringList params = sub->varnames.mid(0, sub->paramcount);
    // From here names resolve to the subroutine's parameters, and the variables of formula are
    // found as globals.
    pformula = sub;
    const bool ok = Test(rest, sub->paramcount, &params);
    // lines takes in the lines before the body and xlines returns to 0, so they are counted once.
    lines += xlines;
    xlines = 0;
    if (!ok)
        ProgramError(FError);
    sub->fcompiled = temp + QChar(fc::Return);
    pformula = &formula;
    int end = FEndToken;
    if (!IsSectionWord(tmp, end))
        ProgramError(ER_SYNTAX);
    if (end == ',')
        end = NextToken(false, false, true);
    return end;
}

void TArtFormula::CompileProgram(const QString& instr)
{
    // Runs on a thrown error too, when FNoExpand may be on and pformula may point to a subroutine.
    struct Done {
        TArtFormula* a;
        ~Done()
        {
            a->FProgram = false;
            a->FNoExpand = false;
            a->pformula = &a->formula;
        }
    } done{this};
    pos = spos = lines = 1;
    offset = soffset = xoffset = xsoffset = xlines = 0;
    SetInput(instr + QChar(char16_t(0)));
    FError = ER_Ok;
    FProgram = true;
    int t = NextToken(false, false, true);
    // The previous program is dropped here, so it does not come back when the compilation fails
    // later.
    fsubformula.clear();
    formula.paramcount = 0;
    formula.varnames.clear();
    formula.values.clear();
    formula.defvalues.reset();
    pformula = &formula;
    // Each reader returns the token that starts the next section, so the loop reads none itself.
    while (t != fc::End) {
        switch (t) {
        case fc::Global: t = ReadGlobals(); break;
        case fc::ConstWord: t = ReadConsts(); break;
        case fc::Forward: t = ReadForward(); break;
        case fc::Sub: t = ReadSub(); break;
        default: ProgramError(t == 0 ? ER_Ok : ER_SYNTAX);
        }
    }
    for (const auto& sub : fsubformula)
        if (sub->frwd) {
            tmp = sub->name;
            ProgramError(ER_FORWARD);
        }
}

QString TArtFormula::RunSub(const QString& name, PCalcArray vals)
{
    const int idx = FindSub(name);
    if (idx < 0) {
        FError = ER_UNKNOWN;
        // ErrorText adds tmp to the message for ER_UNKNOWN, so the text names the missing
        // subroutine.
        tmp = name;
        throw FormulaException(ErrorText());
    }
    return RunSub(idx, vals);
}

QString TArtFormula::RunSub(int idx, PCalcArray vals)
{
    if (idx < 0 || static_cast<size_t>(idx) >= fsubformula.size())
        throw ERangeError();
    // The component returns to the global formula and its stack heights on
    // every exit, also when the subroutine fails.
    struct Restore {
        TArtFormula* a;
        int s, c;
        ~Restore()
        {
            a->pformula = &a->formula;
            a->S.SetNum(s);
            a->C.SetNum(c);
        }
    } restore{this, S.Num(), C.Num()};
    TArtSubFormula* sub = fsubformula[static_cast<size_t>(idx)].get();
    pformula = sub;
    // The count must match exactly: defaults are not filled in here. Without parameters vals is
    // not tested.
    if (sub->paramcount > 0 && (!vals || vals->size() != static_cast<size_t>(sub->paramcount))) {
        FError = ER_NOTENOUGH;
        throw FormulaException(ErrorText());
    }
    RunCode(*sub, sub->paramcount, vals);
    // Comparing with the height saved on entry keeps an item that was on C before from being taken
    // for the result.
    if (FStopped || C.Num() <= restore.c)
        return QString();
    // The returned string is built before the destructor of restore lowers C, so the top item is
    // still there.
    return C.TopS();
}

}  // namespace kx
