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

TKxSolverVariable& TKxSolverVariables::Add(std::string_view name, TKxSolverVarKind kind, double lo, double hi)
{
    TKxSolverVariable& v = FItems.emplace_back();
    v.Create(FNames.Store(name), kind, lo, hi);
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

// The general form (as the run-time's FloatToStr writes it) of a finite, non-zero value
// given by its digits (value = 0.digits x 10^exponent): exponent form from 10^15 on and
// below 0.0001.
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

// 10^n for 0 <= n <= 22, exact.
double ExactPowerOf10(int n)
{
    double p = 1.0;
    for (int i = 0; i < n; ++i) p *= 10.0;
    return p;
}

// The value rounded to a multiple of 10^roundTo, ties to even. The result is the
// double nearest to that decimal (an integer divided by an exact power of ten), so its
// shortest text is the decimal; a value that holds no digits below 10^roundTo stays.
double RoundLpNumber(double v, int32_t roundTo)
{
    constexpr double whole = 9007199254740992.0;  // 2^53: from here on every double is whole
    if (roundTo < 0) {
        const double p = ExactPowerOf10(-roundTo);
        const double q = v * p;
        if (std::fabs(q) < whole) v = std::nearbyint(q) / p;
    } else if (roundTo > 0) {
        const double p = ExactPowerOf10(roundTo);
        const double q = v / p;
        if (std::fabs(q) < whole) v = std::nearbyint(q) * p;
    }
    return v;
}

}  // namespace

bool AppendLpNumber(std::string& out, double Value, int32_t roundTo)
{
    if (roundTo < -20 || roundTo > 20) throw ERangeError();
    if (!std::isfinite(Value)) {
        out += std::isnan(Value) ? "NaN" : (Value < 0 ? "-Infinity" : "Infinity");
        return false;
    }
    if (roundTo != 0) Value = RoundLpNumber(Value, roundTo);
    if (Value == 0.0) {
        out += '0';
        return true;
    }
    const double a = std::fabs(Value);
    if (a < 1e15 && a == std::trunc(a)) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, int64_t(Value));
        out.append(buf, r.ptr);
        return true;
    }
    // The shortest digits that read back as the value (at most 17); where 15 digits
    // suffice they are the digits of FloatToStr's 15-digit form.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(r.ptr - buf)));
    char digits[20];
    int count = 0;
    for (const char* c = buf; c < e && count < 20; ++c)
        if (*c != '.') digits[count++] = *c;
    int exp10 = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp10);
    while (count > 1 && digits[count - 1] == '0') --count;
    AppendGeneralDigits(out, Value < 0, digits, count, exp10 + 1);
    return true;
}

namespace {

// Large numbers: from here on AppendLpNumber counts them (rounding may lift a number to
// LpLargestRowCoefficient), and the rows are searched for a coefficient HiGHS refuses.
constexpr double LpLargeNumber = 0.99 * LpLargestRowCoefficient;

}  // namespace

