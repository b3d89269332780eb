// A fixture beside the stand-in of the online-data service: its own settings, a
// hand-moved clock, the debug-log lines and a progress window that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <memory>

#include "foundation/ProgressBar.h"
#include "foundation/ProgressBarInterface.h"
#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "online/client/OnlineDataService.h"
#include "platform/registry/RegistryStore.h"
#include "tests/online/OnlineStandInServer.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

namespace kx::test {

// A progress window that records labels and positions and cancels when told to.
class TRecordingProgressWindow : public IProgressBarInterface {
public:
    explicit TRecordingProgressWindow(QString Type) : FType(std::move(Type)) {}
    QString GetImplementationID() override { return FType; }
    QString GetLongDescription() override { return QString(); }
    QString GetShortDescription() override { return QString(); }
    void SetMinVal(int32_t, double) override {}
    void SetMaxVal(int32_t, double v) override { MaxVal = v; }
    void SetProgBarLabel(int32_t, const QString& t) override { Labels << t; }
    void SetCancelBtnLabel(int32_t, const QString&) override {}
    void SetAllowCancel(int32_t, bool) override {}
    void SetParentWindow(int32_t, uintptr_t) override {}
    uint64_t LastCancelTickCount() override { return 0; }
    bool SetCurVal(int32_t, double v) override
    {
        Positions.push_back(v);
        return !Cancelled;
    }
    QString ProgressBarType() override { return FType; }
    int32_t CreateBar() override { return 1; }
    bool GetCancelled(int32_t) override { return Cancelled; }
    void SetCancelled(int32_t) override { Cancelled = true; }
    bool FreeBar(int32_t) override { return true; }
    void SetId(int32_t, int32_t) override {}
    void SetParentId(int32_t, int32_t) override {}

    QStringList Labels;
    std::vector<double> Positions;
    double MaxVal = 0;
    bool Cancelled = false;

private:
    QString FType;
};

class OnlineFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new OnlineStandIn; }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }

    void SetUp() override
    {
        Folder = NewTempFolder("online");
        Store = std::make_unique<TRegistryStore>(Folder + "/settings.kxreg");
        Reg = std::make_unique<TQELVerReg>();
        Reg->SetStore(Store.get());
        Reg->OverrideExefileVersionFloat(5.1);
        Reg->OverrideExefileVersion("5.1.341");
        Reg->OverrideExefileCompanyName("QEL");
        Reg->OverrideExefileProductName("Kalorimax");
        Reg->OverrideTempPath(Folder + "/tmp/");
        Previous = QELVerRegOrNil();
        SetQELVerReg(Reg.get());
        Reg->AXWriteString("Map", "OnlineDataNew_URL", Server->Url());
        SetOnlineIniFileName(Folder + "/kalorimax.ini");
        FreeROCompModule();
        SetOnlineClock(
            [this](int32_t ms) {
                Pauses.push_back(ms);
                Now += ms;
                if (OnPause) OnPause();
            },
            [this] { return Now; });
        SetOnlineDebugLogSink([this](const QString& line) { Log << line; });
        InitProgressBarUnit();
        // Every question of the bars finds a new second, so cancels and values pass at once.
        SetProgressBarTickCountSource([this] { return Ticks += 2000; });
        Server->Configure({});
    }
    void TearDown() override
    {
        FinalizeProgressWindowRegistry();
        FinalizeProgressBarUnit();
        SetProgressBarTickCountSource({});
        FreeROCompModule();
        SetOnlineIniFileName(QString());
        SetOnlineClock({}, {});
        SetOnlineDebugLogSink({});
        SetQELVerReg(Previous);
    }
    std::shared_ptr<TRecordingProgressWindow> ProgressWindow(const QString& Type)
    {
        auto w = std::make_shared<TRecordingProgressWindow>(Type);
        RegisterProgressBarImplementation(w);
        return w;
    }

    static inline OnlineStandIn* Server = nullptr;
    QString Folder;
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
    TQELVerReg* Previous = nullptr;
    std::vector<int32_t> Pauses;
    int64_t Now = 0;
    uint64_t Ticks = 0;
    std::function<void()> OnPause;
    QStringList Log;
};

}  // namespace kx::test
