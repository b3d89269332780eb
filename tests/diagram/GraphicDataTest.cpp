// The diagram's graphics data: colour lists, icon names and pictures, custom icons,
// the settings, the built-in picture store and the default shape settings.
#include "diagram/KXV5GraphicData.h"
#include "platform/rtl/SysUtils.h"
#include "tests/diagram/DiagramFixture.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Builds graphics data objects over one picture store, which SetUp creates anew for each test.
// State passes between objects through the stored settings: a test writes values with Reg, calls
// Make() so that the new object reads them, and then checks both the object's answers and what it
// wrote back. Files go under Folder, so settings and files must be in place before the Make() or
// the reload that is to find them.
class GraphicData : public test::DiagramSettings {
protected:
    void SetUp() override
    {
        DiagramSettings::SetUp();
        Store = std::make_unique<TGraphicalBuildInIconsForm>();
    }
    // A second call in one test plays a new program start: the new object knows of the earlier one
    // just what that one left in the settings. It dereferences Store, so it cannot be called
    // before SetUp has run.
    std::unique_ptr<TKXV5GraphicData> Make() { return std::make_unique<TKXV5GraphicData>(*Store); }
    QString Sec() const { return QString::fromLatin1(TKXV5GraphicData::Section); }
    // Creates the missing folders first. The data is PNG whatever the extension says, so a file
    // named .jpg or .txt also holds a readable picture. A failed save ends this helper but not the
    // calling test, since a fatal assertion returns from the function it stands in.
    void WritePng(const QString& Path, QColor Colour = Qt::red)
    {
        QDir().mkpath(QFileInfo(Path).path());
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(Colour);
        ASSERT_TRUE(img.save(Path, "PNG")) << Path.toStdString();
    }
    std::unique_ptr<TGraphicalBuildInIconsForm> Store;
};

// Counts each pixel with an alpha above 0, so half-transparent edge pixels count too; a result of
// 0 means nothing was drawn.
int CountOpaque(const QImage& Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) n += qAlpha(Img.pixel(x, y)) > 0;
    return n;
}

TEST_F(GraphicData, ColourListsAnswerByPositionWrapAndLookUp)
{
    auto g = Make();
    ASSERT_EQ(g->ActiveColorList(), clColorful);  // the default
    // The list has 17 colours, and a position past the end wraps: 17 gives position 0, and 35 = 2
    // * 17 + 1 gives position 1. A negative index does not wrap but gives the first colour.
    struct Case {
        int32_t Index;
        uint32_t Rgb;
    } cases[] = {{-5, 0xF4C94D}, {0, 0xF4C94D}, {16, 0x008000}, {17, 0xF4C94D}, {35, 0xF80F00}};
    for (const Case& c : cases) EXPECT_EQ(g->GetColor(c.Index), RGBHex(c.Rgb)) << c.Index;

    // Green is in all three lists at different positions, so each answer shows which list was
    // searched. Without a list argument it is the active one; 3 names no list and gives -1.
    const int32_t green = RGBHex(0x008000);
    EXPECT_EQ(g->GetColorIndex(green), 16);
    EXPECT_EQ(g->GetColorIndex(green, clGreenMono), 1);
    EXPECT_EQ(g->GetColorIndex(green, clColorful), 16);
    EXPECT_EQ(g->GetColorIndex(green, clLegacy), 4);
    EXPECT_EQ(g->GetColorIndex(green, 3), -1);
    EXPECT_EQ(g->ExchangeColorToDefaultIndex(green), 4);
    // A colour missing from the active list has index -1, and its legacy counterpart is 0. A
    // colour that is found is exchanged for the one at the same position of the legacy list.
    const int32_t nowhere = RGBHex(0x123456);
    EXPECT_EQ(g->GetColorIndex(nowhere), -1);
    EXPECT_EQ(g->CurrentColorToLegacy(nowhere), 0);
    EXPECT_EQ(g->CurrentColorToLegacy(RGBHex(0xF80F00)), RGBHex(0xFF0000));  // position 1 of both

    // The setter takes effect at once and also writes the setting; the read default of -1 would
    // show a missing key.
    g->SetActiveColorList(clGreenMono);
    EXPECT_EQ(g->GetColor(1), green);
    EXPECT_EQ(g->GetColors().size(), 17u);
    EXPECT_EQ(Reg->AXReadInteger(Sec(), "ActiveColorList", -1, false), clGreenMono);
}

