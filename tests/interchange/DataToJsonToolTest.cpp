// The main window's "Convert data to JSON" in the started program: a folder tree of saved
// series written again as JSON, the refusals, and the writing and reading tests.
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/DistrictHeatingPlant.h"
#include "interchange/DataJson.h"
#include "interchange/ui/KXDataToJsonConversionFrm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kx::test {
namespace {

// Runs the real program on a temporary folder, with the district heating example as its first
// project, and opens the conversion window through the service the main window uses. The tests
// fill in that window's own fields, click its buttons, and compare the files on disk and the open
// project before and after. Series are loaded into the open project while they are converted,
// which is why the helpers count the series and list the change flags: both must come out as they
// were.
class DataToJsonTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = NewTempFolder("datatojson");
        // The settings file is redirected before the program starts, so that it works with
        // settings in this test's folder from the beginning.
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        FAlt = KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(*FAlt, {});
        SetCurrentKVMain(FAlt);
        // Opened as the main window's button opens it.
        ASSERT_TRUE(MainFormServices().ShowDataToJsonConversion);
        MainFormServices().ShowDataToJsonConversion(*FForm);
        // The window is found by its type among the top-level widgets, as the call above is used
        // without a result. If two were open, the last one in the list would be taken.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TKXDataToJsonConversionForm*>(w)) FTool = f;
        ASSERT_NE(FTool, nullptr);
        ASSERT_EQ(FTool->windowTitle(), QStringLiteral("Data Conversion Tool"));
    }
    void TearDown() override
    {
        // Goes before the main form and the program. Google Test runs TearDown even when an
        // assertion in SetUp failed; FTool may then still be null, and the delete does nothing.
        delete FTool;
        StopProgram(FForm, FStartup);
    }

    TKVSubData& Series(int Ndx) { return GetExtCondCalc()->GetTimeSeriesSubData()->SubData().Items(Ndx); }
    int SeriesCount() { return GetExtCondCalc()->GetTimeSeriesSubData()->SubData().Count(); }
    // The nodes and items that count as changed, in tree order (what the save question
    // and the calculation flag read).
    static QStringList Changed(TKVMain& Alt)
    {
        QStringList found;
        // A std::function, because the lambda calls itself. A node adds up to four entries, two
        // for its own flags and two for its item's, ahead of those of its children. An item B in a
        // node below the item A, with its calculation flag set, gives "/A/B calc".
        std::function<void(TKVSubData&, const QString&)> walk = [&](TKVSubData& N, const QString& Path) {
            const QString here = Path + QLatin1Char('/') + (N.BaseData() ? N.BaseData()->GetDataName() : QString());
            if (N.DataChanged) found << here + QStringLiteral(" node");
            if (N.CalcDataChanged) found << here + QStringLiteral(" node calc");
            if (TKVBaseData* d = N.BaseData()) {
                if (d->GetChanged()) found << here;
                if (d->GetCalcChanged()) found << here + QStringLiteral(" calc");
            }
            // A node without an item puts an empty name into the path but is still entered, so
            // flags further down are not missed.
            for (int32_t i = 0; i < N.SubData().Count(); ++i) walk(N.SubData().Items(i), here);
        };
        for (int32_t i = 0; i < Alt.Root().Count(); ++i) walk(Alt.Root().Items(i), QString());
        return found;
    }
    static QString JsonOf(TPersistent& Item)
    {
        QString text;
        SaveDataAsJsonText(Item, text);
        return text;
    }
    // Clicks "Convert" with the two folders and gives the message it showed.
    QString Convert(const QString& In, const QString& Out)
    {
        FTool->edInputDir->setText(In);
        FTool->edOutputDir->setText(Out);
        // Two filled fields are enough to enable the button. Unsuitable folders are refused after
        // the click, so this holds for the refusal cases as well.
        EXPECT_TRUE(FTool->btnConvert->isEnabled());
        QString said;
        // Must be in place before the click: the message is modal, and click() returns only after
        // it has been closed. The label texts are joined, so callers can compare the whole
        // message.
        DriveModal([&said](QWidget* w) {
            for (QLabel* l : w->findChildren<QLabel*>()) said += l->text();
            ClickButton(w, QStringLiteral("OK"));
        });
        FTool->btnConvert->click();
        return said;
    }
    static QStringList Tree(const QString& Root)
    {
        QStringList all;
        QDirIterator it(Root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) all << QDir(Root).relativeFilePath(it.next());
        // QDirIterator guarantees no order; sorting makes the result comparable with a literal
        // list.
        all.sort();
        return all;
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
    TKVMain* FAlt = nullptr;
    TKXDataToJsonConversionForm* FTool = nullptr;
};

