// The program's runs without a person on a full disk: a test calculation, a quantitative
// test and command-file jobs whose outputs, log or save go to a 200 KB file system that is
// full (a tmpfs of the child's own mount namespace, tests/support/FullDisk.h). Every run
// ends with exit code 1 naming the file it could not write, and leaves no empty or cut
// file behind: a good result file stays as it was, and a later run with room writes it.
#include "tests/app/StartedProgram.h"
#include "tests/support/FullDisk.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

QByteArray ReadAll(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FullDiskRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = SmallDiskUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        FDir = NewTempFolder(QStringLiteral("fulldiskrun"));
        FDisk = FDir + QStringLiteral("/full");
        const QString built =
            QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/DistrictHeating.kxpx");
        ASSERT_TRUE(QFileInfo(built).isFile()) << built.toStdString() << ": the build makes it (kx_example_projects)";
        FProject = FDir + QStringLiteral("/plant.kxpx");
        ASSERT_TRUE(QFile::copy(built, FProject));
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
        env.insert(QStringLiteral("KX_SETTINGS_FILE"), FDir + QStringLiteral("/program-settings.kxreg"));
        env.insert(QStringLiteral("KX_RUN_ERR"), FDir + QStringLiteral("/stderr.txt"));
        return env;
    }

    struct TRun {
        int ExitCode = -1;
        QString StdErr;
        QStringList Files;  // "<size> <name>" of what the full disk holds besides its filler
        QString Out;        // the script's, for a failure's message
    };
    // The program with Args on the full disk at FDisk: Prepare (shell) runs before the disk
    // is filled, After behind the program; the listing of the disk ends the script.
    TRun Run(const QStringList& Args, const QString& Prepare = {}, const QString& After = {},
             const QProcessEnvironment& Env = {})
    {
        const QString script = QStringLiteral("P=\"$1\"; shift\n") + Prepare + FillTheDisk() +
                               QStringLiteral("\"$P\" \"$@\" 2> \"$KX_RUN_ERR\"; echo \"exit=$?\"\n") + After +
                               QStringLiteral("find \"$D\" -type f ! -name fill -printf '%s %P\\n' | sort\n");
        const TSmallDiskRun run =
            RunOnSmallDisk(FDisk, 200, script, QStringList{ProgramExecutable()} + Args, Env.isEmpty() ? Environment() : Env);
        TRun r;
        r.Out = run.Out + run.Err;
        r.StdErr = QString::fromUtf8(ReadAll(FDir + QStringLiteral("/stderr.txt")));
        for (const QString& line : run.Out.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("exit=")))
                r.ExitCode = line.mid(5).toInt();
            else if (QRegularExpression(QStringLiteral(R"(^\d+ )")).match(line).hasMatch())
                r.Files << line;
        }
        return r;
    }

    // A command file in the roomy folder whose head and outputs are these.
    QString Job(const QString& Head, const QString& Outputs)
    {
        const QString file = FDir + QStringLiteral("/job.xml");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job><Head><KalorimaxDataFile>plant.kxpx</KalorimaxDataFile>" +
                 Head + "</Head>\n<InputDataElements/>\n<OutputDataElements>" + Outputs +
                 "</OutputDataElements>\n</Job>\n")
                    .toUtf8());
        return file;
    }

    QString FDir, FDisk, FProject;
};

TEST_F(FullDiskRun, TestCalculationSaysWhatItCouldNotWriteAndALaterRunWritesTheBase)
{
    const TRun r = Run({QStringLiteral("-TestCalc"), FDisk + QStringLiteral("/plant.kxpx")},
                       QStringLiteral("ln -s \"%1\" \"$D/plant.kxpx\"\n").arg(FProject),
                       // Room again: the next run makes the results and the base.
                       QStringLiteral("rm \"$D/fill\"; \"$P\" \"$@\" 2>> \"$KX_RUN_ERR\"; echo \"again=$?\"\n"));
    EXPECT_EQ(r.ExitCode, 1) << r.StdErr.toStdString() << r.Out.toStdString();
    EXPECT_TRUE(r.StdErr.contains(QStringLiteral("Cannot write file \"%1/Results/QuantTestResult.txt\". No space left on device")
                                      .arg(FDisk)))
        << r.StdErr.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("again=0"))) << r.Out.toStdString();
    ASSERT_EQ(r.Files.size(), 3) << r.Files.join(u'\n').toStdString();
    const qsizetype result = r.Files.filter(QStringLiteral(" Results/QuantTestResult.txt")).value(0).section(u' ', 0, 0).toLongLong();
    EXPECT_GT(result, 0);
    EXPECT_TRUE(r.Files.contains(QStringLiteral("%1 Base/QuantTestResult.txt").arg(result))) << r.Files.join(u'\n').toStdString();
    EXPECT_EQ(r.Files.filter(QStringLiteral(" Results/BottomLine.txt")).size(), 1) << r.Files.join(u'\n').toStdString();
}