void TKxSolverCalc::AppendLpNumber(std::string& out, double Value) const
{
    if (!kx::AppendLpNumber(out, Value, FLpRoundTo))
        ++FNonFinite;
    else if (std::fabs(Value) >= LpLargeNumber)
        ++FLarge;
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

// The characters a name may hold: those that CPLEX, GLPK, CBC and HiGHS all read as
// part of a name ("/" and "|" are not, for CBC and HiGHS).
constexpr std::string_view LpNamePunctuation = "!\"#$%&'(),.;?@_`{}~";

struct TLpNameChars {
    bool Allowed[256] = {};
    TLpNameChars()
    {
        for (int c = 'a'; c <= 'z'; ++c) Allowed[c] = Allowed[c - 'a' + 'A'] = true;
        for (int c = '0'; c <= '9'; ++c) Allowed[c] = true;
        for (char c : LpNamePunctuation) Allowed[static_cast<unsigned char>(c)] = true;
    }
};
const TLpNameChars LpNameChars;

// Words a reader takes as a keyword of the format wherever a name may stand (a binary
// named "End" would end the file); compared without case.
constexpr std::string_view LpKeywords[] = {
    "min",    "max",      "minimize", "maximize", "minimise", "maximise", "minimum", "maximum",
    "st",     "s.t.",     "st.",      "subject",  "such",     "bound",    "bounds",  "bin",
    "binary", "binaries", "gen",      "general",  "generals", "int",      "integer", "integers",
    "semi",   "semis",    "sos",      "end",      "free",     "inf",      "infinity", "nan",
    "obj"};

// The name in lower case when it is no longer than any keyword (else empty).
std::string_view LowerShortName(std::string_view name, char (&low)[8])
{
    if (name.empty() || name.size() > 8) return {};
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        low[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return std::string_view(low, name.size());
}

bool IsLpKeyword(std::string_view name)
{
    char low[8];
    const std::string_view l = LowerShortName(name, low);
    if (l.empty()) return false;
    for (std::string_view w : LpKeywords)
        if (l == w) return true;
    return false;
}

// The longest readable text of a unit's or an energy type's name: a variable name
// holds two of them and stays well within the format's 255 characters.
constexpr qsizetype ReadableNameLength = 64;

// A readable name: ASCII letters in upper case, digits and "_" as they are, every other
// ASCII character and the Danish letters as "_", every other character as "?". The
// text holds only A-Z, 0-9, "_" and "?": "#" is left for the ids of clashing names.
std::string ReadableSolverName(const QString& text)
{
    static const char16_t danish[] = u"\u00e6\u00f8\u00e5\u00c6\u00d8\u00c5";
    std::string s;
    const qsizetype n = std::min(text.size(), ReadableNameLength);
    s.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            s += char(c - u'a' + 'A');
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            s += char(c);
        else if (c < 128 || std::char_traits<char16_t>::find(danish, 6, c))
            s += '_';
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

// Names are UTF-8 (the program's texts); shown to the first 80 characters. Four bytes
// per character at most, so the bytes decoded hold the 80 whole characters.
QString LpNameText(std::string_view name)
{
    constexpr qsizetype most = 80;
    QString s = QString::fromUtf8(name.data(), qsizetype(std::min(name.size(), size_t(4 * most))));
    if (s.size() <= most && name.size() <= size_t(4 * most)) return s;
    qsizetype keep = std::min(s.size(), most);
    if (keep < s.size() && s.at(keep - 1).isHighSurrogate()) --keep;
    return s.left(keep) + QStringLiteral("...");
}

int32_t UnitNodeIndex(const TeEngEnergyConversionUnit* u)
{
    return u->Node() ? u->Node()->NodeIndex() : 0;
}

QString UnitText(const TeEngEnergyConversionUnit* u)
{
    return QStringLiteral("\"%1\" (id %2, node %3)").arg(u->Name()).arg(u->UID()).arg(UnitNodeIndex(u));
}

}  // namespace

const char* LpNameFault(std::string_view name)
{
    if (name.empty()) return "it is empty";
    if (name.size() > 255) return "it is longer than 255 characters";
    for (char c : name)
        if (!LpNameChars.Allowed[static_cast<unsigned char>(c)])
            return "it holds a character the LP format does not allow in names";
    const char c0 = name[0];
    if ((c0 >= '0' && c0 <= '9') || c0 == '.') return "it starts with a digit or a period";
    if ((c0 == 'e' || c0 == 'E') &&
        (name.size() == 1 || (name[1] >= '0' && name[1] <= '9') || name[1] == 'e' || name[1] == 'E'))
        return "it can be read as the exponent of a number";
    if (IsLpKeyword(name)) return "it is a keyword of the LP format";
    return "";
}

bool LpNameNeedsIndent(std::string_view name)
{
    // GLPK's section keywords ("min", "gen", "int", "bin" are leading parts of these).
    static constexpr std::string_view sections[] = {
        "minimize", "minimise", "minimum",  "maximize", "maximise", "maximum", "subject",  "such", "st",
        "s.t.",     "st.",      "bounds",   "generals", "integers", "binaries", "binary", "end"};
    char low[8];
    const std::string_view l = LowerShortName(name, low);
    if (l.empty()) return false;
    for (std::string_view w : sections)
        if (w.substr(0, l.size()) == l) return true;
    return false;
}

namespace {

// Raises ELpModelError when the name cannot stand in the file.
void CheckLpName(std::string_view name, const QString& what)
{
    const char* fault = LpNameFault(name);
    if (*fault)
        throw ELpModelError(QStringLiteral("The %1 \"%2\" cannot be written to the LP file: %3.")
                                .arg(what, LpNameText(name), QLatin1String(fault)));
}

}  // namespace

void TKxSolverCalc::BuildReadablePrefixes() const
{
    // Units whose readable texts are equal at one node (Boiler 1, Boiler-1), and energy
    // types with equal texts, get their id: a shared name would merge their variables.
    // Two units whose texts joined with an energy type's give one text (a market
    // variable holds both) get their ids as well. A "#" and an id never come from a
    // readable text, so the results differ.
    FReadableUnits.clear();
    FReadableTypes.clear();
    TeEngEnergyTypeList& types = FCalcEngine->EnergyTypes();
    std::unordered_map<std::string, std::vector<const TeEngEnergyType*>> typeTexts;
    std::vector<std::pair<const TeEngEnergyType*, std::string>> typeBase;
    for (int32_t e = 0; e < types.Count(); ++e) {
        const TeEngEnergyType* et = types.Items(e);
        typeBase.emplace_back(et, ReadableSolverName(et->Name()));
        typeTexts[typeBase.back().second].push_back(et);
    }
    for (auto& [et, base] : typeBase) {
        std::string s = base;
        if (typeTexts[base].size() > 1) {
            s += '#';
            AppendInt(s, et->UID());
        }
        s += '_';
        FReadableTypes[et] = std::move(s);
    }
    struct TUnitText {
        const TeEngEnergyConversionUnit* Unit;
        std::string Base;
        bool WithId;
    };
    std::vector<TUnitText> units;
    TeEngNodeList& nodes = FCalcEngine->Nodes();
    for (int32_t k = 0; k < nodes.Count(); ++k) {
        const TeEngEnergyConversionUnitList& list = nodes.Items(k)->EnergyConversionUnits();
        for (int32_t i = 0; i < list.Count(); ++i)
            units.push_back(TUnitText{list.Items(i), ReadableSolverName(list.Items(i)->Name()), false});
    }
    auto prefixOf = [](const TUnitText& u) {
        std::string s = u.Base;
        if (u.WithId) {
            s += '#';
            AppendInt(s, u.Unit->UID());
        }
        s += '_';
        AppendInt(s, UnitNodeIndex(u.Unit));
        s += '_';
        return s;
    };
    // Marks the units of every text that more than one unit gives (alone, or joined
    // with each energy type's); with fail set, a clash raises the error instead.
    auto markClashes = [&](bool withTypes, bool fail) {
        std::unordered_map<std::string, size_t> first;
        for (size_t i = 0; i < units.size(); ++i) {
            const std::string p = prefixOf(units[i]);
            auto mark = [&](const std::string& text) {
                const auto [it, added] = first.emplace(text, i);
                if (added || units[it->second].Unit == units[i].Unit) return;
                if (fail)
                    throw ELpModelError(QStringLiteral("The units %1 and %2 get the same names in the LP file.")
                                            .arg(UnitText(units[it->second].Unit), UnitText(units[i].Unit)));
                units[it->second].WithId = units[i].WithId = true;
            };
            if (!withTypes) {
                mark(p);
                continue;
            }
            for (const auto& [et, t] : FReadableTypes) mark(p + t);
        }
    };
    markClashes(false, false);
    markClashes(true, false);
    // With the ids every text is unique; a clash left (two units with one id at one
    // node) is an error rather than one variable for both.
    markClashes(false, true);
    markClashes(true, true);
    for (const TUnitText& u : units) FReadableUnits[u.Unit] = prefixOf(u);
}

std::string TKxSolverCalc::EcuPrefix(const TeEngEnergyConversionUnit* Unit) const
{
    if (FDebugVarNames) {
        auto it = FReadableUnits.find(Unit);
        if (it == FReadableUnits.end()) {
            BuildReadablePrefixes();
            it = FReadableUnits.find(Unit);
        }
        if (it != FReadableUnits.end()) return it->second;
        throw ELpModelError(QStringLiteral("The unit %1 is not part of the engine model.").arg(UnitText(Unit)));
    }
    std::string s = "ECU_";
    AppendInt(s, Unit->UID());
    s += '_';
    AppendInt(s, UnitNodeIndex(Unit));
    s += '_';
    return s;
}

std::string TKxSolverCalc::EnergyTypePrefix(const TeEngEnergyType* EnergyType) const
{
    if (FDebugVarNames) {
        auto it = FReadableTypes.find(EnergyType);
        if (it == FReadableTypes.end()) {
            BuildReadablePrefixes();
            it = FReadableTypes.find(EnergyType);
        }
        if (it != FReadableTypes.end()) return it->second;
        throw ELpModelError(
            QStringLiteral("The energy type \"%1\" is not part of the engine model.").arg(EnergyType->Name()));
    }
    std::string s = "ETYPE_";
    AppendInt(s, EnergyType->UID());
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

namespace {

bool IsLpOperatorToken(std::string_view tok)
{
    return tok == "<=" || tok == ">=" || tok == "=" || tok == "<" || tok == ">" || tok == "=<" || tok == "=>";
}

bool IsNonFiniteToken(std::string_view tok)
{
    return tok == "NaN" || tok == "Infinity" || tok == "-Infinity";
}

// The number of number tokens in the text that AppendLpNumber wrote for values that
// were not finite.
int64_t CountNonFiniteTokens(std::string_view text)
{
    int64_t n = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i && IsNonFiniteToken(text.substr(i, j - i))) ++n;
        i = j;
    }
    return n;
}

// The number of number tokens in the text from LpLargeNumber on (so that the count
// meets AppendLpNumber's); coefficient tells whether one of them is a coefficient of
// LpLargestRowCoefficient or more.
int64_t CountLargeNumbers(std::string_view text, bool& coefficient)
{
    int64_t n = 0;
    bool lhs = true;
    coefficient = false;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        const std::string_view tok = text.substr(i, j - i);
        i = j;
        if (tok.empty()) continue;
        if (IsLpOperatorToken(tok)) {
            lhs = false;
            continue;
        }
        const char* s = tok.data() + (tok[0] == '+' || tok[0] == '-' ? 1 : 0);
        const char* end = tok.data() + tok.size();
        if (s == end || !((*s >= '0' && *s <= '9') || *s == '.')) continue;
        double v = 0.0;
        const auto r = std::from_chars(s, end, v);
        if (r.ec != std::errc() || r.ptr != end || !(v >= LpLargeNumber)) continue;
        ++n;
        if (lhs && v >= LpLargestRowCoefficient) coefficient = true;
    }
    return n;
}

// Reads a number token (a sign may lead it); false when it is none or not finite.
bool ReadLpNumberToken(std::string_view tok, double& v)
{
    const char* s = tok.data();
    const char* end = s + tok.size();
    if (s < end && (*s == '+' || *s == '-')) ++s;
    if (s == end || !((*s >= '0' && *s <= '9') || *s == '.')) return false;
    const auto r = std::from_chars(s, end, v);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
    if (tok[0] == '-') v = -v;
    return true;
}

bool IsAutoRowName(std::string_view name)
{
    if (name.size() < 3 || name.substr(0, 2) != "_C") return false;
    for (char c : name.substr(2))
        if (c < '0' || c > '9') return false;
    return true;
}

// Raises ELpModelError unless the text is a row the LP format reads as written:
// terms (signs, an optional coefficient, a valid name), an operator and a finite
// right-hand side.
void CheckLpRowText(std::string_view text, const QString& row)
{
    auto fail = [&](const QString& why) {
        throw ELpModelError(QStringLiteral("The row %1 cannot be written to the LP file: %2 (\"%3\").")
                                .arg(row, why, LpNameText(text)));
    };
    // A number token that reads as a number out of the double's range ("1e999").
    auto outOfRange = [](std::string_view tok) {
        const char* s = tok.data() + (tok[0] == '+' || tok[0] == '-' ? 1 : 0);
        double v = 0.0;
        const auto r = std::from_chars(s, tok.data() + tok.size(), v);
        return r.ec == std::errc::result_out_of_range && r.ptr == tok.data() + tok.size();
    };
    enum { Term, Name, Rhs, Done } state = Term;
    enum { None, Sign, Coef, Var } prev = None;  // the token before, on the left-hand side
    std::string_view prevName;
    int terms = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        const std::string_view tok = text.substr(i, j - i);
        i = j;
        if (IsNonFiniteToken(tok) || tok == "nan" || tok == "inf" || tok == "-inf" || tok == "+inf")
            fail(QStringLiteral("it holds a number that is not finite"));
        if (state == Done) fail(QStringLiteral("text follows the right-hand side"));
        double v = 0.0;
        if (state == Rhs) {
            if (tok == "+" || tok == "-") fail(QStringLiteral("the sign of the right-hand side stands apart from its number"));
            if (ReadLpNumberToken(tok, v)) {
                state = Done;
                continue;
            }
            if (outOfRange(tok)) fail(QStringLiteral("the right-hand side %1 is not finite").arg(LpNameText(tok)));
            fail(QStringLiteral("the right-hand side is no number"));
        }
        if (tok == "+" || tok == "-") {
            if (prev == Coef) fail(QStringLiteral("a sign follows a coefficient"));
            if (prev == Sign) fail(QStringLiteral("two signs follow each other"));
            prev = Sign;
            continue;
        }
        if (IsLpOperatorToken(tok)) {
            if (prev == Sign) fail(QStringLiteral("a sign stands before the operator with no term after it"));
            if (prev == Coef) fail(QStringLiteral("a coefficient stands before the operator with no name after it"));
            if (terms == 0) fail(QStringLiteral("an operator stands where a term belongs"));
            state = Rhs;
            continue;
        }
        const char c0 = tok[0];
        if ((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == '+' || c0 == '-') {
            const bool signed_ = c0 == '+' || c0 == '-';
            if (signed_ && tok.size() > 1 && !((tok[1] >= '0' && tok[1] <= '9') || tok[1] == '.'))
                fail(QStringLiteral("the sign of \"%1\" is not parted from its name by a blank").arg(LpNameText(tok)));
            if (!ReadLpNumberToken(tok, v)) {
                if (outOfRange(tok)) fail(QStringLiteral("the coefficient %1 is not finite").arg(LpNameText(tok)));
                fail(QStringLiteral("the coefficient \"%1\" is no number (a blank parts a coefficient from its name)")
                         .arg(LpNameText(tok)));
            }
            if (prev == Coef) fail(QStringLiteral("a coefficient follows a coefficient"));
            if (signed_ && prev == Sign) fail(QStringLiteral("two signs follow each other"));
            if (std::fabs(v) >= LpLargestRowCoefficient)
                fail(QStringLiteral("the coefficient %1 is too large (HiGHS reads no coefficient of 1E15 or more)")
                         .arg(LpNameText(tok)));
            state = Name;
            prev = Coef;
            continue;
        }
        if (prev == Var)
            fail(QStringLiteral("the names \"%1\" and \"%2\" follow each other without a sign (a name holds no blank)")
                     .arg(LpNameText(prevName), LpNameText(tok)));
        const char* fault = LpNameFault(tok);
        if (*fault) fail(QStringLiteral("the name \"%1\" is not valid: %2").arg(LpNameText(tok), QLatin1String(fault)));
        state = Term;
        prev = Var;
        prevName = tok;
        ++terms;
    }
    if (state != Done) fail(QStringLiteral("it has no operator and right-hand side"));
}

}  // namespace

