// Each folder includes only what lies beneath it: the subsystems in the order of the
// build, a ui/ folder above its own core, core code never a ui/ folder (so it runs
// headless), the program's start-up, which wires both layers, above all of them, and the
// example projects, made in the started program, on top.
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace kx {
namespace {

const QStringList LayerOrder = {"platform", "foundation", "formula",  "document",  "timeseries", "sites",
                                "units",    "engine",     "economy",  "solvers",   "bridge",     "calcrun",
                                "results",  "reports",    "app",      "overviews", "diagram",    "shell",      "editors",    "strategy",   "ecoforms",
                                "compare",    "interchange", "trading",   "providers",  "online",
                                "program",  "examples"};
// The folders above both layers: they start the program with its windows.
const QStringList WindowsAndCore = {"program", "examples"};

// The rank of a source (or included) path: its folder's place, a ui/ folder just above
// its core; -1 outside the layers.
int Rank(const QString& Path)
{
    const int at = int(LayerOrder.indexOf(Path.section(QLatin1Char('/'), 0, 0)));
    if (at < 0) return -1;
    return 2 * at + (Path.contains(QLatin1String("/ui/")) ? 1 : 0);
}

TEST(Layering, EachFolderIncludesOnlyWhatLiesBeneathIt)
{
    const QDir root(test::DataDir() + QStringLiteral("/../.."));
    ASSERT_TRUE(QFileInfo(root.filePath(QStringLiteral("CMakeLists.txt"))).isFile()) << root.path().toStdString();
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    QStringList wrong;
    QMap<QString, QSet<QString>> includedFolders;
    int sources = 0;
    for (const QString& folder : LayerOrder) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = root.relativeFilePath(it.next());
            const int own = Rank(file);
            QFile f(root.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
            ++sources;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                const QRegularExpressionMatch m = include.match(line);
                if (!m.hasMatch()) continue;
                const QString included = m.captured(1);
                const QString from = file.section(QLatin1Char('/'), 0, 0), to = included.section(QLatin1Char('/'), 0, 0);
                if (from != to) includedFolders[from].insert(to);
                const bool coreTakesWindows = !WindowsAndCore.contains(file.section(QLatin1Char('/'), 0, 0)) &&
                                              !file.contains(QLatin1String("/ui/")) &&
                                              included.contains(QLatin1String("/ui/"));
                if (Rank(included) > own || coreTakesWindows) wrong << file + QStringLiteral(" -> ") + included;
            }
        }
    }
    EXPECT_GT(sources, 500);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    // The program's core and main window include no folder that builds on them: no two
    // folders include each other through app/.
    QStringList cycles;
    for (const QString& folder : includedFolders.value(QStringLiteral("app")))
        if (includedFolders.value(folder).contains(QStringLiteral("app"))) cycles << folder;
    EXPECT_TRUE(cycles.isEmpty()) << "app/ and these folders include each other: "
                                  << cycles.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace kx
