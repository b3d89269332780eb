/*
 * Holds the process-wide settings object and keeps three views of the units of measure in step:
 * the template, the unit strings it sets, and the conversion ids resolved from those strings. A
 * template, built in or read from a user file, first fills the unit strings. SetConversionUnits
 * then turns them into the shared id array and marks the project calculation as changed if an id
 * moved. InitProjectTemplate runs this whole chain for the template name stored in the registry.
 * The selection list is shared too, so it must be filled by PopulatecbSelectTemplate before an
 * index into it means anything. The rest reads switches, language, version texts and skins, mostly
 * through QELVerReg and KXAppContext.
 */
#include "document/Setting.h"

#include "document/ProjectIDDataCalc.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "platform/files/WholeFile.h"
#include "platform/systools/ParallelFor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TSettings, TPersistent)

void TSettings::DeclareProperties(TPropertyDecl<TSettings>& p)
{
    // The template's kind and name are declared together with the unit strings, so a project
    // carries its units itself and does not depend on a user template file being present. The
    // conversion ids are not declared here; SetConversionUnits derives them from the strings.
    p.Prop("SaveVersion", &TSettings::SaveVersion);
    p.Prop("SaveLanguage", &TSettings::SaveLanguage);
    p.Prop("AutoCalc", &TSettings::AutoCalc);
    p.Prop("SaveVersionLog", &TSettings::SaveVersionLog);
    p.Prop("UnitTemplate", &TSettings::UnitTemplate);
    p.Prop("UnitTemplateStr", &TSettings::UnitTemplateStr);
    p.Prop("puHeatStr", &TSettings::puHeatStr);
    p.Prop("puProcHeatStr", &TSettings::puProcHeatStr);
    p.Prop("puCoolingStr", &TSettings::puCoolingStr);
    p.Prop("puElectricityStr", &TSettings::puElectricityStr);
    p.Prop("puFuelStr", &TSettings::puFuelStr);
    p.Prop("euHeatStr", &TSettings::euHeatStr);
    p.Prop("euProcHeatStr", &TSettings::euProcHeatStr);
    p.Prop("euCoolingStr", &TSettings::euCoolingStr);
    p.Prop("euElectricityStr", &TSettings::euElectricityStr);
    p.Prop("euFuelStr", &TSettings::euFuelStr);
    p.Prop("pruPressureStr", &TSettings::pruPressureStr);
    p.Prop("prguPressureGradientStr", &TSettings::prguPressureGradientStr);
    p.Prop("duDiameterStr", &TSettings::duDiameterStr);
    p.Prop("cuSpecificHeatLossStr", &TSettings::cuSpecificHeatLossStr);
    p.Prop("duLargeStr", &TSettings::duLargeStr);
    p.Prop("duSmallStr", &TSettings::duSmallStr);
    p.Prop("auAreaStr", &TSettings::auAreaStr);
    p.Prop("tuTemperatureStr", &TSettings::tuTemperatureStr);
    p.Prop("vuVolumeStr", &TSettings::vuVolumeStr);
    p.Prop("veuVelocityStr", &TSettings::veuVelocityStr);
    p.Prop("CuConductivityStr", &TSettings::CuConductivityStr);
    p.Prop("muMassCO2Str", &TSettings::muMassCO2Str);
    p.Prop("duSpecificHeatLoss", &TSettings::duSpecificHeatLoss);
    p.Prop("CalcDone", &TSettings::CalcDone).Stored(false);
    p.Prop("EnergyConversionCalculated", &TSettings::EnergyConversionCalculated).Stored(false);
    p.Prop("ChronoCalc", &TSettings::ChronoCalc).Stored(false);
    p.Prop("GraphSpotY_axis", &TSettings::GraphSpotY_axis).Stored(false);
    p.Prop("GraphSpotY_axisMin", &TSettings::GraphSpotY_axisMin).Stored(false);
}

// The array starts zeroed, so a slot reads 0 until SetConversionUnits has resolved its unit string
// for the first time.
TSettingsConvUnits& SettingsConvUnits()
{
    static TSettingsConvUnits ids{};
    return ids;
}

