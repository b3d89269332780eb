#include "solvers/SolverCalc.h"

#include "foundation/QELFileUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QSaveFile>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace kx {

// --- containers ------------------------------------------------------------------------------

TKxSolverVariable* TKxSolverVariables::Find(std::string_view name)
{
    const int32_t i = FIndex.Find(name, TKxNameIndex::Hash(name),
                                  [this](int32_t k) -> std::string_view { return FItems[size_t(k)].FName; });
    return i < 0 ? nullptr : &FItems[size_t(i)];
}

const TKxSolverVariable* TKxSolverVariables::Find(std::string_view name) const
{
    const int32_t i = FIndex.Find(name, TKxNameIndex::Hash(name),
                                  [this](int32_t k) -> std::string_view { return FItems[size_t(k)].FName; });
    return i < 0 ? nullptr : &FItems[size_t(i)];
}

TKxSolverVariable& TKxSolverVariables::Item(std::string_view name)
{
    TKxSolverVariable* v = Find(name);
    if (!v) throw EListError(QStringLiteral("Item not found"));
    return *v;
}

TKxSolverVariable& TKxSolverVariables::Add(std::string_view name, bool isBinary, double lo, double hi)
{
    TKxSolverVariable& v = FItems.emplace_back();
    v.Create(FNames.Store(name), isBinary, lo, hi);
    FIndex.Insert(TKxNameIndex::Hash(name));
    return v;
}

void TKxSolverObjective::Add(std::string_view name, double value)
{
    const size_t h = TKxNameIndex::Hash(name);
    const int32_t i =
        FIndex.Find(name, h, [this](int32_t k) -> std::string_view { return FItems[size_t(k)].Name; });
    if (i >= 0) {
        FItems[size_t(i)].Value += value;
        return;
    }
    FItems.emplace_back(TElem{FNames.Store(name), value});
    FIndex.Insert(h);
}

double TKxSolverObjective::ValueOf(std::string_view name) const
{
    const int32_t i = FIndex.Find(name, TKxNameIndex::Hash(name),
                                  [this](int32_t k) -> std::string_view { return FItems[size_t(k)].Name; });
    return i < 0 ? 0.0 : FItems[size_t(i)].Value;
}

// --- numbers ---------------------------------------------------------------------------------

namespace {

// The general form of the run-time's FloatToStr (15 significant digits) for a finite,
// non-zero value given by its digits (value = 0.digits x 10^exponent).
void AppendGeneralDigits(std::string& out, bool negative, const char* digits, int count, int exponent)
{
    if (negative) out += '-';
    if (exponent > 15 || exponent < -3) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, size_t(count - 1));
        }
        out += 'E';
        const int e = exponent - 1;
        if (e < 0) out += '-';
        char buf[8];
        const auto r = std::to_chars(buf, buf + sizeof buf, e < 0 ? -e : e);
        out.append(buf, r.ptr);
        return;
    }
    if (exponent <= 0) {
        out += "0.";
        out.append(size_t(-exponent), '0');
        out.append(digits, size_t(count));
    } else if (exponent >= count) {
        out.append(digits, size_t(count));
        out.append(size_t(exponent - count), '0');
    } else {
        out.append(digits, size_t(exponent));
        out += '.';
        out.append(digits + exponent, size_t(count - exponent));
    }
}

}  // namespace

void TKxSolverCalc::AppendLpNumber(std::string& out, double Value) const
{
    if (FLpRoundTo < -20 || FLpRoundTo > 20) throw ERangeError();
    if (FLpRoundTo != 0) Value = RoundTo(Value, FLpRoundTo);
    if (Value == 0.0) {
        out += '0';
        return;
    }
    if (!std::isfinite(Value)) {
        out += std::isnan(Value) ? "NAN" : (Value < 0 ? "-INF" : "INF");
        return;
    }
    const double a = std::fabs(Value);
    if (a < 1e15 && a == std::trunc(a)) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, int64_t(Value));
        out.append(buf, r.ptr);
        return;
    }
    // The shortest form that reads back to the value: when it has at most 15 digits it
    // is what rounding to 15 digits gives.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(r.ptr - buf)));
    char digits[20];
    int count = 0;
    for (const char* c = buf; c < e && count < 20; ++c)
        if (*c != '.') digits[count++] = *c;
    if (count <= 15) {
        int exp10 = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp10);
        while (count > 1 && digits[count - 1] == '0') --count;
        AppendGeneralDigits(out, Value < 0, digits, count, exp10 + 1);
        return;
    }
    TFloatRec rec;
    FloatToDecimal(rec, Value, 15, 9999);
    if (rec.Count == 0) {
        out += '0';
        return;
    }
    AppendGeneralDigits(out, rec.Negative, rec.Digits, rec.Count, rec.Exponent);
}

