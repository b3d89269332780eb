// The maker's price service: electricity prices of DK1 or DK2, EEX gas prices for Denmark
// or Danish tax values, one provider item per series the answer's header names. Reads
// only; it delivers nothing.
#pragma once

#include "foundation/GridClock.h"
#include "foundation/ServiceAnswer.h"
#include "trading/providers/DataProviderBase.h"

namespace kx {

KX_ENUM(TQelOnlineDataType, eodElPrices, eodEexGas, eodQelTax)

class TDataProviderQelDkPrices : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderQelDkPrices)
public:
    TDataProviderQelDkPrices();

    TQelOnlineDataType DataType() const { return FDataType; }
    void SetDataType(TQelOnlineDataType Value) { StoreCalc(FDataType, Value); }
    bool Dk2Prices() const { return FDk2Prices; }
    void SetDk2Prices(bool Value) { StoreCalc(FDk2Prices, Value); }

    // A period is given when either end is not 0; without one the service's default
    // window is read (taxes never take a period). On failure Emsg holds why; on success
    // it is left as it was.
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    // The window's read of a chosen kind, on the update's rule (a failure keeps the items).
    bool UpdateProviderDataInt(TQelOnlineDataType lDataType, bool lDk2Prices, TDateTime lStartTime,
                               TDateTime lEndTime, QString& Emsg);
    bool ReadPrices(TQelOnlineDataType lDataType, bool lDk2Prices, TDateTime lStartTime, TDateTime lEndTime,
                    QString& Emsg);
    bool fetchAndParseEl(bool lDk2Prices, TDateTime startTime, TDateTime endTime, QString& Emsg);
    bool fetchAndParseLastWeekEl(bool lDk2Prices, QString& Emsg);
    bool fetchAndParseGas(TDateTime startTime, TDateTime endTime, QString& Emsg);
    bool fetchAndParseLastWeekGas(QString& Emsg);
    bool fetchAndParseTax(QString& Emsg);
    // One request and its answer; a tax answer's times are its dates alone.
    bool fetchAndParse(const QString& aURL, bool includeZero, QString& Emsg, bool DatesOnly = false);
    // The answer into the items (the part of fetchAndParse after the request). An answer
    // that is no whole table (a page, a line cut short or empty, a header naming no
    // series) raises before any item changes; a value or time that does not read, or a time
    // repeated where the clock does not repeat it, raises naming its line and leaving the
    // points read so far.
    void ParseAnswer(const TServiceAnswer& Answer, bool includeZero, bool DatesOnly);
    void ParseAnswer(const QString& Body, bool includeZero, bool DatesOnly);

    // The service's base addresses (settings of "kmarkt", written with their default on
    // the API's own address when missing; empty while neither is set).
    static QString ElBaseUrl(bool Dk2);
    static QString GasBaseUrl();
    static QString TaxBaseUrl();
    // Base + "?kmarkt=1", with "&start=yyyy-mm-dd&end=yyyy-mm-dd" for a period.
    static QString RequestUrl(const QString& Base, bool WithPeriod, TDateTime startTime, TDateTime endTime);
    // The request of a period of the grid: its start and end as the days of the service's clock.
    static QString PeriodUrl(const QString& Base, TDateTime startTime, TDateTime endTime);

    // The service writes its times on the project's local clock (summer time included) unless
    // a time names its offset or "Z"; they are brought onto the calculation grid, and a
    // period's read keeps no point outside it.
    static constexpr TSourceClock ServiceClock = TSourceClock::LocalClock;

    // The service serves no reserve market: both fail with a message.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TQelOnlineDataType FDataType = eodElPrices;
    bool FDk2Prices = false;
};

// Streaming and the provider register's entry ("Price service").
void RegisterQelDkPricesProvider();

// Helpers the maker's web services share.
namespace qelweb {
// The calendar day of T as "yyyy-mm-dd".
QString DayText(TDateTime T);
// The base address of a service on the API's own host: the setting of Section/Ident,
// written with WebApiHost() + Path when missing.
QString ServiceBaseUrl(const QString& Section, const QString& Ident, const QString& Path);
}  // namespace qelweb

}  // namespace kx
