// A settings service on a store file of its own, with the program's version.
#pragma once

#include "foundation/QELVerRegDm.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace kx::test {

// Each test gets a fresh folder, store and service, so no value written by one test reaches the
// next.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Folder = NewTempFolder("settings");
        StoreFile = Folder + "/settings.kxreg";
        Store = std::make_unique<TRegistryStore>(StoreFile);
        Reg = std::make_unique<TQELVerReg>();
        Reg->SetStore(Store.get());
        // Version, company and product make up the root that Raw and PutRaw spell out; change them
        // together.
        Reg->OverrideExefileVersionFloat(5.1);
        Reg->OverrideExefileVersion("5.1.341");
        Reg->OverrideExefileCompanyName("QEL");
        Reg->OverrideExefileProductName("Kalorimax");
        Reg->OverrideExefileFileFlags(0);
        Reg->OverrideTempPath(Folder + "/tmp/");
    }

    // The raw stored value below the settings root.
    std::optional<TRegValue> Raw(const QString& section, const QString& ident)
    {
        // A second store object on the same file shows what was really written.
        return TRegistryStore(StoreFile).ReadValue("\\Software\\QEL\\Kalorimax\\5.1\\" + section, ident);
    }
    void PutRaw(const QString& section, const TRegValue& v)
    {
        // Writing past the service lets a test plant a value of any type.
        Store->Update([&](TRegistryTree& t) { t.SetValue("\\Software\\QEL\\Kalorimax\\5.1\\" + section, v); });
    }

    QString Folder;
    QString StoreFile;
    // Declared before Reg and so destroyed after it, since Reg holds a plain pointer to this
    // store.
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
};

}  // namespace kx::test
