// A census over the code: the network library (libcurl) moves bytes only in the transport
// layer, whose transfers run beside the window (the HTTP client under the one transfer of
// foundation/DownloadBeside, the SOAP transport and the FTP client on their server-call
// threads). A new place that calls it would hold the window without Abort, time limit or
// size cap: the census fails naming the file. A second census keeps the services' answers
// read through the one place that decides whether they are data (trading/providers/
// ServiceAnswer): a provider file that parses a document itself fails it unless it is listed
// with its reason.
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace kx::test {
namespace {

// The files below Root (relative, "/"-separated) that call a transfer of the network
// library, comments left out; tests and build folders are not the program's code.
QStringList NetworkCallers(const QString& Root)
{
    static const QRegularExpression call(
        QStringLiteral(R"(\bcurl_(easy_perform|easy_send|easy_recv|multi_perform|multi_poll|multi_wait|multi_socket_action|multi_socket_all)\s*\()"));
    static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/|//[^\n]*)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    const QDir root(Root);
    QDirIterator it(Root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c"), QStringLiteral("*.cc")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        const QString top = path.section(u'/', 0, 0);
        if (top == QLatin1String("tests") || top.startsWith(QLatin1String("build")) || top.startsWith(u'.')) continue;
        QFile f(it.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString text = QString::fromUtf8(f.readAll());
        text.remove(comments);
        if (text.contains(call)) found << path;
    }
    found.sort();
    return found;
}

TEST(NetworkCallCensus, OnlyTheTransportLayerCallsTheNetworkLibrary)
{
    const QStringList callers = NetworkCallers(QStringLiteral(KX_SOURCE_DIR));
    // The HTTP client (RunCurlTransfer, driven by RunHttpBeside and the connectivity check),
    // the SOAP transport and the FTP client.
    const QStringList transport{QStringLiteral("foundation/QELHttp.cpp"), QStringLiteral("providers/files/FtpClient.cpp"),
                                QStringLiteral("providers/web/soap/SoapClient.cpp")};
    for (const QString& file : callers)
        EXPECT_TRUE(transport.contains(file))
            << file.toStdString()
            << " calls the network library itself: go through the transfer beside the window (foundation/DownloadBeside.h, "
               "RunHttpBeside) instead";
    for (const QString& file : transport)
        EXPECT_TRUE(callers.contains(file)) << file.toStdString() << " no longer transfers: strike it from the census";
}

// A scratch file calling the library is found, in code and not in a comment.
TEST(NetworkCallCensus, AScratchCallOutsideTheTransportIsFound)
{
    const QString root = NewTempFolder(QStringLiteral("netcensus"));
    QDir().mkpath(root + "/reports");
    QDir().mkpath(root + "/tests/providers");
    auto write = [&root](const QString& Name, const QByteArray& Text) {
        QFile f(root + u'/' + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    write("reports/Fetch.cpp", "void Fetch(CURL* e)\n{\n    const CURLcode c = curl_easy_perform (e);\n}\n");
    write("reports/Said.cpp", "// curl_easy_perform(e) ran here once\n/* curl_multi_poll(m, nullptr, 0, 1, nullptr) */\n");
    write("tests/providers/Stand.cpp", "void S(CURL* e) { curl_easy_perform(e); }\n");
    EXPECT_EQ(NetworkCallers(root), QStringList{"reports/Fetch.cpp"});
}

// The files of the providers (providers/, trading/providers/; relative, "/"-separated) that
// parse a JSON or XML document themselves, with the number of places, comments left out.
std::map<QString, int> DocumentParsers(const QString& Root)
{
    static const QRegularExpression parse(
        QStringLiteral(R"(\bQJsonDocument::fromJson\s*\(|\bsetContent\s*\(|\bQXmlStreamReader\b)"));
    static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/|//[^\n]*)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    std::map<QString, int> found;
    const QDir root(Root);
    for (const QString& folder : {QStringLiteral("providers"), QStringLiteral("trading/providers")}) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            if (path == QLatin1String("foundation/ServiceAnswer.cpp")) continue;
            QFile f(it.filePath());
            if (!f.open(QIODevice::ReadOnly)) continue;
            QString text = QString::fromUtf8(f.readAll());
            text.remove(comments);
            int n = 0;
            for (QRegularExpressionMatchIterator m = parse.globalMatch(text); m.hasNext(); m.next()) ++n;
            if (n > 0) found[path] = n;
        }
    }
    return found;
}

TEST(ServiceAnswerCensus, ProvidersReadTheServicesDocumentsThroughTheServiceAnswer)
{
    // What may parse beside the service answer, and why.
    const std::map<QString, int> allowed{
        // The error body of a refusal, the login's token and a send's answer: the service's
        // words, not data.
        {QStringLiteral("providers/web/DcWs.cpp"), 1},
        // The envelope, once CheckXmlAnswer has taken it as whole.
        {QStringLiteral("providers/web/soap/SoapClient.cpp"), 1},
        // MK's plan file, fetched whole over FTP (the FTP client fails a cut transfer).
        {QStringLiteral("providers/web/MKFtp.cpp"), 1},
    };
    const std::map<QString, int> found = DocumentParsers(QStringLiteral(KX_SOURCE_DIR));
    for (const auto& [file, n] : found) {
        const auto a = allowed.find(file);
        EXPECT_TRUE(a != allowed.end() && n <= a->second)
            << file.toStdString() << " parses a service's document in " << n
            << " place(s) itself: read it through foundation/ServiceAnswer.h (AnswerArray, AnswerObject, "
               "SendingAnswer, AnswerTable, CheckXmlAnswer) instead";
    }
    for (const auto& [file, n] : allowed)
        EXPECT_EQ(found.count(file) ? found.at(file) : 0, n) << file.toStdString() << ": strike or mend its census entry";
}

TEST(ServiceAnswerCensus, AScratchParserInAProviderIsFound)
{
    const QString root = NewTempFolder(QStringLiteral("answercensus"));
    QDir().mkpath(root + "/providers/web");
    QDir().mkpath(root + "/trading/providers");
    QDir().mkpath(root + "/reports");
    auto write = [&root](const QString& Name, const QByteArray& Text) {
        QFile f(root + u'/' + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    write("providers/web/New.cpp", "auto d = QJsonDocument::fromJson (b);\nQDomDocument x; x.setContent(b);\n");
    write("providers/web/Said.cpp", "// QJsonDocument::fromJson(b) was here\nl->setContentsMargins(0, 0, 0, 0);\n");
    write("foundation/ServiceAnswer.cpp", "QXmlStreamReader xml(b);\n");
    write("reports/Other.cpp", "QJsonDocument::fromJson(b);\n");
    EXPECT_EQ(DocumentParsers(root), (std::map<QString, int>{{"providers/web/New.cpp", 2}}));
}

}  // namespace
}  // namespace kx::test