TEST_F(GraphicData, AnActiveListOutsideTheEnumerationGivesWhiteAndNoColours)
{
    // 3 is no value of the enumeration. Written before Make(), it is what the new object starts
    // with. White is then a substitute answer and not an entry, which is why looking white up
    // still gives -1.
    Reg->AXWriteInteger(Sec(), "ActiveColorList", 3);
    auto g = Make();
    for (int32_t i : {-1, 0, 5, 40}) EXPECT_EQ(g->GetColor(i), RGBHex(0xFFFFFF));
    EXPECT_TRUE(g->GetColors().empty());
    EXPECT_EQ(g->GetColorIndex(RGBHex(0xFFFFFF)), -1);
}

TEST_F(GraphicData, SettingsAreWrittenBackAtCreationAndSurviveANewStart)
{
    {
        auto g = Make();
        EXPECT_EQ(g->MaxCanvasSize(), 3000);
        EXPECT_EQ(g->DefaultKXV5Shape(), gsKXV5Circle);
        EXPECT_EQ(g->StatusQuantity(), sqReduced);
        EXPECT_FALSE(g->UseFuelBusInCurrentProject());
        // Creation alone must have written these keys, with nothing set yet. AXKeyExists proves
        // the key is there, as a read would also succeed through its default; -7 is a default that
        // matches no expected value. AllowLoadingSites lies in the section "UI", outside the
        // graphics section.
        struct Stored {
            const char* Section;
            const char* Ident;
            int32_t Value;
        } stored[] = {{"UI\\V5Graphics", "MaxCanvasSize", 3000}, {"UI\\V5Graphics", "ActiveColorList", 1},
                      {"UI\\V5Graphics", "DefaultKXV5Shape", 2},  {"UI\\V5Graphics", "StatusQuantity", 1},
                      {"UI\\V5Graphics", "UseGUIToolbar", 0},     {"UI\\V5Graphics", "UseFuelBusDefault", 0},
                      {"UI\\V5Graphics", "DoGraphicalLogging", 0}, {"UI", "AllowLoadingSites", 0}};
        for (const Stored& s : stored) {
            ASSERT_TRUE(Reg->AXKeyExists(s.Section, s.Ident)) << s.Ident;
            EXPECT_EQ(Reg->AXReadInteger(s.Section, s.Ident, -7, false), s.Value) << s.Ident;
        }
        // Each value differs from the default checked above, so the next object cannot pass by
        // falling back to defaults.
        g->SetActiveColorList(clLegacy);
        g->SetDefaultKXV5Shape(gsKXV5Square);
        g->SetUseGUIToolbar(true);
        g->SetStatusQuantity(sqMinimal);
        g->SetUseFuelBusDefault(true);
        g->SetDoGraphicalLogging(true);
        g->SetAllowLoadingSites(true);
    }
    auto g = Make();
    EXPECT_EQ(g->ActiveColorList(), clLegacy);
    EXPECT_EQ(g->DefaultKXV5Shape(), gsKXV5Square);
    EXPECT_TRUE(g->UseGUIToolbar());
    EXPECT_EQ(g->StatusQuantity(), sqMinimal);
    EXPECT_EQ(KXAppContext().StatusQuantity(), sqMinimal) << "the status messages follow the setting";
    EXPECT_TRUE(g->UseFuelBusDefault());
    EXPECT_TRUE(g->UseFuelBusInCurrentProject()) << "taken from the default at creation";
    EXPECT_TRUE(g->DoGraphicalLogging());
    EXPECT_TRUE(g->AllowLoadingSites());

    // A run with the older menu bars changes the look for this run only.
    g->SetSilentSettings({true, false, false, clGreenMono, false});
    EXPECT_EQ(g->ActiveColorList(), clGreenMono);
    EXPECT_FALSE(g->UseGUIToolbar());
    // The object now answers with the silent values, while the store still holds the list and the
    // toolbar flag set by the first object.
    EXPECT_EQ(Reg->AXReadInteger(Sec(), "ActiveColorList", -1, false), clLegacy);
    EXPECT_TRUE(Reg->AXReadBoolean(Sec(), "UseGUIToolbar", false, false));
    // The context outlives g, and creating g changed its status quantity; without this line that
    // value would carry over into later tests of the same process.
    KXAppContext().SetStatusQuantity(sqAll);
}

