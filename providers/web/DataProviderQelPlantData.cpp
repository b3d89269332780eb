#include "providers/web/DataProviderQelPlantData.h"

#include "foundation/QELHttp.h"
#include "foundation/WebApiAuth.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/TypInfo.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/DataProviderQelDkPrices.h"
#include "providers/web/NeasWsHttp.h"
#include "foundation/ServiceAnswer.h"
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
    // The period's instants as the days of the service's clock; what the answer holds
    // outside the period goes.
    const TTZI zone = ProjectZoneInfo();
    return fetchAndParse(RequestUrl(lBaseUrl, GridToClock(startTime, ServiceClock, zone),
                                    GridToClock(endTime, ServiceClock, zone)),
                         Emsg, startTime, endTime);
}

bool TDataProviderQelPlantData::fetchAndParse(const QString& aURL, QString& Emsg)
{
    return fetchAndParse(aURL, Emsg, 0, 0);
}

bool TDataProviderQelPlantData::fetchAndParse(const QString& aURL, QString& Emsg, TDateTime PeriodStart,
                                              TDateTime PeriodEnd)
{
    try {
        if (aURL.trimmed().isEmpty() || aURL.startsWith(u'?'))
            throw Exception(QStringLiteral("The plant-data service has no address"));
        // Characters an address may not hold are percent-encoded; its separators stay.
        const QString url = QString::fromLatin1(QUrl(aURL.trimmed(), QUrl::TolerantMode).toEncoded());
        auto http = std::make_shared<TQELHttp>();
        AddWebApiAuth(*http, url);
        const QByteArray body =
            RunBesideTheWindow(http, url, [url](TQELHttp& Http, QIODevice& Answer) { Http.Get(url, Answer); });
        ParseAnswer(AnswerOf(*http, url, body), PeriodStart, PeriodEnd);
    } catch (const std::exception& e) {
        Emsg = QString::fromUtf8(e.what());
        if (Emsg.isEmpty()) Emsg = QStringLiteral("Reading %1 failed").arg(TQELHttp::UrlForDisplay(aURL));
        return false;
    }
    return true;
}

void TDataProviderQelPlantData::ParseAnswer(const QString& Body)
{
    ParseAnswer(TServiceAnswer{Body.toUtf8(), {}, {}, {}});
}

void TDataProviderQelPlantData::ParseAnswer(const TServiceAnswer& Answer, TDateTime PeriodStart, TDateTime PeriodEnd)
{
    CheckTableType(Answer);
    const QString body = BodyText(Answer.Body);
    if (body == QLatin1String("null")) return;
    const std::vector<TDataProviderItem*> columns =
        body.startsWith(u'[') ? parseJsonTable(Answer) : parseCsvTable(Answer, body);
    if (PeriodEnd > PeriodStart)
        for (TDataProviderItem* item : columns) KeepPeriodOnly(item->TS(), PeriodStart, PeriodEnd);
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

std::vector<TDataProviderItem*> TDataProviderQelPlantData::parseJsonTable(const QString& Text)
{
    return parseJsonTable(TServiceAnswer{Text.toUtf8(), {}, {}, {}});
}

std::vector<TDataProviderItem*> TDataProviderQelPlantData::parseJsonTable(const TServiceAnswer& Answer)
{
    // A whole JSON list; "null" is the service's word for none, so an empty list is no table.
    TServiceAnswer utf8 = Answer;
    utf8.Body = BodyText(Answer.Body).toUtf8();  // older services write their code page
    const QJsonArray rows = AnswerArray(utf8);
    if (rows.isEmpty()) RefuseAnswer(Answer, QStringLiteral("a table without its header"));
    if (!rows[0].isArray()) throw EConvertError(QStringLiteral("The plant data's header is no JSON array"));
    const QJsonArray header = rows[0].toArray();
    if (header.size() < 2) RefuseAnswer(Answer, QStringLiteral("a header that names no series"));
    QStringList names;
    for (qsizetype k = 1; k < header.size(); ++k) names << EntryText(header[k]);
    std::vector<qsizetype> dataRows;  // the rows that hold a time
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (!rows[r].isArray()) throw EConvertError(QStringLiteral("Row %1 of the plant data is no JSON array").arg(r));
        if (!rows[r].toArray().isEmpty()) dataRows.push_back(r);
    }
    const TServiceTimes times = ServiceTimesOntoGrid(
        qsizetype(dataRows.size()),
        [&](qsizetype i) {
            return ServiceTableTime(EntryText(rows[dataRows[size_t(i)]].toArray()[0]),
                                    [](const QString& Text) { return PlantTime(Text, true); });
        },
        [&](qsizetype i) { return QStringLiteral("row %1").arg(dataRows[size_t(i)]); }, ServiceClock, ProjectZoneInfo());
    const std::vector<TDataProviderItem*> columns = TakeHeader(names);
    for (size_t i = 0; i < dataRows.size(); ++i) {
        const qsizetype r = dataRows[i];
        const QJsonArray row = rows[r].toArray();
        if (row.size() > header.size())
            throw EConvertError(QStringLiteral("Row %1 of the plant data has more entries than its header").arg(r));
        if (qsizetype(i) == times.Bad) throw EConvertError(times.Why);
        for (qsizetype k = 1; k < row.size(); ++k)
            columns[size_t(k - 1)]->TS().InsertTimeValue(times.Grid[i], PlantNumber(EntryText(row[k])));
    }
    return columns;
}

std::vector<TDataProviderItem*> TDataProviderQelPlantData::parseCsvTable(const QString& Text)
{
    return parseCsvTable(TServiceAnswer{Text.toUtf8(), {}, {}, {}}, Text);
}

std::vector<TDataProviderItem*> TDataProviderQelPlantData::parseCsvTable(const TServiceAnswer& Answer,
                                                                         const QString& Text)
{
    // Every line whole: a line short of a value is an answer cut short (or another
    // document), never a line to pass over.
    const TAnswerTable table = AnswerTable(Answer, Text, [](const QString& Line) { return Line.split(u','); });
    const TServiceTimes times = ServiceTimesOntoGrid(
        qsizetype(table.Rows.size()),
        [&](qsizetype r) {
            return ServiceTableTime(table.Rows[size_t(r)][0], [](const QString& Text) { return PlantTime(Text, false); });
        },
        [](qsizetype r) { return QStringLiteral("line %1").arg(r + 2); }, ServiceClock, ProjectZoneInfo());
    const std::vector<TDataProviderItem*> columns = TakeHeader(table.Header.mid(1));
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        if (qsizetype(r) == times.Bad) throw EConvertError(times.Why);
        const QStringList& fields = table.Rows[r];
        for (qsizetype k = 1; k < fields.size(); ++k)
            columns[size_t(k - 1)]->TS().InsertTimeValue(times.Grid[r], PlantNumber(fields[k]));
    }
    return columns;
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
