// The program's settings object: project state that travels with every project
// file (versions that saved it, the units-of-measure template and its unit keys),
// process state that never reaches a file (main-application mode, command-line
// and engineering switches), and small services (version texts, language, unit
// texts, default data folders, skins). One instance per process: Settings().
#pragma once

#include "document/ConversionUnits.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

KX_ENUM(TMainApplication, maKaloriMax, maKaloriMARKT)
KX_ENUM(TUnitTemplate, tutMW, tutkW, tutUS, tutUserDefined)
// The four kinds of demand with built-in energy carriers.
KX_ENUM(TDemandType, dtHeat, dtElectricity, dtCooling, dtProcHeat)

// The conversion-unit ids of the twenty unit strings, in this order.
enum TSettingsConvUnit : int32_t {
    scuPuHeat, scuPuProcHeat, scuPuCooling, scuPuElectricity, scuEuHeat, scuEuProcHeat, scuEuCooling,
    scuEuElectricity, scuPruPressure, scuPrguPressureGradient, scuDuDiameter, scuCuSpecificHeatLoss, scuDuLarge,
    scuDuSmall, scuAuArea, scuTuTemperature, scuVuVolume, scuVeuVelocity, scuCuConductivity, scuMuMassCO2,
    scuCount
};
using TSettingsConvUnits = std::array<TConvType, scuCount>;
// The process-wide ids, filled by TSettings::SetConversionUnits.
TSettingsConvUnits& SettingsConvUnits();

// An item of the template selection list (the shared data module's combo box shows
// these): the text, and for a user template its name.
struct TTemplateItem {
    QString Text;
    QString TemplateName;
};
std::vector<TTemplateItem>& SelectTemplateItems();

// A user template name becomes a file name: names with a path separator, "..",
// control characters or nothing at all are refused.
bool IsValidUserTemplateName(const QString& Name);
// The folder of the user template files ("<application data>/PhysicalTemplatesUserDef/").
QString UserTemplateFolder();

class TSettings : public TPersistent {
    KX_STREAMED_CLASS(TSettings)
public:
    TSettings();
    ~TSettings() override;

    // --- module selection (implemented by TKXSettings) ------------------------------
    virtual int32_t GetSelectedModule() const { return -1; }
    // A set of 0..255: bit i of word i/64.
    virtual std::array<uint64_t, 4> GetSelectedSubModules() const { return {}; }
    virtual QString DefDataDir(const QString& Ext) const;
    virtual void ClearSettings();

    // Reads "UI"/"ModalReports" and fills the template list.
    void Initialize();

    // --- stored project state ---------------------------------------------------------
    QString SaveVersion, SaveLanguage, SaveVersionLog;
    bool AutoCalc = false;
    TUnitTemplate UnitTemplate = tutMW;
    QString UnitTemplateStr;
    QString puHeatStr, puProcHeatStr, puCoolingStr, puElectricityStr, puFuelStr;
    QString euHeatStr, euProcHeatStr, euCoolingStr, euElectricityStr, euFuelStr;
    QString pruPressureStr, prguPressureGradientStr, duDiameterStr, cuSpecificHeatLossStr, duLargeStr, duSmallStr,
        auAreaStr, tuTemperatureStr, vuVolumeStr, veuVelocityStr, CuConductivityStr, muMassCO2Str, duSpecificHeatLoss;
    // streamable, never stored
    bool CalcDone = false;
    bool EnergyConversionCalculated = true;
    bool ChronoCalc = true;
    double GraphSpotY_axis = 0, GraphSpotY_axisMin = 0;