// PopulatecbSelectTemplate clears and refills this list, so references to its items do not survive
// that call.
std::vector<TTemplateItem>& SelectTemplateItems()
{
    static std::vector<TTemplateItem> items;
    return items;
}

// The test for ".." applies anywhere in the name, so "a..b" is refused while "Plant 1.2" passes.
// Control characters are those below 0x20 and 0x7F.
bool IsValidUserTemplateName(const QString& Name)
{
    if (Name.trimmed().isEmpty() || Name == QLatin1String(".") || Name.contains(QLatin1String(".."))) return false;
    for (QChar c : Name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// The result ends with a slash, which lets TemplateFileName append the name directly.
QString UserTemplateFolder()
{
    return QELVerReg()->AppDataPath() + QStringLiteral("/PhysicalTemplatesUserDef/");
}

TSettings::TSettings()
{
    InitKXConvUnits();
    // The trading module is the main application when asked for, or when the
    // program was started on one of its project files.
    if (FindCmdLineSwitch(QStringLiteral("kmarkt"))) {
        MainApplication = maKaloriMARKT;
    } else if (ParamCount() >= 1) {
        const QString last = ParamStr(ParamCount());
        if (QFileInfo::exists(last) && last.contains(QLatin1String(".kmp"))) MainApplication = maKaloriMARKT;
    }
}

TSettings::~TSettings() = default;

QString TSettings::DefDataDir(const QString&) const { return QString(); }

void TSettings::AssignTo(TPersistent& dest) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), dest.ClassName()));
}

// AutoCalc becomes true here although a newly constructed object starts with false. Unit strings,
// template and process flags keep their values.
void TSettings::ClearSettings()
{
    CalcDone = false;
    AutoCalc = true;
    EnergyConversionCalculated = true;
    ChronoCalc = true;
}

void TSettings::Initialize()
{
    FModalReports = QELVerReg()->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("ModalReports"), false, true);
    // The empty name makes the list take the stored default template. This sets UnitTemplate and
    // UnitTemplateStr but loads no unit strings; InitProjectTemplate does that.
    PopulatecbSelectTemplate(QString());
}

void TSettings::SetModalReports(bool Value)
{
    // The registry is written only when the value differs from the one held, so Initialize should
    // have loaded the stored value before this is called.
    if (Value != FModalReports) QELVerReg()->AXWriteBoolean(QStringLiteral("UI"), QStringLiteral("ModalReports"), Value);
    FModalReports = Value;
}

// These accessors keep no copy in the object, so every TSettings instance sees the same flags.
bool TSettings::XMLModCMD() const { return KXAppContext().XMLModCMD(); }
void TSettings::SetXMLModCMD(bool Value) { KXAppContext().SetXMLModCMD(Value); }
bool TSettings::QuantTestCMD() const { return KXAppContext().QuantTestCMD(); }
void TSettings::SetQuantTestCMD(bool Value) { KXAppContext().SetQuantTestCMD(Value); }
bool TSettings::TestCalcCMD() const { return KXAppContext().TestCalcCMD(); }
void TSettings::SetTestCalcCMD(bool Value) { KXAppContext().SetTestCalcCMD(Value); }
bool TSettings::IsCalcAutoTest() const { return KXAppContext().IsCalcAutoTest(); }

// Each flag is assigned whether or not its switch is present, so calling this again overwrites
// values set in between.
void TSettings::ReadCommandLineSwitches()
{
    auto has = [](const char* name) { return FindCmdLineSwitch(QString::fromLatin1(name)); };
    TestversionCMD = has("Test");
    BetaversionCMD = has("Beta");
    MoreStartBlocksCMD = has("MoreStartBlocks");
    DebugversionCMD = has("Debug");
    ZEPUCMD = has("ZEPU");
    SetXMLModCMD(has("XMLMod"));
    // The new interface is the default: this flag is true unless "OldUI" is given, although the
    // member itself starts as false.
    NewUICMD = !has("OldUI");
    DevRibbonCMD = has("DevRibbon");
    // Either switch turns the flag on.
    SetQuantTestCMD(has("QuantTest") || has("FromQuantTester"));
    SetTestCalcCMD(has("TestCalc"));
}

