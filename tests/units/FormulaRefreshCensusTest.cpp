// A census over the code: the updates that compile a unit's formula objects anew (its
// curve cells, the heat pump's temperatures, the collector's losses) are called only in
// units/UnitFormulaRefresh.cpp, behind the guard that leaves the alternative a run
// calculates alone beside the run. A new caller elsewhere (a report or an editor calling
// an update itself) would compile the run's objects under its threads' evaluations: the
// census fails naming the file.
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// The compiling updates the guard covers.
const QStringList& CompilingUpdates()
{
    static const QStringList names{QStringLiteral("UpdateHeatPumpExpressions"), QStringLiteral("UpdateSolarDataExpressions"),
                                   QStringLiteral("UpdatePowerUnitsInPowercurves"), QStringLiteral("EpcUpdateUnitCurves")};
    return names;
}

// The files below Root (relative, "/"-separated) that call one of the updates, comments
// left out; declarations and definitions ("void Name(", "bool Class::Name(") are no calls.
// Tests and build folders are not the program's code.
QStringList UpdateCallers(const QString& Root)
{
    static const QRegularExpression call(QStringLiteral(R"((\b\w+\s*::\s*|\b(?:void|bool)\s+)?\b(%1)\s*\()")
                                             .arg(CompilingUpdates().join(u'|')));
    static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/|//[^\n]*)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    const QDir root(Root);
    QDirIterator it(Root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        const QString top = path.section(u'/', 0, 0);
        if (top == QLatin1String("tests") || top.startsWith(QLatin1String("build")) || top.startsWith(u'.')) continue;
        QFile f(it.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString text = QString::fromUtf8(f.readAll());
        text.remove(comments);
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QString before = m.next().captured(1).simplified();
            // A qualified name is a definition unless it is the namespace's.
            const bool definition = !before.isEmpty() && before != QLatin1String("kx ::") && before != QLatin1String("kx::");
            if (!definition) {
                found << path;
                break;
            }
        }
    }
    found.sort();
    return found;
}

TEST(FormulaRefreshCensus, OnlyTheGuardsFileCompilesTheUnitsFormulasAnew)
{
    const QString guard = QStringLiteral("units/UnitFormulaRefresh.cpp");
    const QStringList callers = UpdateCallers(QStringLiteral(KX_SOURCE_DIR));
    for (const QString& file : callers)
        EXPECT_EQ(file, guard) << file.toStdString()
                               << " compiles a unit's formulas itself: call CompileHeatPumpFormulas, CompileSolarFormulas, "
                                  "CompileUnitCurveFormulas or TEnergyPlantCalc::UpdatePowerUnitsInAllPowercurves "
                                  "(units/UnitFormulaRefresh.h) instead, which leave a running alternative alone";
    EXPECT_TRUE(callers.contains(guard)) << "the guard's file calls none of the updates: the census names the wrong ones";
}

// A scratch call outside the guard's file is found, in code and not in a comment, a
// declaration or a definition.
TEST(FormulaRefreshCensus, AScratchCallOutsideTheGuardsFileIsFound)
{
    const QString root = NewTempFolder(QStringLiteral("formulacensus"));
    for (const char* dir : {"reports", "units", "tests/units"}) QDir().mkpath(root + u'/' + QLatin1String(dir));
    auto write = [&root](const QString& Name, const QByteArray& Text) {
        QFile f(root + u'/' + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    write("reports/Chart.cpp", "void Draw(TEnergyPlant& U)\n{\n    if (U.HeatPump().UpdateHeatPumpExpressions ()) Plot(U);\n}\n");
    write("reports/Table.cpp", "void Row(TEnergyPlant& U, QString& M)\n{\n    kx::UpdatePowerUnitsInPowercurves(U, M, false);\n}\n");
    write("reports/Said.cpp", "// U.SolarUnit().UpdateSolarDataExpressions() ran here once\n/* EpcUpdateUnitCurves(U) */\n");
    write("units/Part.h", "class TPart {\n    bool UpdateHeatPumpExpressions();\n};\nvoid UpdatePowerUnitsInPowercurves(TEnergyPlant&, QString&, bool);\n");
    write("units/Part.cpp", "bool TPart::UpdateHeatPumpExpressions()\n{\n    return true;\n}\n");
    write("tests/units/Stand.cpp", "void S(THeatPumpData& H) { H.UpdateHeatPumpExpressions(); }\n");
    EXPECT_EQ(UpdateCallers(root), (QStringList{"reports/Chart.cpp", "reports/Table.cpp"}));
}

}  // namespace
}  // namespace kx::test
