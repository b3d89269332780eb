#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <algorithm>

#include "online/client/HTTPRequest.h"
#include "tests/online/OnlineStandIn.h"

namespace kx::test {
namespace {

// Makes repeatable test data: byte i is (i * 7 + 3) mod 256, so 3, 10, 17 and so on, with 255 at i
// = 36 followed by 6. As 7 is odd, all 256 values occur before the pattern repeats.
QByteArray Bytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char((i * 7 + 3) & 0xFF);
    return b;
}

// Gives an empty array when the file cannot be opened, so an empty result does not prove that the
// file exists.
QByteArray ReadAll(const QString& f)
{
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OnlineFiles : public OnlineFixture {};

TEST_F(OnlineFiles, ChunkedDownloads)
{
    struct TCase {
        const char* Name;
        int Bytes;
        int ReportedSize;  // -1: the real size
        bool Written;
        // An empty chunk marks the end: 2500 bytes in chunks of 1024 come as 1024, 1024 and 452,
        // and a fourth call finds nothing more. An empty file needs one call.
        int Chunks;  // sequence calls
    };
    const TCase cases[] = {
        {"three chunks", 2500, -1, true, 4},
        {"size differs from the bytes received", 2500, 2600, false, 4},
        {"the first chunk is empty", 0, -1, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QJsonObject file{{"data", QString::fromLatin1(Bytes(c.Bytes).toBase64())}, {"chunk", 1024}};
        if (c.ReportedSize >= 0) file["size"] = c.ReportedSize;
        Server->Configure({{"files", QJsonObject{{"jobs/42/result.zip", file}}}});
        auto window = ProgressWindow("Simple");
        const QString local = Folder + "/result.zip";
        // Removes the file of the row before, which would otherwise pass for this row's result.
        QFile::remove(local);
        THTTPRequest r;
        EXPECT_EQ(r.RetrieveFile("jobs/42/result.zip", local, true), c.Written) << r.GetLastError().toStdString();
        EXPECT_EQ(QFileInfo::exists(local), c.Written);
        if (c.Written) {
            EXPECT_EQ(ReadAll(local), Bytes(c.Bytes));
            EXPECT_TRUE(window->Labels.last().startsWith("Downloading file >>> result.zip <<< Now transferred is "))
                << window->Labels.last().toStdString();
            EXPECT_EQ(window->MaxVal, c.Bytes);
        }
        // The count is for this row alone, because Configure begins a new list of calls.
        EXPECT_EQ(Server->Methods().count("DownloadFileSequence"), c.Chunks);
        FinalizeProgressWindowRegistry();
    }
}

// Three calls are the default retry count, spent on the first chunk.
TEST_F(OnlineFiles, AChunkTheServerCannotSendIsTriedAgainThenTheDownloadFails)
{
    Server->Configure({{"files", QJsonObject{}}});
    THTTPRequest r;
    const QString local = Folder + "/missing.zip";
    EXPECT_FALSE(r.RetrieveFile("missing.zip", local, false));
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(Server->Methods().count("DownloadFileSequence"), 3);
    EXPECT_FALSE(r.GetLastError().isEmpty());
}

TEST_F(OnlineFiles, AnAddressGoesTheHttpWayWithItsHashAndBackslashEncoded)
{
    const QByteArray data = Bytes(5000);
    Server->Configure(
        {{"files", QJsonObject{{"a#b/c d.zip", QJsonObject{{"data", QString::fromLatin1(data.toBase64())}}}}}});
    auto window = ProgressWindow("Simple");
    THTTPRequest r;
    const QString local = Folder + "/c.zip";
    // Any letter case of "http" at the start.
    ASSERT_TRUE(r.RetrieveFile(Server->Url("/files/a#b\\c d.zip").replace("http", "HtTp"), local, true));
    EXPECT_EQ(ReadAll(local), data);
    const QJsonObject get = Server->Calls().last().toObject();
    // An unencoded # would begin the fragment and cut the path at "a". The backslash becomes a
    // slash and the space %20.
    EXPECT_EQ(get["path"].toString(), "/files/a%23b/c%20d.zip");
    EXPECT_TRUE(window->Labels.contains("Downloading file >>> c.zip <<<"));
    EXPECT_EQ(window->MaxVal, 5000);
    // max_element on an empty list gives the end iterator, which must not be dereferenced, hence
    // the fatal check.
    ASSERT_FALSE(window->Positions.empty());
    EXPECT_LE(*std::max_element(window->Positions.begin(), window->Positions.end()), 5000);

    const QString missing = Folder + "/none.zip";
    EXPECT_FALSE(r.RetrieveFile(Server->Url("/files/none.zip"), missing, false));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(OnlineFiles, ACancelledDownloadWritesNoFile)
{
    const QByteArray data = Bytes(200000);
    Server->Configure({{"files", QJsonObject{{"big.zip", QJsonObject{{"data", QString::fromLatin1(data.toBase64())},
                                                                     {"chunk", 4096}}}}}});
    for (const QString& remote : {QStringLiteral("big.zip"), Server->Url("/files/big.zip")}) {
        SCOPED_TRACE(remote.toStdString());
        auto window = ProgressWindow("Simple");
        window->Cancelled = true;
        const QString local = Folder + "/big.zip";
        THTTPRequest r;
        EXPECT_FALSE(r.RetrieveFile(remote, local, true));
        EXPECT_FALSE(QFileInfo::exists(local));
        FinalizeProgressWindowRegistry();
    }
    // The chunks stopped at the first look at the bar.
    EXPECT_LT(Server->Methods().count("DownloadFileSequence"), 49);
}

TEST_F(OnlineFiles, AnUploadPostsTheFileAndAnswersTheServersName)
{
    const QString local = Folder + "/plant data.csv";
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes(300000));
    }
    SetOnlineUploadUrl(Server->Url("/uploads/"));
    auto window = ProgressWindow("Simple");
    THTTPRequest r;
    QString remote;
    // The result is kept until the upload address is put back, because a failing ASSERT_TRUE
    // leaves the test at once.
    const bool ok = r.TransmitFile(local, remote, true);
    SetOnlineUploadUrl(QString());
    ASSERT_TRUE(ok);
    EXPECT_EQ(remote, "stored/plant data.csv");
    const QJsonObject up = Server->Calls().last().toObject();
    EXPECT_EQ(up["file"].toString(), "plant data.csv");
    EXPECT_EQ(up["size"].toInt(), 300000);
    EXPECT_EQ(window->MaxVal, 300000);
    for (double p : window->Positions) EXPECT_LE(p, 300000);

    EXPECT_FALSE(r.TransmitFile(Folder + "/nothing.csv", remote, false));
}

TEST_F(OnlineFiles, AFailedUploadAnswersNoName)
{
    const QString local = Folder + "/a.csv";
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1;2\n");
    }
    SetOnlineUploadUrl("http://127.0.0.1:1/uploads/");
    THTTPRequest r;
    // Starts with a name, so the check shows that the failed upload clears it.
    QString remote = "before";
    const bool ok = r.TransmitFile(local, remote, false);
    SetOnlineUploadUrl(QString());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(remote.isEmpty());
}

}  // namespace
}  // namespace kx::test
