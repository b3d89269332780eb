// The settings object: its stored keys inside a project stream, switches, unit
// texts, data folders, the units-of-measure templates (built-in and user files) and
// the export and report set-up singletons.
#include "document/KXSingletons.h"
#include "document/ObjectStreaming.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/document/ConfigFixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace kx::test {
namespace {

// Gives a key as the stream holds it: one byte with the length, then the characters.
// "Obj1.SaveVersion" has 16 characters, so the byte 16 goes in front. With that byte a search for
// "Obj1.UnitTemplate" cannot be satisfied by the longer key "Obj1.UnitTemplateStr". The length has
// to fit in one char.
QByteArray KeyBytes(const char* key)
{
    QByteArray b;
    b.append(char(qstrlen(key)));
    b.append(key);
    return b;
}

class SettingsObject : public ConfigFixture {};

TEST_F(SettingsObject, StoredKeysTravelAsObj1AndReadBack)
{
    // The project identification goes first into the stream and the settings second, which is why
    // the settings' keys carry the prefix "Obj1.".
    TProjectID& pid = AddAlternative();
    S().SaveVersion = "Kalorimax 5.1.341";
    S().SaveLanguage = "Eng";
    S().SaveVersionLog = ";Kalorimax 5.1.341";
    S().PhysSettingsFromBuildInTemplate(tutUS);
    S().CalcDone = true;  // streamable, never stored
    TMemoryStream stream;
    WriteObjectsToStream(stream, pid, S());
    const QByteArray bytes = stream.Bytes();
    for (const char* key : {"Obj1.SaveVersion", "Obj1.AutoCalc", "Obj1.UnitTemplate", "Obj1.muMassCO2Str"})
        EXPECT_TRUE(bytes.contains(KeyBytes(key))) << key;
    for (const char* key : {"Obj1.duSpecificHeatLoss", "Obj1.CalcDone", "Obj1.ChronoCalc", "Obj1.DesignModuleSelected"})
        EXPECT_FALSE(bytes.contains(KeyBytes(key))) << key;
    // Keys in declaration order.
    EXPECT_LT(bytes.indexOf("Obj1.SaveVersion"), bytes.indexOf("Obj1.AutoCalc"));
    EXPECT_LT(bytes.indexOf("Obj1.UnitTemplateStr"), bytes.indexOf("Obj1.puHeatStr"));

    // The read goes into new objects, so the values checked below come from the stream or from
    // construction, not from the settings that were written.
    TProjectID pid2;
    TKXSettings s2;
    TMemoryStream in(bytes);
    ReadObjectsFromStream(in, pid2, s2, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(",").toStdString();
    EXPECT_EQ(s2.SaveVersion, "Kalorimax 5.1.341");
    EXPECT_EQ(s2.SaveVersionLog, ";Kalorimax 5.1.341");
    EXPECT_EQ(s2.UnitTemplate, tutUS);
    EXPECT_EQ(s2.UnitTemplateStr, "tutUS");
    EXPECT_EQ(s2.euProcHeatStr, "lb");
    EXPECT_EQ(s2.puElectricityStr, "kW");
    EXPECT_FALSE(s2.CalcDone);
    EXPECT_FALSE(s2.AutoCalc);
    // AutoCalc is false after the read and true after clearing: ClearSettings sets its own default
    // and does not go back to the loaded value.
    s2.ClearSettings();
    EXPECT_TRUE(s2.AutoCalc);
}

TEST_F(SettingsObject, CommandLineSwitchesAndTheMainApplication)
{
    // The command line is shared by the whole process, so it is kept here and put back at the end.
    // The checks between are EXPECTs, which do not leave the test early and skip that step.
    const QStringList saved = CommandLine();
    // The switches come with "-" and with "/" and in different letter case, and each is
    // recognised. "-OldUI" works in reverse: it clears NewUICMD, which is true without it.
    SetCommandLine(QStringList{"kalorimax", "-xmlmod", "/QUANTTEST", "-OldUI", "-Beta"});
    S().ReadCommandLineSwitches();
    EXPECT_TRUE(KXAppContext().XMLModCMD());
    EXPECT_TRUE(S().XMLModCMD());
    EXPECT_TRUE(S().IsCalcAutoTest());
    EXPECT_FALSE(S().NewUICMD);
    EXPECT_TRUE(S().BetaversionCMD);
    EXPECT_FALSE(S().TestversionCMD);
    // A second read without switches must undo the first one, so the flags are computed anew on
    // each read and not only ever switched on.
    SetCommandLine(QStringList{"kalorimax"});
    S().ReadCommandLineSwitches();
    EXPECT_TRUE(S().NewUICMD);
    EXPECT_FALSE(KXAppContext().IsCalcAutoTest());

    // Opening the file for writing creates it, empty; the temporary QFile closes it at the end of
    // the statement. The constructor of TKXSettings picks MainApplication from the command line,
    // so a new object is made for each case: an existing .kmpx file or the switch -KMarkt gives
    // maKaloriMARKT, a .kmp that does not exist gives maKaloriMax.
    const QString project = Folder + "/plant.kmpx";
    QFile(project).open(QIODevice::WriteOnly);
    SetCommandLine(QStringList{"kalorimax", project});
    EXPECT_EQ(TKXSettings().MainApplication, maKaloriMARKT);
    SetCommandLine(QStringList{"kalorimax", Folder + "/missing.kmp"});
    EXPECT_EQ(TKXSettings().MainApplication, maKaloriMax);
    SetCommandLine(QStringList{"kalorimax", "-KMarkt"});
    EXPECT_EQ(TKXSettings().MainApplication, maKaloriMARKT);
    SetCommandLine(saved);
}

TEST_F(SettingsObject, UnitTextsVersionsAndModalReports)
{
    // The second argument picks the decoration: "[" gives a leading space and square brackets, ")"
    // the same with round ones, ":" appends a colon without a space, and an empty text returns the
    // bare unit.
    S().PhysSettingsFromBuildInTemplate(tutMW);
    EXPECT_EQ(S().GetPowerUnitStrByDemandType(dtCooling, "["), " [MW]");
    EXPECT_EQ(S().GetPowerUnitStrByDemandType(dtCooling, ":"), "MW:");
    EXPECT_EQ(S().GetPowerUnitStrByDemandType(dtCooling, ""), "MW");
    EXPECT_EQ(S().GetEnergyUnitStrByDemandType(dtProcHeat, ")"), " (MWh)");
    EXPECT_EQ(S().GetCo2UnitStr("["), " [tonne]");
    EXPECT_EQ(S().GetPowerUnitByDemandType(dtElectricity), KXConvType("MW"));
    // 7 is no demand type with a unit here; the answer is the id 0, not an exception.
    EXPECT_EQ(S().GetPowerUnitByDemandType(7), 0);
    EXPECT_EQ(S().ProductVersion(), "Kalorimax 5.1.341");
    EXPECT_EQ(S().ProductVersionMajorMinor(), "Kalorimax 5.1");
    EXPECT_EQ(S().LanguageExt(), "eng");

    // SetLanguage is static and leaves its result in the stored settings, which are read back
    // through Reg. For English the extension becomes "exe" and not "eng"; "jpn" is stored as it
    // is.
    TSettings::SetLanguage("ENG");
    EXPECT_EQ(Reg->AXReadString("Locales", "LocalizerExt", "", false), "exe");
    EXPECT_EQ(Reg->AXReadString("Locales", "ActiveLanguageName", "", false), "English");
    TSettings::SetLanguage("Deu");
    EXPECT_EQ(Reg->AXReadString("Locales", "ActiveLanguageName", "", false), "German");
    TSettings::SetLanguage("jpn");  // other codes leave the name alone
    EXPECT_EQ(Reg->AXReadString("Locales", "LocalizerExt", "", false), "jpn");
    EXPECT_EQ(Reg->AXReadString("Locales", "ActiveLanguageName", "", false), "German");
    EXPECT_EQ(TSettings::TEELanguageNumber("dan"), 5);
    EXPECT_EQ(TSettings::TEELanguageNumber("eng"), 0);
    // Assign raises even between two objects of the same class, so settings cannot be copied this
    // way.
    TKXSettings other;
    EXPECT_THROW(other.Assign(S()), EConvertError);

    S().Initialize();
    EXPECT_FALSE(S().ModalReports());
    // Nothing in this test has set ModalReports yet, but the key is already stored after
    // Initialize and the first query, with false as the value reported.
    EXPECT_TRUE(Raw("UI", "ModalReports").has_value());
    S().SetModalReports(true);
    EXPECT_TRUE(Reg->AXReadBoolean("UI", "ModalReports", false, false));
}

TEST_F(SettingsObject, DefaultDataFolders)
{
    // DefDataDirParts returns the language folder and the folder for the kind of data through its
    // last two parameters. The texts for German are its own; Danish and the unknown "fra" get the
    // English kind, and for "fra" the language part is empty.
    QString lang, kind;
    DefDataDirParts("deu", "efi", lang, kind);
    EXPECT_EQ(lang, "Deutch");
    EXPECT_EQ(kind, "Andere Daten");
    DefDataDirParts("dan", "pop", lang, kind);
    EXPECT_EQ(kind, "Other data");
    DefDataDirParts("fra", "ein", lang, kind);
    EXPECT_EQ(lang, "");
    EXPECT_EQ(kind, "Other data");

    // The folder for fuels has to exist before the query: DefDataDir returns the path under
    // DataDir only for a folder that is there, as the "eun" queries below show.
    const QString root = Folder + "/data/";
    QDir().mkpath(root + "English/Fuels");
    Reg->AXWriteString("Misc", "DataDir", root);
    EXPECT_EQ(S().DefDataDir("fut"), root + "English/Fuels");
    // Without its folder a kind of data starts in the user's work folder, the setting
    // "RootWorkDir" (made when it is missing), never in the home folder.
    const QString work = Folder + "/work";
    QDir().mkpath(work);
    Reg->AXWriteString("", "RootWorkDir", work);
    EXPECT_EQ(S().DefDataDir("eun"), work);
    Reg->AXWriteString("", "RootWorkDir", "");
    // With RootWorkDir empty, the folder is worked out by RootWorkDirFromReg. Both sides go
    // through cleanPath so that a trailing slash or a different spelling of the same path cannot
    // decide the comparison.
    const QString made = QDir::cleanPath(Reg->RootWorkDirFromReg());
    EXPECT_NE(made, QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(S().DefDataDir("eun"), made);
    // The base class knows no data folders and returns an empty text, even for the kind that
    // TKXSettings has just resolved.
    EXPECT_EQ(TSettings().DefDataDir("fut"), "");
}

TEST_F(SettingsObject, SkinsFallBackToTheFirst)
{
    // The position in this list is what ApplySkin and IndexOfStoredSkin work with. A name that is
    // stored but not in the list yields 0, the first skin, while a missing setting yields the
    // default at 8.
    const auto skins = FillSkinList();
    ASSERT_EQ(skins.size(), 10u);
    EXPECT_EQ(IndexOfStoredSkin(skins), 8);  // default Office2013White, written back
    EXPECT_EQ(Reg->AXReadString("UI", "SkinID", "", false), "Office2013White");
    Reg->AXWriteString("UI", "SkinID", "Unknown");
    EXPECT_EQ(IndexOfStoredSkin(skins), 0);
    QString applied;
    // The callback is global and refers to the local variable applied, so it must be cleared
    // before the test returns.
    OnApplySkin = [&](const QString& name, int32_t) { applied = name; };
    ApplySkin(skins, 3);  // "UseKXSkin" defaults to True: nothing happens
    EXPECT_EQ(applied, "");
    Reg->AXWriteBoolean("UI", "UseKXSkin", false);
    ApplySkin(skins, 3);
    EXPECT_EQ(applied, "Office2010Silver");
    // Applying a skin also stores its name: "Unknown" has been replaced by the skin at index 3.
    EXPECT_EQ(Reg->AXReadString("UI", "SkinID", "", false), "Office2010Silver");
    OnApplySkin = nullptr;
}

// --- units-of-measure templates ------------------------------------------------------

class UnitTemplates : public ConfigFixture {};

TEST_F(UnitTemplates, BuiltInTemplatesAndIds)
{
    S().PhysSettingsFromBuildInTemplate(tutkW);
    EXPECT_EQ(S().UnitTemplateStr, "tutkW");
    EXPECT_EQ(S().euHeatStr, "kWh");
    EXPECT_EQ(SettingsConvUnits()[scuPuHeat], KXConvType("kW"));
    S().euHeatStr = "SquareMeters";  // any known key resolves
    S().puHeatStr = "nonsense";      // an unknown one keeps the previous id
    // tutUserDefined brings no unit texts of its own. The call only resolves the present texts to
    // ids, so the template name stays "tutkW" and an edited text takes effect through its id.
    S().PhysSettingsFromBuildInTemplate(tutUserDefined);
    EXPECT_EQ(S().UnitTemplateStr, "tutkW");
    EXPECT_EQ(SettingsConvUnits()[scuEuHeat], KXConvType("SquareMeters"));
    EXPECT_EQ(SettingsConvUnits()[scuPuHeat], KXConvType("kW"));
    // Built-in names are found whatever their case; a name that is none of them counts as a user
    // template.
    EXPECT_EQ(TSettings::GetUnitTemplateFromStr("TUTus"), tutUS);
    EXPECT_EQ(TSettings::GetUnitTemplateFromStr("Mine"), tutUserDefined);
}

TEST_F(UnitTemplates, SwitchingTemplatesMarksTheProjectIdentification)
{
    TProjectID& pid = AddAlternative();
    S().PhysSettingsFromBuildInTemplate(tutMW);
    // The flag is cleared before each switch, so that what is read afterwards comes from that
    // switch alone. Going from MW to kW sets it, choosing kW again does not.
    pid.SetCalcChanged(false);
    S().PhysSettingsFromBuildInTemplate(tutkW);
    EXPECT_TRUE(pid.GetCalcChanged());
    pid.SetCalcChanged(false);
    S().PhysSettingsFromBuildInTemplate(tutkW);
    EXPECT_FALSE(pid.GetCalcChanged());
}

TEST_F(UnitTemplates, UserTemplateFileChangesOnlyItsLines)
{
    QDir().mkpath(UserTemplateFolder());
    QFile f(UserTemplateFolder() + "Heat in kW.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each line is a key, a semicolon and a unit. "junk" has no semicolon and is passed over, and
    // "PuCooling" matches no key because of its capital P; neither stops the read or raises an
    // error.
    f.write("puHeat;kW\r\nPuCooling;kW\r\njunk\r\n");
    f.close();
    S().PhysSettingsFromBuildInTemplate(tutMW);
    Reg->AXWriteString("PhysUnits", "TemplateName", "Heat in kW");
    S().InitProjectTemplate();
    EXPECT_EQ(S().puHeatStr, "kW");
    EXPECT_EQ(S().puCoolingStr, "MW");  // keys are case-sensitive
    EXPECT_EQ(S().euHeatStr, "MWh");
    EXPECT_EQ(S().UnitTemplate, tutUserDefined);
    EXPECT_EQ(S().UnitTemplateStr, "Heat in kW");
    // The three empty entries stand for the built-in templates, so the list position equals the
    // template index and the first user file is number 3.
    EXPECT_EQ(S().TemplateFilesStringList, QStringList({"", "", "", "Heat in kW"}));
    EXPECT_EQ(S().GetProjectTemplateIndex(), 3);
    EXPECT_EQ(S().GetApplicationTemplateIndex(), 3);

    // A missing file changes nothing at all.
    S().ReadPhysSettingsFromFile("Gone");
    EXPECT_EQ(S().puHeatStr, "kW");
}

TEST_F(UnitTemplates, WrittenTemplatesReadBackAndUnsafeNamesAreRefused)
{
    S().PhysSettingsFromBuildInTemplate(tutUS);
    S().WritePhysSettingsToFile("US copy");
    // The MW template is put in between, so a read that did nothing would leave MW texts and fail
    // the comparison with the fresh US object below.
    S().PhysSettingsFromBuildInTemplate(tutMW);
    S().ReadPhysSettingsFromFile("US copy");
    TSettings us;
    us.PhysSettingsFromBuildInTemplate(tutUS);
    for (int32_t i = 0; i < scuCount; ++i)
        EXPECT_EQ(S().UnitString(TSettingsConvUnit(i)), us.UnitString(TSettingsConvUnit(i))) << i;
    EXPECT_EQ(S().euFuelStr, "MMBtu");

    // A template name becomes part of a file name in the user's template folder, so separators,
    // "..", and empty or blank names are refused. Writing and reading both raise EInOutError for
    // them.
    for (const char* bad : {"../evil", "a/b", "a\\b", "..", "", " "}) {
        EXPECT_FALSE(IsValidUserTemplateName(QString::fromUtf8(bad))) << bad;
        EXPECT_THROW(S().WritePhysSettingsToFile(QString::fromUtf8(bad)), EInOutError) << bad;
        EXPECT_THROW(S().ReadPhysSettingsFromFile(QString::fromUtf8(bad)), EInOutError) << bad;
    }
    EXPECT_FALSE(QFile::exists(UserTemplateFolder() + "../evil.txt"));
    EXPECT_TRUE(IsValidUserTemplateName("Plant 2 (kW)"));
}

TEST_F(UnitTemplates, StoredNamesCompareWithoutCaseInTheListButExactlyForTheApplication)
{
    Reg->AXWriteString("PhysUnits", "TemplateName", "TUTKW");
    // The stored "TUTKW" is matched without regard to case for the selection list, giving 1, while
    // the application's index needs the exact "tutkW" and gives -1.
    EXPECT_EQ(S().PopulatecbSelectTemplate(""), 1);
    EXPECT_EQ(S().GetApplicationTemplateIndex(), -1);
    ASSERT_EQ(SelectTemplateItems().size(), 3u);
    EXPECT_EQ(SelectTemplateItems()[1].Text, "SI-units kW/kWh");

    // A default template whose file is gone: a new project takes the MW template.
    Reg->AXWriteString("PhysUnits", "TemplateName", "Vanished");
    S().InitProjectTemplate();
    EXPECT_EQ(S().UnitTemplate, tutMW);
    EXPECT_EQ(S().puHeatStr, "MW");

    // Index 2 is a built-in template, so the name comes from the template and the text passed is
    // not used. Index 4 below lies past the three built-in ones, and there the text becomes the
    // template name.
    S().UpdateDefaultPhysTemplate(2, "ignored");
    EXPECT_EQ(Reg->AXReadString("PhysUnits", "TemplateName", "", false), "tutUS");
    EXPECT_EQ(S().DefaultUnitTemplate, tutUS);
    S().UpdateProjectPhysTemplate(4, "Mine");
    EXPECT_EQ(S().UnitTemplateStr, "Mine");
    EXPECT_EQ(S().UnitTemplate, tutUserDefined);
}

// --- export and report set-up ----------------------------------------------------------

TEST(SetupSingletons, ConstructingAgainResetsTheSameObject)
{
    TExportConfig& a = TExportConfig::Construct();
    a.DataListSeparator = QLatin1Char(',');
    a.DataResolution = rHour;
    a.FromNodeFlag = true;
    // a and b refer to one object, so this call also resets what a shows. FromNodeFlag is the
    // exception checked here: it keeps the true set before.
    TExportConfig& b = TExportConfig::Construct();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&ExportConfig(), &b);
    EXPECT_EQ(b.DataListSeparator, QLatin1Char(';'));
    EXPECT_EQ(b.GetDataResolution(), rMonth);
    EXPECT_EQ(b.GetDataDestination(), ddClipboard);
    EXPECT_TRUE(b.FromNodeFlag);
    EXPECT_EQ(b.DecimalChar, FormatSettings().DecimalSeparator);

    TReportSetupConfig& r = TReportSetupConfig::Construct();
    r.FuelIndex = 3;
    r.ShowNPVFlag = r.ShowIRRFlag = r.ShowNPV_IRRWarningFlag = false;
    TReportSetupConfig& r2 = TReportSetupConfig::Construct();  // a project load
    EXPECT_EQ(&r, &r2);
    EXPECT_EQ(r2.FuelIndex, 0);
    EXPECT_TRUE(r2.ShowNPVFlag && r2.ShowIRRFlag && r2.ShowNPV_IRRWarningFlag);
}

}  // namespace
}  // namespace kx::test