QString TSettings::ProductVersion() const
{
    TQELVerReg* reg = QELVerReg();
    return reg->ExefileProductName() + QLatin1Char(' ') + reg->ExefileVersion();
}

QString TSettings::ProductVersionMajorMinor() const
{
    const QStringList parts = QELVerReg()->ExefileVersion().split(QLatin1Char('.'));
    const QString name = MainApplication == maKaloriMARKT ? QStringLiteral("KaloriMARKT") : QStringLiteral("Kalorimax");
    return name + QLatin1Char(' ') + parts.value(0) + QLatin1Char('.') + parts.value(1);
}

QString TSettings::GetProjectFileName() const { return KXAppContext().GetProjectFileName(); }

// Without a loaded translation the source text itself comes back, so the result is "eng".
QString TSettings::LanguageExt()
{
    // The language files translate this text into their own code.
    return QCoreApplication::translate("Setting", "Eng").toLower();
}

// The comparison is case-sensitive and expects lower-case codes as LanguageExt returns them.
// English and unknown codes both give 0.
int32_t TSettings::TEELanguageNumber(const QString& Ext)
{
    if (Ext == QLatin1String("jpn")) return 15;
    if (Ext == QLatin1String("deu")) return 8;
    if (Ext == QLatin1String("dan")) return 5;
    if (Ext == QLatin1String("fra")) return 7;
    return 0;
}

void TSettings::SetLanguage(const QString& Ext)
{
    QString ext = Ext;
    // English is recorded under the extension "exe", so "ENG" and "eng" are both stored as "exe".
    // Other codes are stored with the case they were passed in.
    if (ext.compare(QLatin1String("eng"), Qt::CaseInsensitive) == 0) ext = QStringLiteral("exe");
    TQELVerReg* reg = QELVerReg();
    const QString section = QStringLiteral("Locales");
    reg->AXWriteString(section, QStringLiteral("LocalizerExt"), ext);
    const QString lower = ext.toLower();
    QString name;
    if (lower == QLatin1String("exe")) name = QStringLiteral("English");
    else if (lower == QLatin1String("dan")) name = QStringLiteral("Danish");
    else if (lower == QLatin1String("deu")) name = QStringLiteral("German");
    else if (lower == QLatin1String("fra")) name = QStringLiteral("French");
    // A code without a name in the list above leaves the stored language name as it was; only the
    // extension changes.
    if (!name.isEmpty()) reg->AXWriteString(section, QStringLiteral("ActiveLanguageName"), name);
}

// Either bracket of a pair selects the enclosed form with a leading space: "MWh" with "[" or "]"
// gives " [MWh]". Other text is appended unchanged, so "MWh" with "/h" gives "MWh/h".
QString TSettings::DecorateUnit(const QString& Key, const QString& AstrAdd)
{
    if (AstrAdd.isEmpty()) return Key;
    if (AstrAdd == QLatin1String("[") || AstrAdd == QLatin1String("]")) return QStringLiteral(" [") + Key + ']';
    if (AstrAdd == QLatin1String("(") || AstrAdd == QLatin1String(")")) return QStringLiteral(" (") + Key + ')';
    return Key + AstrAdd;
}

namespace {
// The unit getters answer from the process-wide object even when called on another instance.
// Before that object is set, the instance itself is used, so they also work during start-up.
const TSettings& Global(const TSettings& self)
{
    const TSettings* s = Settings();
    return s ? *s : self;
}
}  // namespace

QString TSettings::GetEnergyUnitStrByDemandType(TDemandType ADemType, const QString& AstrAdd) const
{
    // The result is the unit key as stored in the unit string, such as "MMBtu", not a translated
    // text.
    const TSettings& s = Global(*this);
    QString key;
    switch (ADemType) {
        case dtHeat: key = s.euHeatStr; break;
        case dtElectricity: key = s.euElectricityStr; break;
        case dtCooling: key = s.euCoolingStr; break;
        case dtProcHeat: key = s.euProcHeatStr; break;
    }
    return DecorateUnit(key, AstrAdd);
}

