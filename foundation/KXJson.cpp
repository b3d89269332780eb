#include "foundation/KXJson.h"

#include <QtCore/QStringDecoder>

#include <cmath>
#include <limits>

namespace kx {

// --- writer ---------------------------------------------------------------------------------

void TKxJsonTextWriter::Clear()
{
    FText.clear();
    FHasElements.clear();
    FHasKey = false;
    FIndented = true;
}

void TKxJsonTextWriter::Key(const QString& Name)
{
    FKey = Name;
    FHasKey = true;
}

void TKxJsonTextWriter::Indent()
{
    FText.append('\n');
    FText.append(QByteArray(qsizetype(FHasElements.size()) * FIndentWidth, ' '));
}

void TKxJsonTextWriter::BeginValue()
{
    if (!FHasElements.empty()) {
        if (FHasElements.back()) FText.append(',');
        FHasElements.back() = true;
        if (FIndented) Indent();
    }
    if (FHasKey) {
        AppendQuoted(FText, FKey);
        FText.append(FIndented ? ": " : ":");
        FHasKey = false;
    }
}

void TKxJsonTextWriter::StartObject()
{
    BeginValue();
    FText.append('{');
    FHasElements.push_back(false);
}

void TKxJsonTextWriter::EndContainer(char Close)
{
    const bool any = FHasElements.back();
    FHasElements.pop_back();
    if (any && FIndented) Indent();
    FText.append(Close);
}

void TKxJsonTextWriter::EndObject() { EndContainer('}'); }

void TKxJsonTextWriter::StartArray()
{
    BeginValue();
    FText.append('[');
    FHasElements.push_back(false);
}

void TKxJsonTextWriter::EndArray() { EndContainer(']'); }

void TKxJsonTextWriter::String(const QString& Value)
{
    BeginValue();
    AppendQuoted(FText, Value);
}

QByteArray TKxJsonTextWriter::FormatNumber(double Value) { return FormatNumber(Value, nfQuoted); }

QByteArray TKxJsonTextWriter::FormatNumber(double Value, TNonFinite NonFinite)
{
    const bool bare = NonFinite == nfBare;
    if (std::isnan(Value)) return bare ? QByteArrayLiteral("NaN") : QByteArrayLiteral("\"NaN\"");
    if (std::isinf(Value)) {
        if (Value > 0) return bare ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("\"Infinity\"");
        return bare ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("\"-Infinity\"");
    }
    if (Value == 0.0) return QByteArrayLiteral("0");  // no "-0"
    // Fifteen digits of the largest doubles round beyond the range (the "none" of a
    // value, 1.79769313486232e+308, would read back as infinity): those get seventeen.
    const QByteArray text = QByteArray::number(Value, 'g', 15);
    bool ok = false;
    const double back = text.toDouble(&ok);
    return ok && std::isfinite(back) ? text : QByteArray::number(Value, 'g', 17);
}

void TKxJsonTextWriter::Number(double Value)
{
    BeginValue();
    FText.append(FormatNumber(Value, FNonFinite));
}

void TKxJsonTextWriter::Integer(int64_t Value)
{
    BeginValue();
    FText.append(QByteArray::number(qlonglong(Value)));
}

void TKxJsonTextWriter::Boolean(bool Value)
{
    BeginValue();
    FText.append(Value ? "true" : "false");
}

void TKxJsonTextWriter::Null()
{
    BeginValue();
    FText.append("null");
}

void TKxJsonTextWriter::AppendQuoted(QByteArray& Out, const QString& Value)
{
    Out.append('"');
    const QByteArray utf8 = Value.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': Out.append("\\\""); break;
        case '\\': Out.append("\\\\"); break;
        case '\n': Out.append("\\n"); break;
        case '\r': Out.append("\\r"); break;
        case '\t': Out.append("\\t"); break;
        case '\b': Out.append("\\b"); break;
        case '\f': Out.append("\\f"); break;
        default:
            if (u < 0x20)
                Out.append(QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0'));
            else
                Out.append(c);
        }
    }
    Out.append('"');
}

// --- reader ---------------------------------------------------------------------------------

namespace {
// The number a literal stands for. The largest double written with fifteen digits
// ("1.79769313486232e+308", as older files and other programs give the "none" of a
// value) lies just beyond the range: it reads as the largest double, not as infinity.
double FiniteOrLargest(const QString& Literal)
{
    bool ok = false;
    const double d = Literal.toDouble(&ok);
    if (ok && !std::isinf(d)) return d;
    const qsizetype e = Literal.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    bool exponentOk = false;
    const int exponent = e < 0 ? 0 : Literal.mid(e + 1).toInt(&exponentOk);
    if (!exponentOk) return d;
    // A tenth of the literal, which is in range: the literal itself lies just beyond.
    const double tenth = std::fabs((Literal.left(e) + QStringLiteral("e") + QString::number(exponent - 1)).toDouble());
    constexpr double largest = std::numeric_limits<double>::max();
    const bool justBeyond = tenth >= largest / 10 * (1 - 1e-14) && tenth <= largest / 10 * (1 + 1e-14);
    if (!justBeyond) return d;
    return Literal.startsWith(QLatin1Char('-')) ? -largest : largest;
}
}  // namespace

