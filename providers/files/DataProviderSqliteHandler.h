// The local SQLite store: one table per named series (TimeStamp, Value) and one per list
// of day-ahead block bids (StartTimeStamp, EndTimeStamp, Price, Amount). The file is a
// format other programs read and write, so the layouts and the time-stamp text are
// fixed: "YYYY-MM-DD" with " HH:MM:SS" unless the time is exactly midnight, compared as
// text by the range conditions.
#pragma once

#include <utility>
#include <vector>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class QSqlQuery;

namespace kx {

class TTimeValue;
class TDayAheadBlockBids;

class TDataProviderSqliteHandler {
public:
    // Not connected yet; lDataBase is kept for callers, no operation uses it.
    TDataProviderSqliteHandler(const QString& lFileName, const QString& lDataBase);
    ~TDataProviderSqliteHandler();
    TDataProviderSqliteHandler(const TDataProviderSqliteHandler&) = delete;
    TDataProviderSqliteHandler& operator=(const TDataProviderSqliteHandler&) = delete;

    // Opens the store file (made empty when missing); raises "Unable to connect to local
    // database!" when it cannot be opened.
    bool DBConnect();
    // Opens the store and reads its schema (SQLite reads a file's head only when asked):
    // raises with the driver's words ("file is not a database") when the file is no store.
    void CheckUsable();

    // Each clears Emsg, opens the file, does its work and closes it again; true when
    // Emsg is still empty. Both ends of a period are inclusive.
    bool UpdateProviderDataStr(const QString& lDataStr, TDateTime lStartTime, TDateTime lEndTime, TTimeValue& tv,
                               QString& Emsg);
    bool WriteDeliverDataStr(const QString& lName, TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& tv,
                             QString& Emsg);
    // Appends (the list is not cleared); the bids get new UIDs.
    bool UpdateBlockBidDataStr(const QString& lDataStr, TDateTime lStartTime, TDateTime lEndTime,
                               TDayAheadBlockBids& bids, QString& Emsg);
    bool WriteBlockBidDataStr(const QString& lName, TDateTime lStartTime, TDateTime lEndTime,
                              const TDayAheadBlockBids& bids, QString& Emsg);
    // A day-ahead sending, block bids and hourly amounts, in one transaction: both
    // tables take the new rows, or neither changes.
    bool WriteDayAheadDataStr(const QString& lBlockName, const QString& lHourlyName, TDateTime lStartTime,
                              TDateTime lEndTime, const TDayAheadBlockBids& bids, const TTimeValue& hourly,
                              QString& Emsg);
    // Several series tables (a reserve sending's amounts and prices) in one transaction:
    // every table takes its new rows, or none changes.
    bool WriteDeliverDataSetStr(const std::vector<std::pair<QString, const TTimeValue*>>& Tables,
                                TDateTime lStartTime, TDateTime lEndTime, QString& Emsg);
    // The tables laid out as series (for the set-up window's list), in name order.
    bool SeriesTableNames(QStringList& Names, QString& Emsg);

    const QString& FileName() const { return FFilename; }
    const QString& Database() const { return FDatabase; }

    // The stored text of a time and back; the reading raises EConvertError. A time is
    // written to the millisecond it is held at ("2024-03-05 10:59:59.500"), a whole
    // second without fraction, midnight as the date alone, so that distinct times never
    // share a text and SQLite's own date functions read every text.
    static QString TimeStampText(TDateTime Time);
    static TDateTime TimeStampFromText(const QString& Text);
    // A name as a quoted SQL identifier: whatever its text, it stays one name.
    static QString QuoteName(const QString& Name);

private:
    template <class F>
    bool Run(QString& Emsg, F&& Steps);
    void Disconnect();
    void CreateSeriesTable(const QString& Name);
    void CreateBlockBidTable(const QString& Name);
    // The rows of the period replaced, within the caller's transaction.
    void WriteSeriesRows(QSqlQuery& q, const QString& lName, TDateTime lStartTime, TDateTime lEndTime,
                         const TTimeValue& tv);
    void WriteBlockBidRows(QSqlQuery& q, const QString& lName, TDateTime lStartTime, TDateTime lEndTime,
                           const TDayAheadBlockBids& bids);

    QString FConnection;
    QString FFilename;
    QString FDatabase;
};

}  // namespace kx