QString TSettings::GetPowerUnitStrByDemandType(TDemandType ADemType, const QString& AstrAdd) const
{
    const TSettings& s = Global(*this);
    QString key;
    switch (ADemType) {
        case dtHeat: key = s.puHeatStr; break;
        case dtElectricity: key = s.puElectricityStr; break;
        case dtCooling: key = s.puCoolingStr; break;
        case dtProcHeat: key = s.puProcHeatStr; break;
    }
    return DecorateUnit(key, AstrAdd);
}

QString TSettings::GetEnergyUnitFuelStr(const QString& AstrAdd) const { return DecorateUnit(Global(*this).euFuelStr, AstrAdd); }

QString TSettings::GetCo2UnitStr(const QString& AstrAdd) const { return UnitDisplayText(muMassCO2Str, AstrAdd); }

// Takes a plain integer because values outside the four demand kinds are allowed and give 0. The
// ids are those of the last SetConversionUnits call, not looked up from this object's strings.
TConvType TSettings::GetPowerUnitByDemandType(int32_t ADemType) const
{
    const TSettingsConvUnits& ids = SettingsConvUnits();
    switch (ADemType) {
        case dtHeat: return ids[scuPuHeat];
        case dtElectricity: return ids[scuPuElectricity];
        case dtCooling: return ids[scuPuCooling];
        case dtProcHeat: return ids[scuPuProcHeat];
        default: return 0;
    }
}

TConvType TSettings::GetGlobalDefaultFuelPowerUnit() const { return KXConvType(QStringLiteral("MW")); }

// --- units-of-measure templates ---------------------------------------------------------