    // --- process state -----------------------------------------------------------------
    TMainApplication MainApplication = maKaloriMax;
    bool ModalReports() const { return FModalReports; }
    void SetModalReports(bool Value);
    TUnitTemplate DefaultUnitTemplate = tutMW;
    QString DefaultUnitTemplateAsStr;
    QStringList TemplateFilesStringList;
    bool PVersionDifferSversion = false;
    bool TestversionCMD = false, BetaversionCMD = false, MoreStartBlocksCMD = false, DebugversionCMD = false,
         ZEPUCMD = false, NewUICMD = false, DevRibbonCMD = false;
    // The flags the core reads live in the application context.
    bool XMLModCMD() const;
    void SetXMLModCMD(bool Value);
    bool QuantTestCMD() const;
    void SetQuantTestCMD(bool Value);
    bool TestCalcCMD() const;
    void SetTestCalcCMD(bool Value);
    bool IsCalcAutoTest() const;
    bool XMLModReport = false;
    bool Threading = true;
    bool CalcNPOWhenMILP = true;
    int32_t NumExtraDaysInMonthCalc = 1;
    bool ShowCalctime = false;
    bool SolverUseDebugVarNames = false;
    bool DebugWithCodeFlag = false, DebugWithCodeFlagSet = false;
    bool AllowTimeseriesToCopyFromRef = false;
    uint32_t TempUID = 0;
    QString TempUIDName;
    double CalcDuration = 0;

    // Reads the switches of the command line (each begins with "-" or "/", case
    // ignored) into the flags above and the application context.
    void ReadCommandLineSwitches();

    // --- version texts and language ----------------------------------------------------
    QString ProductVersion() const;
    QString ProductVersionMajorMinor() const;
    QString GetProjectFileName() const;
    // "eng", "dan", "deu", "fra": the language of the active texts, in lower case.
    static QString LanguageExt();
    // The chart language number of a language code (15, 8, 5, 7 or 0).
    static int32_t TEELanguageNumber(const QString& Ext);
    // Records the user-interface language for the localizer ("Locales" section).
    static void SetLanguage(const QString& Ext);

    // --- unit texts ----------------------------------------------------------------------
    QString GetEnergyUnitStrByDemandType(TDemandType ADemType, const QString& AstrAdd) const;
    QString GetPowerUnitStrByDemandType(TDemandType ADemType, const QString& AstrAdd) const;
    QString GetEnergyUnitFuelStr(const QString& AstrAdd) const;
    QString GetCo2UnitStr(const QString& AstrAdd) const;
    TConvType GetPowerUnitByDemandType(int32_t ADemType) const;
    TConvType GetGlobalDefaultFuelPowerUnit() const;
    // The decoration of the unit-key getters.
    static QString DecorateUnit(const QString& Key, const QString& AstrAdd);

    // --- units-of-measure templates --------------------------------------------------------
    static TUnitTemplate GetUnitTemplateFromStr(const QString& ATemplateStr);
    static QString TemplateName(TUnitTemplate T);
    void PhysSettingsFromBuildInTemplate(TUnitTemplate ATemplate);
    // AFileName: the template name (file name without folder and extension).
    void ReadPhysSettingsFromFile(const QString& AFileName);
    // Writes the current unit strings as a user template file (the template editor's
    // save); refuses names that are no plain file name.
    void WritePhysSettingsToFile(const QString& AName) const;
    int32_t PopulatecbSelectTemplate(const QString& ATemplateName);
    void InitProjectTemplate();
    int32_t GetProjectTemplateIndex() const;
    int32_t GetApplicationTemplateIndex();
    void UpdateDefaultPhysTemplate(int32_t ANdx, const QString& AStr);
    void UpdateProjectPhysTemplate(int32_t ANdx, const QString& AStr);
    void SetConversionUnits();

    // The unit string of a slot of SettingsConvUnits.
    QString& UnitString(TSettingsConvUnit Slot);

protected:
    // A settings object is never assigned to another object.
    void AssignTo(TPersistent& dest) const override;

private:
    bool FModalReports = false;
};

// --- skins ------------------------------------------------------------------------------
struct TSkinIdentifier {
    QString Caption, SkinName, SkinID;
    int32_t LookAndFeelKind = 1;
};
std::vector<TSkinIdentifier> FillSkinList();
int32_t IndexOfStoredSkin(const std::vector<TSkinIdentifier>& Skins);
// The main window's skin controller (SkinName, LookAndFeelKind).
extern std::function<void(const QString&, int32_t)> OnApplySkin;
void ApplySkin(const std::vector<TSkinIdentifier>& Skins, int32_t Index);

// The process-wide settings object; nullptr until the start-up sets it.
TSettings* Settings();
void SetSettings(std::unique_ptr<TSettings> Value);
// The threads a calculation's own preparation (the year series of the conditions and
// the demands) may use: every usable processor while the calculation runs threaded,
// else the calling thread alone.
unsigned PreparationThreads();

}  // namespace kx
