// The JSON entry of the project meta information. Qt's JSON writer sorts the keys and
// writes neither CR LF nor ASCII-only text, and the start page and the example
// catalogue read the keys in their written order, so the entry has a writer of its own.
#include "document/ProjectMetaInformation.h"
#include "document/ZipEntryList.h"
#include "foundation/QELZip.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>

#include <cstring>
#include <functional>
#include <memory>

namespace kx {

namespace {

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

// ISO 8601 with milliseconds and the local offset at that moment ("Z" for none). A
// date outside the years 1 to 9999 has no such text; it raises rather than leave an
// entry behind that no reader (ours included) accepts.
QString IsoDate(TDateTime v)
{
    QDateTime local = DateTimeToLocalQDateTime(v);
    if (!local.isValid() || local.date().year() < 1 || local.date().year() > 9999)
        throw EConvertError(QStringLiteral("The date-time %1 has no ISO 8601 form").arg(v));
    const int off = local.offsetFromUtc();
    QString s = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (off == 0) return s + QLatin1Char('Z');
    const int a = off < 0 ? -off : off;
    return s + (off < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(a / 3600, 2, 10, QLatin1Char('0')).arg((a / 60) % 60, 2, 10, QLatin1Char('0'));
}

// The planning period is zone-free: its fields as the project holds them, without an
// offset (so that no machine's zone moves it), read back as written whatever offset an
// older file gave them.
bool IsZoneFree(const QString& Name) { return Name != QLatin1String("SaveDate"); }

QString ZoneFreeIsoDate(TDateTime v)
{
    const QDateTime t = DateTimeToQDateTime(v);
    if (!t.isValid() || t.date().year() < 1 || t.date().year() > 9999)
        throw EConvertError(QStringLiteral("The date-time %1 has no ISO 8601 form").arg(v));
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

TDateTime ParseZoneFreeIsoDate(const QString& s)
{
    TDateTime v = 0;
    if (!TryIsoTextToDateTime(s, Qt::ISODateWithMs, v)) throw EConvertError(QStringLiteral("Invalid date-time \"%1\"").arg(s));
    return v;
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
    void Key(const QString& k)
    {
        Indent();
        Quote(Out, k);
        Out += ": ";
    }
    void Key(const char* k) { Key(QString::fromLatin1(k)); }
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

namespace {
// The static properties of a record, in the order of the keys.
QList<TMetaProperty> PropertiesOf(TProjMetaInformationData& d)
{
    auto prop = [](auto* field, const char* name, TTypeHeader type) {
        TMetaProperty p;
        p.PropertyValue = field;
        p.PropertyName = QString::fromLatin1(name);
        p.PropertyType = type;
        return p;
    };
    return {
        prop(&d.MetaVersion, "MetaVersion", headStr),
        prop(&d.ShortDesc, "ShortDesc", headStr),
        prop(&d.LongDesc, "LongDesc", headStr),
        prop(&d.MainModule, "MainModule", headStr),
        prop(&d.NumOfSites, "NumOfSites", headInt),
        prop(&d.NumOfAlternatives, "NumOfAlternatives", headInt),
        prop(&d.NumOfYears, "NumOfYears", headInt),
        prop(&d.PlanningPeriodStr, "PlanningPeriodStr", headStr),
        prop(&d.StartPlanPeriod, "StartPlanPeriod", headDT),
        prop(&d.EndPlanPeriod, "EndPlanPeriod", headDT),
        prop(&d.CalculationStep, "CalculationStep", headInt),
        prop(&d.OptimisationPeriod, "OptimisationPeriod", headStr),
        prop(&d.StorageTransfer, "StorageTransfer", headBool),
        prop(&d.MeassuringUnits, "MeassuringUnits", headStr),
        prop(&d.SaveVersion, "SaveVersion", headStr),
        prop(&d.SaveDate, "SaveDate", headDT),
        prop(&d.Language, "Language", headStr),
    };
}
}  // namespace

QList<TMetaProperty> TProjMetaInformation::StaticProperties() { return PropertiesOf(Data); }

TMetaProperty TProjMetaInformation::GetStaticProperty(const QString& Name)
{
    for (const TMetaProperty& p : StaticProperties())
        if (p.PropertyName == Name) return p;
    return {};
}

QByteArray TProjMetaInformation::WriteToBytes()
{
    Data.MetaVersion = QStringLiteral("1.1.1");
    TJsonOut j;
    j.Open('{');
    j.Key("KaloriMaxProjectInformation");
    j.Open('{');
    for (const TMetaProperty& p : StaticProperties()) {
        j.Key(p.PropertyName);
        switch (p.PropertyType) {
        case headStr: Quote(j.Out, *std::get<QString*>(p.PropertyValue)); break;
        case headInt: j.Out += QByteArray::number(*std::get<int32_t*>(p.PropertyValue)); break;
        case headBool: j.Out += *std::get<bool*>(p.PropertyValue) ? "true" : "false"; break;
        case headDT: {
            const TDateTime v = *std::get<TDateTime*>(p.PropertyValue);
            Quote(j.Out, IsZoneFree(p.PropertyName) ? ZoneFreeIsoDate(v) : IsoDate(v));
            break;
        }
        case headDbl: break;  // no property of this version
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
    for (const TMetaProperty& p : PropertiesOf(d)) {
        const QJsonValue v = I.value(p.PropertyName);
        if (v.isUndefined()) continue;
        const QByteArray key = p.PropertyName.toLatin1();
        switch (p.PropertyType) {
        case headStr:
            *std::get<QString*>(p.PropertyValue) = Required(I, key.constData(), hold, QJsonValue::String).toString();
            break;
        case headInt: {
            const double x = Required(I, key.constData(), hold, QJsonValue::Double).toDouble();
            if (!(x >= -2147483648.0 && x <= 2147483647.0) || x != double(int64_t(x)))
                throw EConvertError(QStringLiteral("Member \"%1\" is not an integer").arg(p.PropertyName));
            *std::get<int32_t*>(p.PropertyValue) = int32_t(int64_t(x));
            break;
        }
        case headBool:
            *std::get<bool*>(p.PropertyValue) = Required(I, key.constData(), hold, QJsonValue::Bool).toBool();
            break;
        case headDT: {
            const QString text = Required(I, key.constData(), hold, QJsonValue::String).toString();
            *std::get<TDateTime*>(p.PropertyValue) =
                IsZoneFree(p.PropertyName) ? ParseZoneFreeIsoDate(text) : ParseIsoDate(text);
        }
            break;
        case headDbl: break;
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

namespace {
template <class TArchive>
void AddMetaInformationTo(TArchive& Zip, TProjMetaInformation& Meta)
{
    // The JSON first: a date it cannot write then leaves no pictures without their list.
    const QByteArray json = Meta.WriteToBytes();
    // Of pictures sharing a name the last one counts, at the place it was added.
    QList<const TProjMetaImage*> images;
    for (const TProjMetaImage& img : Meta.SiteImages) {
        if (img.PngImage.isEmpty()) continue;
        images.removeIf([&img](const TProjMetaImage* o) { return o->Filename == img.Filename; });
        images << &img;
    }
    for (const TProjMetaImage* img : images)
        if (Zip.IndexOf(img->Filename) < 0) Zip.Add(img->PngImage, img->Filename, zcStored);
    const QString name = QStringLiteral("MetaInformation.json");
    if (Zip.IndexOf(name) < 0) Zip.Add(json, name, zcStored);
}
}  // namespace

void AddMetaInformationToZip(TZipFile& Zip, TProjMetaInformation& Meta) { AddMetaInformationTo(Zip, Meta); }

void AddMetaInformationToZip(TZipEntryList& Zip, TProjMetaInformation& Meta) { AddMetaInformationTo(Zip, Meta); }

namespace {
// The picture held by a site image entry: none for fewer than 9 bytes or a PNG that
// ends before its end chunk; data that is not a PNG at all is an error.
QByteArray PictureFromEntry(const QByteArray& png, const QString& Name)
{
    if (png.size() < 9) return QByteArray();
    static const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(Signature)) throw EConvertError(QStringLiteral("\"%1\" is not a PNG image").arg(Name));
    const auto* p = reinterpret_cast<const uint8_t*>(png.constData());
    qsizetype pos = Signature.size();
    while (pos + 8 <= png.size()) {
        const uint64_t len = uint64_t(p[pos]) << 24 | uint64_t(p[pos + 1]) << 16 | uint64_t(p[pos + 2]) << 8 | p[pos + 3];
        const bool end = std::memcmp(p + pos + 4, "IEND", 4) == 0;
        if (uint64_t(png.size() - pos) < 12 + len) break;  // the chunk and its CRC run past the data
        if (end) return png;
        pos += qsizetype(12 + len);
    }
    return QByteArray();
}
}  // namespace

namespace {
// An entry read as it is unpacked; Check sees the bytes so far after each block and
// raises when they cannot be what the entry must hold, so a damaged or hostile entry
// costs its first bytes, not the size it declares.
QByteArray ReadEntryChecked(TZipFile& Zip, const QString& Name,
                            const std::function<void(const QByteArray& SoFar, qsizetype NewFrom)>& Check)
{
    const int index = Zip.IndexOf(Name);
    if (index < 0) throw EZipException(QStringLiteral("The specified file was not found: %1").arg(Name));
    std::unique_ptr<TZipEntryStream> entry;
    TZipHeader local;
    Zip.Read(index, entry, local);
    QByteArray bytes;
    char block[1 << 16];
    for (;;) {
        const qint64 n = entry->read(block, sizeof block);
        if (n < 0) throw EZipException(entry->errorString());
        if (n == 0) break;
        const qsizetype from = bytes.size();
        bytes.append(block, n);
        Check(bytes, from);
    }
    if (bytes.size() != qsizetype(entry->size())) throw EZipException(QStringLiteral("Error reading zip file"));
    return bytes;
}

// The summary is JSON text: an object first, and never a NUL byte.
void CheckJsonText(const QByteArray& SoFar, qsizetype NewFrom)
{
    if (std::memchr(SoFar.constData() + NewFrom, 0, size_t(SoFar.size() - NewFrom)))
        throw EConvertError(QStringLiteral("Invalid meta information: the entry is not JSON text"));
    for (const char c : SoFar) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c != '{') throw EConvertError(QStringLiteral("Invalid meta information: the entry is not a JSON object"));
        break;
    }
}

}  // namespace

void ReadMetaInformationFromZip(TZipFile& Zip, TProjMetaInformation& Meta, bool WithImages)
{
    Meta.ReadFromBytes(ReadEntryChecked(Zip, QStringLiteral("MetaInformation.json"), CheckJsonText));
    if (!WithImages) return;
    for (TProjMetaImage& img : Meta.SiteImages) {
        if (Zip.IndexOf(img.Filename) < 0) continue;
        const QByteArray png = ReadEntryChecked(Zip, img.Filename, [&img](const QByteArray& SoFar, qsizetype) {
            // Fewer than 9 bytes are no picture (not an error); a longer entry must
            // begin as a PNG does.
            static const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);
            if (SoFar.size() >= 9 && !SoFar.startsWith(Signature))
                throw EConvertError(QStringLiteral("\"%1\" is not a PNG image").arg(img.Filename));
        });
        img.PngImage = PictureFromEntry(png, img.Filename);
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