void TKxSolverCalc::AddConstraint(std::string_view Name, std::string Text)
{
    size_t h = 0;
    auto nameOf = [this](int32_t i) -> std::string_view { return FConstraints[size_t(FGivenRowAt[size_t(i)])].FName; };
    if (!Name.empty()) {
        CheckLpName(Name, QStringLiteral("row name"));
        if (IsAutoRowName(Name))
            throw ELpModelError(QStringLiteral("The row name \"%1\" is kept for rows without a name.").arg(LpNameText(Name)));
        h = TKxNameIndex::Hash(Name);
        if (FGivenRowNames.Find(Name, h, nameOf) >= 0)
            throw ELpModelError(QStringLiteral("Two rows are named \"%1\".").arg(LpNameText(Name)));
    }
    CheckLpRowText(Text, Name.empty() ? QStringLiteral("_C%1").arg(FConstraints.size() + 1) : LpNameText(Name));
    AddRowText(Name, Text);
    if (!Name.empty()) {
        FGivenRowAt.push_back(int32_t(FConstraints.size()) - 1);
        FGivenRowNames.Insert(h);
    }
}

void TKxSolverCalc::AddRowText(std::string_view Name, std::string& Text)
{
    const bool merged = MergeLpRowTerms(Text, FLpRoundTo);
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
    // A number that was not finite went into some row since the last one found: look
    // for it in this one (only then; the writer refuses the model).
    if (FNonFiniteRow < 0 && (merged || FNonFinite != FNonFiniteStored)) {
        const int64_t n = CountNonFiniteTokens(text);
        FNonFiniteStored += n;
        if (n > 0) FNonFiniteRow = int32_t(FConstraints.size()) - 1;
    }
    // Likewise a coefficient too large for HiGHS (a merged sum may be one).
    if (FLargeRow < 0 && (merged || FLarge != FLargeStored)) {
        bool coefficient = false;
        FLargeStored += CountLargeNumbers(text, coefficient);
        if (coefficient) FLargeRow = int32_t(FConstraints.size()) - 1;
    }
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

}  // namespace

