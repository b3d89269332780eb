// The lexer of the formula component: tokens, comments, literals, constants
// as text macros, and the lookup of names.
#include "formula/ArtFormula.h"

#include "formula/FormulaFunctions.h"
#include "platform/rtl/NumFormat.h"

#include <algorithm>

namespace kx {

namespace {

// Numbers in a formula's text always have a decimal point, whatever the locale (the
// only convention the number reader takes from its settings).
const TFormatSettings& PointDecimals()
{
    // Built on the first call and kept, so reading a number needs no new settings object.
    static const TFormatSettings Point = [] {
        TFormatSettings fs;
        fs.DecimalSeparator = QLatin1Char('.');
        return fs;
    }();
    return Point;
}

// A constant's text may name further constants; a chain this long at one
// token is reported as a syntax error.
constexpr int kMaxExpansionChain = 1000;
// All expansions of one compilation together: constants that double each
// other would otherwise grow the text beyond any memory.
constexpr int64_t kMaxExpandedUnits = int64_t(1) << 20;

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool LexIdentStart(char16_t c) { return QChar::isLetter(c) || c == '_'; }
// A blank goes on with a name, so "net sum" is one name; a tab or a line break ends it.
bool LexIdentPart(char16_t c) { return QChar::isLetter(c) || IsDigit(c) || c == '_' || c == ' '; }

// -1 stands for no hex digit, since 0 is a value; ReadToken reads a "$" number on until it gets
// -1.
int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Units whose token depends on the token after them.
bool IsJoinUnit(char16_t c) { return c == ';' || c == '+' || c == '-' || c == '|' || c == '&' || c == '!'; }

// The token of a joinable unit, given the code of the token after it.
int JoinCode(char16_t c, int next)
{
    switch (c) {
    // Worked out from the right, ";;)" gives ")" for the second ";" and from that ")" for the
    // first, so semicolons before a ")" vanish. Elsewhere ";" is the same token as ",".
    case ';': return next == ')' ? ')' : ',';
    case '+': return next == '+' ? fc::Inc : '+';
    // The next token must be a lone "-". For "---" before a name the codes from the right are "-",
    // Dec, "-", so the text reads as "-" and then Dec.
    case '-': return next == '-' ? fc::Dec : '-';
    case '|': return next == '|' ? fc::BOr : '|';
    case '&': return next == '&' ? fc::BAnd : '&';
    default: return next == '!' ? fc::BNot : '!';
    }
}

struct Keyword {
    const char* word;
    char16_t token;
};
// Words that cannot be redefined, in the order they are tested.
const Keyword kKeywords[] = {
    {"GLOBAL", fc::Global}, {"CONST", fc::ConstWord}, {"SUB", fc::Sub},     {"FORWARD", fc::Forward},
    {"XOR", fc::Xor},       {"BXOR", fc::BXor},       {"LIKE", fc::Like},   {"PI", fc::Number},
    {"CONDITION", fc::If},  {"IF", fc::If},           {"LOOP", fc::Loop},   {"TILL", fc::Till},
    {"SERIES", fc::Series}, {"RETURN", fc::Return},
};

// 0 means no keyword, so callers can use the result as a condition. The table is in upper case and
// so must be the argument.
int KeywordToken(const QString& up)
{
    for (const Keyword& k : kKeywords)
        if (up == QLatin1String(k.word))
            return k.token;
    return 0;
}

}  // namespace

void TLexInput::Assign(const QString& text)
{
    // front holds the start of the text, back the rest in reverse order, its next unit last.
    // Positions are 1-based: position p is front[p - 1].
    front = text;
    back.clear();
}

// Moves units from back to front until position p is reached. A position before the start or past
// the end gives 0, which the lexer takes for the end of the text.
char16_t TLexInput::Pull(int p) const
{
    if (p < 1)
        return 0;
    while (static_cast<int>(front.size()) < p && !back.empty()) {
        front.append(QChar(back.back()));
        back.pop_back();
    }
    return p <= static_cast<int>(front.size()) ? front[p - 1].unicode() : char16_t(0);
}

QString TLexInput::Mid(int start, int len) const
{
    if (len <= 0 || start < 1)
        return QString();
    // Reading the last position brings the whole range into front, where mid can take it; a range
    // past the end comes out shorter.
    At(start + len - 1);
    return front.mid(start - 1, len);
}

// The range must already be in front, as a name just scanned is. What front holds behind it moves
// to back, then the new text goes on top, both from their last unit. With "x+K;" in front, start
// 3, length 1 and text "12", front becomes "x+" and back gives "1", "2", ";" in turn. Units
// already waiting in back stay untouched, so the cost does not grow with them.
void TLexInput::Replace(int start, int len, const QString& text)
{
    const int after = start - 1 + len;
    for (int i = static_cast<int>(front.size()) - 1; i >= after; --i)
        back.push_back(front[i].unicode());
    front.truncate(start - 1);
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        back.push_back(text[i].unicode());
}

// Join codes and expansion ranges are positions in the old text, so they go with it, and the
// expansion budget starts anew. pos, spos and lines are left to the caller.
void TArtFormula::SetInput(const QString& text)
{
    input.Assign(text);
    FJoinCodes.clear();
    FExpansions.clear();
    FExpandedUnits = 0;
}

int TArtFormula::NextToken(bool peek, bool strings, bool nolookup)
{
    if (!peek)
        return ReadToken(strings, nolookup);
    // A peek reads for real and then puts the state back, the error included, so looking ahead
    // reports nothing. Constants expanded on the way stay expanded: they lie at or after pos, so
    // the saved position still fits the changed text.
    const int p = pos, sp = spos, l = lines;
    const TFormulaError e = FError;
    const QString t = tmp;
    const double d = data;
    const int token = ReadToken(strings, nolookup);
    pos = p;
    spos = sp;
    lines = l;
    FError = e;
    tmp = t;
    data = d;
    return token;
}

// White space and comments before a token; false when a "//" comment runs
// to the end of the text.
bool TArtFormula::SkipBlanks()
{
    auto consume = [this] {
        ++pos;
        ++spos;
    };
    auto newLine = [this] {
        ++lines;
        spos = 1;
        soffset = 0;
        xsoffset = 0;
    };
    auto skipWhite = [&] {
        for (;;) {
            const char16_t c = input.At(pos);
            if (c == 10) {
                newLine();
                consume();
            } else if (c == 9 || c == 13 || c == 32) {
                consume();
            } else {
                break;
            }
        }
    };
    for (;;) {
        skipWhite();
        if (input.At(pos) == '{') {
            consume();
            // A comment without "}" runs to the 0 at the end of the text; the result is still true
            // and the caller meets the 0 itself.
            while (input.At(pos) != '}' && input.At(pos) != 0) {
                if (input.At(pos) == 10)
                    newLine();
                consume();
            }
            for (;;) {
                const char16_t c = input.At(pos);
                if (c == 10) {
                    newLine();
                    consume();
                } else if (c == '}' || c == 9 || c == 13 || c == 32) {
                    consume();
                } else {
                    break;
                }
            }
        }
        if (input.At(pos) == '/' && input.At(pos + 1) == '/') {
            // The line feed ends the comment and counts as a new line; the loop then starts over,
            // because more blanks or comments can follow.
            while (input.At(pos) != 10 && input.At(pos) != 0)
                consume();
            if (input.At(pos) == 0)
                return false;
            ++lines;
            ++pos;
            spos = 1;
            soffset = 0;
            xsoffset = 0;
            continue;
        }
        return true;
    }
}

// Puts the constant's text in place of its name, which runs from start to just before pos, and
// sets pos back to start so that the caller reads the new text. False means that FError is set.
bool TArtFormula::ExpandConstant(int ci, int start, int& chain)
{
    const TConstItem& k = std::as_const(ConstTable)[ci];
    // Expansions happen at ever later positions, so the list is a chain of
    // texts each inside the one before; those ending before this name are done.
    while (!FExpansions.empty() && FExpansions.back().end <= start)
        FExpansions.pop_back();
    // A constant met again inside its own text would never end. With A = "B+1" and B = "A", A at
    // position 1 opens a range from 1 up to 4; B there turns into A again, still at 1 and inside
    // that range, which is the cycle. In "K+K" the second K starts behind the first one's range,
    // which has been removed by then.
    for (const TExpansion& x : FExpansions)
        if (x.constant == ci && x.start <= start && start < x.end) {
            tmp = k.name;
            FError = ER_CONSTCYCLE;
            return false;
        }
    if (chain >= kMaxExpansionChain) {
        FError = ER_SYNTAX;
        return false;
    }
    ++chain;
    const int len = pos - start;
    const int textLen = static_cast<int>(k.value.size());
    FExpandedUnits += textLen;
    if (FExpandedUnits > kMaxExpandedUnits) {
        tmp = k.name;
        FError = ER_EXPANSION;
        return false;
    }
    input.Replace(start, len, k.value);
    // A name of 1 unit replaced by a text of 3 gives delta 2: ranges around the name get an end 2
    // further on, ranges behind it move by 2 as a whole.
    const int delta = textLen - len;
    for (TExpansion& x : FExpansions) {
        if (x.start > start) {
            x.start += delta;
            x.end += delta;
        } else if (start < x.end) {
            x.end += delta;
        }
    }
    FExpansions.push_back({start, start + textLen, ci});
    // Codes kept by position no longer fit once the text has moved.
    FJoinCodes.clear();
    pos -= len;
    spos -= len;
    // With a delta of 2, what stood at position 6 behind the name is now at 8; offset is lowered
    // by the same 2, so the sum pos + offset still gives 6.
    soffset -= delta;
    offset -= delta;
    return true;
}

// The code of the next token, as a peek without name lookup gives it. A run of
// joinable units is walked once to its end and its codes are kept by position.
int TArtFormula::PeekCode()
{
    const int p = pos, sp = spos, l = lines;
    const TFormulaError e = FError;
    const QString t = tmp;
    const double d = data;
    // With FNoExpand a constant's name counts as Unknown, otherwise as the first token of its
    // text, so codes found under one setting do not hold under the other.
    if (FJoinCodesNoExpand != FNoExpand) {
        FJoinCodes.clear();
        FJoinCodesNoExpand = FNoExpand;
    }
    // Kept in falling order of position, so a run met further left is appended.
    auto cached = [this](int at) {
        // As positions fall, this finds the first entry at or left of the wanted one; only an
        // exact match counts.
        auto it = std::lower_bound(FJoinCodes.begin(), FJoinCodes.end(), at,
                                   [](const std::pair<int, int>& x, int v) { return x.first > v; });
        return it != FJoinCodes.end() && it->first == at ? it : FJoinCodes.end();
    };
    std::vector<std::pair<int, int>> run;
    int code = 0;
    bool hit = false;
    int chain = 0;
    for (;;) {
        if (!SkipBlanks()) {
            code = fc::End;
            break;
        }
        const char16_t c = input.At(pos);
        if (!FJoinCodes.empty()) {
            const auto it = cached(pos);
            if (it != FJoinCodes.end()) {
                code = it->second;
                // Entries behind the hit lie further left. They go, because the run just walked is
                // appended below and would otherwise repeat their positions or break the falling
                // order.
                FJoinCodes.erase(it + 1, FJoinCodes.end());
                hit = true;
                break;
            }
        }
        if (IsJoinUnit(c)) {
            // The raw unit is stored for now, since its code depends on what follows. A constant
            // expanded later in this walk lies to the right, so these positions stay true.
            run.emplace_back(pos, c);
            ++pos;
            ++spos;
            chain = 0;
            continue;
        }
        if (LexIdentStart(c)) {
            const int start = pos;
            while (LexIdentPart(input.At(pos))) {
                ++pos;
                ++spos;
            }
            const QString up = UpperCaseAscii(input.Mid(start, pos - start));
            // Same order as in ReadToken: keyword, constant, plain name. What a plain name stands
            // for makes no difference to a join, so it is not looked up.
            code = KeywordToken(up);
            if (code)
                break;
            const int ci = FNoExpand ? -1 : ConstToExpand(up);
            if (ci >= 0) {
                if (ExpandConstant(ci, start, chain))
                    continue;
                // The error of a failed expansion is taken back below, as a peek reports none.
                code = 0;
                break;
            }
            code = fc::Unknown;
            break;
        }
        code = ReadToken(false, true);  // no join and no name starts here
        break;
    }
    if (!run.empty()) {
        if (!hit)
            FJoinCodes.clear();
        // Each code follows from the one to its right, so a single walk settles the run. Later
        // peeks from inside it find their code by position, and a long row of signs is not walked
        // again for each sign.
        for (auto it = run.rbegin(); it != run.rend(); ++it) {
            code = JoinCode(static_cast<char16_t>(it->second), code);
            it->second = code;
        }
        for (auto it = run.rbegin(); it != run.rend(); ++it)
            FJoinCodes.push_back(*it);
    }
    pos = p;
    spos = sp;
    lines = l;
    FError = e;
    tmp = t;
    data = d;
    return code;
}

// Two halves of a joined token may stand apart: the join looks at the next token.
int TArtFormula::Join(char16_t half, int joined, bool strings, bool nolookup)
{
    // The next token must be a lone half: in "- - -" the peek behind the first sign gives Dec, so
    // that sign stays alone and the other two join. On a match ReadToken takes the second half,
    // which may also come from a constant's text.
    ++pos;
    ++spos;
    if (PeekCode() == half) {
        ReadToken(strings, nolookup);
        return joined;
    }
    return half;
}

// Returns the token's code, with its text in tmp or its number or index in data; 0 means failure
// with FError set. With nolookup a name that is neither keyword nor constant comes back as
// Unknown; with strings a name not found is read as a string.
int TArtFormula::ReadToken(bool strings, bool nolookup)
{
    auto at = [this](int p) -> char16_t { return input.At(p); };
    auto consume = [this] {
        ++pos;
        ++spos;
    };
    auto fail = [this](TFormulaError e) {
        FError = e;
        return 0;
    };

    int chain = 0;  // constants expanded for this token
    for (;;) {
        if (!SkipBlanks())
            return fc::End;

        const char16_t c = at(pos);
        if (c == 0)
            return fc::End;

        // String literals: quoted parts and #code parts without gaps between them.
        if (c == '\'' || c == '"' || c == '#') {
            // The parts make one text: 'a'#66'c' gives aBc.
            tmp.clear();
            for (;;) {
                const char16_t q = at(pos);
                if (q == '\'' || q == '"') {
                    consume();
                    bool first = true;
                    for (;;) {
                        const char16_t u = at(pos);
                        if (u == 0)
                            return fail(ER_SYNTAX);
                        if (u == q) {
                            // A doubled quote stands for one quote, but not right behind the
                            // opening one: 'it''s' gives it's, while '' closes at once and adds
                            // nothing.
                            if (!first && at(pos + 1) == q) {
                                tmp.append(QChar(q));
                                consume();
                                consume();
                                continue;
                            }
                            consume();
                            break;
                        }
                        tmp.append(QChar(u));
                        consume();
                        first = false;
                    }
                } else if (q == '#') {
                    consume();
                    if (!IsDigit(at(pos)))
                        return fail(ER_SYNTAX);
                    uint32_t v = 0;
                    while (IsDigit(at(pos))) {
                        v = v * 10 + (at(pos) - '0');
                        // Tested after each digit, so v stays below 655360 and cannot overflow
                        // however many digits follow.
                        if (v > 0xFFFF)
                            return fail(ER_SYNTAX);
                        consume();
                    }
                    tmp.append(QChar(char16_t(v)));
                } else {
                    break;
                }
            }
            return fc::String;
        }

        // Identifiers run on over blanks.
        if (LexIdentStart(c)) {
            const int start = pos;
            while (LexIdentPart(at(pos)))
                consume();
            tmp = input.Mid(start, pos - start);
            const QString up = UpperCaseAscii(tmp);
            // Keywords come before constants, so a constant with a keyword's name is not expanded
            // here.
            if (const int k = KeywordToken(up)) {
                data = k == fc::Number ? 3.141592653589793 : -1;
                return k;
            }
            if (!FNoExpand) {
                const int ci = ConstToExpand(up);
                if (ci >= 0) {
                    // On success pos is back at the start of the name. The new text may begin with
                    // another constant, so chain goes on counting.
                    if (!ExpandConstant(ci, start, chain))
                        return 0;
                    continue;  // the constant's text is read on
                }
            }
            // ClassifyIdentifier sets data and may mark a variable as used; with nolookup the read
            // has neither effect.
            if (nolookup)
                return fc::Unknown;
            const int t = ClassifyIdentifier(tmp);
            if (t)
                return t;
            if (ExternGetVar)
                return fc::ExtVar;
            if (UnQuotedString || strings)
                return fc::String;
            FError = ER_UNKNOWN;
            // pos goes back onto the last unit of the name, so the error position lies in the name
            // and not behind it.
            --pos;
            --spos;
            return 0;
        }

        if (c == '$') {
            // A hex number needs a decimal digit right after the sign: $0FF is 255, while $FF is
            // the token "$" followed by a name.
            if (IsDigit(at(pos + 1))) {
                const int start = pos;
                consume();
                while (HexValue(at(pos)) >= 0)
                    consume();
                int32_t v = 0;
                if (!TryStrToInt(input.Mid(start, pos - start), v))
                    return fail(ER_SYNTAX);
                data = v;
                return fc::Number;
            }
            consume();
            return '$';
        }

        // A sign is not part of the number, so -5 is two tokens. An E behind the digits is taken
        // in even with no digit after it; TryStrToFloat then decides whether the text is valid.
        if (IsDigit(c) || (c == '.' && NoLeadingZero)) {
            const int start = pos;
            while (IsDigit(at(pos)))
                consume();
            if (at(pos) == '.') {
                consume();
                while (IsDigit(at(pos)))
                    consume();
            }
            if (at(pos) == 'E' || at(pos) == 'e') {
                consume();
                if (at(pos) == '+' || at(pos) == '-')
                    consume();
                while (IsDigit(at(pos)))
                    consume();
            }
            double v = 0;
            if (!TryStrToFloat(input.Mid(start, pos - start), v, PointDecimals()))
                return fail(ER_SYNTAX);
            data = v;
            return fc::Number;
        }

        switch (c) {
        case ';':
            // Dropped before ")": the ")" is the token.
            consume();
            // The peek looks past further semicolons, so both units of ";;)" are dropped in turn.
            // A unit was taken, so the count of expansions starts again.
            if (PeekCode() == ')') {
                chain = 0;
                continue;
            }
            return ',';
        case '+': return Join('+', fc::Inc, strings, nolookup);
        case '-': return Join('-', fc::Dec, strings, nolookup);
        case '|': return Join('|', fc::BOr, strings, nolookup);
        case '&': return Join('&', fc::BAnd, strings, nolookup);
        case '!': return Join('!', fc::BNot, strings, nolookup);
        case '%':
        case '(':
        case ')':
        case '*':
        case ',':
        case '.':
        case '/':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
            consume();
            return c;
        case ':':
            if (at(pos + 1) == '=') {
                consume();
                consume();
                return fc::Assign;
            }
            return fail(ER_SYNTAX);
        // The units of ==, >=, <=, <>, >> and << must touch, unlike the halves taken by Join: ">
        // =" is two tokens.
        case '=':
            consume();
            if (at(pos) == '=') {
                consume();
                return fc::Like;
            }
            return '=';
        case '>':
            consume();
            if (at(pos) == '=') {
                consume();
                return fc::GE;
            }
            if (at(pos) == '>') {
                consume();
                return fc::Shr;
            }
            return '>';
        case '<':
            consume();
            if (at(pos) == '=') {
                consume();
                return fc::LE;
            }
            if (at(pos) == '<') {
                consume();
                return fc::Shl;
            }
            if (at(pos) == '>') {
                consume();
                return fc::NE;
            }
            return '<';
        default:
            return fail(ER_ILLEGAL);
        }
    }
}

// The order settles what a name means: built-in function, user function, variable of the current
// formula, global, subroutine. data gets the index within that group. 0 means the name is free,
// which the section readers require before they declare it.
int TArtFormula::ClassifyIdentifier(const QString& name, bool forward)
{
    const QString up = UpperCaseAscii(name);
    // Functions are looked up in upper case whatever CaseSensitive says; that setting counts for
    // variables and subroutines.
    const int b = FindBuiltinFunction(up);
    if (b >= 0) {
        data = b;
        return fc::Builtin;
    }
    const auto uf = FUser->Index.constFind(up);
    if (uf != FUser->Index.constEnd()) {
        data = *uf;
        return fc::UserFunc;
    }
    auto same = [this](const QString& a, const QString& b) {
        return CaseSensitive ? a == b : UpperCaseAscii(a) == UpperCaseAscii(b);
    };
    const int declared = std::min<int>(pformula->paramcount, static_cast<int>(pformula->varnames.size()));
    for (int i = 0; i < declared; ++i)
        if (same(pformula->varnames[i], name)) {
            data = i;
            if (static_cast<size_t>(i) < usedvars.size())
                usedvars[static_cast<size_t>(i)] = true;
            return fc::Var;
        }
    if (pformula != &formula) {
        const int globals = std::min<int>(formula.paramcount, static_cast<int>(formula.varnames.size()));
        for (int i = 0; i < globals; ++i)
            if (same(formula.varnames[i], name)) {
                data = i;
                return fc::Global;
            }
    }
    for (size_t i = 0; i < fsubformula.size(); ++i)
        if (same(fsubformula[i]->name, name)) {
            data = static_cast<double>(i);
            // ReadSub sets forward to tell a subroutine still waiting for its body from a finished
            // one. Without it both are Sub, so a call can be compiled before the body is there.
            return (forward && fsubformula[i]->frwd) ? fc::Forward : fc::Sub;
        }
    return 0;
}

QString TArtFormula::ErrorIdentifier() const
{
    switch (FError) {
    case ER_UNKNOWN:
    case ER_IDENT:
    case ER_FORWARD:
    case ER_CONSTCYCLE:
    case ER_EXPANSION: return tmp;
    default: return QString();
    }
}

QString TArtFormula::ErrorText() const
{
    QString s = FormulaErrorText(FError);
    switch (FError) {
    case ER_ILLEGAL:
        s += QStringLiteral(" '") + (pos >= 1 && pos <= input.Size() ? QString(QChar(input.At(pos))) : QString()) +
             QLatin1Char('\'');
        break;
    default:
        if (const QString name = ErrorIdentifier(); !name.isEmpty()) s += QStringLiteral(" '") + name + QLatin1Char('\'');
        break;
    }
    return s;
}

}  // namespace kx