TEST_F(GraphicData, StoredDefaultShapesOutsideTheDrawnShapesReadAsTheCircle)
{
    for (int32_t stored : {0, 5, 9, -1}) {
        // The setting is read at creation, so each value needs a new object. The ellipse below is
        // a drawn shape and comes back unchanged, which shows that the circle is a fallback for
        // bad values and not a fixed answer.
        Reg->AXWriteInteger(Sec(), "DefaultKXV5Shape", stored);
        EXPECT_EQ(Make()->DefaultKXV5Shape(), gsKXV5Circle) << stored;
    }
    Reg->AXWriteInteger(Sec(), "DefaultKXV5Shape", gsKXV5Ellipse);
    EXPECT_EQ(Make()->DefaultKXV5Shape(), gsKXV5Ellipse);
}

TEST_F(GraphicData, EveryCategoryHasItsNamesAndPictures)
{
    auto g = Make();
    // Names and pictures are parallel lists, so both must have the same count; first and last name
    // pin the order, because stored diagrams may refer to an icon by position. The counts add up
    // to 95, the number used in the file count of the drawing test below.
    const struct {
        TIconCatagory Cat;
        int Count;
        const char* First;
        const char* Last;
    } cats[] = {{icatFuel, 20, "Natural gas pipe 3", "Solid material"},
                {icatChemicals, 17, "Carbon monoxide", "Carbon dioxide"},
                {icatConvUnit, 33, "Evacuated tube solar panel", "Fluidized bed"},
                {icatTechnical, 8, "Compressor", "Heat exchanger"},
                {icatStore, 9, "Cold store", "Battery"},
                {icatDemand, 4, "Fuel demand", "Electricity demand"},
                {icatOther, 4, "Electricity market", "Time delay"}};
    for (const auto& c : cats) {
        EXPECT_EQ(g->GetIconNames(c.Cat).size(), c.Count) << c.First;
        EXPECT_EQ(g->GetIconList(c.Cat).size(), c.Count) << c.First;
        EXPECT_EQ(g->GetIconName(c.Cat, 0), c.First);
        EXPECT_EQ(g->GetIconName(c.Cat, c.Count - 1), c.Last);
    }
    EXPECT_EQ(g->GetIconName(icatConvUnit, 14), "CHP");
    // No custom icon exists in this test, so the user category is empty. The legacy category has
    // 37 names but no list of picture files: its pictures come from the store by index.
    EXPECT_TRUE(g->GetIconList(icatUser).isEmpty());
    EXPECT_TRUE(g->GetIconList(icatLegacy).isEmpty());
    EXPECT_TRUE(g->GetIconNames(icatProvider).isEmpty());
    EXPECT_EQ(g->GetIconNames(icatLegacy).size(), 37);
    EXPECT_EQ(g->GetIconNames(icatLegacy).value(9), "CHP 1");
}

TEST_F(GraphicData, TheIconNameWinsOverAPositionThatDisagrees)
{
    auto g = Make();
    // Renders straight from the list at the size asked for below, since images of different sizes
    // never compare equal. The index must be inside the list.
    auto picture = [&](TIconCatagory c, int i) { return RenderPicture(g->GetIconList(c).at(i), 48); };
    const struct {
        TIconCatagory Cat;
        int32_t Index;
        const char* Name;
        int Expected;  // -1: an empty picture
    } cases[] = {{icatConvUnit, 3, "CHP", 14},
                 {icatConvUnit, 3, "Unknown", 3},
                 {icatConvUnit, 40, "CHP", -1},  // no search beyond the names
                 {icatConvUnit, -1, "CHP", -1},
                 {icatChemicals, 2, "Carbon monoxide", 0},
                 {icatChemicals, 1, "Carbon monoxide", 1}};  // a repeated name keeps its own position
    for (const auto& c : cases) {
        // With position 3 and the name "CHP", the name at 3 differs, so the search finds 14.
        // "Unknown" is found nowhere and position 3 stands. Position 40 is outside the 33 names
        // and gives an empty picture, although the name exists.
        const QImage got = g->GetIconFromDetails({c.Cat, c.Index, c.Name}, 48);
        if (c.Expected < 0)
            EXPECT_TRUE(got.isNull()) << c.Index << " " << c.Name;
        else
            EXPECT_EQ(got, picture(c.Cat, c.Expected)) << c.Index << " " << c.Name;
    }
    // The pictures differ, so that the comparisons above tell positions apart.
    EXPECT_NE(picture(icatConvUnit, 3), picture(icatConvUnit, 14));
    // These two positions share one name, so the picture alone tells which of them was taken.
    EXPECT_NE(picture(icatChemicals, 0), picture(icatChemicals, 1));

    // A legacy icon is taken by index and its name is ignored; 37 is one past the last entry. A
    // user icon is the reverse: the file path decides, without the file being in the custom icon
    // list, and a missing file gives an empty picture instead of an exception.
    EXPECT_EQ(g->GetIconFromDetails({icatLegacy, 8, "ignored"}, 48), Store->GetPicture(8, 48));
    EXPECT_TRUE(g->GetIconFromDetails({icatLegacy, 37, ""}, 48).isNull());
    EXPECT_TRUE(g->GetIconFromDetails({icatProvider, 0, "KX:"}, 48).isNull());
    EXPECT_TRUE(g->GetIconFromDetails({icatUser, 0, Folder + "/missing.png"}, 48).isNull());
    WritePng(Folder + "/own.png");
    EXPECT_FALSE(g->GetIconFromDetails({icatUser, 0, Folder + "/own.png"}, 48).isNull());
}

