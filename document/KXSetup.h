// The program's concrete settings object: the module flags of the current
// alternative's project identification, the module numbers of the form register,
// and the default data folder of each kind of data file.
#pragma once

#include "document/Setting.h"

namespace kx {

class TKXSettings : public TSettings {
    KX_STREAMED_CLASS(TKXSettings)
public:
    TKXSettings() = default;

    int32_t GetSelectedModule() const override;
    std::array<uint64_t, 4> GetSelectedSubModules() const override;
    // "Misc"/"DataDir" + language folder + kind folder; the program's folder when that
    // does not exist; empty when neither does or anything fails.
    QString DefDataDir(const QString& Ext) const override;

    // Read and written through the current alternative's project identification;
    // false while there is none.
    bool DesignModuleSelected() const;
    void SetDesignModuleSelected(bool Value);
    bool InvestModuleSelected() const;
    void SetInvestModuleSelected(bool Value);
    bool OperationModuleSelected() const;
    void SetOperationModuleSelected(bool Value);
    bool BudgetModuleSelected() const;
    void SetBudgetModuleSelected(bool Value);
    bool NetworkModuleSelected() const;
    void SetNetworkModuleSelected(bool Value);
};

// The data folder's parts for a language code and an extension (no dot): the
// language folder ("" for other languages) and the kind folder.
void DefDataDirParts(const QString& LanguageExt, const QString& Ext, QString& LanguageFolder, QString& KindFolder);

// The start-up's settings unit: makes the process-wide TKXSettings.
void RegisterKXSetupUnit();

}  // namespace kx
