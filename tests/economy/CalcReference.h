// Evaluates a sheet of values and formulas with LibreOffice Calc (headless): the rows
// are written as a CSV file, converted by soffice and read back with the formula
// results. The reference for the present values and rates of return.
#pragma once

#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTextStream>
#include <QtCore/QUrl>

#include <optional>

namespace kx::test {

// The spreadsheet name of column Index (0 = "A").
inline QString SheetColumn(int Index)
{
    QString s;
    for (int i = Index + 1; i > 0; i = (i - 1) / 26) s.prepend(QChar(u'A' + (i - 1) % 26));
    return s;
}

// The evaluated cells of Rows (comma-separated cells, formulas with ";" between their
// arguments), or nothing when LibreOffice is not installed. Failure to run is a test
// failure.
inline std::optional<QList<QStringList>> EvaluateWithCalc(const QStringList& Rows, QString& Problem)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) return std::nullopt;
    const QString dir = NewTempFolder(QStringLiteral("calc"));
    QFile in(dir + QStringLiteral("/sheet.csv"));
    if (!in.open(QIODevice::WriteOnly)) {
        Problem = QStringLiteral("cannot write the sheet");
        return QList<QStringList>{};
    }
    in.write(Rows.join(QLatin1Char('\n')).toUtf8() + '\n');
    in.close();
    const QString filter = QStringLiteral("44,34,76,1,,1033,false,true,false,false,false");
    // The office's first start in a fresh profile now and then aborts on a loaded machine
    // (an exception while it sets the profile up); a second start in another profile is
    // the reference's own retry, not a tolerance for our figures.
    for (int attempt = 1;; ++attempt) {
        QProcess p;
        p.setWorkingDirectory(dir);
        const QString profile = dir + QStringLiteral("/profile") + QString::number(attempt);
        p.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--infilter=CSV:") + filter,
                          QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):") + filter,
                          QStringLiteral("--outdir"), dir + QStringLiteral("/out"), in.fileName()});
        // Starting the office can take a while on a busy machine; the deadline only
        // catches a hung process.
        const bool finished = p.waitForFinished(600000);
        if (finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) break;
        if (finished && attempt < 2) continue;
        Problem = QStringLiteral("soffice failed: ") + QString::fromUtf8(p.readAllStandardError());
        p.kill();
        p.waitForFinished();
        return QList<QStringList>{};
    }
    QFile out(dir + QStringLiteral("/out/sheet.csv"));
    if (!out.open(QIODevice::ReadOnly)) {
        Problem = QStringLiteral("no converted sheet");
        return QList<QStringList>{};
    }
    QList<QStringList> cells;
    for (const QByteArray& line : out.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) cells << QString::fromUtf8(line.trimmed()).split(QLatin1Char(','));
    return cells;
}

}  // namespace kx::test