class TKxJsonParser {
public:
    explicit TKxJsonParser(const QString& Text) : FText(Text) {}

    TKxJsonValue Document()
    {
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == QChar(0xFEFF)) ++FPos;
        TKxJsonValue v = Value(0);
        SkipBlanks();
        if (FPos < FText.size()) Fail(QStringLiteral("unexpected text after the end"));
        return v;
    }

private:
    [[noreturn]] void Fail(const QString& What) const
    {
        int line = 1, col = 1;
        for (qsizetype i = 0; i < FPos && i < FText.size(); ++i) {
            if (FText[i] == u'\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        throw EKxJsonError(QStringLiteral("Invalid JSON at line %1, column %2: %3").arg(line).arg(col).arg(What));
    }
    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const QChar c = FText[FPos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
            ++FPos;
        }
    }
    bool Literal(QStringView Word)
    {
        if (QStringView(FText).mid(FPos, Word.size()) != Word) return false;
        FPos += Word.size();
        return true;
    }
    TKxJsonValue Value(int Depth)
    {
        if (Depth > 512) Fail(QStringLiteral("nested too deeply"));
        SkipBlanks();
        if (FPos >= FText.size()) Fail(QStringLiteral("unexpected end of text"));
        TKxJsonValue v;
        const QChar c = FText[FPos];
        if (c == u'{') {
            v.FType = TKxJsonValue::jtObject;
            ++FPos;
            SkipBlanks();
            if (FPos < FText.size() && FText[FPos] == u'}') {
                ++FPos;
                return v;
            }
            for (;;) {
                SkipBlanks();
                if (FPos >= FText.size() || FText[FPos] != u'"') Fail(QStringLiteral("a member name expected"));
                QString name = StringBody();
                SkipBlanks();
                if (FPos >= FText.size() || FText[FPos] != u':') Fail(QStringLiteral("':' expected"));
                ++FPos;
                v.FMembers.emplace_back(std::move(name), Value(Depth + 1));
                SkipBlanks();
                if (FPos < FText.size() && FText[FPos] == u',') {
                    ++FPos;
                    continue;
                }
                if (FPos < FText.size() && FText[FPos] == u'}') {
                    ++FPos;
                    return v;
                }
                Fail(QStringLiteral("',' or '}' expected"));
            }
        }
        if (c == u'[') {
            v.FType = TKxJsonValue::jtArray;
            ++FPos;
            SkipBlanks();
            if (FPos < FText.size() && FText[FPos] == u']') {
                ++FPos;
                return v;
            }
            for (;;) {
                v.FElements.push_back(Value(Depth + 1));
                SkipBlanks();
                if (FPos < FText.size() && FText[FPos] == u',') {
                    ++FPos;
                    continue;
                }
                if (FPos < FText.size() && FText[FPos] == u']') {
                    ++FPos;
                    return v;
                }
                Fail(QStringLiteral("',' or ']' expected"));
            }
        }
        if (c == u'"') {
            v.FType = TKxJsonValue::jtString;
            v.FText = StringBody();
            return v;
        }
        if (Literal(u"true") || Literal(u"false")) {
            v.FType = TKxJsonValue::jtBool;
            v.FBool = FText[FPos - 1] == u'e' && FText[FPos - 2] == u'u';
            return v;
        }
        if (Literal(u"null")) return v;
        v.FType = TKxJsonValue::jtNumber;
        if (Literal(u"NaN")) {
            v.FNumber = std::numeric_limits<double>::quiet_NaN();
            v.FText = QStringLiteral("NaN");
            return v;
        }
        if (Literal(u"Infinity") || Literal(u"-Infinity")) {
            const bool neg = FText[FPos - 9] == u'-';
            v.FNumber = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            v.FText = neg ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
            return v;
        }
        const qsizetype start = FPos;
        if (FPos < FText.size() && FText[FPos] == u'-') ++FPos;
        auto digits = [this] {
            const qsizetype s = FPos;
            while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9') ++FPos;
            return FPos > s;
        };
        if (!digits()) {
            FPos = start;
            Fail(QStringLiteral("a value expected"));
        }
        if (FPos < FText.size() && FText[FPos] == u'.') {
            ++FPos;
            if (!digits()) Fail(QStringLiteral("digits expected after '.'"));
        }
        if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
            ++FPos;
            if (FPos < FText.size() && (FText[FPos] == u'+' || FText[FPos] == u'-')) ++FPos;
            if (!digits()) Fail(QStringLiteral("digits expected in the exponent"));
        }
        v.FText = FText.mid(start, FPos - start);
        v.FNumber = FiniteOrLargest(v.FText);
        return v;
    }
    // At the opening quote; returns the decoded text and stands after the closing quote.
    QString StringBody()
    {
        ++FPos;
        QString out;
        for (;;) {
            if (FPos >= FText.size()) Fail(QStringLiteral("unterminated string"));
            const QChar c = FText[FPos];
            if (c == u'"') {
                ++FPos;
                return out;
            }
            if (c.unicode() < 0x20) Fail(QStringLiteral("control character in a string"));
            if (c != u'\\') {
                out.append(c);
                ++FPos;
                continue;
            }
            ++FPos;
            if (FPos >= FText.size()) Fail(QStringLiteral("unterminated string"));
            const QChar e = FText[FPos++];
            switch (e.unicode()) {
            case '"': out.append(u'"'); break;
            case '\\': out.append(u'\\'); break;
            case '/': out.append(u'/'); break;
            case 'b': out.append(u'\b'); break;
            case 'f': out.append(u'\f'); break;
            case 'n': out.append(u'\n'); break;
            case 'r': out.append(u'\r'); break;
            case 't': out.append(u'\t'); break;
            case 'u': {
                bool ok = false;
                const uint code = FText.mid(FPos, 4).toUInt(&ok, 16);
                if (!ok || FText.mid(FPos, 4).size() != 4) Fail(QStringLiteral("bad \\u escape"));
                FPos += 4;
                out.append(QChar(char16_t(code)));
                break;
            }
            default: --FPos; Fail(QStringLiteral("bad escape"));
            }
        }
    }

    const QString& FText;
    qsizetype FPos = 0;
};