namespace {
// The position is the TUnitTemplate value, so both must keep the same order. The names are written
// to the registry and to projects; renaming one would turn stored references to it into
// user-defined templates.
const char* const KTemplateNames[] = {"tutMW", "tutkW", "tutUS", "tutUserDefined"};
// QT_TRANSLATE_NOOP only marks these texts for the translation tools. PopulatecbSelectTemplate
// translates them when it builds the list, so they follow the language active at that time.
const char* const KBuiltInTexts[] = {QT_TRANSLATE_NOOP("Setting", "SI-units MW/MWh"),
                                     QT_TRANSLATE_NOOP("Setting", "SI-units kW/kWh"),
                                     QT_TRANSLATE_NOOP("Setting", "US-units")};

// One unit string, given as a pointer to member, with its value in each built-in template. Values
// is indexed by TUnitTemplate and has no entry for tutUserDefined.
struct TTemplateRow {
    QString TSettings::*Field;
    const char* Values[3];  // tutMW, tutkW, tutUS
};
// A unit string missing from this table keeps its former value when a built-in template is
// applied. The US column mixes systems on purpose of its entries: heat is in MMBtu, while
// electricity stays in MWh.
const TTemplateRow KBuiltIn[] = {
    {&TSettings::euHeatStr, {"MWh", "kWh", "MMBtu"}},
    {&TSettings::euProcHeatStr, {"MWh", "kWh", "lb"}},
    {&TSettings::euCoolingStr, {"MWh", "kWh", "Ton-Hour"}},
    {&TSettings::euElectricityStr, {"MWh", "kWh", "MWh"}},
    {&TSettings::euFuelStr, {"MWh", "kWh", "MMBtu"}},
    {&TSettings::puHeatStr, {"MW", "kW", "MMBtu/h"}},
    {&TSettings::puProcHeatStr, {"MW", "kW", "lb/h"}},
    {&TSettings::puCoolingStr, {"MW", "kW", "Ton"}},
    {&TSettings::puElectricityStr, {"MW", "kW", "kW"}},
    {&TSettings::puFuelStr, {"MW", "kW", "MMBtu/h"}},
    {&TSettings::pruPressureStr, {"bar", "bar", "psi"}},
    {&TSettings::prguPressureGradientStr, {"pascalPerMeter", "pascalPerMeter", "psiperFeet"}},
    {&TSettings::duDiameterStr, {"Millimeters", "Millimeters", "Inches"}},
    {&TSettings::cuSpecificHeatLossStr, {"W/(m*K)", "W/(m*K)", "Btu/(h*ft*F)"}},
    {&TSettings::tuTemperatureStr, {"Celsius", "Celsius", "Fahrenheit"}},
    {&TSettings::duSmallStr, {"Millimeters", "Millimeters", "Inches"}},
    {&TSettings::duLargeStr, {"Meters", "Meters", "Feet"}},
    {&TSettings::auAreaStr, {"SquareMeters", "SquareMeters", "SquareFeet"}},
    {&TSettings::vuVolumeStr, {"CubicMeters", "CubicMeters", "CubicFeet"}},
    {&TSettings::veuVelocityStr, {"m/s", "m/s", "m/s"}},
    {&TSettings::CuConductivityStr, {"W/(m*K)", "W/(m*K)", "Btu/(h*ft*F)"}},
    {&TSettings::muMassCO2Str, {"MetricTons", "MetricTons", "Pounds"}},
};

// The keys of a user template file and the unit strings they set.
struct TFileKey {
    // This is the text before the semicolon in the file and is matched with case.
    const char* Key;
    QString TSettings::*Field;
};
// Reading and writing share this table, so what is saved can be read back. Some keys differ from
// the member names, such as "vuVolumen" and "diLarge"; they are the file format, and changing one
// makes that line in existing files be ignored.
const TFileKey KFileKeys[] = {
    {"euHeat", &TSettings::euHeatStr},
    {"euProcHeat", &TSettings::euProcHeatStr},
    {"euCooling", &TSettings::euCoolingStr},
    {"euElectricity", &TSettings::euElectricityStr},
    {"euFuel", &TSettings::euFuelStr},
    {"puHeat", &TSettings::puHeatStr},
    {"puProcHeat", &TSettings::puProcHeatStr},
    {"puCooling", &TSettings::puCoolingStr},
    {"puElectricity", &TSettings::puElectricityStr},
    {"puFuel", &TSettings::puFuelStr},
    {"tuTemperature", &TSettings::tuTemperatureStr},
    {"vuVolumen", &TSettings::vuVolumeStr},
    {"auArea", &TSettings::auAreaStr},
    {"diLarge", &TSettings::duLargeStr},
    {"diSmall", &TSettings::duSmallStr},
    {"veuVelocity", &TSettings::veuVelocityStr},
    {"cuConductivity", &TSettings::CuConductivityStr},
    {"muMassCO2", &TSettings::muMassCO2Str},
    {"pruPressure", &TSettings::pruPressureStr},
    {"prugPressureGradient", &TSettings::prguPressureGradientStr},
    {"duDiameter", &TSettings::duDiameterStr},
    {"cuSpecificHeatLoss", &TSettings::cuSpecificHeatLossStr},
};

// Reading and writing both get their path here, so a refused name throws before any file is
// touched.
QString TemplateFileName(const QString& Name)
{
    if (!IsValidUserTemplateName(Name))
        throw EInOutError(QStringLiteral("Invalid template name: \"%1\"").arg(Name));
    return UserTemplateFolder() + Name + QStringLiteral(".txt");
}
}  // namespace

QString& TSettings::UnitString(TSettingsConvUnit Slot)
{
    // The order must match TSettingsConvUnit entry by entry, since Slot is used directly as the
    // index. A swapped pair would still compile but resolve a unit into the wrong slot. The two
    // fuel strings have no slot, so a change to them alone alters no id.
    static QString TSettings::*const fields[scuCount] = {
        &TSettings::puHeatStr,        &TSettings::puProcHeatStr,         &TSettings::puCoolingStr,
        &TSettings::puElectricityStr, &TSettings::euHeatStr,             &TSettings::euProcHeatStr,
        &TSettings::euCoolingStr,     &TSettings::euElectricityStr,      &TSettings::pruPressureStr,
        &TSettings::prguPressureGradientStr, &TSettings::duDiameterStr,  &TSettings::cuSpecificHeatLossStr,
        &TSettings::duLargeStr,       &TSettings::duSmallStr,            &TSettings::auAreaStr,
        &TSettings::tuTemperatureStr, &TSettings::vuVolumeStr,           &TSettings::veuVelocityStr,
        &TSettings::CuConductivityStr, &TSettings::muMassCO2Str};
    // Slot must be below scuCount; it is not checked. The reference gives direct access to the
    // member, so writing through it needs a following SetConversionUnits call.
    return this->*fields[Slot];
}

