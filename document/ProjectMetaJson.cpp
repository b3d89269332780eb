// The JSON entry of the project meta information. Qt's JSON writer sorts the keys and
// writes neither CR LF nor ASCII-only text, and the start page and the example
// catalogue read the keys in their written order, so the entry has a writer of its own.
#include "document/ProjectMetaInformation.h"
#include "foundation/QELZip.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>

namespace kx {

namespace {

enum class THead { Bool, Int, Str, DT };
struct TStatic {
    const char* Name;
    THead Type;
};
// The order of the keys in the entry.
constexpr TStatic StaticProps[] = {
    {"MetaVersion", THead::Str},       {"ShortDesc", THead::Str},       {"LongDesc", THead::Str},
    {"MainModule", THead::Str},        {"NumOfSites", THead::Int},      {"NumOfAlternatives", THead::Int},
    {"NumOfYears", THead::Int},        {"PlanningPeriodStr", THead::Str}, {"StartPlanPeriod", THead::DT},
    {"EndPlanPeriod", THead::DT},      {"CalculationStep", THead::Int}, {"OptimisationPeriod", THead::Str},
    {"StorageTransfer", THead::Bool},  {"MeassuringUnits", THead::Str}, {"SaveVersion", THead::Str},
    {"SaveDate", THead::DT},           {"Language", THead::Str},
};

QString* StrField(TProjMetaInformationData& d, int i)
{
    switch (i) {
    case 0: return &d.MetaVersion;
    case 1: return &d.ShortDesc;
    case 2: return &d.LongDesc;
    case 3: return &d.MainModule;
    case 7: return &d.PlanningPeriodStr;
    case 11: return &d.OptimisationPeriod;
    case 13: return &d.MeassuringUnits;
    case 14: return &d.SaveVersion;
    case 16: return &d.Language;
    default: return nullptr;
    }
}
int32_t* IntField(TProjMetaInformationData& d, int i)
{
    switch (i) {
    case 4: return &d.NumOfSites;
    case 5: return &d.NumOfAlternatives;
    case 6: return &d.NumOfYears;
    case 10: return &d.CalculationStep;
    default: return nullptr;
    }
}
TDateTime* DTField(TProjMetaInformationData& d, int i)
{
    switch (i) {
    case 8: return &d.StartPlanPeriod;
    case 9: return &d.EndPlanPeriod;
    case 15: return &d.SaveDate;
    default: return nullptr;
    }
}

void Quote(QByteArray& out, const QString& s)
{
    out += '"';
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u > 127) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
                out += buf;
            } else {
                out += char(u);
            }
        }
    }
    out += '"';
}

// ISO 8601 with milliseconds and the local offset at that moment ("Z" for none).
QString IsoDate(TDateTime v)
{
    QDateTime local = DateTimeToQDateTime(v);
    const int off = local.offsetFromUtc();
    QString s = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (off == 0) return s + QLatin1Char('Z');
    const int a = off < 0 ? -off : off;
    return s + (off < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(a / 3600, 2, 10, QLatin1Char('0')).arg((a / 60) % 60, 2, 10, QLatin1Char('0'));
}

TDateTime ParseIsoDate(const QString& s)
{
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid()) throw EConvertError(QStringLiteral("Invalid date-time \"%1\"").arg(s));
    return QDateTimeToDateTime(d.toLocalTime());
}

class TJsonOut {
public:
    QByteArray Out;
    int Level = 0;
    void Indent()
    {
        for (int i = 0; i < Level * 4; ++i) Out += ' ';
    }
    void Key(const char* k)
    {
        Indent();
        Quote(Out, QString::fromLatin1(k));
        Out += ": ";
    }
    void Open(char c)
    {
        Out += c;
        Out += "\r\n";
        ++Level;
    }
    void Close(char c, bool more)
    {
        --Level;
        Indent();
        Out += c;
        if (more) Out += ',';
        Out += "\r\n";
    }
    void End(bool more)
    {
        if (more) Out += ',';
        Out += "\r\n";
    }
};

