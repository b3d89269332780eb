/*
 * Fills the settings service with values from an executable's version resource and lets the
 * program reach it through free functions. The read, write and delete functions look the service
 * up through KXVerReg() at the call, so a TKXVerReg has to be registered before they are used.
 * TKXVerRegUnit ties this together: it hooks ReadRegString in, creates the service, which
 * registers itself, and then derives the crash report names from it.
 */
#include "foundation/KXVerRegDM.h"

#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELStVInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

namespace kx {

namespace {

// The static inside the function is built on first use, so it does not depend on the
// initialisation order of other files. TKXVerRegUnit fills it and empties it again.
QString& crashReportName()
{
    static QString name;
    return name;
}

QString& crashReportPath()
{
    static QString path;
    return path;
}

}  // namespace

TKXVerReg::TKXVerReg(const QString& ExeFileName) : FExeFileName(ExeFileName)
{
    // Init reads FExeFileName, which the initialiser list has already set. The qualified name
    // shows that an override in a derived class does not run from here.
    TKXVerReg::Init();
}

void TKXVerReg::Init()
{
    // The base goes first, so that it cannot replace the overrides that follow.
    TQELVerReg::Init();
    TStVersionInfo info;
    info.SetFileName(FExeFileName);
    OverrideExefileVersionFloat(info.FileVersionFloat());
    OverrideExefileVersion(info.FileVersion());
    OverrideExefileCompanyName(info.CompanyName());
    OverrideExefileProductName(info.ProductName());
    OverrideExefileFileFlags(info.FileFlags());
    // Only the exact spelling counts, apart from outer blanks: " DebugBuild " gives true,
    // "debugbuild" gives false.
    OverrideDebugBuild(info.GetKeyValue(QStringLiteral("BuildType")).trimmed() == QLatin1String("DebugBuild"));
    // The project copies kept there are the user's alone, as in a per-user temporary folder.
    OverrideTempPath(GetUserTempDirectory(info.ProductName()));
    SetQELVerReg(this);
}

bool TKXVerReg::UseCachedData()
{
    // Reads from this object and not through KXVerReg(), so the answer does not depend on which
    // service is registered.
    return AXReadBoolean(QStringLiteral("Kalorimax"), QStringLiteral("AXUseCachedData"), true, true);
}

TKXVerReg* KXVerReg()
{
    // The cast gives null both for an object of another class and for no service at all; either
    // way the caller gets EInvalidCast, not a null pointer.
    auto* reg = dynamic_cast<TKXVerReg*>(QELVerReg());
    if (!reg)
        throw EInvalidCast();
    return reg;
}

bool ReadRegBoolean(const QString& Section, const QString& Ident, bool Default, bool CreateKeyIfNotExists)
{
    return KXVerReg()->AXReadBoolean(Section, Ident, Default, CreateKeyIfNotExists);
}

int32_t ReadRegInteger(const QString& Section, const QString& Ident, int32_t Default, bool CreateKeyIfNotExists)
{
    return KXVerReg()->AXReadInteger(Section, Ident, Default, CreateKeyIfNotExists);
}

int32_t ReadRegIntegerS(const QString& Section, const QString& Ident, int32_t Default, bool CreateKeyIfNotExists)
{
    return KXVerReg()->AXReadIntegerS(Section, Ident, Default, CreateKeyIfNotExists);
}

QString ReadRegString(const QString& Section, const QString& Ident, const QString& Default,
                      bool CreateKeyIfNotExists)
{
    return KXVerReg()->AXReadString(Section, Ident, Default, CreateKeyIfNotExists);
}

void WriteRegBoolean(const QString& Section, const QString& Ident, bool Value)
{
    KXVerReg()->AXWriteBoolean(Section, Ident, Value);
}

void WriteRegInteger(const QString& Section, const QString& Ident, int32_t Value)
{
    KXVerReg()->AXWriteInteger(Section, Ident, Value);
}

void WriteRegIntegerS(const QString& Section, const QString& Ident, int32_t Value)
{
    KXVerReg()->AXWriteIntegerS(Section, Ident, Value);
}

void WriteRegString(const QString& Section, const QString& Ident, const QString& Value)
{
    KXVerReg()->AXWriteString(Section, Ident, Value);
}

void ReadRegSubSections(const QString& Section, QStringList& List)
{
    KXVerReg()->AXReadSubSections(Section, List);
}

void ReadRegSection(const QString& Section, QStringList& List)
{
    KXVerReg()->AXReadSection(Section, List);
}

void DeleteRegKey(const QString& Section)
{
    KXVerReg()->AXDeleteKey(Section);
}

void WriteRegStringList(const QString& Name, const QStringList& List)
{
    KXVerReg()->WriteStringList(Name, List);
}

void ReadRegStringList(const QString& Name, QStringList& List)
{
    KXVerReg()->ReadStringList(Name, List);
}

void WriteRegStringListForProduct(const QString& Name, const QStringList& List)
{
    // Product "Abc" and Name "Recent" give the list name "Abc\Recent"; the reading counterpart
    // must build the same name.
    WriteRegStringList(KXVerReg()->ExefileProductName() + QLatin1Char('\\') + Name, List);
}

void ReadRegStringListForProduct(const QString& Name, QStringList& List)
{
    ReadRegStringList(KXVerReg()->ExefileProductName() + QLatin1Char('\\') + Name, List);
}

QString CrashReportFileName()
{
    return crashReportName();
}

QString CrashReportSavePath()
{
    return crashReportPath();
}

TKXVerRegUnit::TKXVerRegUnit()
{
    // ReadRegString looks for the service when it is called, so it can be installed before the
    // service exists.
    SetAXReadStringHook(&ReadRegString);
    FService = std::make_unique<TKXVerReg>();
    crashReportName() = QFileInfo(ExecutableFileName()).completeBaseName() + QStringLiteral(".mbr");
    // The process id follows the folder text directly, so that text must end with its own
    // separator. For app.exe and process 1234 the path ends in "1234/app.mbr".
    crashReportPath() = FService->AppDataPathData() + QString::number(QCoreApplication::applicationPid())
                        + QLatin1Char('/') + crashReportName();
}

TKXVerRegUnit::~TKXVerRegUnit()
{
    crashReportName().clear();
    crashReportPath().clear();
    // The hook goes before the service, because ReadRegString would otherwise look for an object
    // already destroyed.
    SetAXReadStringHook(nullptr);
    FService.reset();
}

}  // namespace kx
