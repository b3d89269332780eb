// The lexer of the formula component: tokens, comments, literals, constants
// as text macros, and the lookup of names.
#include "formula/ArtFormula.h"

#include "formula/FormulaFunctions.h"
#include "platform/rtl/NumFormat.h"

namespace kx {

namespace {

// Constants expanding into constants without end (a CONST naming itself)
// would never finish; a chain this long is reported as a syntax error.
constexpr int kMaxExpansionChain = 1000;

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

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

}  // namespace

int TArtFormula::NextToken(bool peek, bool strings, bool nolookup)
{
    if (!peek)
        return ReadToken(strings, nolookup, 0);
    const int p = pos, sp = spos, l = lines;
    const TFormulaError e = FError;
    const QString t = tmp;
    const double d = data;
    const int token = ReadToken(strings, nolookup, 0);
    pos = p;
    spos = sp;
    lines = l;
    FError = e;
    tmp = t;
    data = d;
    return token;
}

int TArtFormula::ReadToken(bool strings, bool nolookup, int depth)
{
    auto at = [this](int p) -> char16_t {
        return (p >= 1 && p <= input.size()) ? input[p - 1].unicode() : char16_t(0);
    };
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
            const char16_t c = at(pos);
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
    auto fail = [this](TFormulaError e) {
        FError = e;
        return 0;
    };

    for (;;) {
        skipWhite();
        if (at(pos) == '{') {
            consume();
            while (at(pos) != '}' && at(pos) != 0) {
                if (at(pos) == 10)
                    newLine();
                consume();
            }
            for (;;) {
                const char16_t c = at(pos);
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
        if (at(pos) == '/' && at(pos + 1) == '/') {
            while (at(pos) != 10 && at(pos) != 0)
                consume();
            if (at(pos) == 0)
                return fc::End;
            ++lines;
            ++pos;
            spos = 1;
            soffset = 0;
            xsoffset = 0;
            continue;
        }
        break;
    }

    const char16_t c = at(pos);
    if (c == 0)
        return fc::End;

    // String literals: quoted parts and #code parts without gaps between them.
    if (c == '\'' || c == '"' || c == '#') {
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
    if (QChar::isLetter(c) || c == '_') {
        const int start = pos;
        for (;;) {
            const char16_t u = at(pos);
            if (QChar::isLetter(u) || IsDigit(u) || u == '_' || u == ' ')
                consume();
            else
                break;
        }
        tmp = input.mid(start - 1, pos - start);
        const QString up = UpperCaseAscii(tmp);
        for (const Keyword& k : kKeywords)
            if (up == QLatin1String(k.word)) {
                data = k.token == fc::Number ? 3.141592653589793 : -1;
                return k.token;
            }
        if (!FNoExpand) {
            const int ci = FindConst(up);
            if (ci >= 0) {
                if (depth >= kMaxExpansionChain)
                    return fail(ER_SYNTAX);
                const QString& text = ConstTable[static_cast<size_t>(ci)].value;
                const int len = static_cast<int>(tmp.size());
                input = input.left(start - 1) + text + input.mid(pos - 1);
                pos -= len;
                spos -= len;
                const int delta = len - static_cast<int>(text.size());
                soffset += delta;
                offset += delta;
                return ReadToken(strings, nolookup, depth + 1);
            }
        }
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
        --pos;
        --spos;
        return 0;
    }

    if (c == '$') {
        if (IsDigit(at(pos + 1))) {
            const int start = pos;
            consume();
            while (HexValue(at(pos)) >= 0)
                consume();
            int32_t v = 0;
            if (!TryStrToInt(input.mid(start - 1, pos - start), v))
                return fail(ER_SYNTAX);
            data = v;
            return fc::Number;
        }
        consume();
        return '$';
    }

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
        if (!TryStrToFloat(input.mid(start - 1, pos - start), v, MyArtFormatSettings))
            return fail(ER_SYNTAX);
        data = v;
        return fc::Number;
    }

    // Two halves of a joined token may stand apart: the join peeks at the next token.
    auto join = [&](char16_t half, int joined) -> int {
        consume();
        if (Peek() == half) {
            ReadToken(strings, nolookup, 0);
            return joined;
        }
        return half;
    };
    switch (c) {
    case ';':
        consume();
        if (Peek() == ')')
            return ReadToken(strings, nolookup, 0);
        return ',';
    case '+': return join('+', fc::Inc);
    case '-': return join('-', fc::Dec);
    case '|': return join('|', fc::BOr);
    case '&': return join('&', fc::BAnd);
    case '!': return join('!', fc::BNot);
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

int TArtFormula::ClassifyIdentifier(const QString& name, bool forward)
{
    const QString up = UpperCaseAscii(name);
    const int b = FindBuiltinFunction(up);
    if (b >= 0) {
        data = b;
        return fc::Builtin;
    }
    const auto uf = userfuncIndex.constFind(up);
    if (uf != userfuncIndex.constEnd()) {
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
            return (forward && fsubformula[i]->frwd) ? fc::Forward : fc::Sub;
        }
    return 0;
}

QString TArtFormula::ErrorText() const
{
    QString s = FormulaErrorText(FError);
    switch (FError) {
    case ER_ILLEGAL:
        s += QStringLiteral(" '") + (pos >= 1 && pos <= input.size() ? QString(input[pos - 1]) : QString()) +
             QLatin1Char('\'');
        break;
    case ER_UNKNOWN:
    case ER_IDENT:
    case ER_FORWARD:
        s += QStringLiteral(" '") + tmp + QLatin1Char('\'');
        break;
    default:
        break;
    }
    return s;
}

}  // namespace kx
