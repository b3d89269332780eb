// The sqlite3 command line, the outside reader of the SQLite store in the tests.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kx::test {

// sqlite3 run on File with Sql on its input: its output lines ("|" between columns), and
// a last line "<error> ..." when it wrote to its error output.
inline QStringList Sqlite3(const QString& File, const QString& Sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
    if (!p.waitForStarted()) return {QStringLiteral("<sqlite3 did not start>")};
    p.write(Sql.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (!err.isEmpty()) out << QStringLiteral("<error> ") + err;
    return out;
}

}  // namespace kx::test
