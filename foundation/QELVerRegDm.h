// The settings service: typed per-user settings below the program's settings
// root, the program's folders and the version texts of the executable.
#pragma once

#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>


namespace kx {

class TPersistent;

class TQELVerReg {
public:
    TQELVerReg();
    virtual ~TQELVerReg();
    TQELVerReg(const TQELVerReg&) = delete;
    TQELVerReg& operator=(const TQELVerReg&) = delete;

    virtual void Init();

    // --- settings below the root ---------------------------------------------
    bool AXReadBoolean(const QString& SubKeyName, const QString& Ident, bool Default, bool CreateKeyIfNotExists);
    int32_t AXReadInteger(const QString& SubKeyName, const QString& Ident, int32_t Default, bool CreateKeyIfNotExists);
    double AXReadFloat(const QString& SubKeyName, const QString& Ident, double Default, bool CreateKeyIfNotExists);
    QString AXReadString(const QString& SubKeyName, const QString& Ident, const QString& Default,
                         bool CreateKeyIfNotExists);
    int32_t AXReadIntegerS(const QString& SubKeyName, const QString& Ident, int32_t Default,
                           bool CreateKeyIfNotExists);
    double AXReadFloatS(const QString& SubKeyName, const QString& Ident, double Default, bool CreateKeyIfNotExists);

    void AXWriteBoolean(const QString& SubKeyName, const QString& Ident, bool Value);
    void AXWriteInteger(const QString& SubKeyName, const QString& Ident, int32_t Value);
    void AXWriteFloat(const QString& SubKeyName, const QString& Ident, double Value);
    void AXWriteString(const QString& SubKeyName, const QString& Ident, const QString& Value);
    void AXWriteIntegerS(const QString& SubKeyName, const QString& Ident, int32_t Value);
    void AXWriteFloatS(const QString& SubKeyName, const QString& Ident, double Value);

    bool AXKeyExists(const QString& SubKeyName, const QString& Ident);
    void AXReadSection(const QString& SubKeyName, QStringList& List);
    void AXReadSubSections(const QString& SubKeyName, QStringList& List);
    void AXDeleteKey(const QString& SubKeyName);
    void AXDeleteIdent(const QString& SubKeyName, const QString& Ident);

    // Whole objects by their stored streamed properties (TypInfo.h) of the kinds
    // integer, 64-bit integer, character, enumeration, float and string.
    void AXReadPersistent(const QString& SubKeyName, TPersistent* Value);
    void AXWritePersistent(const QString& SubKeyName, const TPersistent* Value);

    // String lists: value "Count" and one value per line, under a named mutex.
    // Section is a full section path below the root.
    void WriteStringList(const QString& Name, const QStringList& List);
    void ReadStringList(const QString& Name, QStringList& List);

    // --- folders -------------------------------------------------------------
    QString AppDataPath();
    QString AppDataPathData();
    QString AppDataPathStaticData();
    QString TempPath() const;
    QString AXApplicationDataRoot();
    QString AXFiledataRoot();
    QString AXUndoDataRoot();
    // Makes Folder (the data root or a folder below it) as needed and checks that it and
    // every folder between TempPath and it belong to the user alone; raises EInOutError
    // naming the folder otherwise.
    void ForceAXFolder(const QString& Folder);
    bool IsInternalFile(const QString& FileName);
    QString RootWorkDirFromReg();
    QString WorkDirFromReg();
    void SetWorkDir(const QString& Value);
    QString MapDir();
    QString BaseRegKey();
    QString BaseSearchPathRegKey();
    QString ApplRegKey();

    // --- version of the executable ------------------------------------------
    double ExefileVersionFloat() const;
    QString ExefileVersion() const;
    QString ExefileCompanyName() const;
    QString ExefileProductName() const;
    int32_t ExefileFileFlags() const;
    QString ExefileProductBuildTitle() const { return FOverrideExefileProductBuildTitle; }
    QString ProductName() const { return ExefileProductName(); }
    QString ApplVersion() const;
    QString FileVersion() const;
    int32_t VersionFlag() const { return ExefileFileFlags(); }
    QString VersionFlagText() const { return VInfoFlagText(ExefileFileFlags()); }
    static QString VInfoFlagText(int32_t VInfoFlag);
    QString VersionString(bool FullVersion) const;
    bool DebugBuild() const { return FOverrideDebugBuild; }

    void OverrideExefileVersionFloat(double Value) { FOverrideExefileVersionFloat = Value; }
    void OverrideExefileVersion(const QString& Value) { FOverrideExefileVersion = Value; }
    void OverrideExefileCompanyName(const QString& Value) { FOverrideExefileCompanyName = Value; }
    void OverrideExefileProductName(const QString& Value) { FOverrideExefileProductName = Value; }
    void OverrideExefileFileFlags(int32_t Value) { FOverrideExefileFileFlags = Value; }
    void OverrideExefileProductBuildtitle(const QString& Value) { FOverrideExefileProductBuildTitle = Value; }
    void OverrideAppDataPathStatusData(const QString& Value) { FAppDataPathStaticData = Value; }
    void OverrideDebugBuild(bool Value) { FOverrideDebugBuild = Value; }
    void OverrideTempPath(const QString& Value) { FOverrideTempPath = Value; }

    // The store behind the service; the process-wide default unless replaced.
    TRegistryStore& Store() const { return *FStore; }
    void SetStore(TRegistryStore* store) { FStore = store ? store : &TRegistryStore::Default(); }

protected:
    QString SectionPath(const QString& SubKeyName);
    // Opens the section as the accessors do: it is created when missing.
    QString OpenSection(const QString& SubKeyName);
    void WriteValue(const QString& SubKeyName, const TRegValue& value);
    std::optional<TRegValue> ReadValue(const QString& SubKeyName, const QString& Ident);

private:
    QString FAppDataPathStaticData;
    double FOverrideExefileVersionFloat = -1.0;
    QString FOverrideExefileVersion;
    QString FOverrideExefileCompanyName;
    QString FOverrideExefileProductName;
    int32_t FOverrideExefileFileFlags = -1;
    QString FOverrideExefileProductBuildTitle;
    bool FOverrideDebugBuild = false;
    QString FOverrideTempPath;
    QString FBaseRegKey;
    QString FAppDataPath;
    QString FWorkDir;
    TRegistryStore* FStore;
};

// The process-wide service. QELVerReg raises "Please assign a value to
// QELVerReg" while none is assigned.
TQELVerReg* QELVerReg();
TQELVerReg* QELVerRegOrNil();
void SetQELVerReg(TQELVerReg* Reg);

}  // namespace kx
