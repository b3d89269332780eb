#include "providers/web/DataProviderQelDkPrices.h"

#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/WebApiAuth.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/TypInfo.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/NeasWsHttp.h"
#include "foundation/ServiceAnswer.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <exception>
#include <memory>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderQelDkPrices, TDataProviderBaseData)

void TDataProviderQelDkPrices::DeclareProperties(TPropertyDecl<TDataProviderQelDkPrices>& p)
{
    using T = TDataProviderQelDkPrices;
    p.Prop("DataType", &T::FDataType);
    p.Prop("Dk2Prices", &T::FDk2Prices);
}

TDataProviderQelDkPrices::TDataProviderQelDkPrices() = default;

void TDataProviderQelDkPrices::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderQelDkPrices*>(&Dest)) {
        d->FDataType = FDataType;
        d->FDk2Prices = FDk2Prices;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

namespace qelweb {

QString DayText(TDateTime T)
{
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(T, y, m, d);
    return QStringLiteral("%1-%2-%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

QString ServiceBaseUrl(const QString& Section, const QString& Ident, const QString& Path)
{
    // A missing address is created with its default, but only on a web API host that is set:
    // a bare path would stay in the settings as the service's address.
    const QString host = WebApiHost();
    return QELVerReg()->AXReadString(Section, Ident, host.isEmpty() ? QString() : host + Path, !host.isEmpty()).trimmed();
}

}  // namespace qelweb

namespace {

const QString KmarktSection = QStringLiteral("kmarkt");

// Fields at ";" only; a field may be in double quotes ("" inside is one quote).
QStringList SemicolonFields(const QString& Line)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = Line.size();
    while (true) {
        QString field;
        if (i < n && Line[i] == u'"') {
            ++i;
            while (i < n) {
                if (Line[i] == u'"') {
                    if (i + 1 < n && Line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += Line[i++];
            }
        }
        while (i < n && Line[i] != u';') field += Line[i++];
        fields << field;
        if (i >= n) break;
        ++i;  // the ";"
    }
    return fields;
}

int DatePart(const QStringList& Parts, int Index, const QString& Field)
{
    if (Index >= Parts.size())
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Field));
    bool ok = false;
    const uint v = Parts[Index].trimmed().toUInt(&ok);
    if (!ok || v > 65535) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Field));
    return int(v);
}

// "2024-03-01-13.00" or "2024-03-01 13.00"; DatesOnly takes the day at 00:00.
TDateTime PriceTime(const QString& Field, bool DatesOnly)
{
    const QStringList parts = Field.split(QRegularExpression(QStringLiteral("[- ]")), Qt::SkipEmptyParts);
    const int y = DatePart(parts, 0, Field), m = DatePart(parts, 1, Field), d = DatePart(parts, 2, Field);
    int hour = 0, minute = 0;
    if (!DatesOnly) {
        const QStringList hm = Field.isEmpty() || parts.size() < 4 ? QStringList() : parts[3].split(u'.');
        hour = DatePart(hm, 0, Field);
        minute = DatePart(hm, 1, Field);
    }
    TDateTime t = 0;
    if (!TryEncodeDateTime(y, m, d, hour, minute, 0, 0, t))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Field));
    return t;
}

}  // namespace

QString TDataProviderQelDkPrices::ElBaseUrl(bool Dk2)
{
    return Dk2 ? qelweb::ServiceBaseUrl(KmarktSection, QStringLiteral("QELPricesDK2BaseUrl"),
                                        QStringLiteral("/prices/v1/electricity/DK2/"))
               : qelweb::ServiceBaseUrl(KmarktSection, QStringLiteral("QELPricesDK1BaseUrl"),
                                        QStringLiteral("/prices/v1/electricity/DK1/"));
}

QString TDataProviderQelDkPrices::GasBaseUrl()
{
    return qelweb::ServiceBaseUrl(KmarktSection, QStringLiteral("QELGasBaseUrl"),
                                  QStringLiteral("/prices/v1/gas/DK_EEX/"));
}

QString TDataProviderQelDkPrices::TaxBaseUrl()
{
    return qelweb::ServiceBaseUrl(KmarktSection, QStringLiteral("QELTaxBaseUrl"), QStringLiteral("/prices/v1/taxes/DK/"));
}