TEST_F(GraphicData, TheBuiltInStoreKeepsItsNamesAndTheirOrder)
{
    EXPECT_EQ(Store->GetPictureCount(), 37);
    EXPECT_EQ(Store->GetPictureIndex("BI:StdUserDefined"), 7) << "the first of the two";
    EXPECT_EQ(Store->GetPictureIndex("bi:stdchp1"), 9) << "letter case ignored";
    EXPECT_EQ(Store->GetPictureIndex("BI:Nothing"), -1);
    EXPECT_TRUE(Store->GetPictureForFile("BI:Nothing").isNull());
    EXPECT_EQ(Store->GetDisplayName(27), "User defined");
    EXPECT_EQ(Store->GetPicture(7, 40), Store->GetPicture(27, 40)) << "one picture under two entries";
    EXPECT_EQ(Store->GetBuildInIcon(36).filename, "BI:StdElectrolyzer");
    // The legacy list is drawn on a filled background, so the corner pixel, left uncovered by the
    // drawing, must be white.
    const std::vector<QImage> list = Store->GetLegacyIconList(24);
    ASSERT_EQ(list.size(), 37u);
    for (const QImage& img : list) {
        EXPECT_EQ(img.size(), QSize(24, 24));
        EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::white)) << "cleared to white";
    }

    // These checks look at the prefix, which may stand alone, and they respect letter case, unlike
    // the lookup by name in the store.
    EXPECT_TRUE(IsBuildInIconName("BI:"));
    EXPECT_FALSE(IsBuildInIconName("bi:StdCHP"));
    EXPECT_TRUE(IsKXIconName("KX:"));
    EXPECT_FALSE(IsKXIconName("Kx:"));
    // An empty file name passed to Fill keeps the old one, while group and index are replaced.
    TPictureDetails d{icatUser, 5, "kept.png"};
    d.Fill(icatFuel, 3, "");
    EXPECT_EQ(d.Group, icatFuel);
    EXPECT_EQ(d.ImageIndex, 3);
    EXPECT_EQ(d.Filename, "kept.png");
}

