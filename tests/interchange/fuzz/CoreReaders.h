// The program's core start-up without windows, as a headless job has it, for the tests of
// the readers of outside and stored files (the fuzz targets and the damaged-file tests):
// the seed project of tests/data/fuzz/ loaded as a job loads it, its archive's entries
// and an archive of them written anew.
#pragma once

#include "app/Startup.h"
#include "diagram/DiagramRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ZipEntryList.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "interchange/DataJson.h"
#include "interchange/VersionConversion.h"
#include "platform/registry/RegistryStore.h"
#include "tests/interchange/FuzzInputs.h"
#include "trading/TradingRegister.h"

#include <QtCore/QElapsedTimer>

#include <memory>

namespace kx::test {

// The JSON readers' messages (a newer version, a key not found) go to Sink while it lives,
// then to where they went before.
class TJsonMessagesTo {
public:
    explicit TJsonMessagesTo(std::function<void(const QString&)> Sink) : FSaved(JsonMessageSink())
    {
        JsonMessageSink() = std::move(Sink);
    }
    ~TJsonMessagesTo() { JsonMessageSink() = FSaved; }
    TJsonMessagesTo(const TJsonMessagesTo&) = delete;
    TJsonMessagesTo& operator=(const TJsonMessagesTo&) = delete;

private:
    std::function<void(const QString&)> FSaved;
};

class TCoreReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = NewTempFolder("corefuzz");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        SetCommandLine(QStringList{"prog"});
        FStartup = std::make_unique<TStartup>([](const QString&) {});
        // What a project may hold beside the lower folders' items: the trading set-up.
        FStartup->UpperCoreUnits = [](TUnitList& Units) {
            RegisterTradingUnits();
            Units.Add(QStringLiteral("Trading"), [] { FinalizeTradingUnits(); });
        };
        FStartup->InitUnits();
        RegisterDiagram(FStartup->UnitList());
        RegisterVersionConversion();
        FStartup->UnitList().Add(QStringLiteral("VersionConversion"), [] { UnregisterVersionConversion(); });
        ASSERT_EQ(FStartup->Run(), 0);
    }
    void TearDown() override
    {
        THeadlessDialogs::Clear();
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FStartup.reset();
        KXAppContext().Reset();
        SetSettings(nullptr);
        TRegistryStore::SetDefaultFileName(QString());
    }
    static QString Seed() { return DataFile("fuzz/seed/DistrictHeating.kxpx"); }
    // A headless job's load of File: a result either way, in time.
    static bool Load(const QString& File, const std::string& What)
    {
        TUnattendedDialogsGuard unattended;
        QElapsedTimer took;
        took.start();
        bool loaded = false;
        // As a job finds the program before its load: one empty alternative.
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        SetCurrentKVMain(&KVMainList().Add());
        try {
            loaded = KVMainList().Load(File, [](bool, int32_t) { return &KVMainList().Add(); }, nullptr, true);
        } catch (const Exception&) {
        }
        EXPECT_LT(took.elapsed(), FuzzMutantLimitMs) << What;
        return loaded;
    }
    // The seed's archive entries, every one as it is read.
    static std::vector<std::pair<QString, QByteArray>> SeedEntries()
    {
        std::vector<std::pair<QString, QByteArray>> entries;
        TZipFile zip;
        zip.Open(Seed(), zmRead);
        const QStringList names = zip.FileNames();
        for (int i = 0; i < names.size(); ++i) {
            QByteArray bytes;
            zip.Read(i, bytes);
            entries.emplace_back(names[i], bytes);
        }
        zip.Close();
        return entries;
    }
    // An archive whose entries are sound (their checksums made anew): its damage lies in
    // the bytes of the tree.
    static void WriteArchive(const QString& File, const std::vector<std::pair<QString, QByteArray>>& Entries)
    {
        QFile out(File);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        TZipEntryList list;
        for (const auto& [name, bytes] : Entries) list.Add(bytes, name, zcStored);
        TZipFile zip;
        zip.Open(&out, zmWrite);
        list.WriteTo(zip);
        zip.Close();
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
};

}  // namespace kx::test