TKxJsonValue TKxJsonValue::Parse(const QString& Text) { return TKxJsonParser(Text).Document(); }

QString TKxJsonValue::TypeName(TType Type)
{
    switch (Type) {
    case jtNull: return QStringLiteral("null");
    case jtBool: return QStringLiteral("a boolean");
    case jtNumber: return QStringLiteral("a number");
    case jtString: return QStringLiteral("a string");
    case jtArray: return QStringLiteral("an array");
    case jtObject: return QStringLiteral("an object");
    }
    return {};
}

namespace {
[[noreturn]] void WrongType(const QString& What, const char* Wanted, TKxJsonValue::TType Got)
{
    throw EConvertError(QStringLiteral("\"%1\" must be %2, not %3").arg(What, QLatin1String(Wanted), TKxJsonValue::TypeName(Got)));
}
}  // namespace

const TKxJsonValue* TKxJsonValue::Find(const QString& Name) const
{
    for (const auto& [n, v] : FMembers)
        if (n == Name) return &v;
    return nullptr;
}

const TKxJsonValue& TKxJsonValue::Member(const QString& Name) const
{
    if (!IsObject()) WrongType(Name, "a member of an object", FType);
    const TKxJsonValue* v = Find(Name);
    if (!v) throw EConvertError(QStringLiteral("\"%1\" is missing").arg(Name));
    return *v;
}

double TKxJsonValue::AsDouble(const QString& What) const
{
    if (FType != jtNumber) WrongType(What, "a number", FType);
    return FNumber;
}

int64_t TKxJsonValue::AsInteger(const QString& What) const
{
    if (FType == jtBool) return FBool ? 1 : 0;
    if (FType != jtNumber) WrongType(What, "an integer", FType);
    bool ok = false;
    const qlonglong i = FText.toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("\"%1\" must be an integer, not %2").arg(What, FText));
    return i;
}

bool TKxJsonValue::AsBool(const QString& What) const
{
    if (FType == jtBool) return FBool;
    if (FType == jtNumber) return FNumber != 0;
    WrongType(What, "true or false", FType);
}

QString TKxJsonValue::AsString(const QString& What) const
{
    if (FType != jtString) WrongType(What, "a string", FType);
    return FText;
}

QString TKxJsonValue::AsText(const QString& What) const
{
    if (FType == jtString || FType == jtNumber) return FText;
    if (FType == jtBool) return FBool ? QStringLiteral("true") : QStringLiteral("false");
    WrongType(What, "a string", FType);
}

// --- file text ------------------------------------------------------------------------------

QString DecodeJsonFileBytes(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(Bytes.mid(2));
    if (Bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(Bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(Bytes);
    if (!utf8.hasError()) return text;
    // Windows-1252: Latin-1 with printable characters in 0x80..0x9F.
    static const char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    text.clear();
    text.reserve(Bytes.size());
    for (const char ch : Bytes) {
        const auto u = static_cast<unsigned char>(ch);
        text.append(u >= 0x80 && u < 0xA0 ? QChar(k80[u - 0x80]) : QChar(char16_t(u)));
    }
    return text;
}

}  // namespace kx