// Only the three built-in names are compared, ignoring case. Any other text, an empty one
// included, counts as user-defined.
TUnitTemplate TSettings::GetUnitTemplateFromStr(const QString& ATemplateStr)
{
    for (int i = 0; i < 3; ++i)
        if (ATemplateStr.compare(QLatin1String(KTemplateNames[i]), Qt::CaseInsensitive) == 0) return TUnitTemplate(i);
    return tutUserDefined;
}

QString TSettings::TemplateName(TUnitTemplate T) { return QString::fromLatin1(KTemplateNames[T]); }

void TSettings::PhysSettingsFromBuildInTemplate(TUnitTemplate ATemplate)
{
    // For tutUserDefined the strings are left alone, as the table has only three columns and index
    // 3 would lie outside it. The call then only resolves the current strings again.
    if (ATemplate != tutUserDefined) {
        UnitTemplate = ATemplate;
        for (const TTemplateRow& row : KBuiltIn) this->*row.Field = QString::fromLatin1(row.Values[ATemplate]);
        UnitTemplateStr = TemplateName(ATemplate);
    }
    SetConversionUnits();
}

void TSettings::ReadPhysSettingsFromFile(const QString& AFileName)
{
    const QString fileName = TemplateFileName(AFileName);
    QFile f(fileName);
    // A missing file is not an error: the unit strings and the ids stay as they were. A file that
    // exists but cannot be opened throws.
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    // The system's default code page: UTF-8 here, Windows-1252 for older files.
    const QByteArray bytes = f.readAll();
    // The decoder converts only when its result is assigned to the QString, so hasError has to be
    // asked after that line. One invalid sequence makes the whole file be read again as Latin-1,
    // where each byte is a character and decoding cannot fail.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        QString line = rawLine;
        // Splitting at the line feed and dropping a trailing carriage return accepts both kinds of
        // line ending.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList fields = line.split(QLatin1Char(';'));
        // Lines without a semicolon are skipped, and text after a second one is ignored.
        // "euHeat;MWh" sets euHeatStr to "MWh". Unknown keys are passed over, a repeated key takes
        // its last value, and a key that is absent keeps the string from before.
        if (fields.size() < 2) continue;
        for (const TFileKey& k : KFileKeys)
            if (fields[0] == QLatin1String(k.Key)) {
                this->*k.Field = fields[1];
                break;
            }
    }
    SetConversionUnits();
}

void TSettings::WritePhysSettingsToFile(const QString& AName) const
{
    const QString fileName = TemplateFileName(AName);
    // The folder may not exist before the first user template is saved.
    QDir().mkpath(UserTemplateFolder());
    QString text;
    for (const TFileKey& k : KFileKeys) text += QLatin1String(k.Key) + QLatin1Char(';') + this->*k.Field + QStringLiteral("\r\n");
    WriteWholeFile(fileName, text.toUtf8());
}

// Rebuilds the selection list and returns the position of the named template, or -1 if it is not
// found. An empty name stands for the stored default, which then also becomes UnitTemplateStr;
// with a given name only UnitTemplate changes. Unit strings are not loaded in either case.
int32_t TSettings::PopulatecbSelectTemplate(const QString& ATemplateName)
{
    int32_t result = -1;
    QString name = ATemplateName;
    if (name.isEmpty()) {
        name = QELVerReg()->AXReadString(QStringLiteral("PhysUnits"), QStringLiteral("TemplateName"), QStringLiteral("tutMW"), true);
        UnitTemplateStr = name;
    }
    UnitTemplate = GetUnitTemplateFromStr(name);
    auto& items = SelectTemplateItems();
    items.clear();
    TemplateFilesStringList.clear();
    // Both lists get an entry for each built-in template, so the same index addresses both and the
    // first user template is at 3.
    for (int i = 0; i < 3; ++i) {
        items.push_back({QCoreApplication::translate("Setting", KBuiltInTexts[i]), QString()});
        if (name.compare(QLatin1String(KTemplateNames[i]), Qt::CaseInsensitive) == 0) result = i;
        TemplateFilesStringList.append(QString());
    }
    try {
        const QDir dir(UserTemplateFolder());
        const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Unsorted);
        for (const QString& file : files) {
            // Only the last extension is removed, so "Plant.v2.txt" is listed as "Plant.v2", the
            // name TemplateFileName turns back into the same file.
            const QString base = QFileInfo(file).completeBaseName();
            if (base.isEmpty()) continue;
            TemplateFilesStringList.append(base);
            items.push_back({base, base});
            // The item was just appended, so its index is the size less one: the first user
            // template gives 4 - 1 = 3.
            if (name.compare(base, Qt::CaseInsensitive) == 0) result = int32_t(items.size()) - 1;
        }
    } catch (const std::exception&) {
        // An unreadable template folder leaves the built-in templates.
    }
    return result;
}

