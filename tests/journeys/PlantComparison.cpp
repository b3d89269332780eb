/*
 * Runs the program and this test executable as child processes and turns their results into
 * figures that can be compared. CalculateBothPlants is the main path: it reads the year the
 * journey left, calculates the project saved through the windows, has a child process build and
 * save the same plant, and calculates that too. The steps share nothing but files, so their order
 * matters and each runs only if the one before left no error. The other functions compare figures
 * and read or write the texts, reports and price series.
 */
#include "tests/journeys/PlantComparison.h"

#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QXmlStreamReader>

#include <cmath>
#include <cstdio>

namespace kx::journey {

// Error is written on a failure but not cleared on success, so the caller passes it in empty.
TFigures TestCalcFigures(const QString& Project, QString& Error)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_PROGRAM_RELATIVE_PATH);
    const QString folder = QFileInfo(Project).absolutePath();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment is a copy of this process's own, so the child would otherwise inherit the
    // display the journey ran on.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
    // Settings and results both lie in the project's folder, so two projects to be compared need a
    // folder each, or the second run would overwrite the first one's results.
    env.insert(QStringLiteral("KX_SETTINGS_FILE"), folder + QStringLiteral("/testcalc-settings.kxreg"));
    env.insert(QStringLiteral("KX_NO_WEB_VIEW"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {QStringLiteral("-TestCalc"), QFileInfo(Project).absoluteFilePath()});
    // waitForFinished is also false when the program could not start, and the exit code means
    // something only after a normal exit.
    if (!p.waitForFinished(5 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        Error = QStringLiteral("-TestCalc %1 failed (exit %2): %3")
                    .arg(Project)
                    .arg(p.exitCode())
                    .arg(QString::fromUtf8(p.readAll()));
        return {};
    }
    QFile f(folder + QStringLiteral("/Results/QuantTestResult.txt"));
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("no result file ") + f.fileName();
        return {};
    }
    TFigures figures;
    QXmlStreamReader xml(&f);
    // The names of the open elements from the root down; the last is the one whose text is being
    // read.
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
        } else if (xml.isEndElement()) {
            path.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace() && path.size() >= 2) {
            bool ok = false;
            const double v = xml.text().toString().trimmed().toDouble(&ok);
            // With Gas holding 12.5 inside FuelCon, this stores "FuelCon/Gas" = 12.5. Text that is
            // not a number is skipped, and a later leaf with the same parent and name replaces the
            // earlier one.
            if (ok) figures[path[path.size() - 2] + QLatin1Char('/') + path.last()] = v;
        }
    }
    // The figures read before the error are still returned, so a caller has to look at Error and
    // not at an empty map.
    if (xml.hasError()) Error = QStringLiteral("the result file does not read: ") + xml.errorString();
    // When and how long the run took is no figure of the plant.
    figures.remove(QStringLiteral("kALOQuantTestDataItem/YearInCalculation"));
    return figures;
}