std::string TKxSolverCalc::FormatLpNumber(double Value) const
{
    std::string s;
    AppendLpNumber(s, Value);
    return s;
}

std::string TKxSolverCalc::StorageRateTerm(const TKxSolverVariable& Var, double Value) const
{
    std::string s;
    AppendLpNumber(s, 1.0 / FCalcEngine->PeriodLength() + Value);
    s += ' ';
    s += Var.FName;
    return s;
}

TDateTime TKxSolverCalc::StepTime(int32_t Step) const
{
    return FCalcEngine->CalcStartTime() + double(Step - 1) * FCalcEngine->PeriodLength() / 24.0;
}

// --- names -----------------------------------------------------------------------------------

namespace {

// A readable name: ASCII letters in upper case, blanks, signs, brackets and the Danish
// letters as "_", every other character outside 7-bit ASCII as "?".
std::string ReadableSolverName(const QString& text)
{
    static const char16_t replaced[] = u" -+*()\u00e6\u00f8\u00e5\u00c6\u00d8\u00c5";
    std::string s;
    s.reserve(size_t(text.size()) + 1);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (std::char_traits<char16_t>::find(replaced, 12, c))
            s += '_';
        else if (c >= u'a' && c <= u'z')
            s += char(c - u'a' + 'A');
        else if (c < 128)
            s += char(c);
        else
            s += '?';
    }
    return s;
}

void AppendInt(std::string& s, int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

}  // namespace

std::string TKxSolverCalc::EcuPrefix(const TeEngEnergyConversionUnit* Unit) const
{
    const int32_t nodeIndex = Unit->Node() ? Unit->Node()->NodeIndex() : 0;
    std::string s;
    if (FDebugVarNames) {
        s = ReadableSolverName(Unit->Name() + QLatin1Char('_') + QString::number(nodeIndex));
    } else {
        s = "ECU_";
        AppendInt(s, Unit->UID());
        s += '_';
        AppendInt(s, nodeIndex);
    }
    s += '_';
    return s;
}

std::string TKxSolverCalc::EnergyTypePrefix(const TeEngEnergyType* EnergyType) const
{
    std::string s;
    if (FDebugVarNames) {
        s = ReadableSolverName(EnergyType->Name());
    } else {
        s = "ETYPE_";
        AppendInt(s, EnergyType->UID());
    }
    s += '_';
    return s;
}

const std::string& TKxSolverCalc::UnitPrefix(const TeEngEnergyConversionUnit* u)
{
    auto it = FUnitPrefixes.find(u);
    if (it == FUnitPrefixes.end()) it = FUnitPrefixes.emplace(u, EcuPrefix(u)).first;
    return it->second;
}

const std::string& TKxSolverCalc::TypePrefix(const TeEngEnergyType* et)
{
    auto it = FTypePrefixes.find(et);
    if (it == FTypePrefixes.end()) it = FTypePrefixes.emplace(et, EnergyTypePrefix(et)).first;
    return it->second;
}

QString MilpSolverTypeName(int32_t Type)
{
    switch (Type) {
    case 0: return QStringLiteral("Open source CBC");
    case 1: return QStringLiteral("Gurobi");
    case 2: return QStringLiteral("Gurobi on QEL Server");
    case 3: return QStringLiteral("CPLEX");
    case 4: return QStringLiteral("Open source HiGHS");
    case 5: return QStringLiteral("External");
    default: return QString();
    }
}

// --- the object --------------------------------------------------------------------------------

TKxSolverCalc::TKxSolverCalc(TeEngCalculation* eng, TKxSolverEngine solvEng)
    : FSolverEngine(solvEng), FCalcEngine(eng)
{
}

TKxSolverCalc::~TKxSolverCalc() = default;

void TKxSolverCalc::AddConstraint(std::string_view Name, std::string Text)
{
    AddRowText(Name, Text);
}

void TKxSolverCalc::AddRowText(std::string_view Name, std::string& Text)
{
    MergeLpRowTerms(Text);
    const std::string_view text = FRowTexts.Store(Text);
    TKxSolverConstraint& c = FConstraints.emplace_back();
    if (Name.empty()) {
        char buf[24] = {'_', 'C'};
        const auto r = std::to_chars(buf + 2, buf + sizeof buf, int64_t(FConstraints.size()));
        c.FName = FRowTexts.Store(std::string_view(buf, size_t(r.ptr - buf)));
    } else {
        c.FName = FRowTexts.Store(Name);
    }
    c.FConstraint = text;
}

void TKxSolverCalc::AddObjective(std::string_view Name, double Value)
{
    FObjectiveElems.Add(Name, Value);
}