void TSettings::InitProjectTemplate()
{
    const int32_t index = PopulatecbSelectTemplate(QString());
    QString name;
    // Indexes 0 to 2 are the built-in templates in enum order; higher ones are user files. Both 0
    // and -1 end in the MW branch.
    if (index > 2) {
        name = SelectTemplateItems()[size_t(index)].TemplateName;
        try {
            ReadPhysSettingsFromFile(name);
        } catch (const std::exception&) {
            PhysSettingsFromBuildInTemplate(tutkW);
        }
    } else if (index == 1) {
        PhysSettingsFromBuildInTemplate(tutkW);
    } else if (index == 2) {
        PhysSettingsFromBuildInTemplate(tutUS);
    } else {
        PhysSettingsFromBuildInTemplate(tutMW);
    }
    // Reading a user file sets only strings and ids, so the template's name and kind are recorded
    // here for that case. For -1 this replaces the name that was not found with "tutMW".
    UpdateProjectPhysTemplate(index, name);
}

// A built-in template's enum value is its list position. A user template is searched by name,
// which needs a filled list; without a match the result is -1.
int32_t TSettings::GetProjectTemplateIndex() const
{
    if (UnitTemplate != tutUserDefined) return UnitTemplate;
    const auto& items = SelectTemplateItems();
    for (int32_t i = int32_t(items.size()) - 1; i >= 0; --i)
        if (items[size_t(i)].Text == UnitTemplateStr) return i;
    return -1;
}

// Reads the stored default afresh, so the result can differ from the template of the open project.
int32_t TSettings::GetApplicationTemplateIndex()
{
    const QString name =
        QELVerReg()->AXReadString(QStringLiteral("PhysUnits"), QStringLiteral("TemplateName"), QStringLiteral("tutMW"), true);
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(KTemplateNames[i])) return i;
    const auto& items = SelectTemplateItems();
    for (int32_t i = int32_t(items.size()) - 1; i >= 0; --i)
        if (items[size_t(i)].Text == name) return i;
    return -1;
}

// Stores the default for later projects and leaves the current project's units alone. Index 3 with
// "Plant" stores "Plant" as user-defined; -1 is clamped to 0 and stores "tutMW".
void TSettings::UpdateDefaultPhysTemplate(int32_t ANdx, const QString& AStr)
{
    const QString name = ANdx > 2 ? AStr : TemplateName(TUnitTemplate(qBound(0, ANdx, 2)));
    QELVerReg()->AXWriteString(QStringLiteral("PhysUnits"), QStringLiteral("TemplateName"), name);
    DefaultUnitTemplate = GetUnitTemplateFromStr(name);
    DefaultUnitTemplateAsStr = name;
}

// Records name and kind only, without touching the registry, the unit strings or the ids. Those
// must be set separately, as InitProjectTemplate does.
void TSettings::UpdateProjectPhysTemplate(int32_t ANdx, const QString& AStr)
{
    // A new project without a found template (-1) takes the MW template's name.
    const QString name = ANdx > 2 ? AStr : TemplateName(TUnitTemplate(qBound(0, ANdx, 2)));
    UnitTemplateStr = name;
    UnitTemplate = GetUnitTemplateFromStr(name);
}