const QJsonValue& Required(const QJsonObject& o, const char* key, QJsonValue& hold, QJsonValue::Type t)
{
    hold = o.value(QLatin1String(key));
    if (hold.isUndefined()) throw EConvertError(QStringLiteral("Missing member \"%1\"").arg(QLatin1String(key)));
    if (hold.type() != t) throw EConvertError(QStringLiteral("Member \"%1\" has the wrong type").arg(QLatin1String(key)));
    return hold;
}

}  // namespace

QByteArray TProjMetaInformation::WriteToBytes()
{
    Data.MetaVersion = QStringLiteral("1.1.1");
    TJsonOut j;
    j.Open('{');
    j.Key("KaloriMaxProjectInformation");
    j.Open('{');
    for (int i = 0; i < int(std::size(StaticProps)); ++i) {
        j.Key(StaticProps[i].Name);
        switch (StaticProps[i].Type) {
        case THead::Str: Quote(j.Out, *StrField(Data, i)); break;
        case THead::Int: j.Out += QByteArray::number(*IntField(Data, i)); break;
        case THead::Bool: j.Out += Data.StorageTransfer ? "true" : "false"; break;
        case THead::DT: Quote(j.Out, IsoDate(*DTField(Data, i))); break;
        }
        j.End(true);
    }
    j.Key("Tags");
    if (Tags.isEmpty()) {
        j.Out += "[]";
        j.End(true);
    } else {
        j.Open('[');
        for (qsizetype i = 0; i < Tags.size(); ++i) {
            j.Indent();
            Quote(j.Out, Tags[i]);
            j.End(i + 1 < Tags.size());
        }
        j.Close(']', true);
    }
    j.Key("SiteImages");
    if (SiteImages.isEmpty()) {
        j.Out += "[]";
        j.End(false);
    } else {
        j.Open('[');
        for (qsizetype i = 0; i < SiteImages.size(); ++i) {
            j.Indent();
            j.Open('{');
            j.Key("Filename");
            Quote(j.Out, SiteImages[i].Filename);
            j.End(true);
            j.Key("Description");
            Quote(j.Out, SiteImages[i].Description);
            j.End(false);
            j.Close('}', i + 1 < SiteImages.size());
        }
        j.Close(']', false);
    }
    j.Close('}', false);
    j.Close('}', false);
    return j.Out;
}