TEST_F(FullDiskRun, QuantTestLeavesAGoodResultFileAsItWas)
{
    // A good result of the same project, made where there is room.
    QProcess good;
    StartProgramWithoutDisplay(good, {QStringLiteral("-QuantTest"), FProject}, FDir + QStringLiteral("/program-settings.kxreg"));
    ASSERT_TRUE(good.waitForFinished(WaitLimitMs));
    ASSERT_EQ(good.exitCode(), 0) << good.readAllStandardError().toStdString();
    const QByteArray bytes = ReadAll(FDir + QStringLiteral("/QuantTestResult.xml"));
    ASSERT_TRUE(bytes.contains("<kALOQuantTestData>")) << bytes.toStdString();
    const TRun r = Run({QStringLiteral("-QuantTest"), FDisk + QStringLiteral("/plant.kxpx")},
                       QStringLiteral("ln -s \"%1\" \"$D/plant.kxpx\"\ncp \"%2/QuantTestResult.xml\" \"$D/\"\n").arg(FProject, FDir),
                       QStringLiteral("sha256sum < \"$D/QuantTestResult.xml\"\n"));
    EXPECT_EQ(r.ExitCode, 1) << r.StdErr.toStdString() << r.Out.toStdString();
    EXPECT_TRUE(r.StdErr.contains(
        QStringLiteral("Cannot write file \"%1/QuantTestResult.xml\". No space left on device").arg(FDisk)))
        << r.StdErr.toStdString();
    EXPECT_EQ(r.Files, QStringList{QStringLiteral("%1 QuantTestResult.xml").arg(bytes.size())});
    EXPECT_TRUE(r.Out.contains(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())))
        << r.Out.toStdString();
}

// Each output kind of a command file, its log and its save, one job each (a job's outputs
// end at the first that fails).
TEST_F(FullDiskRun, EachOutputLogAndSaveOfAJobEndsItNamingTheFile)
{
    const QString calculate = QStringLiteral("<Calculate>1</Calculate><Save>0</Save>");
    const auto report = [&](const QString& Name, const QString& Type) {
        return QStringLiteral("<Output><ReportBaseID>EnergyConversionMonthly</ReportBaseID><ReportFileName>%1/%2"
                              "</ReportFileName><ReportFileType>%3</ReportFileType><ReportDelimiter>;</ReportDelimiter></Output>")
            .arg(FDisk, Name, Type);
    };
    const auto exported = [&](const QString& Id, const QString& Target) {
        return QStringLiteral("<Output><ReportBaseID>%1</ReportBaseID><ReportFileName>%2</ReportFileName>"
                              "<ReportResolution>Month</ReportResolution><ReportDelimiter>;</ReportDelimiter></Output>")
            .arg(Id, Target);
    };
    QProcessEnvironment tempOnTheDisk = Environment();
    tempOnTheDisk.insert(QStringLiteral("TMPDIR"), FDisk);
    const struct {
        const char* What;
        QString Head, Outputs, Prepare;
        QString Error;  // a line of stderr holds it
        QStringList Files;
        QProcessEnvironment Env;
    } cases[] = {
        {"a csv report", calculate, report("m.csv", "csv"), {},
         QStringLiteral("Error: Not able to save file: %1/m.csv (No space left on device)").arg(FDisk), {}, {}},
        {"a txt report", calculate, report("m.txt", "txt"), {},
         QStringLiteral("Error: Not able to save file: %1/m.txt (No space left on device)").arg(FDisk), {}, {}},
        {"a pdf report", calculate, report("m.pdf", "pdf"), {},
         QStringLiteral("Error: Not able to save file: %1/m.pdf (No space left on device)").arg(FDisk), {}, {}},
        {"the energy conversion export", calculate, exported("ToolsCopyEnergyConversion", FDisk + "/e.csv"), {},
         QStringLiteral("Error: Not able to save file: %1/e.csv (No space left on device)").arg(FDisk), {}, {}},
        {"the economy export", calculate, exported("ToolsExportEconomy", FDisk + "/eco.csv"), {},
         QStringLiteral("Error: Not able to save file: %1/eco.csv (No space left on device)").arg(FDisk), {}, {}},
        // The export is made in the temporary folder first.
        {"an export made in a full temporary folder", calculate, exported("ToolsCopyEnergyConversion", FDir + "/e.csv"), {},
         QStringLiteral("\". No space left on device"), {}, tempOnTheDisk},
        {"the job's log", QStringLiteral("<Calculate>0</Calculate><LoggingType>OnlyLogging</LoggingType><LogFilePath>%1/"
                                         "</LogFilePath>").arg(FDisk),
         {}, {}, QStringLiteral("Error: The job's log \"%1/log_").arg(FDisk), {}, {}},
        // Saved as a new file on the full disk over an older one, which stays.
        {"the save", QStringLiteral("<Calculate>0</Calculate><Save>1</Save><SaveAs>full/saved.kxpx</SaveAs>"), {},
         QStringLiteral("printf older > \"$D/saved.kxpx\"\n"),
         QStringLiteral("Error: Failed to save %1/saved.kxpx: Cannot write file \"%1/saved.kxpx\". No space left on device")
             .arg(FDisk),
         {QStringLiteral("5 saved.kxpx")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TRun r = Run({QStringLiteral("-XMLMod"), Job(c.Head, c.Outputs)}, c.Prepare, {}, c.Env);
        EXPECT_EQ(r.ExitCode, 1) << r.StdErr.toStdString() << r.Out.toStdString();
        const QStringList lines = r.StdErr.split(u'\n');
        EXPECT_EQ(lines.filter(c.Error).size(), 1) << r.StdErr.toStdString();
        EXPECT_TRUE(lines.filter(c.Error).value(0).contains(QStringLiteral("No space left on device"))) << r.StdErr.toStdString();
        EXPECT_EQ(r.Files, c.Files);
        EXPECT_FALSE(QFileInfo::exists(FDir + QStringLiteral("/e.csv")));
        QFile::remove(FDir + QStringLiteral("/job.ReadXML"));
    }
}

}  // namespace
}  // namespace kx::test