TEST_F(DataToJsonTool, ConvertsAFolderTreeOfSavedSeriesIntoTheSameTreeOfJsonFiles)
{
    // The test saves series 0 and 1, and Series() itself checks no range.
    ASSERT_GE(SeriesCount(), 2);
    const QString in = FDir + QStringLiteral("/in"), out = FDir + QStringLiteral("/out");
    QDir().mkpath(in + QStringLiteral("/sub"));
    QDir().mkpath(in + QStringLiteral("/empty"));
    FAlt->SaveData(&Series(0), in + QStringLiteral("/first.kxw"));
    FAlt->SaveData(&Series(1), in + QStringLiteral("/sub/second.kxw"));
    {
        // A file of another kind, which must leave nothing in the output tree. The braces close
        // it, and so flush it, before the conversion runs.
        QFile notes(in + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a series\n");
    }
    // Taken before the conversion, so the files are later compared with the untouched originals.
    const QString first = JsonOf(*Series(0).BaseData()), second = JsonOf(*Series(1).BaseData());
    const int count = SeriesCount();
    const QStringList changed = Changed(*FAlt);
    const bool calcChanged = FAlt->CalcDataChanged();

    EXPECT_EQ(Convert(in, out), QStringLiteral("Succesfully converted data to JSON"));
    // The output folder was not made beforehand. Each .kxw becomes a .kxwj at the same relative
    // place, the empty folder is carried over, and notes.txt is passed over.
    EXPECT_EQ(Tree(out), (QStringList{"empty", "first.kxwj", "sub", "sub/second.kxwj"}));
    // The project is as it was: no item left behind, nothing counts as changed.
    EXPECT_EQ(SeriesCount(), count);
    // Comparing whole lists finds a flag that was cleared by mistake as well as one that was set.
    EXPECT_EQ(Changed(*FAlt), changed);
    EXPECT_EQ(FAlt->CalcDataChanged(), calcChanged);
    EXPECT_FALSE(FTool->cxProgressBar1->isVisible());

    // Read back: the same series as the project's own (the copies were loaded with
    // fresh ids and made distinct names, which the comparison leaves out; the mark of
    // a missing location, the largest double, reads back as infinity, also "not set").
    for (const auto& [file, original] : {std::pair{QStringLiteral("/first.kxwj"), first},
                                         std::pair{QStringLiteral("/sub/second.kxwj"), second}}) {
        // A read series is made in the project's series group.
        auto* read = dynamic_cast<TKVBaseData*>(LoadDataFromJsonFile(out + file));
        ASSERT_NE(read, nullptr) << file.toStdString();
        const QString again = JsonOf(*read);
        // The item goes as soon as its text is taken, so that the next file is read into the same
        // project as the first. The text is a copy and outlives it.
        FAlt->DelData(FAlt->GetSubData(read), false);
        // Works line by line and so relies on the writer putting each member on a line of its own.
        // The quotes are part of the search, so a key that merely ends in Name stays in the
        // comparison.
        auto drop = [](QString t) {
            QStringList kept;
            for (const QString& l : t.split(QLatin1Char('\n')))
                if (!l.contains(QLatin1String("\"UniqueID\"")) && !l.contains(QLatin1String("\"Name\"")) &&
                    !l.contains(QLatin1String("\"Symbol\"")) && !l.contains(QLatin1String("\"Location\"")))
                    kept << l;
            return kept.join(QLatin1Char('\n'));
        };
        EXPECT_EQ(drop(again), drop(original)) << file.toStdString();
    }
    // An outside reader takes every file.
    QProcess py;
    // The arguments after the script arrive as sys.argv[1:]. The codec utf-8-sig reads a file with
    // or without a byte order mark. A file that fails to parse, or whose top level is not an
    // object, ends the script before it prints ok.
    py.start(Python3(), {QStringLiteral("-c"),
                              QStringLiteral("import json,sys\n"
                                             "for f in sys.argv[1:]:\n"
                                             "    d=json.load(open(f,encoding='utf-8-sig'))\n"
                                             "    assert isinstance(d,dict), f\n"
                                             "print('ok')"),
                              out + QStringLiteral("/first.kxwj"), out + QStringLiteral("/sub/second.kxwj")});
    // Also false when Python could not be started, not just after the 60 seconds.
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray("ok")) << py.readAllStandardError().toStdString();
}

