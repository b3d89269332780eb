#include "providers/web/DataProviderQelPlantData.h"

#include "foundation/QELHttp.h"
#include "foundation/WebApiAuth.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/TypInfo.h"
#include "providers/web/DataProviderQelDkPrices.h"
#include "providers/web/NeasWsHttp.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>

#include <exception>
#include <memory>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderQelPlantData, TDataProviderBaseData)

void TDataProviderQelPlantData::DeclareProperties(TPropertyDecl<TDataProviderQelPlantData>& p)
{
    using T = TDataProviderQelPlantData;
    p.Prop("BaseURL", &T::FBaseURL);
}

TDataProviderQelPlantData::TDataProviderQelPlantData() = default;

void TDataProviderQelPlantData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderQelPlantData*>(&Dest)) {
        d->FBaseURL = FBaseURL;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

namespace {

// "DD-MM-YYYY HH:MM:SS" (JSON) or "YYYY-mm-dd HH:MM:SS" (comma form); the time may be
// left out, seconds too.
TDateTime PlantTime(const QString& Text, bool DayFirst)
{
    static const QRegularExpression dayFirst(
        QStringLiteral(R"(^\s*(\d{1,2})-(\d{1,2})-(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    static const QRegularExpression yearFirst(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = (DayFirst ? dayFirst : yearFirst).match(Text);
    TDateTime t = 0;
    if (m.hasMatch()) {
        const int y = m.captured(DayFirst ? 3 : 1).toInt();
        const int d = m.captured(DayFirst ? 1 : 3).toInt();
        if (TryEncodeDateTime(y, m.captured(2).toInt(), d, m.captured(4).toInt(), m.captured(5).toInt(),
                              m.captured(6).toInt(), 0, t))
            return t;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
}

double PlantNumber(const QString& Text)
{
    return StrToFloat(Text, TFormatSettings::Invariant());
}

// A JSON entry read as text, as the service's numbers and strings both are.
QString EntryText(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull()) return QStringLiteral("null");
    return QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                 .toJson(QJsonDocument::Compact));
}

// The body as text: UTF-8 (what JSON is written in) when it reads as such, else the
// Windows code page of older services.
QString BodyText(const QByteArray& Bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(Bytes);
    if (!utf8.hasError()) return text;
    return CodePageToString(TCodePage::cp1252, Bytes);
}

}  // namespace

QString TDataProviderQelPlantData::RequestUrl(const QString& lBaseUrl, TDateTime startTime, TDateTime endTime)
{
    const QString query = QStringLiteral("kmarkt=1&start=%1&end=%2")
                              .arg(qelweb::DayText(startTime), qelweb::DayText(endTime));
    return lBaseUrl + (lBaseUrl.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?")) + query;
}

bool TDataProviderQelPlantData::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return fetchAndParse(FBaseURL, lStartTime, lEndTime, Emsg);
}

bool TDataProviderQelPlantData::fetchAndParse(const QString& lBaseUrl, TDateTime startTime, TDateTime endTime,
                                              QString& Emsg)
{
    return fetchAndParse(RequestUrl(lBaseUrl, startTime, endTime), Emsg);
}

bool TDataProviderQelPlantData::fetchAndParse(const QString& aURL, QString& Emsg)
{
    try {
        if (aURL.trimmed().isEmpty() || aURL.startsWith(u'?'))
            throw Exception(QStringLiteral("The plant-data service has no address"));
        // Characters an address may not hold are percent-encoded; its separators stay.
        const QString url = QString::fromLatin1(QUrl(aURL.trimmed(), QUrl::TolerantMode).toEncoded());
        auto http = std::make_shared<TQELHttp>();
        AddWebApiAuth(*http, url);
        ParseAnswer(BodyText(
            RunBesideTheWindow(http, url, [url](TQELHttp& Http, QIODevice& Answer) { Http.Get(url, Answer); })));
    } catch (const std::exception& e) {
        Emsg = QString::fromUtf8(e.what());
        if (Emsg.isEmpty()) Emsg = QStringLiteral("Reading %1 failed").arg(TQELHttp::UrlForDisplay(aURL));
        return false;
    }
    return true;
}

void TDataProviderQelPlantData::ParseAnswer(const QString& Body)
{
    if (Body == QLatin1String("null")) return;
    if (Body.startsWith(u'[')) parseJsonTable(Body);
    else parseCsvTable(Body);
}

std::vector<TDataProviderItem*> TDataProviderQelPlantData::TakeHeader(const QStringList& Names)
{
    std::vector<TDataProviderItem*> columns;
    for (const QString& name : Names) {
        TDataProviderItem* item = ProviderItems().GetItemFromName(name);
        if (!item) item = &ProviderItems().Add(name, 0);
        item->TS().Clear();
        columns.push_back(item);
    }
    for (int32_t i = ProviderItems().Count() - 1; i >= 0; --i)
        if (!Names.contains(ProviderItems().GetItems(i).Name())) ProviderItems().Delete(i);
    return columns;
}

void TDataProviderQelPlantData::parseJsonTable(const QString& Text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw EConvertError(QStringLiteral("The plant data are no JSON table: %1 at %2")
                                .arg(error.errorString())
                                .arg(error.offset));
    if (!doc.isArray()) throw EConvertError(QStringLiteral("The plant data are no JSON table"));
    const QJsonArray rows = doc.array();
    if (rows.isEmpty()) return;
    if (!rows[0].isArray()) throw EConvertError(QStringLiteral("The plant data's header is no JSON array"));
    const QJsonArray header = rows[0].toArray();
    QStringList names;
    for (qsizetype k = 1; k < header.size(); ++k) names << EntryText(header[k]);
    const std::vector<TDataProviderItem*> columns = TakeHeader(names);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (!rows[r].isArray()) throw EConvertError(QStringLiteral("Row %1 of the plant data is no JSON array").arg(r));
        const QJsonArray row = rows[r].toArray();
        if (row.size() > header.size())
            throw EConvertError(QStringLiteral("Row %1 of the plant data has more entries than its header").arg(r));
        if (row.isEmpty()) continue;
        const TDateTime t = PlantTime(EntryText(row[0]), true);
        for (qsizetype k = 1; k < row.size(); ++k)
            columns[size_t(k - 1)]->TS().InsertTimeValue(t, PlantNumber(EntryText(row[k])));
    }
}

void TDataProviderQelPlantData::parseCsvTable(const QString& Text)
{
    QStringList lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return;
    const QStringList header = lines[0].split(u',');
    const QStringList names = header.mid(1);
    const std::vector<TDataProviderItem*> columns = TakeHeader(names);
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QStringList fields = lines[l].split(u',');
        // Only complete lines: one with a value missing says nothing reliable.
        if (fields.size() != names.size() + 1) continue;
        const TDateTime t = PlantTime(fields[0], false);
        for (qsizetype k = 1; k < fields.size(); ++k)
            columns[size_t(k - 1)]->TS().InsertTimeValue(t, PlantNumber(fields[k]));
    }
}

bool TDataProviderQelPlantData::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                        QString& Emsg)
{
    Emsg = QStringLiteral("The plant-data service serves no reserve market");
    return false;
}

bool TDataProviderQelPlantData::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                         QString& Emsg)
{
    Emsg = QStringLiteral("The plant-data service serves no reserve market");
    return false;
}

void RegisterQelPlantDataProvider()
{
    RegisterClass(TDataProviderQelPlantData::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderQelPlantDataForm"),
                       &TDataProviderQelPlantData::StaticClassInfo(), QStringLiteral("Plant-data service"), true);
}

}  // namespace kx
