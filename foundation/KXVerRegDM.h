// The product's settings service: version values from the executable's version
// resource, and the classless wrappers through which the program reaches it.
#pragma once

#include "foundation/QELVerRegDm.h"

#include <memory>

namespace kx {

class TKXVerReg : public TQELVerReg {
public:
    // Reads the version resource of ExeFileName (the running executable when
    // empty) and makes the new instance the process-wide service.
    explicit TKXVerReg(const QString& ExeFileName = QString());

    void Init() override;

    // Setting "AXUseCachedData" of section "Kalorimax", default true.
    bool UseCachedData();

private:
    QString FExeFileName;
};

// QELVerReg as a TKXVerReg; raises EInvalidCast when it is of another class.
TKXVerReg* KXVerReg();

bool ReadRegBoolean(const QString& Section, const QString& Ident, bool Default, bool CreateKeyIfNotExists);
int32_t ReadRegInteger(const QString& Section, const QString& Ident, int32_t Default, bool CreateKeyIfNotExists);
int32_t ReadRegIntegerS(const QString& Section, const QString& Ident, int32_t Default, bool CreateKeyIfNotExists);
QString ReadRegString(const QString& Section, const QString& Ident, const QString& Default,
                      bool CreateKeyIfNotExists);
void WriteRegBoolean(const QString& Section, const QString& Ident, bool Value);
void WriteRegInteger(const QString& Section, const QString& Ident, int32_t Value);
void WriteRegIntegerS(const QString& Section, const QString& Ident, int32_t Value);
void WriteRegString(const QString& Section, const QString& Ident, const QString& Value);
void ReadRegSubSections(const QString& Section, QStringList& List);
void ReadRegSection(const QString& Section, QStringList& List);
void DeleteRegKey(const QString& Section);

void WriteRegStringList(const QString& Name, const QStringList& List);
void ReadRegStringList(const QString& Name, QStringList& List);
void WriteRegStringListForProduct(const QString& Name, const QStringList& List);
void ReadRegStringListForProduct(const QString& Name, QStringList& List);

// The crash report's file name (executable name + ".mbr") and the path where a
// report would be saved; kept for the diagnostics that use them.
QString CrashReportFileName();
QString CrashReportSavePath();

// Start-up of the settings unit: installs the settings-read hook, creates the
// process-wide service and names the crash report. The returned object owns
// the service; destroying it finalises the unit in reverse order.
class TKXVerRegUnit {
public:
    TKXVerRegUnit();
    ~TKXVerRegUnit();
    TKXVerRegUnit(const TKXVerRegUnit&) = delete;
    TKXVerRegUnit& operator=(const TKXVerRegUnit&) = delete;
    TKXVerReg* Service() const { return FService.get(); }

private:
    std::unique_ptr<TKXVerReg> FService;
};

}  // namespace kx