::testing::AssertionResult SameFigures(const TFigures& Actual, const TFigures& Expected, double RelTol)
{
    QStringList differ;
    // Only the keys of Expected are walked; a figure found in Actual alone makes no difference.
    for (auto e = Expected.begin(); e != Expected.end(); ++e) {
        if (!Actual.contains(e.key())) {
            differ << QStringLiteral("%1: missing (expected %2)").arg(e.key()).arg(e.value(), 0, 'f', 1);
            continue;
        }
        const double a = Actual.value(e.key());
        // At the default 1e-6 the fixed 0.05 decides up to a size of 50000; above it the relative
        // part takes over, so 200000 may differ by 0.2.
        if (std::abs(a - e.value()) > std::max(0.05, RelTol * std::abs(e.value())))
            differ << QStringLiteral("%1: %2, expected %3").arg(e.key()).arg(a, 0, 'f', 1).arg(e.value(), 0, 'f', 1);
    }
    // Without this an empty Expected would pass, since the loop finds nothing to object to.
    if (Expected.isEmpty()) differ << QStringLiteral("no figures to compare");
    if (differ.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ.join(QStringLiteral("; ")).toStdString();
}

TFigures ReportQuantities(const QString& Copied)
{
    TFigures rows;
    for (const QString& line : Copied.split(QLatin1Char('\n'))) {
        const QString row = line.section(QLatin1Char('\t'), 0, 0).trimmed();
        bool ok = false;
        const double v = line.section(QLatin1Char('\t'), 1, 1).trimmed().toDouble(&ok);
        // Headings drop out because their second cell is no number. Where a row name occurs again,
        // the first one counts.
        if (!row.isEmpty() && ok && !rows.contains(row)) rows[row] = v;
    }
    return rows;
}

void WriteText(const QString& File, const QString& Text)
{
    QFile f(File);
    // A failed write is not reported here; it shows when ReadText later gives an empty text.
    if (f.open(QIODevice::WriteOnly)) f.write(Text.toUtf8());
}

QString ReadText(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::vector<double> PlantSpotPrices(int Year)
{
    std::vector<double> spot = examples::PlantYear(Year).Spot;
    // Going through the two-decimal text gives the very double that reading the CSV file gives:
    // 45.104 becomes "45.10" and then 45.1.
    for (double& x : spot) x = QString::number(x, 'f', 2).toDouble();
    return spot;
}

QString WriteSpotCsv(const QString& Folder, const std::vector<double>& Spot, int Year)
{
    const QString file = Folder + QStringLiteral("/spot.csv");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    const QDateTime start(QDate(Year, 1, 1), QTime(0, 0));
    // The index counts hours from the start, so h = 25 is written as 02/01 01:00.
    for (size_t h = 0; h < Spot.size(); ++h)
        f.write(QStringLiteral("%1;%2\n")
                    .arg(start.addSecs(qint64(h) * 3600).toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                    .arg(Spot[h], 0, 'f', 2)
                    .toLatin1());
    return file;
}

QString SaveByDataItems(const char* ChildName, const QString& File, const QStringList& More)
{
    QDir().mkpath(QFileInfo(File).absolutePath());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KX_NO_WEB_VIEW"), QStringLiteral("1"));
    // A new user's settings and folders, as the journey's program had.
    env.remove(QStringLiteral("KX_TEST_SANDBOX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child sees File as its first argument and More after it, which is why a year passed in
    // More is its argument 1.
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--kx-child"), QString::fromLatin1(ChildName), File} + More);
    if (!child.waitForFinished(5 * 60 * 1000)) {
        child.kill();
        // Gives the killed process time to end before the QProcess object is destroyed.
        child.waitForFinished(5000);
        return QStringLiteral("the child %1 did not end").arg(QString::fromLatin1(ChildName));
    }
    // An exit code of 0 is not enough: the project file must be there as well, as the next step
    // calculates it.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !QFileInfo(File).isFile())
        return QStringLiteral("the child %1 failed (exit %2): %3")
            .arg(QString::fromLatin1(ChildName))
            .arg(child.exitCode())
            .arg(QString::fromUtf8(child.readAll()));
    return {};
}

TPlantRuns CalculateBothPlants(const QString& Out, const QString& WindowsFile, const char* ChildName,
                               const QString& ItemsFile)
{
    TPlantRuns r;
    r.Year = ReadText(Out + QStringLiteral("/year.txt")).toInt();
    // A missing or unreadable year.txt reads as an empty text, which toInt turns into 0 and so
    // ends here.
    if (r.Year <= 2000) {
        r.Error = QStringLiteral("the journey left no year");
        return r;
    }
    r.Windows = TestCalcFigures(WindowsFile, r.Error);
    if (!r.Error.isEmpty()) return r;
    r.Error = SaveByDataItems(ChildName, ItemsFile, {QString::number(r.Year)});
    if (!r.Error.isEmpty()) return r;
    r.Items = TestCalcFigures(ItemsFile, r.Error);
    return r;
}

int SaveDataItemsProject(const QStringList& Args, const std::function<void(TKVMain&)>& Build)
{
    if (Args.isEmpty()) return 2;
    const QString error = examples::SaveNewProject(Args[0], Build);
    if (error.isEmpty()) return 0;
    // The parent merges the child's output channels, so this line ends up in the message
    // SaveByDataItems returns.
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
}

}  // namespace kx::journey