QString TDataProviderQelDkPrices::RequestUrl(const QString& Base, bool WithPeriod, TDateTime startTime,
                                             TDateTime endTime)
{
    if (!WithPeriod) return Base + QStringLiteral("?kmarkt=1");
    return QStringLiteral("%1?kmarkt=1&start=%2&end=%3")
        .arg(Base, qelweb::DayText(startTime), qelweb::DayText(endTime));
}

bool TDataProviderQelDkPrices::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return ReadPrices(FDataType, FDk2Prices, lStartTime, lEndTime, Emsg);
}

bool TDataProviderQelDkPrices::UpdateProviderDataInt(TQelOnlineDataType lDataType, bool lDk2Prices,
                                                     TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return UpdateItemsBy(Emsg, [&] { return ReadPrices(lDataType, lDk2Prices, lStartTime, lEndTime, Emsg); });
}

bool TDataProviderQelDkPrices::ReadPrices(TQelOnlineDataType lDataType, bool lDk2Prices, TDateTime lStartTime,
                                          TDateTime lEndTime, QString& Emsg)
{
    for (int32_t i = 0; i < ProviderItems().Count(); ++i) ProviderItems().GetItems(i).TS().Clear();
    const bool period = lStartTime != 0 || lEndTime != 0;
    bool ok = false;
    switch (lDataType) {
    case eodElPrices:
        ok = period ? fetchAndParseEl(lDk2Prices, lStartTime, lEndTime, Emsg)
                    : fetchAndParseLastWeekEl(lDk2Prices, Emsg);
        break;
    case eodEexGas:
        ok = period ? fetchAndParseGas(lStartTime, lEndTime, Emsg) : fetchAndParseLastWeekGas(Emsg);
        break;
    case eodQelTax:
        return fetchAndParseTax(Emsg);
    default:
        Emsg = QStringLiteral("Unknown kind of price data");
        return false;
    }
    // The service answers whole days of its clock: what lies outside the period goes.
    if (ok && lEndTime > lStartTime)
        for (int32_t i = 0; i < ProviderItems().Count(); ++i)
            KeepPeriodOnly(ProviderItems().GetItems(i).TS(), lStartTime, lEndTime);
    return ok;
}

QString TDataProviderQelDkPrices::PeriodUrl(const QString& Base, TDateTime startTime, TDateTime endTime)
{
    // The period's instants as the days of the service's clock.
    const TTZI zone = ProjectZoneInfo();
    return RequestUrl(Base, true, GridToClock(startTime, ServiceClock, zone), GridToClock(endTime, ServiceClock, zone));
}

bool TDataProviderQelDkPrices::fetchAndParseEl(bool lDk2Prices, TDateTime startTime, TDateTime endTime, QString& Emsg)
{
    return fetchAndParse(PeriodUrl(ElBaseUrl(lDk2Prices), startTime, endTime), true, Emsg);
}

bool TDataProviderQelDkPrices::fetchAndParseLastWeekEl(bool lDk2Prices, QString& Emsg)
{
    return fetchAndParse(RequestUrl(ElBaseUrl(lDk2Prices), false, 0, 0), true, Emsg);
}

bool TDataProviderQelDkPrices::fetchAndParseGas(TDateTime startTime, TDateTime endTime, QString& Emsg)
{
    return fetchAndParse(PeriodUrl(GasBaseUrl(), startTime, endTime), false, Emsg);
}

bool TDataProviderQelDkPrices::fetchAndParseLastWeekGas(QString& Emsg)
{
    return fetchAndParse(RequestUrl(GasBaseUrl(), false, 0, 0), false, Emsg);
}

bool TDataProviderQelDkPrices::fetchAndParseTax(QString& Emsg)
{
    return fetchAndParse(RequestUrl(TaxBaseUrl(), false, 0, 0), false, Emsg, true);
}