TEST_F(DataToJsonTool, RefusesFoldersThatCannotBeConvertedAndKeepsWhatWasWrittenOnAnError)
{
    const QString in = FDir + QStringLiteral("/in");
    // The inner folder serves as the nested input of the last case and as the parent of the nested
    // output in the one before it.
    QDir().mkpath(in + QStringLiteral("/inner"));
    FAlt->SaveData(&Series(0), in + QStringLiteral("/a.kxw"));
    struct TCase {
        QString In, Out, Said;
    };
    // The third case names the same folder in another spelling, so paths have to be resolved
    // before they are compared. The last two nest the folders in both directions.
    const TCase cases[] = {
        {FDir + QStringLiteral("/missing"), FDir + QStringLiteral("/o1"), QStringLiteral("Input directory does not exist")},
        {in, in, QStringLiteral("Input and output directory cannot be the same")},
        {in, in + QStringLiteral("/../in/"), QStringLiteral("Input and output directory cannot be the same")},
        {in, in + QStringLiteral("/inner/out"), QStringLiteral("Input and output directory cannot lie inside one another")},
        {in + QStringLiteral("/inner"), in, QStringLiteral("Input and output directory cannot lie inside one another")},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Convert(c.In, c.Out), c.Said) << c.Out.toStdString();
        // A refusal must come before anything is written: no inner/out appears here, and below no
        // o1.
        EXPECT_EQ(Tree(in), (QStringList{"a.kxw", "inner"})) << c.Out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(FDir + QStringLiteral("/o1")));
    }

    // A damaged series file after a good one: the good one's JSON stays, the project
    // keeps no half-loaded item.
    {
        QFile bad(in + QStringLiteral("/b.kxw"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // The hex escape ends at the g, which is no hex digit, so the file holds TPF0, one byte of
        // value 1 and the word garbage.
        bad.write("TPF0\x01garbage");
    }
    // Taken after the refusals, so the comparison below covers the failing run alone.
    const int count = SeriesCount();
    const QStringList changed = Changed(*FAlt);
    const QString out = FDir + QStringLiteral("/out");
    QString said;
    DriveModal([&said](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) said += l->text();
        ClickButton(w, QStringLiteral("OK"));
    });
    FTool->edInputDir->setText(in);
    FTool->edOutputDir->setText(out);
    FTool->btnConvert->click();
    EXPECT_EQ(said, QStringLiteral("Something went wrong..."));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/a.kxwj")));
    EXPECT_EQ(SeriesCount(), count);
    EXPECT_EQ(Changed(*FAlt), changed);
}

TEST_F(DataToJsonTool, TheWritingTestFollowsTheItemsOfItsKindAndTheReadingTestReadsItsFile)
{
    // Convert needs both folders.
    FTool->edInputDir->setText(FDir);
    // With the output folder still empty the button stays off. Once both name the same folder it
    // is on, because that clash is reported only by the click.
    EXPECT_FALSE(FTool->btnConvert->isEnabled());
    FTool->edOutputDir->setText(FDir);
    EXPECT_TRUE(FTool->btnConvert->isEnabled());

    FTool->cbConversionTestTarget->setCurrentText(QStringLiteral("Energy conversion units"));
    const int units = GetEnergyPlantCalc()->GetDataCount();
    ASSERT_GE(units, 2);
    // Valid indexes run from 0 to units - 1, so the count itself is the first one refused and the
    // value below it the last one accepted.
    FTool->spnIdx->setValue(units);
    EXPECT_FALSE(FTool->btTest->isEnabled());
    FTool->spnIdx->setValue(units - 1);
    EXPECT_TRUE(FTool->btTest->isEnabled());
    FTool->cbConversionTestTarget->setCurrentText(QStringLiteral("Time series"));
    // Each kind has its own limit: for time series it is the weather count, not the number of
    // units.
    FTool->spnIdx->setValue(GetExtCondCalc()->GetWeatherCount());
    EXPECT_FALSE(FTool->btTest->isEnabled());

    // Back to an index that exists, since click() on a disabled button does nothing.
    FTool->cbConversionTestTarget->setCurrentText(QStringLiteral("Energy conversion units"));
    FTool->spnIdx->setValue(0);
    {
        // Its scope covers the two clicks that must succeed and ends before the case below, which
        // expects a message.
        TNoModalGuard quiet;
        FTool->btTest->click();
        // Fatal, because the reading test needs this file. Both fields name the same folder, so it
        // is written and read in one place.
        ASSERT_TRUE(QFileInfo::exists(FDir + QStringLiteral("/Test_Data.KXJSON")));
        FTool->btTest2->click();
    }
    // A missing file surfaces as a message.
    QFile::remove(FDir + QStringLiteral("/Test_Data.KXJSON"));
    QString said;
    DriveModal([&said](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) said += l->text();
        ClickButton(w, QStringLiteral("OK"));
    });
    FTool->btTest2->click();
    EXPECT_TRUE(said.contains(QStringLiteral("Test_Data.KXJSON"))) << said.toStdString();
}

}  // namespace
}  // namespace kx::test
