// Censuses over the code, read with its comments and string literals told apart from it.
// The network library (libcurl) moves bytes only in the transport layer: the HTTP client and
// the FTP client. Every call of the HTTP client runs through its one way out
// (foundation/DownloadBeside: RunHttpBeside, RunDownloadBeside, and the providers'
// RunBesideTheWindow over them), which applies the shared limits of time and size and waits
// beside the window with Abort; a call made around it would hold the window, or an automatic
// run, without them: the census fails naming the file and the line. A third census keeps the
// services' answers read through the one place that decides whether they are data
// (foundation/ServiceAnswer): a file that makes an outside call (in any folder) or belongs to
// the providers and parses a document itself fails it unless it is listed with its reason.
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kx::test {
namespace {

// Text with every comment and the inside of every string and character literal (raw strings
// included) blanked, line breaks kept: what is left is code.
QString CodeOnly(const QString& Text)
{
    QString out = Text;
    const qsizetype n = Text.size();
    const auto blank = [&out](qsizetype From, qsizetype To) {
        for (qsizetype i = From; i < To; ++i)
            if (out[i] != u'\n') out[i] = u' ';
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        const QChar next = i + 1 < n ? Text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = Text.indexOf(u'\n', i);
            if (end < 0) end = n;
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = Text.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == u'"' && i > 0 && Text[i - 1] == u'R') {
            // R"delim( ... )delim"
            const qsizetype open = Text.indexOf(u'(', i);
            const QString close = u')' + Text.mid(i + 1, open - i - 1) + u'"';
            qsizetype end = open < 0 ? -1 : Text.indexOf(close, open);
            end = end < 0 ? n : end + close.size();
            blank(i + 1, end - 1);
            i = end;
        } else if (c == u'"' || c == u'\'') {
            // A ' inside a number is a digit separator (1'000), not a character literal.
            if (c == u'\'') {
                qsizetype t = i;
                while (t > 0 && (Text[t - 1].isLetterOrNumber() || Text[t - 1] == u'_')) --t;
                if (t < i && Text[t].isDigit()) {
                    ++i;
                    continue;
                }
            }
            qsizetype j = i + 1;
            while (j < n && Text[j] != c && Text[j] != u'\n') j += Text[j] == u'\\' ? 2 : 1;
            blank(i + 1, std::min(j, n));
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The program's sources below Root (relative, "/"-separated) as code; tests and build folders
// are not the program's code.
std::map<QString, QString> ProgramCode(const QString& Root)
{
    std::map<QString, QString> code;
    const QDir root(Root);
    QDirIterator it(Root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c"), QStringLiteral("*.cc")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        const QString top = path.section(u'/', 0, 0);
        if (top == QLatin1String("tests") || top.startsWith(QLatin1String("build")) || top.startsWith(u'.') ||
            path.contains(QLatin1String("/node_modules/")))
            continue;
        QFile f(it.filePath());
        if (f.open(QIODevice::ReadOnly)) code[path] = CodeOnly(QString::fromUtf8(f.readAll()));
    }
    return code;
}

int LineOf(const QString& Code, qsizetype At)
{
    return int(Code.left(At).count(u'\n')) + 1;
}

// The files that call a transfer of the network library.
QStringList NetworkCallers(const std::map<QString, QString>& Code)
{
    static const QRegularExpression call(
        QStringLiteral(R"(\bcurl_(easy_perform|easy_send|easy_recv|multi_perform|multi_poll|multi_wait|multi_socket_action|multi_socket_all)\s*\()"));
    QStringList found;
    for (const auto& [path, text] : Code)
        if (text.contains(call)) found << path;
    return found;
}

// The one way out of the HTTP client.
const QStringList TransportEntries{QStringLiteral("RunHttpBeside"), QStringLiteral("RunDownloadBeside"),
                                   QStringLiteral("RunBesideTheWindow")};

// The word that ends just before At (spaces passed over), or empty.
QString WordBefore(const QString& Code, qsizetype At)
{
    qsizetype end = At;
    while (end > 0 && Code[end - 1].isSpace()) --end;
    qsizetype start = end;
    while (start > 0 && (Code[start - 1].isLetterOrNumber() || Code[start - 1] == u'_')) --start;
    return Code.mid(start, end - start);
}

// Whether the place At lies inside the argument list of a call of one of TransportEntries.
bool InsideTheTransport(const QString& Code, qsizetype At)
{
    int depth = 0;
    for (qsizetype i = At - 1; i >= 0; --i) {
        if (Code[i] == u')') ++depth;
        if (Code[i] != u'(') continue;
        if (depth > 0) {
            --depth;
            continue;
        }
        if (TransportEntries.contains(WordBefore(Code, i))) return true;
    }
    return false;
}

// The calls of the HTTP client's requests (Get, GetFromUTF8, Post, Put, Delete on a name of
// the type TQELHttp, declared in the file or in its header) that do not run through the
// transport, as "file:line"; the client itself excepted.
QStringList CallsAroundTheTransport(const std::map<QString, QString>& Code)
{
    static const QRegularExpression declared(QStringLiteral(
        R"(\bTQELHttp\s*[&*]\s*(\w+)|\bTQELHttp\s+(\w+)\s*[;({=]|\b(?:shared_ptr|unique_ptr)\s*<\s*TQELHttp\s*>\s*&?\s*(\w+)|\b(\w+)\s*=\s*std::make_(?:shared|unique)\s*<\s*TQELHttp\s*>)"));
    QStringList around;
    for (const auto& [path, text] : Code) {
        if (path == QLatin1String("foundation/QELHttp.cpp")) continue;
        QString scope = text;
        const QString header = path.left(path.lastIndexOf(u'.')) + QStringLiteral(".h");
        if (header != path && Code.count(header)) scope += Code.at(header);
        QStringList names;
        for (QRegularExpressionMatchIterator m = declared.globalMatch(scope); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            for (int g = 1; g <= 4; ++g)
                if (!d.captured(g).isEmpty() && !names.contains(d.captured(g))) names << d.captured(g);
        }
        if (names.isEmpty()) continue;
        const QRegularExpression call(QStringLiteral(R"(\b(%1)\s*(?:\(\s*\))?\s*(?:\.|->)\s*(?:Get|GetFromUTF8|Post|Put|Delete)\s*\()")
                                          .arg(names.join(u'|')));
        for (QRegularExpressionMatchIterator m = call.globalMatch(text); m.hasNext();) {
            const qsizetype at = m.next().capturedStart();
            if (!InsideTheTransport(text, at)) around << QStringLiteral("%1:%2").arg(path).arg(LineOf(text, at));
        }
    }
    return around;
}

// The files that call Name (a function of the HTTP client's own plumbing); its declarations
// and its definition (a type before the name) are no calls.
QStringList CallersOf(const std::map<QString, QString>& Code, const QString& Name)
{
    const QRegularExpression use(QStringLiteral(R"(\b%1\s*\()").arg(Name));
    QStringList found;
    for (const auto& [path, text] : Code)
        for (QRegularExpressionMatchIterator m = use.globalMatch(text); m.hasNext();) {
            qsizetype at = m.next().capturedStart();
            while (at >= 2 && text.mid(at - 2, 2) == QLatin1String("::")) at -= 2 + WordBefore(text, at - 2).size();
            const QString before = WordBefore(text, at);
            const qsizetype prev = at - 1 >= 0 ? at - 1 : 0;
            const bool declared = (!before.isEmpty() && before != QLatin1String("return")) ||
                                  (prev > 0 && (text[prev] == u'*' || text[prev] == u'&'));
            if (!declared && !found.contains(path)) found << path;
        }
    return found;
}

TEST(NetworkCallCensus, OnlyTheTransportLayerCallsTheNetworkLibrary)
{
    const std::map<QString, QString> code = ProgramCode(QStringLiteral(KX_SOURCE_DIR));
    const QStringList callers = NetworkCallers(code);
    // The HTTP client (RunCurlTransfer) and the FTP client.
    const QStringList transport{QStringLiteral("foundation/QELHttp.cpp"), QStringLiteral("providers/files/FtpClient.cpp")};
    for (const QString& file : callers)
        EXPECT_TRUE(transport.contains(file))
            << file.toStdString()
            << " calls the network library itself: go through the HTTP client's one way out (foundation/DownloadBeside.h, "
               "RunHttpBeside) instead";
    for (const QString& file : transport)
        EXPECT_TRUE(callers.contains(file)) << file.toStdString() << " no longer transfers: strike it from the census";
}

TEST(NetworkCallCensus, EveryCallOfTheHttpClientRunsThroughItsOneWayOut)
{
    const std::map<QString, QString> code = ProgramCode(QStringLiteral(KX_SOURCE_DIR));
    for (const QString& call : CallsAroundTheTransport(code))
        ADD_FAILURE() << call.toStdString()
                      << ": a request of the HTTP client made around its one way out (RunHttpBeside, RunDownloadBeside, "
                         "RunBesideTheWindow): it would run without the shared limits and hold the window";
    // The client's own loop: the client, and the connectivity check's download (on its own
    // thread, with its stop flag and the downloads' limits).
    EXPECT_EQ(CallersOf(code, QStringLiteral("RunCurlTransfer")),
              (QStringList{"foundation/QELHttp.cpp", "foundation/QELInternet.cpp"}));
    EXPECT_EQ(CallersOf(code, QStringLiteral("DownloadFile")), QStringList{"foundation/QELInternet.cpp"});
    // The census sees the program's calls at all: the providers', the online services', the maps'.
    const QRegularExpression entry(
        QStringLiteral(R"(\b(%1|DownloadBytesBeside|DownloadFileBeside)\s*\()").arg(TransportEntries.join(u'|')));
    QStringList through;
    for (const auto& [path, text] : code)
        if (text.contains(entry)) through << path;
    for (const char* file : {"providers/web/NeasWsHttp.cpp", "providers/web/soap/SoapClient.cpp",
                             "online/client/OnlineDataService.cpp", "online/explorers/ExplorerDataLoadThread.cpp",
                             "online/maps/MapHttpRequest.cpp", "online/maps/TileCache.cpp", "app/ui/UpdateFrm.cpp"})
        EXPECT_TRUE(through.contains(QLatin1String(file))) << file << " no longer calls through the transport";
}

void Write(const QString& Root, const QString& Name, const QByteArray& Text)
{
    QDir().mkpath(QFileInfo(Root + u'/' + Name).absolutePath());
    QFile f(Root + u'/' + Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
}

// Scratch files: a call in code is found; one in a comment or a string is not; a string holding
// "*/" or "//" hides no code after it.
TEST(NetworkCallCensus, AScratchCallAroundTheTransportIsFound)
{
    const QString root = NewTempFolder(QStringLiteral("netcensus"));
    Write(root, "reports/Fetch.cpp", "void Fetch(CURL* e)\n{\n    const CURLcode c = curl_easy_perform (e);\n}\n");
    Write(root, "reports/Said.cpp",
          "// curl_easy_perform(e) ran here once\n/* curl_multi_poll(m, nullptr, 0, 1, nullptr) */\n"
          "const char* t = \"curl_easy_perform(e)\";\nconst char* r = R\"x(curl_multi_perform(m, &n))x\";\n");
    // An "Accept: */*" header and a block comment later: the call between them is code.
    Write(root, "reports/Accept.cpp",
          "void A(CURL* e)\n{\n    Header(\"Accept: */*\");\n    curl_easy_perform(e);\n    /* done */\n}\n");
    // An address in a string: the rest of its line is code.
    Write(root, "reports/Address.cpp", "void B(CURL* e) { Url(\"http://example.org/\"); curl_easy_perform(e); }\n");
    Write(root, "reports/Separator.cpp", "int n = 1'000; void C(CURL* e) { curl_easy_perform(e); }\n");
    Write(root, "tests/providers/Stand.cpp", "void S(CURL* e) { curl_easy_perform(e); }\n");
    EXPECT_EQ(NetworkCallers(ProgramCode(root)),
              (QStringList{"reports/Accept.cpp", "reports/Address.cpp", "reports/Fetch.cpp", "reports/Separator.cpp"}));

    // The HTTP client: a request made around the transport is found by its line; one inside it
    // (its Transfer), one in a comment or a string, and another class's Get are not.
    const QString http = NewTempFolder(QStringLiteral("httpcensus"));
    Write(http, "reports/Around.cpp",
          "void F(const QString& u)\n{\n    TQELHttp client;\n    QBuffer b;\n    client.Get(u, b);\n}\n");
    Write(http, "reports/Member.h", "class TM {\n    std::shared_ptr<TQELHttp> FHTTP;\n};\n");
    Write(http, "reports/Member.cpp",
          "void TM::Send(const QString& u)\n{\n    Header(\"Accept: */*\");\n    FHTTP->Post(u);\n    /* x */\n}\n");
    Write(http, "reports/Accessor.cpp", "TQELHttp& Http();\nvoid G(const QString& u) { Http().Delete(u, b); }\n");
    Write(http, "reports/Through.cpp",
          "void T(const std::shared_ptr<TQELHttp>& h, const QString& u)\n{\n"
          "    RunHttpBeside(h, u, QStringLiteral(\"The call to %1 was aborted\"), [u](TQELHttp& Http) {\n"
          "        QBuffer o;\n        Http.Get(u, o);\n    });\n"
          "    auto d = std::make_shared<TQELHttp>();\n    RunDownloadBeside(d, u, [u](TQELHttp& H) { H.GetFromUTF8(u); });\n}\n");
    Write(http, "reports/Said.cpp",
          "void S(TQELHttp& h) {\n    // h.Get(u) ran here once\n    Log(\"h.Post(u)\");\n    plans.Get(1);\n}\n");
    EXPECT_EQ(CallsAroundTheTransport(ProgramCode(http)),
              (QStringList{"reports/Accessor.cpp:2", "reports/Around.cpp:5", "reports/Member.cpp:4"}));
}

// The files that parse a JSON or XML document themselves, with the number of places: those of
// the providers (providers/, trading/providers/) and, in any folder, those that make an outside
// call (through the transport or the HTTP client).
std::map<QString, int> DocumentParsers(const std::map<QString, QString>& Code)
{
    static const QRegularExpression parse(
        QStringLiteral(R"(\bQJsonDocument::fromJson\s*\(|\bsetContent\s*\(|\bQXmlStreamReader\b)"));
    static const QRegularExpression outside(
        QStringLiteral(R"(\b(RunHttpBeside|RunDownloadBeside|RunBesideTheWindow|DownloadFileBeside|TQELHttp)\b)"));
    std::map<QString, int> found;
    for (const auto& [path, text] : Code) {
        if (path == QLatin1String("foundation/ServiceAnswer.cpp")) continue;
        const bool provider = path.startsWith(QLatin1String("providers/")) || path.startsWith(QLatin1String("trading/providers/"));
        if (!provider && !text.contains(outside)) continue;
        int n = 0;
        for (QRegularExpressionMatchIterator m = parse.globalMatch(text); m.hasNext(); m.next()) ++n;
        if (n > 0) found[path] = n;
    }
    return found;
}

TEST(ServiceAnswerCensus, ServicesDocumentsAreReadThroughTheServiceAnswer)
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
    const std::map<QString, int> found = DocumentParsers(ProgramCode(QStringLiteral(KX_SOURCE_DIR)));
    for (const auto& [file, n] : found) {
        const auto a = allowed.find(file);
        EXPECT_TRUE(a != allowed.end() && n <= a->second)
            << file.toStdString() << " parses a service's document in " << n
            << " place(s) itself: read it through foundation/ServiceAnswer.h (AnswerArray, AnswerList, AnswerObject, "
               "SendingAnswer, AnswerTable, CheckXmlAnswer) instead";
    }
    for (const auto& [file, n] : allowed)
        EXPECT_EQ(found.count(file) ? found.at(file) : 0, n) << file.toStdString() << ": strike or mend its census entry";
}

TEST(ServiceAnswerCensus, AScratchParserOfAServicesAnswerIsFound)
{
    const QString root = NewTempFolder(QStringLiteral("answercensus"));
    Write(root, "providers/web/New.cpp", "auto d = QJsonDocument::fromJson (b);\nQDomDocument x; x.setContent(b);\n");
    Write(root, "providers/web/Said.cpp", "// QJsonDocument::fromJson(b) was here\nl->setContentsMargins(0, 0, 0, 0);\n");
    Write(root, "foundation/ServiceAnswer.cpp", "QXmlStreamReader xml(b);\n");
    // Outside the providers: a file that fetches and parses itself, and one that only parses.
    Write(root, "online/Loader.cpp",
          "void L() { RunDownloadBeside(h, u, [](TQELHttp& H) {}); Header(\"Accept: */*\");\n"
          "auto d = QJsonDocument::fromJson(b); /* x */ }\n");
    Write(root, "reports/Other.cpp", "QJsonDocument::fromJson(b);\n");
    EXPECT_EQ(DocumentParsers(ProgramCode(root)),
              (std::map<QString, int>{{"online/Loader.cpp", 1}, {"providers/web/New.cpp", 2}}));
}

}  // namespace
}  // namespace kx::test
