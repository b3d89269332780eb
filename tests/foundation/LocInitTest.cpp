/*
 * Checks which language extension a system locale maps to, and when that extension is written to
 * the settings. The registry object gets its own store in a temporary folder before
 * InitLocalization runs, so the test can read back what that call left there. An extension already
 * stored takes precedence over the locale.
 */
#include "foundation/KXVerRegDM.h"
#include "foundation/LocInit.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

TEST(LocInit, SystemLanguageExtension)
{
    // Swedish and the C locale have no extension of their own here and fall back to "EXE", the one
    // English uses.
    const std::pair<QLocale::Language, const char*> cases[] = {{QLocale::Danish, "DAN"},  {QLocale::German, "DEU"},
                                                               {QLocale::French, "FRA"},  {QLocale::English, "EXE"},
                                                               {QLocale::Swedish, "EXE"}, {QLocale::C, "EXE"}};
    for (const auto& [language, ext] : cases)
        EXPECT_EQ(GetSystemLanguageExt(QLocale(language)), ext) << QLocale::languageToString(language).toStdString();
}

TEST(LocInit, EmptyExtensionIsDerivedAndStored)
{
    TRegistryStore store(test::NewTempFolder("loc") + "/s.kxreg");
    TKXVerReg reg;
    reg.SetStore(&store);
    const QString key = "\\Software\\QEL\\Kalorimax\\5.1\\Locales";

    auto localizer = InitLocalization(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(store.ReadValue(key, "LocalizerExt")->Text, "DEU");
    EXPECT_EQ(localizer->RegistryKey(), key);
    EXPECT_EQ(localizer->ActiveExtension(), "DEU");
    EXPECT_TRUE(TLocalizer::LanguageFileName("DEU").endsWith("/kx_tests_foundation.DEU"));

    // A stored choice is kept whatever the system language is.
    reg.AXWriteString("Locales", "LocalizerExt", "DAN");
    localizer = InitLocalization(QLocale(QLocale::French));
    EXPECT_EQ(store.ReadValue(key, "LocalizerExt")->Text, "DAN");
    EXPECT_FALSE(localizer->Apply());  // no such language file: the built-in texts stay
}

}  // namespace
}  // namespace kx