bool TDataProviderQelDkPrices::fetchAndParse(const QString& aURL, bool includeZero, QString& Emsg, bool DatesOnly)
{
    try {
        if (aURL.startsWith(u'?'))
            throw Exception(QStringLiteral("The price service has no address: set the web API's address in Options "
                                           "\u2192 \"Online Data\"."));
        auto http = std::make_shared<TQELHttp>();
        AddWebApiAuth(*http, aURL);
        const QString url = aURL;
        const QByteArray body =
            RunBesideTheWindow(http, url, [url](TQELHttp& Http, QIODevice& Answer) { Http.Get(url, Answer); });
        ParseAnswer(AnswerOf(*http, url, body), includeZero, DatesOnly);
    } catch (const std::exception& e) {
        Emsg = QString::fromUtf8(e.what());
        if (Emsg.isEmpty()) Emsg = QStringLiteral("Reading %1 failed").arg(TQELHttp::UrlForDisplay(aURL));
        return false;
    }
    return true;
}

void TDataProviderQelDkPrices::ParseAnswer(const QString& Body, bool includeZero, bool DatesOnly)
{
    ParseAnswer(TServiceAnswer{Body.toUtf8(), {}, {}, {}}, includeZero, DatesOnly);
}

void TDataProviderQelDkPrices::ParseAnswer(const TServiceAnswer& Answer, bool includeZero, bool DatesOnly)
{
    const TFormatSettings dot = TFormatSettings::Invariant();
    // The whole table first: a page, a cut or an empty line touches no item.
    const TAnswerTable table = AnswerTable(Answer, QString::fromUtf8(Answer.Body), SemicolonFields);
    // Its times onto the grid, in the order written (the autumn's repeated hour is told by
    // its order); a line whose time cannot stand ends the read there.
    const TTZI zone = ProjectZoneInfo();
    const TServiceTimes times = ServiceTimesOntoGrid(
        qsizetype(table.Rows.size()),
        [&](qsizetype r) {
            const QString& field = table.Rows[size_t(r)][0];
            if (DatesOnly) {
                const TDateTime day = PriceTime(field, true);
                return TSourceTime{day, day, false};
            }
            return ServiceTableTime(field, [](const QString& Text) { return PriceTime(Text, false); });
        },
        [](qsizetype r) { return QStringLiteral("line %1").arg(r + 2); }, ServiceClock, zone);
    std::vector<TDataProviderItem*> columns;  // header field j at j - 1
    for (qsizetype j = 1; j < table.Header.size(); ++j) {
        TDataProviderItem* item = ProviderItems().GetItemFromName(table.Header[j]);
        if (!item) item = &ProviderItems().Add(table.Header[j], 0);
        item->TS().Clear();
        columns.push_back(item);
    }
    double kept = -9999999;
    bool anyRead = false;
    TDateTime lastTime = 0;
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        if (qsizetype(r) == times.Bad) throw EConvertError(times.Why);
        const QStringList& fields = table.Rows[r];
        const TDateTime t = times.Grid[r];
        for (qsizetype j = 1; j < fields.size(); ++j) {
            const double v = StrToFloat(fields[j], dot);
            if (j == 1) {
                // A run of zeros in the first column keeps only its first.
                if (v == 0 && kept == 0) continue;
                kept = v;
            }
            columns[size_t(j - 1)]->TS().InsertTimeValue(t, v);
            lastTime = t;
            anyRead = true;
        }
    }
    if (includeZero && anyRead) {
        // The prices end at the end of the service's day: the first midnight of its clock at
        // or after the last time.
        const TDateTime last = GridToClock(lastTime, ServiceClock, zone);
        const TDateTime midnight = ClockToGrid(std::floor(last) == last ? last : std::floor(last) + 1, ServiceClock, zone);
        for (int32_t i = 0; i < ProviderItems().Count(); ++i) ProviderItems().GetItems(i).TS().InsertTimeValue(midnight, 0);
    }
}

bool TDataProviderQelDkPrices::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                       QString& Emsg)
{
    Emsg = QStringLiteral("The price service serves no reserve market");
    return false;
}

bool TDataProviderQelDkPrices::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                        QString& Emsg)
{
    Emsg = QStringLiteral("The price service serves no reserve market");
    return false;
}

void RegisterQelDkPricesProvider()
{
    RegisterClass(TDataProviderQelDkPrices::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderQelDkPricesForm"),
                       &TDataProviderQelDkPrices::StaticClassInfo(), QStringLiteral("Price service"), true);
}

}  // namespace kx