// Must follow every change of the unit strings, as calculations by id would otherwise use the
// former units.
void TSettings::SetConversionUnits()
{
    TSettingsConvUnits& ids = SettingsConvUnits();
    bool changed = false;
    for (int32_t i = 0; i < scuCount; ++i) {
        TConvType t = CIllegalConvType;
        // A string that names no known unit leaves the previous id in its slot, so one bad entry
        // does not disturb the others.
        if (DescriptionToConvType(UnitString(TSettingsConvUnit(i)), t) && t != ids[size_t(i)]) {
            ids[size_t(i)] = t;
            changed = true;
        }
    }
    // Resolving the same units again does not mark the project calculation as changed. Going from
    // the MW to the kW template does, because the power and energy ids differ.
    if (changed) MarkProjectIDCalcChanged();
}

// --- skins ----------------------------------------------------------------------------------

std::function<void(const QString&, int32_t)> OnApplySkin;

// The captions are translated on each call and depend on the language, which is why the choice is
// stored by SkinID and not by caption or position.
std::vector<TSkinIdentifier> FillSkinList()
{
    auto caption = [](const char* text) { return QCoreApplication::translate("Setting", text); };
    return {
        {caption("Liquid"), QStringLiteral("LondonLiquidSky"), QStringLiteral("LondonLiquidSky"), 1},
        {caption("Classic"), QString(), QStringLiteral("Standard"), 1},
        {caption("Blue"), QString(), QStringLiteral("Office 11"), 3},
        {caption("Silver"), QStringLiteral("Office2010Silver"), QStringLiteral("Office2010Silver"), 1},
        {caption("Green"), QStringLiteral("Office2007Green"), QStringLiteral("Office2007Green"), 1},
        {caption("Stardust"), QStringLiteral("Stardust"), QStringLiteral("Stardust"), 1},
        {caption("Caramel"), QStringLiteral("Caramel"), QStringLiteral("Caramel"), 1},
        {caption("Metropolis"), QStringLiteral("Metropolis"), QStringLiteral("Metropolis"), 1},
        {caption("Office2013White"), QStringLiteral("Office2013White"), QStringLiteral("Office2013White"), 1},
        {caption("Office2016Colorful"), QStringLiteral("Office2016Colorful"), QStringLiteral("Office2016Colorful"), 1},
    };
}

int32_t IndexOfStoredSkin(const std::vector<TSkinIdentifier>& Skins)
{
    const QString id = QELVerReg()->AXReadString(QStringLiteral("UI"), QStringLiteral("SkinID"), QStringLiteral("Office2013White"), true);
    for (size_t i = 0; i < Skins.size(); ++i)
        if (Skins[i].SkinID == id) return int32_t(i);
    // An unknown stored id selects the first entry. Without a stored value the default
    // "Office2013White" is found at index 8. An empty list also gives 0, which ApplySkin then
    // rejects by its range check.
    return 0;
}

void ApplySkin(const std::vector<TSkinIdentifier>& Skins, int32_t Index)
{
    // Nothing is applied or stored while "UseKXSkin" is on, which is also its default. The
    // negative test comes before the cast to size_t, where -1 would become a huge number.
    if (QELVerReg()->AXReadBoolean(QStringLiteral("UI"), QStringLiteral("UseKXSkin"), true, true) || Index < 0 ||
        size_t(Index) >= Skins.size())
        return;
    const TSkinIdentifier& s = Skins[size_t(Index)];
    // The controller is optional; without one the choice is still stored. It runs before the
    // write, so an exception from it leaves the stored skin unchanged.
    if (OnApplySkin) OnApplySkin(s.SkinName, s.LookAndFeelKind);
    QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("SkinID"), s.SkinID);
}

namespace {
// A static inside the function is created on first use, so access does not depend on the
// initialization order of other globals. It is the sole owner of the settings object.
std::unique_ptr<TSettings>& GSettings()
{
    static std::unique_ptr<TSettings> s;
    return s;
}
}  // namespace

TSettings* Settings() { return GSettings().get(); }
// The previous object is destroyed here, so pointers obtained earlier from Settings() become
// invalid. Passing an empty pointer returns the process to having no settings.
void SetSettings(std::unique_ptr<TSettings> Value) { GSettings() = std::move(Value); }

unsigned PreparationThreads()
{
    const TSettings* s = Settings();
    // Without a settings object the answer is one thread, so this can be called before start-up
    // has finished.
    return s && s->Threading ? UsableProcessors() : 1u;
}

}  // namespace kx
