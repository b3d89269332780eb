// Small helpers the database handlers share: a failed query as an error, and the message
// of an error caught by a provider operation.
#pragma once

#include "providers/sql/MSSQLHandler.h"
#include "trading/providers/DataProviderBase.h"

#include <QtCore/QStringList>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <exception>

namespace kx {

[[noreturn]] inline void SqlFail(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty()) msg = e.text().trimmed();
    throw EMSSQLError(msg);
}

inline QString SqlMessageOf(const std::exception& e)
{
    if (auto* k = dynamic_cast<const Exception*>(&e)) return k->Message();
    return QString::fromUtf8(e.what());
}

// The series providers' list of the names the database offers: the handler OpenHandler
// returns is asked for them. False with the message when the connection or the query fails.
template <typename FOpen>
bool ListAccessNames(QStringList& Names, QString& Emsg, FOpen&& OpenHandler)
{
    Emsg.clear();
    try {
        auto h = OpenHandler();
        Names.clear();
        h.GetAccessNames(&Names);
        return true;
    } catch (const std::exception& e) {
        Emsg = SqlMessageOf(e);
        return false;
    }
}

// Reads the series of each of Items for the period through the handler OpenHandler returns,
// Read(handler, item) reading one. The first failure ends the reading, its message in Emsg.
template <typename FOpen, typename FRead>
bool ReadEachProviderItem(TDataProviderItems& Items, QString& Emsg, FOpen&& OpenHandler, FRead&& Read)
{
    Emsg.clear();
    try {
        auto h = OpenHandler();
        for (int32_t i = 0; i < Items.Count(); ++i) Read(h, Items.GetItems(i));
    } catch (const std::exception& e) {
        Emsg = SqlMessageOf(e);
    }
    return Emsg.isEmpty();
}

}  // namespace kx
