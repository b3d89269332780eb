/*
 * Passes series, bids and reserve data to a TDataProviderSqliteHandler, which does the database
 * work. Each operation builds its own handler from the resolved file name and the database name,
 * so none is held between calls. Provider items use their name as the handler's series name, while
 * day-ahead and reserve data use a fixed prefix and the id. Where several reads follow each other,
 * the first that returns false stops the rest, and its message stays in Emsg.
 */
#include "providers/files/DataProviderQelStoreSqlite.h"

#include "providers/files/DataProviderSqliteHandler.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderQelStoreSqlite, TDataProviderBaseData)

void TDataProviderQelStoreSqlite::DeclareProperties(TPropertyDecl<TDataProviderQelStoreSqlite>& p)
{
    using T = TDataProviderQelStoreSqlite;
    p.Prop("Filename", &T::FFilename);
    p.Prop("Database", &T::FDatabase);
}

TDataProviderQelStoreSqlite::TDataProviderQelStoreSqlite() = default;

void TDataProviderQelStoreSqlite::AssignTo(TPersistent& Dest) const
{
    // Onto another store of this kind only the two settings are copied; the base's copy is not
    // run.
    if (auto* d = dynamic_cast<TDataProviderQelStoreSqlite*>(&Dest)) {
        d->FFilename = FFilename;
        d->FDatabase = FDatabase;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

QString TDataProviderQelStoreSqlite::StoreFileName() const
{
    // Variables are put in at each use, so a changed variable takes effect with the next call.
    // FFilename keeps the text as entered, and that is what is streamed and copied.
    if (TDataProviderCalc* calc = GetDataProviderCalc()) return calc->ModStrWithVars(FFilename);
    return FFilename;
}

void TDataProviderQelStoreSqlite::CheckStoreReachable() const
{
    // There is no result or message here, so a caller learns of a problem only from an exception.
    TDataProviderSqliteHandler h(StoreFileName(), FDatabase);
    h.CheckUsable();
}

bool TDataProviderQelStoreSqlite::UpdateProviderDataStr(const QString& lDataStr, TDateTime lStartTime,
                                                        TDateTime lEndTime, TTimeValue& tv, QString& Emsg)
{
    TDataProviderSqliteHandler h(StoreFileName(), FDatabase);
    return h.UpdateProviderDataStr(lDataStr, lStartTime, lEndTime, tv, Emsg);
}

bool TDataProviderQelStoreSqlite::WriteDeliverDataStr(const QString& lName, TDateTime lStartTime, TDateTime lEndTime,
                                                      const TTimeValue& tv, QString& Emsg)
{
    TDataProviderSqliteHandler h(StoreFileName(), FDatabase);
    return h.WriteDeliverDataStr(lName, lStartTime, lEndTime, tv, Emsg);
}

bool TDataProviderQelStoreSqlite::SeriesTableNames(QStringList& Names, QString& Emsg)
{
    TDataProviderSqliteHandler h(StoreFileName(), FDatabase);
    return h.SeriesTableNames(Names, Emsg);
}

bool TDataProviderQelStoreSqlite::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    // Cleared so that a message from an earlier call is not taken for this one's, also when there
    // are no items.
    Emsg.clear();
    for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
        TDataProviderItem& item = ProviderItems().GetItems(i);
        // Items read before a failure keep what was read; the later ones are not touched.
        if (!UpdateProviderDataStr(item.Name(), lStartTime, lEndTime, item.TS(), Emsg)) return false;
    }
    return true;
}

bool TDataProviderQelStoreSqlite::WriteDeliverData(uint32_t lDeliverUID, TDateTime lStartTime, TDateTime lEndTime,
                                                   const TTimeValue& tv, QString& Emsg)
{
    Emsg.clear();
    for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
        const TDataProviderItem& item = ProviderItems().GetItems(i);
        // The first item with the id decides the result. If none has it, no handler is made and
        // nothing is written.
        if (item.UID() == lDeliverUID) return WriteDeliverDataStr(item.Name(), lStartTime, lEndTime, tv, Emsg);
    }
    Emsg = QStringLiteral("The SQLite store has no data item with the id %1").arg(lDeliverUID);
    return false;
}