namespace {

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

bool ReadLpRowTerms(std::string_view row, std::vector<TLpRowTerm>& terms, std::string_view& op, std::string_view& rhs)
{
    // Tokens are separated by blanks; a sign may stand alone or lead a number.
    terms.clear();
    op = rhs = {};
    const char* p = row.data();
    const char* end = p + row.size();
    double sign = 1.0;
    double coef = 1.0;
    bool haveCoef = false;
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
    return !op.empty() && !haveCoef;
}

bool MergeLpRowTerms(std::string& row, int32_t roundTo)
{
    if (!LpRowMayRepeatAName(row)) return false;
    std::vector<TLpRowTerm> terms;
    terms.reserve(16);
    std::string_view op, rhs;
    if (!ReadLpRowTerms(row, terms, op, rhs) || terms.size() < 2) return false;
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
    for (const TLpRowTerm& t : merged) {
        out += t.Coef < 0 ? " - " : " + ";
        const double a = std::fabs(t.Coef);
        if (a != 1.0) {
            AppendLpNumber(out, a, roundTo);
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

// A name that starts a line; GLPK would take a leading part of a keyword ("b", "ma")
// there as the keyword, and reads it as a name after a blank.
void AppendLineStartName(std::string& out, std::string_view name)
{
    if (LpNameNeedsIndent(name)) out += ' ';
    out.append(name);
}

void AppendLpRow(std::string& out, const TKxSolverConstraint& c)
{
    const std::string_view s = c.FConstraint;
    AppendLineStartName(out, c.FName);
    out += ": ";
    if (s.size() < 201) {
        AppendLpLine(out, s);
        return;
    }
    // One term a line: broken before each sign that starts a token (after a blank),
    // never inside a number (1E-6) or a name; the first term stays with the name.
    size_t start = 0;
    bool seen = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if ((ch == '+' || ch == '-') && seen && s[i - 1] == ' ') {
            AppendLpLine(out, s.substr(start, i - start));
            out += ' ';
            start = i;
        }
        if (ch != ' ') seen = true;
    }
    AppendLpLine(out, s.substr(start));
}

// Whether a binary's bounds are the 0..1 that the "Binaries" section gives it.
bool IsPlainBinary(const TKxSolverVariable& v)
{
    return v.IsBinary() && v.FLowBound == 0.0 && v.FHiBound == 1.0;
}

}  // namespace

void TKxSolverCalc::CheckLp()
{
    if (FLpRoundTo < -20 || FLpRoundTo > 20) throw ERangeError();
    if (FNonFiniteRow >= 0) {
        const TKxSolverConstraint& c = FConstraints[size_t(FNonFiniteRow)];
        throw ELpModelError(QStringLiteral("The row %1 holds a number that is not finite (\"%2\").")
                                .arg(LpNameText(c.FName), LpNameText(c.FConstraint)));
    }
    if (FLargeRow >= 0) {
        const TKxSolverConstraint& c = FConstraints[size_t(FLargeRow)];
        throw ELpModelError(QStringLiteral("The row %1 holds a coefficient of 1E15 or more, which HiGHS does not read "
                                           "(\"%2\").")
                                .arg(LpNameText(c.FName), LpNameText(c.FConstraint)));
    }
    for (const TKxSolverObjective::TElem& e : FObjectiveElems) {
        CheckLpName(e.Name, QStringLiteral("variable name"));
        if (!std::isfinite(e.Value))
            throw ELpModelError(QStringLiteral("The objective coefficient of the variable %1 is not finite (%2).")
                                    .arg(LpNameText(e.Name), QString::number(e.Value)));
    }
    for (const TKxSolverVariable& v : FVariables) {
        CheckLpName(v.FName, QStringLiteral("variable name"));
        // The markers and the infinities of each side stand for "unbounded" (written as
        // the format's default, "free" or "-inf"); any other bound is a number the file
        // holds. No value reaches a lower bound of +infinity or an upper one of -infinity.
        auto boundFault = [&](double b, bool low) -> QString {
            if (std::isnan(b)) return QStringLiteral("is no number");
            if (low ? IsUnboundedHiBound(b) : IsUnboundedLowBound(b))
                return QStringLiteral("is %1infinity, which no value reaches").arg(low ? QLatin1Char('+') : QLatin1Char('-'));
            return QString();
        };
        for (bool low : {true, false}) {
            const double b = low ? v.FLowBound : v.FHiBound;
            const QString fault = boundFault(b, low);
            if (!fault.isEmpty())
                throw ELpModelError(QStringLiteral("The %1 bound of the variable %2 %3 (%4).")
                                        .arg(low ? QStringLiteral("lower") : QStringLiteral("upper"),
                                             LpNameText(v.FName), fault, QString::number(b)));
        }
    }
}

void TKxSolverCalc::BuildLp(const std::function<void(std::string&)>& flush)
{
    CheckLp();
    EmitLp(flush);
}

void TKxSolverCalc::EmitLp(const std::function<void(std::string&)>& flush)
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
    // GLPK and CBC read no file without a row: a model without one gets a row that
    // always holds, on a variable of the objective ("_C0" is no unnamed row's name).
    if (FConstraints.empty()) {
        out += "_C0: 0 ";
        out += FObjectiveElems.Empty() ? std::string_view("__dummy") : FObjectiveElems.begin()->Name;
        AppendLpLine(out, " >= 0");
    }
    // Every bound the model holds; 0 .. unbounded is the format's default. A negative
    // upper bound gets its lower bound written as well (some readers take "x <= -1"
    // alone as a free variable).
    AppendLpLine(out, "Bounds");
    bool anyGeneral = false;
    for (const TKxSolverVariable& v : FVariables) {
        if (v.FKind == TKxSolverVarKind::Integer || (v.IsBinary() && !IsPlainBinary(v))) anyGeneral = true;
        if (IsPlainBinary(v)) continue;
        const double lo = v.FLowBound, hi = v.FHiBound;
        const bool loFree = IsUnboundedLowBound(lo), hiFree = IsUnboundedHiBound(hi);
        if (lo == 0.0 && hiFree) continue;
        if (lo == 0.0 && hi >= 0.0) {
            AppendLineStartName(out, v.FName);
            out += " <= ";
            AppendLpNumber(out, hi);
        } else if (loFree && hiFree) {
            AppendLineStartName(out, v.FName);
            out += " free";
        } else if (loFree) {
            out += "-inf <= ";
            out += v.FName;
            out += " <= ";
            AppendLpNumber(out, hi);
        } else if (hiFree) {
            AppendLineStartName(out, v.FName);
            out += " >= ";
            AppendLpNumber(out, lo);
        } else if (lo == hi) {
            AppendLineStartName(out, v.FName);
            out += " = ";
            AppendLpNumber(out, lo);
        } else {
            AppendLpNumber(out, lo);
            out += " <= ";
            out += v.FName;
            out += " <= ";
            AppendLpNumber(out, hi);
        }
        out += "\r\n";
        maybeFlush();
    }
    AppendLpLine(out, "Binaries");
    for (const TKxSolverVariable& v : FVariables)
        if (IsPlainBinary(v)) {
            AppendLineStartName(out, v.FName);
            out += "\r\n";
            maybeFlush();
        }
    // Integers, and binaries with other bounds (a "Binaries" line would reset them to
    // 0 .. 1).
    if (anyGeneral) {
        AppendLpLine(out, "Generals");
        for (const TKxSolverVariable& v : FVariables)
            if (v.FKind == TKxSolverVarKind::Integer || (v.IsBinary() && !IsPlainBinary(v))) {
                AppendLineStartName(out, v.FName);
                out += "\r\n";
                maybeFlush();
            }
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
    // A model the file cannot hold is refused before a file is named or opened.
    CheckLp();
    const QString name = fn.isEmpty() ? GetUniqueFileName(GetTempDirectory(), QStringLiteral("kxsolver"),
                                                          QStringLiteral(".lp"))
                                      : fn;
    // The file appears (or replaces the old one) only once it is complete.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
    bool ok = true;
    EmitLp([&f, &ok](std::string& piece) {
        if (ok && f.write(piece.data(), qint64(piece.size())) != qint64(piece.size())) ok = false;
        piece.clear();
    });
    if (!ok || !f.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
    return name;
}

}  // namespace kx
