// Reads the version resource of an executable: the ".kxverinfo" section that
// the build embeds into each of the program's executables.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <cstdint>

namespace kx {

// Layout of the embedded resource (all numbers little-endian):
//   "KXVI", uint32 format (1), 13 × uint32 fixed file information (signature
//   0xFEEF04BD, structure version, file version MS/LS, product version MS/LS,
//   flags mask, flags, OS, type, subtype, date MS/LS), uint32 count of
//   translations and that many uint32 entries (language in the low word, code
//   page in the high word), then pairs of NUL-terminated UTF-8 key and value,
//   closed by an empty key.
inline constexpr const char* kVersionResourceSection = ".kxverinfo";

class TStCustomVersionInfo {
public:
    virtual ~TStCustomVersionInfo() = default;

protected:
    QString FComments;
    QString FCompanyName;
    QString FFileDescription;
    double FFileDate = 0;
    int32_t FFileFlags = 0;
    int32_t FFileFlagsMask = 0;
    int32_t FFileMajorVersion = 0;
    int32_t FFileMinorVersion = 0;
    QString FFileName;
    int32_t FFileOS = 0;
    int32_t FFileType = 0;
    int32_t FFileSubtype = 0;
    QString FFileVersion;
    double FFileVersionFloat = 0;
    QString FInternalName;
    int32_t FLanguageCount = 0;
    QString FLanguageName;
    QString FLegalCopyright;
    QString FLegalTrademark;
    QString FOriginalFilename;
    int32_t FProductMajorVersion = 0;
    int32_t FProductMinorVersion = 0;
    QString FProductName;
    QString FProductVersion;
    QString FProductBuildTitle;
    double FProductVersionFloat = 0;
    int32_t FTranslationValue = 0;
    bool VInfoLoaded = false;
};

class TStVersionInfo : public TStCustomVersionInfo {
public:
    // The owner is not used; the reader starts on the running executable.
    explicit TStVersionInfo(void* Owner = nullptr);

    QString FileName() const { return FFileName; }
    // Raises "Error opening file: <name>" for a name of a missing file; an
    // empty name selects the running executable.
    void SetFileName(const QString& Value);

    QString Comments() { return Loaded(FComments); }
    QString CompanyName() { return Loaded(FCompanyName); }
    QString FileDescription() { return Loaded(FFileDescription); }
    double FileDate() { return Loaded(FFileDate); }
    int32_t FileFlags() { return Loaded(FFileFlags); }
    int32_t FileFlagsMask() { return Loaded(FFileFlagsMask); }
    int32_t FileMajorVersion() { return Loaded(FFileMajorVersion); }
    int32_t FileMinorVersion() { return Loaded(FFileMinorVersion); }
    int32_t FileOS() { return Loaded(FFileOS); }
    int32_t FileType() { return Loaded(FFileType); }
    int32_t FileSubtype() { return Loaded(FFileSubtype); }
    QString FileVersion() { return Loaded(FFileVersion); }
    double FileVersionFloat() { return Loaded(FFileVersionFloat); }
    QString InternalName() { return Loaded(FInternalName); }
    int32_t LanguageCount() { return Loaded(FLanguageCount); }
    QString LanguageName() { return Loaded(FLanguageName); }
    QString LegalCopyright() { return Loaded(FLegalCopyright); }
    QString LegalTrademark() { return Loaded(FLegalTrademark); }
    QString OriginalFilename() { return Loaded(FOriginalFilename); }
    int32_t ProductMajorVersion() { return Loaded(FProductMajorVersion); }
    int32_t ProductMinorVersion() { return Loaded(FProductMinorVersion); }
    QString ProductName() { return Loaded(FProductName); }
    QString ProductBuildTitle() { return Loaded(FProductBuildTitle); }
    QString ProductVersion() { return Loaded(FProductVersion); }
    double ProductVersionFloat() { return Loaded(FProductVersionFloat); }
    int32_t TranslationValue() { return Loaded(FTranslationValue); }

    // The string value Key of the first translation; raises "The specified key
    // cannot be found in version info" when the resource lacks it.
    QString GetKeyValue(const QString& Key);

    // The number form of a version text ("5.1.341" gives 5.1); 0 when none.
    static double VersionTextToFloat(const QString& text);

private:
    template <typename T>
    T Loaded(const T& field)
    {
        if (!VInfoLoaded)
            Load();
        return field;
    }

    struct Resource {
        uint32_t Fixed[13] = {};
        QList<uint32_t> Translations;
        QMap<QString, QString> Strings;
    };
    Resource ReadResource() const;
    void Load();
};

// The system's name of a Windows language id ("English (United States)").
QString VerLanguageName(uint32_t languageId);

}  // namespace kx