namespace {
// ("NoPrice_", 7) gives "NoPrice_7". Reads and writes must use the same prefix to meet in the same
// table, and renaming an item does not move data kept under its id.
QString StoreTable(const char* Prefix, uint32_t lUID) { return QLatin1String(Prefix) + QString::number(lUID); }
}  // namespace

bool TDataProviderQelStoreSqlite::ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                     TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    // Empties the period so that a repeated read does not double its bids. This comes before the
    // database is asked, so a failed read does not bring the old bids back.
    dayAheadData.BlockBids().DeleteAllInPeriod(lStartTime, lEndTime);
    TDataProviderSqliteHandler bids(StoreFileName(), FDatabase);
    // The bids come first; if they fail, the hourly amounts are left as they were.
    if (!bids.UpdateBlockBidDataStr(StoreTable("BlockBid_", lUID), lStartTime, lEndTime, dayAheadData.BlockBids(), Emsg))
        return false;
    return UpdateProviderDataStr(StoreTable("NoPrice_", lUID), lStartTime, lEndTime, dayAheadData.HourlyBids().Amount(),
                                 Emsg);
}

bool TDataProviderQelStoreSqlite::DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                      const TDayAheadData& dayAheadData, bool, bool, QString& Emsg)
{
    TDayAheadBlockBids period;
    // Only the bids are cut to the period here; the hourly amounts go over whole, together with
    // the period's limits.
    dayAheadData.BlockBids().CopyItemsInPeriod(lStartTime, lEndTime, period);
    TDataProviderSqliteHandler bids(StoreFileName(), FDatabase);
    // Bids and hourly amounts go to the handler in one call, unlike the read, which makes two.
    return bids.WriteDayAheadDataStr(StoreTable("BlockBid_", lUID), StoreTable("NoPrice_", lUID), lStartTime, lEndTime,
                                     period, dayAheadData.HourlyBids().Amount(), Emsg);
}

namespace {

// The four reserve tables in their order: up amount, up price, down amount, down price.
template <class F>
bool ForEachReserveTable(uint32_t lUID, const TPriceAmountDataList& PriceAmountData, QString& Emsg, F&& Op)
{
    Emsg.clear();
    // Both sets are checked before they are dereferenced below; entries after the second are
    // ignored.
    if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1]) {
        Emsg = QStringLiteral("The reserve data needs an upward and a downward set");
        return false;
    }
    TPriceAmountData& up = *PriceAmountData[0];
    TPriceAmountData& down = *PriceAmountData[1];
    // The && chain keeps the order and stops at the first table for which Op returns false.
    return Op(StoreTable("UpAmount_", lUID), up.Amount()) && Op(StoreTable("UpPrice_", lUID), up.Price()) &&
           Op(StoreTable("DownAmount_", lUID), down.Amount()) && Op(StoreTable("DownPrice_", lUID), down.Price());
}

}  // namespace

bool TDataProviderQelStoreSqlite::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                          const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    // Each table is read with a handler of its own; if one fails, the series read before it keep
    // their new points.
    return ForEachReserveTable(lUID, PriceAmountData, Emsg, [&](const QString& table, TTimeValue& tv) {
        return UpdateProviderDataStr(table, lStartTime, lEndTime, tv, Emsg);
    });
}

bool TDataProviderQelStoreSqlite::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                           const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    // One transaction for the four tables: a failed sending leaves none half written.
    std::vector<std::pair<QString, const TTimeValue*>> tables;
    // This pass writes nothing, it only collects names and series. The lambda returns true each
    // time, so false can only mean that a set is missing, and Emsg is then already filled.
    if (!ForEachReserveTable(lUID, PriceAmountData, Emsg, [&](const QString& table, TTimeValue& tv) {
            // Only the address is kept: the series still belong to PriceAmountData and must stay
            // in place until the write below returns.
            tables.emplace_back(table, &tv);
            return true;
        }))
        return false;
    TDataProviderSqliteHandler h(StoreFileName(), FDatabase);
    return h.WriteDeliverDataSetStr(tables, lStartTime, lEndTime, Emsg);
}

void RegisterSqliteStoreProvider()
{
    RegisterClass(TDataProviderQelStoreSqlite::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderQelStoreSqliteForm"),
                       &TDataProviderQelStoreSqlite::StaticClassInfo(), QStringLiteral("SQLite store"), true);
}

}  // namespace kx