// Every drawing is well-formed XML for an outside reader and draws something at the
// sizes the diagram and the icon picker use.
TEST_F(GraphicData, EveryIconIsWellFormedAndDrawsAtBothSizes)
{
    const QString source = QDir(test::DataDir()).filePath("../../diagram/icons");
    QStringList files;
    QDirIterator it(source, {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // 95 is the sum of the seven categories' counts. The store has 37 entries but one drawing
    // fewer, because entries 7 and 27 share a picture. An icon added or removed must change this
    // sum.
    ASSERT_EQ(files.size(), 95 + 37 - 1 + 4 + 6);
    QProcess lint;
    // Needs xmllint on the path; if it cannot start, waitForFinished returns false and the test
    // stops here. One run checks all files, and --noout leaves just the error messages.
    lint.start("xmllint", QStringList{"--noout"} + files);
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    for (const QString& f : files) {
        // The relative path is the same in the source folder and in the resources, so each file
        // found on disk is drawn here from its built-in copy.
        const QString resource = ":/diagram/icons/" + QDir(source).relativeFilePath(f);
        for (int size : {32, 120}) {
            const QImage img = RenderPicture(resource, size);
            ASSERT_EQ(img.size(), QSize(size, size)) << resource.toStdString();
            // More than a fiftieth of the area must be covered: over 20 pixels at size 32, over
            // 288 at size 120. This catches drawings that load but come out empty or nearly so.
            EXPECT_GT(CountOpaque(img), size * size / 50) << resource.toStdString() << " at " << size;
        }
    }
    for (int c = ccNoStorage; c <= ccMultipleRestrictions; ++c)
        EXPECT_FALSE(ConnectionConditionIcon(TConnectionCondition(c)).isNull());
    EXPECT_TRUE(ConnectionConditionIcon(ccNone).isNull());
    // The %s stays in the hint for the caller to fill in. Numbers outside the enumerations get a
    // fixed text.
    EXPECT_EQ(ConnectionConditionHint(ccNoTransmission), "%s transmit to other sites NOT allowed");
    EXPECT_EQ(ConnectionConditionHint(7), "<Not defined>");
    EXPECT_EQ(StatusQuantityName(sqReduced), "Balanced");
    EXPECT_EQ(StatusQuantityName(3), "<Not defined>");
}

TEST_F(GraphicData, CustomIconsComeFromTheListAndTheFolder)
{
    const QString icons = Folder + "/work/Custom Icons";
    WritePng(icons + "/a.png");
    WritePng(icons + "/B.PNG");  // an upper-case extension is not taken
    WritePng(icons + "/sub/c.jpg");
    WritePng(icons + "/notes.txt");
    WritePng(Folder + "/elsewhere/mine.png");
    // The list is one string in which each path ends with CR LF, the last one too.
    Reg->AXWriteString("Misc", "PicFileList", Folder + "/elsewhere/mine.png\r\n" + Folder + "/vanished.png\r\n");

    auto g = Make();
    QStringList paths;
    for (const TCustomIcon& c : g->CustomIconList()) paths << QDir(Folder).relativeFilePath(c.FilePath);
    // Listed icons come first, then those of the folder and its subfolders. The extension decides:
    // notes.txt holds a valid picture and is still left out.
    EXPECT_EQ(paths, QStringList({"elsewhere/mine.png", "work/Custom Icons/a.png", "work/Custom Icons/sub/c.jpg"}));
    EXPECT_EQ(g->GetIconNames(icatUser), QStringList({"mine.png", "a.png", "c.jpg"}));
    EXPECT_FALSE(g->CustomIconList()[0].FromFolder);
    EXPECT_TRUE(g->CustomIconList()[1].FromFolder);
    // Taking mine.png again rewrote the list without the vanished file.
    EXPECT_EQ(Reg->AXReadString("Misc", "PicFileList", "", false), Folder + "/elsewhere/mine.png\r\n");

    WritePng(Folder + "/elsewhere/more.svg.png");
    g->AddCustomIcon(Folder + "/elsewhere/more.svg.png", false);
    EXPECT_EQ(Reg->AXReadString("Misc", "PicFileList", "", false),
              Folder + "/elsewhere/mine.png\r\n" + Folder + "/elsewhere/more.svg.png\r\n")
        << "only the icons from elsewhere, the vanished one dropped";
    EXPECT_EQ(g->GetIconNames(icatUser).size(), 3) << "callers reload";

    // A folder icon removed comes back with the next reload; one from elsewhere does not.
    g->RemoveCustomIcon(1);  // a.png
    g->RemoveCustomIcon(0);  // mine.png
    EXPECT_EQ(Reg->AXReadString("Misc", "PicFileList", "", false), Folder + "/elsewhere/more.svg.png\r\n");
    g->ReloadCustomIcons();
    EXPECT_EQ(g->GetIconNames(icatUser), QStringList({"more.svg.png", "a.png", "c.jpg"}));
}

TEST_F(GraphicData, VanishedFilesStayInTheListUntilAnIconIsAdded)
{
    // With no listed file left to take in, the reload at creation does not rewrite the string.
    // Files on a drive that is absent for one run thus stay listed, until adding an icon writes
    // the list anew.
    const QString gone = Folder + "/gone.png\r\n" + Folder + "/vanished.png\r\n";
    Reg->AXWriteString("Misc", "PicFileList", gone);
    auto g = Make();
    EXPECT_TRUE(g->CustomIconList().empty());
    EXPECT_EQ(Reg->AXReadString("Misc", "PicFileList", "", false), gone);
    WritePng(Folder + "/new.png");
    g->AddCustomIcon(Folder + "/new.png", false);
    EXPECT_EQ(Reg->AXReadString("Misc", "PicFileList", "", false), Folder + "/new.png\r\n");
}

TEST_F(GraphicData, AnUnreadablePictureIsRefusedWithAMessageAndNothingAdded)
{
    auto g = Make();
    const QString broken = Folder + "/broken.png";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no picture");
    // Closing writes the buffered text to disk before the file is read as a picture.
    f.close();
    // Written after creation as a marker: if the refused icon had caused a rewrite, this text
    // would be gone.
    Reg->AXWriteString("Misc", "PicFileList", "before\r\n");
    try {
        g->AddCustomIcon(broken, false);
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("broken.png")) << e.Message().toStdString();
    }
    EXPECT_TRUE(g->CustomIconList().empty());
    EXPECT_EQ(Reg->AXReadString("Misc", "PicFileList", "", false), "before\r\n");
    EXPECT_THROW(g->AddCustomIcon(Folder + "/missing.png", false), Exception);

    // At a reload the broken file is left out and the start goes on.
    QDir().mkpath(Folder + "/work/Custom Icons");
    // The extension .svg gets the file past the name filter, so it is the failed reading that
    // leaves it out. The good icon after it shows that the reload continues.
    QFile::copy(broken, Folder + "/work/Custom Icons/broken.svg");
    WritePng(Folder + "/work/Custom Icons/good.png");
    g->ReloadCustomIcons();
    EXPECT_EQ(g->GetIconNames(icatUser), QStringList({"good.png"}));
}

TEST_F(GraphicData, DefaultShapeSettingsOfAnOlderVersionAreDropped)
{
    // A stored version other than the current 18 makes the constructor clear the whole section,
    // "Old" included. ShowGrid lies in "Misc" and so survives.
    Reg->AXWriteInteger("GraphicalDefaultShapeSettings", "Version", 17);
    Reg->AXWriteInteger("GraphicalDefaultShapeSettings", "Old", 4);
    Reg->AXWriteBoolean("Misc", "ShowGrid", false);
    {
        TGraphicalGlobalDefaultSettings s;
        EXPECT_FALSE(Reg->AXKeyExists("GraphicalDefaultShapeSettings", "Old"));
        EXPECT_EQ(Reg->AXReadInteger("GraphicalDefaultShapeSettings", "Version", 0, false), 18);
        EXPECT_FALSE(s.ShowGrid());
        EXPECT_TRUE(s.OpenPictureDialogPath().endsWith("/images"));
        s.SetShowGrid(true);
        s.SetOpenPictureDialogPath(Folder);
    }
    // The first object has already stored version 18, so this key must outlast the creation of the
    // second one.
    Reg->AXWriteInteger("GraphicalDefaultShapeSettings", "Kept", 1);
    TGraphicalGlobalDefaultSettings again;
    EXPECT_TRUE(again.ShowGrid());
    EXPECT_EQ(again.OpenPictureDialogPath(), Folder);
    EXPECT_TRUE(Reg->AXKeyExists("GraphicalDefaultShapeSettings", "Kept")) << "version 18 keeps the key";

    // The unknown type 42 gets the same answer as gutNone: the common size and no picture. The
    // fuel bus alone in this table differs in size, being narrow and tall.
    const struct {
        int32_t Type;
        int32_t W, H;
        const char* Pic;
    } rows[] = {{gutNone, 104, 104, ""},          {gutStore, 104, 104, "Fuel store"},
                {gutECU, 104, 104, "BI:StdCHP1"}, {gutFuelBus, 45, 300, "None"},
                {gutSite, 104, 104, "KX:"},       {42, 104, 104, ""}};
    for (const auto& r : rows) {
        const TUnitTypeDefaultShapeSettings s = TGraphicalGlobalDefaultSettings::GetShapeSettings(r.Type);
        EXPECT_EQ(s.width, r.W);
        EXPECT_EQ(s.height, r.H);
        EXPECT_EQ(s.picFilename, r.Pic) << r.Type;
    }
}

}  // namespace
}  // namespace kx
