// The program's skin "KXSkin" and its controller: palettes, named colours, the hidden
// random palette, the change handlers and the graphics data's background colour.
#include "diagram/KXSkinController.h"
#include "diagram/KXV5GraphicData.h"
#include "tests/diagram/DiagramFixture.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace kx {
namespace {

// Icons, graphics data and controller are built in this order, as each takes the one before. The
// skin is registered ahead of the controller, which would otherwise find none to load.
class Skin : public test::DiagramSettings {
protected:
    void SetUp() override
    {
        DiagramSettings::SetUp();
        RegisterKXSkin();
        Icons = std::make_unique<TGraphicalBuildInIconsForm>();
        Data = std::make_unique<TKXV5GraphicData>(*Icons);
        Controller = std::make_unique<TKXSkinController>(Data.get());
    }
    void TearDown() override
    {
        // The controller goes before its skin is unregistered. A test may have done both already,
        // and resetting an empty pointer does nothing.
        Controller.reset();
        UnregisterSkin("KXSkin");
        DiagramSettings::TearDown();
    }
    // Answers "?" while no palette has been stored, which tells "never written" from an empty
    // name.
    QString Stored() { return Reg->AXReadString("UI", "KXSkinID", "?", false); }
    std::unique_ptr<TGraphicalBuildInIconsForm> Icons;
    std::unique_ptr<TKXV5GraphicData> Data;
    std::unique_ptr<TKXSkinController> Controller;
};

TEST_F(Skin, NamedColoursFollowThePalette)
{
    ASSERT_TRUE(Controller->BaseSkinLoaded());
    const struct {
        const char* Palette;
        const char* Name;
        uint32_t Rgb;
    } cases[] = {{"Gray", "GeneralText", 0x0E0000},      {"Gray", "GUIBackground", 0xEBEDE9},
                 {"Gray", "ErrorColor", 0xDA2525},       {"Gray", "OverviewContentOddOtherBand", 0x595959},
                 {"Default", "GeneralText", 0x575755},   {"Default", "GUIBackground", 0xFEFEFE},
                 {"Default", "ErrorColor", 0xDA2525},    {"Default", "SelectionColor", 0xDCE4D4},
                 {"Default", "TreeListTreeLineColor", 0xD2D2D2}};
    // Each row loads its palette afresh, so the stored and the active name are also checked when
    // the same palette is asked for again.
    for (const auto& c : cases) {
        Controller->LoadSkin(c.Palette);
        EXPECT_EQ(Controller->GetSkinColor(c.Name), RGBHex(c.Rgb)) << c.Palette << " " << c.Name;
        EXPECT_EQ(Stored(), c.Palette);
        EXPECT_EQ(Controller->ActiveColorPallet(), c.Palette);
    }
    // The diagram's background comes from the skin through the graphics data.
    Controller->LoadSkin("Gray");
    EXPECT_EQ(Data->GUIBackgroundColor(), RGBHex(0xEBEDE9));

    const TKXSkin* skin = FindSkin("KXSkin");
    EXPECT_EQ(skin->NamedColorNames().size(), 38);
    // Only the two open palettes are listed. "crazy" is missing although AvailablePallet and
    // LoadSkin accept it.
    EXPECT_EQ(skin->PaletteNames(), QStringList({"Default", "Gray"}));
}

TEST_F(Skin, UnknownNamesGiveWhiteOrFalseAndLeaveTheAnswerAlone)
{
    Controller->LoadSkin("Default");
    // The form that returns the colour gives white for an unknown name. The forms with an output
    // argument return false and leave it untouched, which the odd starting values 1234 and 99 make
    // visible.
    EXPECT_EQ(Controller->GetSkinColor("NoSuchColour"), RGBHex(0xFFFFFF));
    int32_t c = 1234;
    EXPECT_FALSE(Controller->GetSkinColor("NoSuchColour", c));
    EXPECT_EQ(c, 1234);
    EXPECT_TRUE(Controller->GetSkinColor("Ribbon", "BackstageContainer", c));
    EXPECT_EQ(c, RGBHex(0xF8F6F6));
    EXPECT_TRUE(Controller->GetSkinColor("Ribbon", "BackstageContainer", "HeaderColor", c));
    EXPECT_EQ(c, RGBHex(0x699C36));
    // OnlineInformation yields the same colour as the container itself, HeaderColor one of its
    // own, and FrameColor below is not found at all.
    EXPECT_TRUE(Controller->GetSkinColor("Ribbon", "BackstageContainer", "OnlineInformation", c));
    EXPECT_EQ(c, RGBHex(0xF8F6F6));
    c = 99;
    EXPECT_FALSE(Controller->GetSkinColor("Ribbon", "BackstageContainer", "FrameColor", c));
    EXPECT_FALSE(Controller->GetSkinColor("ribbon", "BackstageContainer", c)) << "names match exactly";
    EXPECT_FALSE(Controller->GetSkinColor("Ribbon", "Nothing", c));
    EXPECT_EQ(c, 99);
}

TEST_F(Skin, PaletteNamesAreExactAndHandlersHearOnlyRealChanges)
{
    int calls = 0;
    Controller->RegisterSkinChangeHandler(this, "count", [&](TKXSkinController&) { ++calls; });
    // Same owner and same name as the line before, so this handler is not added. Had it run, the
    // count after the first load would be at least 100.
    Controller->RegisterSkinChangeHandler(this, "count", [&](TKXSkinController&) { calls += 100; });
    Controller->LoadSkin("Default");  // from none
    EXPECT_EQ(calls, 1) << "registered once";

    // The count rises only when the active palette changes: "default" falls back to the active
    // Default (1), Gray is new (2), Gray again is not (2), "Black" falls back to Default (3), and
    // the empty name stays there (3).
    const struct {
        const char* Asked;
        const char* Active;
        int Calls;  // after the call
    } steps[] = {{"default", "Default", 1},  // not a palette: Default again, only the case differs
                 {"Gray", "Gray", 2},        {"Gray", "Gray", 2},  // already active
                 {"Black", "Default", 3},    {"", "Default", 3}};
    for (const auto& s : steps) {
        // Cleared before each load, so a true afterwards shows that LoadSkin sets it even when the
        // palette stays the same and no handler is called.
        Controller->UpdateBackground = false;
        Controller->LoadSkin(s.Asked);
        EXPECT_EQ(Controller->ActiveColorPallet(), s.Active) << s.Asked;
        EXPECT_EQ(Stored(), s.Active) << s.Asked;
        EXPECT_EQ(calls, s.Calls) << s.Asked;
        EXPECT_TRUE(Controller->UpdateBackground) << s.Asked;
    }
    EXPECT_FALSE(Controller->AvailablePallet("default"));
    EXPECT_TRUE(Controller->AvailablePallet("crazy"));

    // A failing handler keeps the others informed.
    int later = 0;
    // Registered ahead of "after", so later reaching 1 shows that the exception neither stopped
    // the round nor left LoadSkin.
    Controller->RegisterSkinChangeHandler(&later, "fails", [](TKXSkinController&) { throw std::runtime_error("x"); });
    Controller->RegisterSkinChangeHandler(&later, "after", [&](TKXSkinController&) { ++later; });
    Controller->LoadSkin("Gray");
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(later, 1);
    Controller->UnregisterSkinChangeHandler(this, "count");
    Controller->LoadSkin("Default");
    EXPECT_EQ(calls, 4);
    // The removed handler stays at 4 while the remaining one counts on, from 1 to 2.
    EXPECT_EQ(later, 2);
}

TEST_F(Skin, TheHiddenPaletteDrawsEveryColourFromTheRandomTable)
{
    Controller->LoadSkin("crazy");
    EXPECT_EQ(Stored(), "crazy");
    EXPECT_EQ(Controller->ActiveColorPallet(), "crazy");
    // The five colours the hidden palette may draw from. The test asks only for membership, as the
    // draw itself is random.
    const std::set<int32_t> table = {RGBHex(0xFFFF00), RGBHex(0xFF0000), RGBHex(0x0000FF), RGBHex(0x008000),
                                     RGBHex(0x800080)};
    for (const QString& name : FindSkin("KXSkin")->NamedColorNames())
        EXPECT_TRUE(table.count(Controller->GetSkinColor(name))) << name.toStdString();
    int32_t c = 0;
    ASSERT_TRUE(Controller->GetSkinColor("Ribbon", "BackstageContainer", "HeaderColor", c));
    EXPECT_TRUE(table.count(c));
    // The colours stay random under another palette until the next start.
    Controller->LoadSkin("Gray");
    EXPECT_TRUE(table.count(Controller->GetSkinColor("GeneralText")));
}

TEST_F(Skin, WithoutTheSkinNothingIsLoadedAndColoursAreWhite)
{
    Controller.reset();
    UnregisterSkin("KXSkin");
    // Built after the skin was unregistered, so it finds none. Loading a palette then changes
    // neither the active name nor the settings.
    TKXSkinController none(Data.get());
    EXPECT_FALSE(none.BaseSkinLoaded());
    none.LoadSkin("Gray");
    EXPECT_EQ(none.ActiveColorPallet(), "");
    EXPECT_EQ(Stored(), "?");
    EXPECT_FALSE(none.AvailablePallet("crazy"));
    EXPECT_EQ(none.GetSkinColor("GeneralText"), RGBHex(0xFFFFFF));
    int32_t c = 5;
    EXPECT_FALSE(none.GetSkinColor("Ribbon", "BackstageContainer", c));
    EXPECT_EQ(Data->GUIBackgroundColor(), RGBHex(0xFFFFFF)) << "the lookup of a skin that is not there";
}

// Three stages of damage: JSON that breaks off, a skin without palettes, and a palette whose
// colour value is not hexadecimal.
TEST_F(Skin, ABrokenSkinTextIsRefused)
{
    EXPECT_ANY_THROW(TKXSkin::FromJson("{"));
    EXPECT_ANY_THROW(TKXSkin::FromJson(R"({"name":"X","palettes":[]})"));
    EXPECT_ANY_THROW(TKXSkin::FromJson(R"({"name":"X","palettes":[{"name":"P","colors":[{"name":"a","value":"#nothex"}]}]})"));
}

}  // namespace
}  // namespace kx