TKxSolverVariable& TKxSolverCalc::GetOrAdd(bool isBinary, double hi, bool& isNew)
{
    if (TKxSolverVariable* v = FVariables.Find(FNameBuf)) {
        isNew = false;
        return *v;
    }
    isNew = true;
    return FVariables.Add(FNameBuf, isBinary, 0.0, hi);
}

// --- merging a row's terms ---------------------------------------------------------------------

namespace {

bool IsLpNumberStart(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

struct TLpRowTerm {
    std::string_view Name;
    double Coef;
};

}  // namespace

namespace {

bool IsLpOperatorToken(std::string_view tok)
{
    return tok == "<=" || tok == ">=" || tok == "=" || tok == "<" || tok == ">" || tok == "=<" || tok == "=>";
}

// Whether a name may repeat among the row's terms (read as MergeLpRowTerms reads them,
// numbers skipped unread): most rows name each variable once, and need no more.
bool LpRowMayRepeatAName(std::string_view row)
{
    constexpr size_t most = 32;
    std::string_view names[most];
    size_t count = 0;
    const char* p = row.data();
    const char* end = p + row.size();
    while (p < end) {
        while (p < end && *p == ' ') ++p;
        if (p >= end) break;
        const char* q = p;
        while (q < end && *q != ' ') ++q;
        const std::string_view tok(p, size_t(q - p));
        p = q;
        if (IsLpOperatorToken(tok)) break;
        if (tok == "+" || tok == "-") continue;
        const char c0 = tok[0];
        if (IsLpNumberStart(c0) || ((c0 == '+' || c0 == '-') && tok.size() > 1 && IsLpNumberStart(tok[1]))) continue;
        if (count == most) return true;
        for (size_t j = 0; j < count; ++j)
            if (names[j] == tok) return true;
        names[count++] = tok;
    }
    return false;
}

}  // namespace

bool MergeLpRowTerms(std::string& row)
{
    if (!LpRowMayRepeatAName(row)) return false;
    // Tokens are separated by blanks; a sign may stand alone or lead a number.
    std::vector<TLpRowTerm> terms;
    terms.reserve(16);
    const char* p = row.data();
    const char* end = p + row.size();
    double sign = 1.0;
    double coef = 1.0;
    bool haveCoef = false;
    std::string_view op, rhs;
    while (p < end) {
        while (p < end && *p == ' ') ++p;
        if (p >= end) break;
        const char* q = p;
        while (q < end && *q != ' ') ++q;
        const std::string_view tok(p, size_t(q - p));
        p = q;
        if (IsLpOperatorToken(tok)) {
            op = tok;
            while (p < end && *p == ' ') ++p;
            rhs = std::string_view(p, size_t(end - p));
            break;
        }
        if (tok == "+") continue;
        if (tok == "-") {
            sign = -sign;
            continue;
        }
        const char c0 = tok[0];
        if (IsLpNumberStart(c0) || ((c0 == '+' || c0 == '-') && tok.size() > 1 && IsLpNumberStart(tok[1]))) {
            if (haveCoef) return false;
            double v = 0.0;
            const char* s = tok.data() + (c0 == '+' || c0 == '-' ? 1 : 0);
            const auto r = std::from_chars(s, tok.data() + tok.size(), v);
            if (r.ec != std::errc() || r.ptr != tok.data() + tok.size()) return false;
            coef = c0 == '-' ? -v : v;
            haveCoef = true;
            continue;
        }
        terms.push_back(TLpRowTerm{tok, sign * coef});
        sign = 1.0;
        coef = 1.0;
        haveCoef = false;
    }
    if (op.empty() || haveCoef || terms.size() < 2) return false;
    bool repeated = false;
    if (terms.size() <= 24) {
        for (size_t i = 1; i < terms.size() && !repeated; ++i)
            for (size_t j = 0; j < i; ++j)
                if (terms[i].Name == terms[j].Name) {
                    repeated = true;
                    break;
                }
    } else {
        std::unordered_set<std::string_view> seen;
        seen.reserve(terms.size() * 2);
        for (const TLpRowTerm& t : terms)
            if (!seen.insert(t.Name).second) {
                repeated = true;
                break;
            }
    }
    if (!repeated) return false;
    // Sum per name, in the order of each name's first term.
    std::vector<TLpRowTerm> merged;
    std::unordered_map<std::string_view, size_t> at;
    for (const TLpRowTerm& t : terms) {
        const auto [it, added] = at.emplace(t.Name, merged.size());
        if (added)
            merged.push_back(t);
        else
            merged[it->second].Coef += t.Coef;
    }
    std::string out;
    out.reserve(row.size());
    char buf[40];
    for (const TLpRowTerm& t : merged) {
        out += t.Coef < 0 ? " - " : " + ";
        const double a = std::fabs(t.Coef);
        if (a != 1.0) {
            const auto r = std::to_chars(buf, buf + sizeof buf, a);
            out.append(buf, r.ptr);
            out += ' ';
        }
        out.append(t.Name);
    }
    out += ' ';
    out.append(op);
    out += ' ';
    out.append(rhs);
    row = std::move(out);
    return true;
}

// --- the LP file -------------------------------------------------------------------------------

namespace {

void AppendLpLine(std::string& out, std::string_view line)
{
    out.append(line);
    out += "\r\n";
}

// Where a long row may be cut at "-": not in the exponent of a number such as 1E-6.
bool IsLpCutMinus(std::string_view s, size_t i)
{
    if (i == 0) return true;
    const char prev = s[i - 1];
    if (prev != 'E' && prev != 'e') return true;
    return !(i >= 2 && (IsLpNumberStart(s[i - 2])));
}

void AppendLpRow(std::string& out, const TKxSolverConstraint& c)
{
    const std::string_view s = c.FConstraint;
    if (s.size() < 201) {
        out += c.FName;
        out += ": ";
        AppendLpLine(out, s);
        return;
    }
    // Cut at every "+"; when there is none, at every "-" between terms.
    char cut = '+';
    if (s.find('+') == std::string_view::npos) cut = '-';
    out += c.FName;
    out += ": ";
    size_t start = 0;
    bool first = true;
    for (size_t i = 0; i <= s.size(); ++i) {
        const bool atCut = i < s.size() && s[i] == cut && (cut == '+' || IsLpCutMinus(s, i));
        if (!atCut && i < s.size()) continue;
        if (!first) {
            out += ' ';
            out += cut;
        }
        AppendLpLine(out, s.substr(start, i - start));
        first = false;
        start = i + 1;
    }
}

}  // namespace

void TKxSolverCalc::BuildLp(const std::function<void(std::string&)>& flush)
{
    // Built in pieces of about a megabyte: a year's model is tens of megabytes.
    constexpr size_t piece = size_t(1) << 20;
    std::string out;
    out.reserve(piece + 4096);
    auto maybeFlush = [&]() {
        if (out.size() >= piece) flush(out);
    };
    AppendLpLine(out, "Minimize");
    if (FObjectiveElems.Empty()) {
        AppendLpLine(out, "OBJ: 0 __dummy");
        if (!FVariables.ContainsKey("__dummy")) FVariables.Add("__dummy", false, 0.0, 0.0);
    } else {
        bool first = true;
        for (const TKxSolverObjective::TElem& e : FObjectiveElems) {
            if (first) {
                out += "OBJ: ";
                AppendLpNumber(out, e.Value);
            } else if (e.Value < 0) {
                out += " - ";
                AppendLpNumber(out, -e.Value);
            } else {
                out += " + ";
                AppendLpNumber(out, e.Value);
            }
            out += ' ';
            AppendLpLine(out, e.Name);
            first = false;
            maybeFlush();
        }
    }
    AppendLpLine(out, "Subject To");
    for (const TKxSolverConstraint& c : FConstraints) {
        AppendLpRow(out, c);
        maybeFlush();
    }
    AppendLpLine(out, "Bounds");
    for (const TKxSolverVariable& v : FVariables) {
        if (v.FIsBinary || v.FHiBound == KxSolverInfinite) continue;
        out += v.FName;
        out += " <= ";
        AppendLpNumber(out, v.FHiBound);
        out += "\r\n";
        maybeFlush();
    }
    AppendLpLine(out, "Binaries");
    for (const TKxSolverVariable& v : FVariables)
        if (v.FIsBinary) {
            AppendLpLine(out, v.FName);
            maybeFlush();
        }
    AppendLpLine(out, "End");
    flush(out);
}

std::string TKxSolverCalc::LpText()
{
    std::string text;
    size_t guess = 64;
    for (const TKxSolverConstraint& c : FConstraints) guess += c.FName.size() + c.FConstraint.size() + 8;
    text.reserve(guess + size_t(FVariables.Count()) * 32 + size_t(FObjectiveElems.Count()) * 40);
    BuildLp([&text](std::string& piece) {
        text += piece;
        piece.clear();
    });
    return text;
}

QString TKxSolverCalc::WriteLp(const QString& fn)
{
    const QString name = fn.isEmpty() ? GetUniqueFileName(GetTempDirectory(), QStringLiteral("kxsolver"),
                                                          QStringLiteral(".lp"))
                                      : fn;
    // The file appears (or replaces the old one) only once it is complete.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
    bool ok = true;
    BuildLp([&f, &ok](std::string& piece) {
        if (ok && f.write(piece.data(), qint64(piece.size())) != qint64(piece.size())) ok = false;
        piece.clear();
    });
    if (!ok || !f.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
    return name;
}

}  // namespace kx
