// Small helpers the database handlers share: a failed query as an error, and the message
// of an error caught by a provider operation.
#pragma once

#include "providers/sql/MSSQLHandler.h"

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

}  // namespace kx
