/*
 * Exercises the path of ribbon screen tips from the built-in table to the widgets, out to a CSV
 * file and back, and into generated C++ source. One fixture starts the whole program and triggers
 * the ribbon's own commands, which take their folder from the bteTipPath edit. A second fixture
 * calls a data module directly on a four-button ribbon, and the last two tests need no ribbon at
 * all. Tips are read back through ItemScreentip, while the module's CSVRibbonScreenTips keeps what
 * the last successful import read. The started program uses one module for the whole process, so
 * its repositories are emptied before each start.
 */
#include "app/ui/KXRibbon.h"
#include "app/ui/RibbonScreentipData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

namespace kx {
namespace {

// Opened without text translation, so "\r\n" reaches the tests unchanged. A file that can't be
// opened gives the same empty array as an empty file.
QByteArray ReadBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE returns from this helper alone; the calling test goes on with its next
// statement.
void WriteBytes(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// The file's rows as Python's csv module reads it in Windows-1252 (";" separated).
QJsonArray RowsByPython(const QString& Path)
{
    QProcess py;
    // newline='' makes Python leave line breaks inside quoted fields as they are, so a row can be
    // checked for "\r\n". json.dumps writes non-ASCII characters as escapes, which keeps the
    // output independent of the console's encoding.
    py.start("python3", {"-c",
                         "import csv, json, sys\n"
                         "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
                         "    print(json.dumps(list(csv.reader(f, delimiter=';'))))",
                         Path});
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

// Gives the first row with this type and name. The size test passes over blank lines, which the
// csv reader returns as empty rows; without a match the result is an empty array, which equals no
// expected row.
QJsonArray RowOf(const QJsonArray& Rows, const QString& Type, const QString& Name)
{
    for (const QJsonValue& r : Rows) {
        const QJsonArray row = r.toArray();
        if (row.size() > 1 && row[0].toString() == Type && row[1].toString() == Name) return row;
    }
    return {};
}

QJsonArray Strings(const QStringList& List) { return QJsonArray::fromStringList(List); }

// The started program's main window; the data module's repositories emptied, since it
// lives as long as the process.
class ScreentipsInProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("screentips");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        // Emptied before the program starts and the window is built, because the built-in tips are
        // loaded on that way; clearing afterwards would throw them out again.
        Module().ribbonScreentips.Clear();
        Module().CSVRibbonScreenTips.Clear();
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        QCoreApplication::processEvents();
        // Export, import and generation all work in the folder named here, so a test can redirect
        // them by changing this text.
        FForm->findChild<QLineEdit*>("bteTipPath")->setText(FDir);
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }
    static TribbonScreentipDataModule& Module() { return RibbonScreentipDataModule(); }
    QWidget* Item(const char* Name) const
    {
        QWidget* w = FForm->Ribbon()->findChild<QWidget*>(Name);
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
    // An item without a tip yields a TScreentip with empty texts, so tests can compare fields
    // without a null check. Here "no tip" and "a tip with empty texts" look the same.
    TScreentip TipOf(const char* Name) const
    {
        std::unique_ptr<TScreentip> tip = ItemScreentip(*Item(Name));
        return tip ? *tip : TScreentip{};
    }
    void Command(const char* Name) { FForm->Ribbon()->Action(Name)->trigger(); }
    // The command's message, answered with OK.
    QString MessageOf(const char* Name)
    {
        QString text;
        // Set up before the command is triggered, since a modal message keeps trigger() from
        // returning until it is closed. The texts of all labels are joined without a separator;
        // without a message the result stays empty.
        test::DriveModal([&](QWidget* w) {
            for (QLabel* l : w->findChildren<QLabel*>()) text += l->text();
            test::ClickButton(w, "OK");
        });
        Command(Name);
        return text;
    }
    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    // Declared after FStartup: members are destroyed in reverse order, so a window still held goes
    // before the startup object.
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(ScreentipsInProgram, StartUpGivesTheRibbonItsBuiltInTipsAndAButtonShowsOne)
{
    struct {
        const char* Item;
        QString Header, Description, Footer;
    } const cases[] = {
        {"bbtExportTips", "Export Screen tips",
         "Exports screentips from the ribbon into a CSV file in which they can be edited separately from the code and program",
         "?"},
        // A command the table knows by its bar button's name.
        {"acAbout", "About", "Show the version of the program and the maker's contact details", "?"},
        // A ribbon edit item and the label beside it share their texts.
        {"ceCashAccount", "Cash account", "The balance of the cash account at its date", "?"},
        {"lbCashAccountDate", "Cash account", "The balance of the cash account at its date", "?"},
    };
    for (const auto& c : cases) {
        const TScreentip tip = TipOf(c.Item);
        EXPECT_EQ(tip.Header, c.Header) << c.Item;
        EXPECT_EQ(tip.Description, c.Description) << c.Item;
        EXPECT_EQ(tip.Footer, c.Footer) << c.Item;
    }
    // The size of the compiled table. The test of the generated source counts the same 115, so
    // adding or removing a built-in tip changes both numbers.
    EXPECT_EQ(Module().ribbonScreentips.Count(), 115u);

    // Hovering the "About" button pops its tip up.
    FForm->Ribbon()->ActivateTab("Help");
    // The button becomes visible once its tab is active; pending events are handled first so that
    // its rectangle is laid out when the hover position is taken from it.
    QCoreApplication::processEvents();
    QWidget* about = Item("acAbout");
    ASSERT_TRUE(about->isVisible());
    // Sending the event directly avoids waiting for the tool tip delay. It needs the same point
    // twice, in the widget's and in screen coordinates.
    QHelpEvent hover(QEvent::ToolTip, about->rect().center(), about->mapToGlobal(about->rect().center()));
    QApplication::sendEvent(about, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("<b>About</b>")) << QToolTip::text().toStdString();
    // The tip is rich text, in which the apostrophe may stand as itself or as a character
    // reference.
    EXPECT_TRUE(QToolTip::text().contains("maker&#x27;s contact details") ||
                QToolTip::text().contains("maker's contact details"))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_F(ScreentipsInProgram, ExportReadByPythonAndImportedBack)
{
    // A tip with a line break, no header and characters of the upper half of Windows-1252.
    SetItemScreentip(*Item("bbtOptions"), {"bbtOptions_tip", "", "Line one\nLine two 5 \u20ac caf\u00e9", "Fu\u00dfnote"});
    // An empty splitter writes ";".
    FForm->findChild<QComboBox*>("bcbSplitSymbol")->setEditText("");
    Command("bbtExportTips");
    const QString file = FDir + "/Screentips.csv";
    const QByteArray bytes = ReadBytes(file);
    ASSERT_FALSE(bytes.isEmpty());
    // In Windows-1252 the euro sign is the single byte 80 and the accented e is E9; UTF-8 would
    // need three and two bytes.
    EXPECT_TRUE(bytes.contains("5 \x80 caf\xe9"));
    // With the "\r\n" pairs taken out no "\n" may be left, so the break inside the tip must have
    // been written as "\r\n" too.
    EXPECT_FALSE(QByteArray(bytes).replace("\r\n", "").contains('\n'));

    const QJsonArray rows = RowsByPython(file);
    // The heading line ends with a separator, which the csv reader reports as a seventh, empty
    // field. Tab and Bar lines end the same way and so have four fields.
    EXPECT_EQ(rows[0].toArray(), Strings({"Item type:", "Item name:", "Item caption:", "Screentip:", "Header:", "Footer:", ""}));
    EXPECT_EQ(RowOf(rows, "Tab", "rtDev"), Strings({"Tab", "rtDev", "Dev", ""}));
    EXPECT_EQ(RowOf(rows, "Bar", "barScreentips"), Strings({"Bar", "barScreentips", "Screen tips", ""}));
    // The empty header is exported as an empty field; the caption takes its place on import, not
    // here.
    EXPECT_EQ(RowOf(rows, "BarItem", "bbtOptions"),
              Strings({"BarItem", "bbtOptions", "Options", "Line one\r\nLine two 5 \u20ac caf\u00e9", "", "Fu\u00dfnote"}));
    EXPECT_EQ(RowOf(rows, "BarItem", "bbtExportTips")[3].toString(), TipOf("bbtExportTips").Description);
    EXPECT_EQ(RowOf(rows, "BarItem", "bbtExportTips")[5].toString(), "?");
    // Each tab ends with two empty lines.
    int tabs = 0, empty = 0;
    for (const QJsonValue& r : rows) {
        // The heading row begins with "Item type:" and is not counted as a tab.
        tabs += r.toArray().size() > 0 && r.toArray()[0].toString() == "Tab";
        empty += r.toArray().isEmpty();
    }
    // Without this, a file with no tabs and no empty lines would pass the next check as 0 == 2 *
    // 0.
    EXPECT_GT(tabs, 3);
    EXPECT_EQ(empty, 2 * tabs);

    // Back into the running ribbon: the break is gone, the empty header is the caption.
    SetItemScreentip(*Item("bbtOptions"), {"bbtOptions_tip", "x", "changed", "x"});
    // The tip was overwritten just before, so the texts expected below can come from the file
    // alone.
    Command("bbtImportTips");
    const TScreentip back = TipOf("bbtOptions");
    // The import drops the line break without putting a space in its place: "one", break, "Line"
    // becomes "oneLine".
    EXPECT_EQ(back.Description, "Line oneLine two 5 \u20ac caf\u00e9");
    EXPECT_EQ(back.Header, "Options");
    EXPECT_EQ(back.Footer, "Fu\u00dfnote");
    // The import also renews the widget's own tool tip, not just the stored TScreentip.
    EXPECT_TRUE(Item("bbtOptions")->toolTip().contains("Line oneLine two"));
    EXPECT_EQ(TipOf("bbtExportTips").Header, "Export Screen tips");
    // The repository's keys are the item's name followed by "_tip".
    EXPECT_NE(Module().CSVRibbonScreenTips.Find("bbtOptions_tip"), nullptr);
}

TEST_F(ScreentipsInProgram, DamagedOrMissingFileChangesNothingAndGenerationWritesWhatIsKept)
{
    const QString file = FDir + "/Screentips.csv";
    WriteBytes(file, "Item type:;Item name:;Item caption:;Screentip:;Header:;Footer:;\r\n"
                     "Tab;rtHome;Home;\r\n"
                     "Bar;barTools;Tools;\r\n"
                     "BarItem;bbtOptions;Options;\"Good tip\";Good;Foot\r\n");
    // Brings in one good tip, so that the failing imports below have something they could lose.
    Command("bbtImportTips");
    ASSERT_EQ(TipOf("bbtOptions").Description, "Good tip");

    WriteBytes(file, "Item type:;Item name:;Item caption:;Screentip:;Header:;Footer:;\r\n"
                     "Tab;rtHome;Home;\r\n"
                     "Bar;barTools;Tools;\r\n"
                     "BarItem;bbtOptions;Options;\"Bad tip;Bad;Foot\r\n"
                     "BarItem;acCalculator;Calculator;\r\n");
    const QString damaged = MessageOf("bbtImportTips");
    EXPECT_TRUE(damaged.contains("quoted text that begins on line 4 is never closed")) << damaged.toStdString();
    EXPECT_EQ(TipOf("bbtOptions").Description, "Good tip");
    // Still the one tip of the good file: a failed import neither empties the repository nor adds
    // the rows before the damage.
    EXPECT_EQ(Module().CSVRibbonScreenTips.Count(), 1u);

    ASSERT_TRUE(QFile::remove(file));
    const QString missing = MessageOf("bbtImportTips");
    EXPECT_TRUE(missing.contains("There is no screen-tip file \"Screentips.csv\"")) << missing.toStdString();
    EXPECT_EQ(TipOf("bbtOptions").Description, "Good tip");

    // Generation without a file writes the tips of the earlier import.
    Command("bbtScreentipPAS");
    const QString source = QString::fromUtf8(ReadBytes(FDir + "/RibbonScreentipStrings.cpp"));
    for (const char* line :
         {"// WARNING: The following file is written by machine, DO NOT use it!\n",
          "// If you wish to add tips to this file use the systems from RibbonScreentipData\n",
          "// and the Dev ribbon. Screentips for the ribbon SHOULD NOT be manually added here.\n",
          "const char* const bbtOptions_TipStr = QT_TRANSLATE_NOOP(\"RibbonScreentipStrings\", \"Good tip\");\n",
          "const TResourceScreentipSource bbtOptions_tip = {bbtOptions_HeaderStr, bbtOptions_TipStr, bbtOptions_FooterStr};\n",
          "        {QStringLiteral(\"bbtOptions\"), tip(bbtOptions_tip)},\n"})
        EXPECT_TRUE(source.contains(QString::fromUtf8(line))) << line;
    // One literal for the one imported tip, which shows that the source is written from
    // CSVRibbonScreenTips and not from the 115 built-in tips.
    EXPECT_EQ(source.count("QStringLiteral("), 1);

    // A folder that cannot be written: the file system's error.
    FForm->findChild<QLineEdit*>("bteTipPath")->setText(FDir + "/no/such/folder");
    // The export goes through MessageOf as well, since a failed write is reported in a modal
    // message.
    const QString unwritable = MessageOf("bbtExportTips");
    EXPECT_TRUE(unwritable.startsWith("Could not write")) << unwritable.toStdString();
}

// A small ribbon of the test's own: tab "T" with group "A" (x, y) and group "B" (a copy
// of x, then z).
class ScreentipsOnRibbon : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("screentipfile");
        FRibbon.AddButton("T", "A", "x", "X");
        FRibbon.AddButton("T", "A", "y", "Y");
        // Repeats the name of the button in group A, so both buttons stand for one command.
        FRibbon.AddButton("T", "B", "x", "X");
        FRibbon.AddButton("T", "B", "z", "Z");
        FModule.CSVRibbonScreenTips.Clear();
    }
    QWidget* Button(const char* Name) { return FRibbon.findChild<QToolButton*>(Name); }
    // Joins the tip as "Header|Description|Footer". An item without a tip gives a null string, one
    // with empty texts gives "||".
    QString Tip(const char* Name)
    {
        std::unique_ptr<TScreentip> t = ItemScreentip(*Button(Name));
        return t ? t->Header + "|" + t->Description + "|" + t->Footer : QString();
    }
    QString FDir;
    TKXRibbon FRibbon;
    TribbonScreentipDataModule FModule;
};

TEST_F(ScreentipsOnRibbon, CommandInTwoGroupsIsWrittenOnceAndStopsTheSecondGroup)
{
    SetItemScreentip(*Button("x"), {"x_tip", "Head", "Text", "Foot"});
    FModule.OutputScreentipsFromRibbon(FDir, FRibbon, "|");
    // x is written in bar A with its tip, and y, having none, ends after its caption. Bar B begins
    // with x again, which ends that bar at once, so z gets no line although it has not been
    // written before. Names are the prefix "rt" or "bar" plus the caption, and the two empty lines
    // close the tab.
    EXPECT_EQ(QString::fromLatin1(ReadBytes(FDir + "/Screentips.csv")),
              "Item type:|Item name:|Item caption:|Screentip:|Header:|Footer:|\r\n"
              "Tab|rtT|T|\r\n"
              "Bar|barA|A|\r\n"
              "BarItem|x|X|\"Text\"|Head|Foot\r\n"
              "BarItem|y|Y|\r\n"
              "Bar|barB|B|\r\n"
              "\r\n"
              "\r\n");
    // The copy shows the command's tip too.
    auto* copy = FRibbon.FindGroup("T", "B")->Items().first();
    EXPECT_EQ(ItemScreentip(*copy)->Description, "Text");
}

TEST_F(ScreentipsOnRibbon, HandWrittenFileInEitherEncoding)
{
    // Covers rows out of place, an unknown tab, a line break and a separator inside quotes, an
    // empty tip and a row that stops early. The literal is split after \xdf because a hex escape
    // would otherwise take in the following "e" as another digit.
    const QByteArray cp1252 = "Item type:;Item name:;Item caption:;Screentip:;Header:;Footer:;\r\n"
                              "BarItem;x;X;\"before any bar\";;\r\n"
                              "Tab;rtNone;None;\r\n"
                              "Bar;barA;A;\r\n"
                              "BarItem;x;X;\"no tab yet\";;\r\n"
                              "Tab;rtT;T;\r\n"
                              "Tab;rtNone;None;\r\n"
                              "Bar;barA;A;\r\n"
                              "BarItem;x;X;\"Gr\xfc\xdf" "e\r\n"
                              " aus K\xf6ln\";Kopf;Fu\xdf\r\n"
                              "BarItem;y;Y;\"a;b\";H;F\r\n"
                              "BarItem;z;Z;;H;F\r\n"
                              "Bar;barB;B;\r\n"
                              "BarItem;z;Z;\"zed\"\r\n";
    // Reading the bytes as Latin-1 is right here because the umlauts and the sharp s have the same
    // codes in Windows-1252. The three leading bytes are the UTF-8 byte order mark.
    const QByteArray utf8 = "\xEF\xBB\xBF" + QString::fromLatin1(cp1252).toUtf8();
    for (const QByteArray& bytes : {cp1252, utf8}) {
        // The tip is kept in this property of the action; clearing it stops the second pass from
        // succeeding on the tips of the first.
        for (const char* b : {"x", "y", "z"}) FRibbon.Action(b)->setProperty("kxScreentip", QVariant());
        WriteBytes(FDir + "/Screentips.csv", bytes);
        ASSERT_TRUE(FModule.ImportRibbonScreentips(FDir, FRibbon, ";"));
        // Rows before a bar (or under an unknown tab) make tips that no item gets; an
        // unknown tab keeps the current one; the separator inside quotes splits the text.
        EXPECT_EQ(Tip("x"), "Kopf|Gr\u00fc\u00dfe aus K\u00f6ln|Fu\u00df");
        // The quoted "a;b" falls into two fields, so everything moves one place: a is the
        // description, b the header, H the footer, and F is left over.
        EXPECT_EQ(Tip("y"), "b|a|H");
        // The row for z under bar A reaches nothing, as z is in group B. The later row has neither
        // header nor footer, so the caption becomes the header and the footer stays empty.
        EXPECT_EQ(Tip("z"), "Z|zed|");
        // Six BarItem rows give five tips: three for x, one for y and one for z; the row with an
        // empty tip text makes none. The second pass finds five again, so an import replaces the
        // earlier list, while repeated names within one file are all kept.
        EXPECT_EQ(FModule.CSVRibbonScreenTips.Count(), 5u);
        EXPECT_EQ(FModule.CSVRibbonScreenTips.Item(0).Description, "before any bar");
    }
}

TEST(Screentips, ToolbarButtonsTakeTheTipsOfTheirActionsNames)
{
    QToolBar bar;
    QAction* zoom = bar.addAction("Zoom to fit");
    zoom->setObjectName("zoomToFitBarButton");
    QAction* other = bar.addAction("Other");
    other->setObjectName("notInTheTable");
    TribbonScreentipDataModule module;
    // The tip is looked up by the action's object name: "zoomToFitBarButton" is in the built-in
    // table, "notInTheTable" is not.
    module.ApplyScreentipData(bar);
    const std::unique_ptr<TScreentip> tip = ItemScreentip(*bar.widgetForAction(zoom));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Description, "Zoom the diagram so that all of it fits into the window");
    // The action's own tool tip is set along with the button's tip.
    EXPECT_TRUE(zoom->toolTip().contains("<b>Zoom to fit</b>"));
    // A name the table lacks leaves the button with no tip at all, not with an empty one.
    EXPECT_EQ(ItemScreentip(*bar.widgetForAction(other)), nullptr);
}

TEST(Screentips, GeneratedSourceHoldsTheTableInOrderAsCppLiterals)
{
    // The compiled table written out again: its texts, in its order.
    TribbonScreentipDataModule module;
    // Fills the repository from the compiled table; no ribbon is involved.
    module.LoadScreentipsFromStringFile();
    const QString source = QString::fromUtf8(TribbonScreentipDataModule::StringFileSource(module.ribbonScreentips));
    EXPECT_TRUE(source.contains("const char* const bbtSave_HeaderStr = QT_TRANSLATE_NOOP(\"RibbonScreentipStrings\", \"Save\");"));
    EXPECT_TRUE(source.contains("const char* const bbtSave_FooterStr = QT_TRANSLATE_NOOP(\"RibbonScreentipStrings\", \"Click to save\");"));
    EXPECT_LT(source.indexOf("QStringLiteral(\"bbtSave\")"), source.indexOf("QStringLiteral(\"chbTSAllowCopyRef\")"));
    // The generated source uses QStringLiteral once per tip, so the count is the number of
    // entries.
    EXPECT_EQ(source.count("QStringLiteral("), 115);
    // Texts that need escaping stay C++ string literals.
    TScreentipRepository odd;
    odd.Add({"a-b_tip", "say \"hi\"", "back\\slash\nnew", "\x01"});
    const QString oddSource = QString::fromUtf8(TribbonScreentipDataModule::StringFileSource(odd));
    // The hyphen can't stand in a C++ identifier, so the constants are named a_b, while the item
    // name in the table, checked below, stays "a-b".
    EXPECT_TRUE(oddSource.contains("const char* const a_b_HeaderStr = QT_TRANSLATE_NOOP(\"RibbonScreentipStrings\", \"say \\\"hi\\\"\");"));
    EXPECT_TRUE(oddSource.contains("\"back\\\\slash\\nnew\""));
    // A control character is written as three octal digits. Such an escape ends after the third
    // digit, so it can't swallow a digit that follows it in the text.
    EXPECT_TRUE(oddSource.contains("\"\\001\""));
    EXPECT_TRUE(oddSource.contains("{QStringLiteral(\"a-b\"), tip(a_b_tip)},"));
}

}  // namespace
}  // namespace kx
