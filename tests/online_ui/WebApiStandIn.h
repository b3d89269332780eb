// The stand-in of the maker's web API (tests/data/web_api_server.py) on 127.0.0.1, and a
// fixture whose settings point the explorers at it.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

namespace kx::test {

inline const QString WebApiToken = QStringLiteral("0f8e2a5c-1b2d-4e6f-9a0b-123456789abc");

// Owns the server process. The port is learnt from its output; behaviour is set through /control
// and the requests it has seen are read back from /calls.
class WebApiStandIn {
public:
    // Blocks until the port is known. A failed start is recorded as a test failure but does not
    // throw, and leaves the port at 0.
    WebApiStandIn()
    {
        FProcess.start(Python3(), {DataFile(QStringLiteral("web_api_server.py")), WebApiToken});
        QElapsedTimer clock;
        clock.start();
        // Ends on a port, on the time limit, or as soon as the process is gone, so a script that
        // dies at once does not cost the full wait.
        while (FPort == 0 && clock.elapsed() < WaitLimitMs && FProcess.state() != QProcess::NotRunning) {
            // Waits in slices of 100 ms so that the loop conditions are looked at again in
            // between.
            if (!FProcess.canReadLine()) FProcess.waitForReadyRead(100);
            while (FProcess.canReadLine()) {
                // A line "PORT 8123" gives 8123; lines of another form are skipped.
                const auto m = QRegularExpression("^PORT (\\d+)").match(QString::fromUtf8(FProcess.readLine()));
                if (m.hasMatch()) FPort = m.captured(1).toInt();
            }
        }
        if (FPort == 0)
            ADD_FAILURE() << "the web-API stand-in did not start: " << FProcess.readAllStandardError().toStdString();
    }
    ~WebApiStandIn()
    {
        // Asks politely first and kills after 3 s, so no server process outlives the suite.
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000)) {
            FProcess.kill();
            FProcess.waitForFinished(3000);
        }
    }
    int Port() const { return FPort; }
    QString Url(const QString& Path = QString()) const
    {
        // Path has to bring its own leading slash. It is inserted last, so percent signs in it, as
        // in "%s", stay as they are.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(Path);
    }
    void Configure(const QJsonObject& Config) const
    {
        TQELHttp http;
        QBuffer in;
        in.setData(QJsonDocument(Config).toJson(QJsonDocument::Compact));
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        http.Post(Url(QStringLiteral("/control")), in, out);
    }
    QJsonArray Calls() const
    {
        TQELHttp http;
        // An answer that is no JSON array comes back as an empty one.
        return QJsonDocument::fromJson(http.Get(Url(QStringLiteral("/calls"))).toUtf8()).array();
    }

private:
    QProcess FProcess;
    int FPort = 0;
};

// A time-series catalogue entry as the web API publishes it.
inline QJsonObject TsEntry(const QString& Path, const QString& Url, const QString& Name,
                           const QString& Unit = "EUR/MWh", const QString& Comment = QString())
{
    // The symbol is derived from the name, "Spot" giving "SPOT", so a search hit on one is also a
    // hit on the other when case is ignored.
    return QJsonObject{{"SampleInformation", QJsonObject{{"Path", Path}, {"DownloadUrl", Url}}},
                       {"KaloriMaxTimeSeriesInformation",
                        QJsonObject{{"Name", Name}, {"Symbol", Name.toUpper()}, {"Unit", Unit}, {"Comment", Comment}}}};
}

// One server serves a whole suite, while folder and settings are made new for each test.
class WebApiFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new WebApiStandIn; }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        Folder = NewTempFolder("webapi");
        Store = std::make_unique<TRegistryStore>(Folder + "/settings.kxreg");
        Reg = std::make_unique<TQELVerReg>();
        Reg->SetStore(Store.get());
        Reg->OverrideExefileVersionFloat(5.1);
        Reg->OverrideExefileVersion("5.1.341");
        Reg->OverrideExefileCompanyName("QEL");
        Reg->OverrideExefileProductName("Kalorimax");
        Reg->OverrideTempPath(Folder + "/tmp/");
        // Kept so that TearDown can put back the settings object that was in place before.
        Previous = QELVerRegOrNil();
        SetQELVerReg(Reg.get());
        Reg->AXWriteString(QString(), "RootWorkDir", Folder + "/work");
        Reg->AXWriteString("OnlineData", "WebApiHost", Server->Url());
        Reg->AXWriteString("OnlineData", "OnlineDataAuthToken", WebApiToken);
        // The %s is a placeholder that the explorer fills with its version query.
        Reg->AXWriteString("OnlineData\\Datalinks", "TimeSeries", Server->Url("/kalorimax/v1/timeseries/%s"));
        // The server outlives single tests, so each begins by posting an empty configuration.
        Server->Configure({});
    }
    // Runs before the members are destroyed, so the global pointer does not outlast Reg.
    void TearDown() override { SetQELVerReg(Previous); }
    QString FileUrl(const QString& Leaf) const { return Server->Url("/kalorimax/files/" + Leaf); }

    static inline WebApiStandIn* Server = nullptr;
    QString Folder;
    // Declared before Reg, which holds a plain pointer to it: members are destroyed in reverse
    // order, so the store goes last.
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
    TQELVerReg* Previous = nullptr;
};

}  // namespace kx::test