void TProjMetaInformation::ReadFromBytes(const QByteArray& Bytes)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(Bytes, &err);
    if (err.error != QJsonParseError::NoError)
        throw EConvertError(QStringLiteral("Invalid meta information: %1").arg(err.errorString()));
    if (!doc.isObject()) throw EConvertError(QStringLiteral("Invalid meta information"));
    QJsonValue hold;
    const QJsonObject I =
        Required(doc.object(), "KaloriMaxProjectInformation", hold, QJsonValue::Object).toObject();
    // Everything goes into a copy first, so a failure leaves this object as it was.
    TProjMetaInformationData d = Data;
    Required(I, "MetaVersion", hold, QJsonValue::String);
    d.ShortDesc = Required(I, "ShortDesc", hold, QJsonValue::String).toString();
    d.LongDesc = Required(I, "LongDesc", hold, QJsonValue::String).toString();
    for (int i = 0; i < int(std::size(StaticProps)); ++i) {
        const QJsonValue v = I.value(QLatin1String(StaticProps[i].Name));
        if (v.isUndefined()) continue;
        switch (StaticProps[i].Type) {
        case THead::Str:
            Required(I, StaticProps[i].Name, hold, QJsonValue::String);
            *StrField(d, i) = v.toString();
            break;
        case THead::Int: {
            Required(I, StaticProps[i].Name, hold, QJsonValue::Double);
            const double x = v.toDouble();
            if (!(x >= -2147483648.0 && x <= 2147483647.0) || x != double(int64_t(x)))
                throw EConvertError(QStringLiteral("Member \"%1\" is not an integer")
                                        .arg(QLatin1String(StaticProps[i].Name)));
            *IntField(d, i) = int32_t(int64_t(x));
            break;
        }
        case THead::Bool:
            Required(I, StaticProps[i].Name, hold, QJsonValue::Bool);
            d.StorageTransfer = v.toBool();
            break;
        case THead::DT:
            Required(I, StaticProps[i].Name, hold, QJsonValue::String);
            *DTField(d, i) = ParseIsoDate(v.toString());
            break;
        }
    }
    QStringList tags;
    for (const QJsonValue& t : Required(I, "Tags", hold, QJsonValue::Array).toArray()) {
        if (!t.isString()) throw EConvertError(QStringLiteral("Member \"Tags\" has the wrong type"));
        tags << t.toString();
    }
    QStringList statics = Statics;
    if (I.contains(QLatin1String("Statics"))) {
        statics.clear();
        for (const QJsonValue& t : Required(I, "Statics", hold, QJsonValue::Array).toArray()) {
            if (!t.isString()) throw EConvertError(QStringLiteral("Member \"Statics\" has the wrong type"));
            statics << t.toString();
        }
    }
    QList<TProjMetaImage> images;
    for (const QJsonValue& e : Required(I, "SiteImages", hold, QJsonValue::Array).toArray()) {
        if (!e.isObject()) throw EConvertError(QStringLiteral("Member \"SiteImages\" has the wrong type"));
        const QJsonObject o = e.toObject();
        TProjMetaImage img;
        img.Filename = Required(o, "Filename", hold, QJsonValue::String).toString();
        img.Description = Required(o, "Description", hold, QJsonValue::String).toString();
        if (o.contains(QLatin1String("Url"))) img.URL = Required(o, "Url", hold, QJsonValue::String).toString();
        images << img;
    }
    Data = d;
    Tags = tags;
    Statics = statics;
    SiteImages = images;
}

void AddMetaInformationToZip(TZipFile& Zip, TProjMetaInformation& Meta)
{
    for (const TProjMetaImage& img : Meta.SiteImages)
        if (!img.PngImage.isEmpty() && Zip.IndexOf(img.Filename) < 0) Zip.Add(img.PngImage, img.Filename, zcStored);
    const QByteArray json = Meta.WriteToBytes();
    const QString name = QStringLiteral("MetaInformation.json");
    if (Zip.IndexOf(name) < 0) Zip.Add(json, name, zcStored);
}

void ReadMetaInformationFromZip(TZipFile& Zip, TProjMetaInformation& Meta, bool WithImages)
{
    QByteArray bytes;
    Zip.Read(QStringLiteral("MetaInformation.json"), bytes);
    Meta.ReadFromBytes(bytes);
    if (!WithImages) return;
    for (TProjMetaImage& img : Meta.SiteImages) {
        if (Zip.IndexOf(img.Filename) < 0) continue;
        QByteArray png;
        Zip.Read(img.Filename, png);
        // Fewer bytes than a PNG signature and a chunk header hold no picture.
        static const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);
        img.PngImage = (png.size() < 9 || !png.startsWith(Signature)) ? QByteArray() : png;
    }
}

std::unique_ptr<TProjMetaInformation> LoadProjMetaInformationFromFile(const QString& FileName, bool CatchErrors,
                                                                      QString& ErrorText)
{
    ErrorText.clear();
    try {
        auto meta = std::make_unique<TProjMetaInformation>();
        TZipFile zip;
        zip.Open(FileName, zmRead);
        ReadMetaInformationFromZip(zip, *meta, true);
        zip.Close();
        return meta;
    } catch (const Exception& e) {
        if (!CatchErrors) throw;
        ErrorText = e.Message();
        return nullptr;
    }
}

}  // namespace kx
