// The census of the program's file writers. A file the program writes is whole or its
// failure is said, and the one writer that does that is platform/files/WholeFile.h
// (written beside, flushed, synced, renamed; Qt's QSaveFile renamed an empty file over a
// good one on a full disk and reported success). Every other way to write a file found in
// the program's code (a Qt class that writes one, a file or descriptor opened for writing,
// a copy, a picture or PDF saved by name) fails the census, naming the file and the line,
// unless it is listed below with the reason it may.
#include "tests/support/CodeCensus.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace kx::test {
namespace {

// The writer itself.
const QString WholeFileFolder = QStringLiteral("platform/files/");

struct TFound {
    QString File;
    int Line = 0;
    QString What;
};

// The place of the '(' whose argument list holds At, or -1.
qsizetype OpenParenthesisBefore(const QString& Code, qsizetype At)
{
    int depth = 0;
    for (qsizetype i = At - 1; i >= 0; --i) {
        const QChar c = Code[i];
        if (c == u';' || c == u'{' || c == u'}') return -1;
        if (c == u')') ++depth;
        if (c != u'(') continue;
        if (depth == 0) return i;
        --depth;
    }
    return -1;
}

// The object a member function is called on: "f" of "f.open(", "out" of "out->open(".
QString ReceiverOf(const QString& Code, qsizetype NameStart)
{
    qsizetype i = NameStart;
    while (i > 0 && Code[i - 1].isSpace()) --i;
    if (i > 0 && Code[i - 1] == u'.')
        --i;
    else if (i > 1 && Code.mid(i - 2, 2) == QLatin1String("->"))
        i -= 2;
    else
        return {};
    return WordBefore(Code, i);
}

// The names the file declares as objects of Type (Type x; Type x(...); Type* x;
// unique_ptr<Type> x; x = make_unique<Type>(...)).
QStringList Declared(const QString& Code, const QString& Type)
{
    const QRegularExpression declaration(
        QStringLiteral(R"(\b%1\s*[&*]?\s+(\w+)\s*[;({=,)]|\b(?:unique_ptr|shared_ptr)\s*<\s*%1\s*>\s*&?\s*(\w+)|\b(\w+)\s*=\s*std::make_(?:unique|shared)\s*<\s*%1\s*>)")
            .arg(Type));
    QStringList names;
    for (QRegularExpressionMatchIterator m = declaration.globalMatch(Code); m.hasNext();) {
        const QRegularExpressionMatch d = m.next();
        for (int g = 1; g <= 3; ++g)
            if (!d.captured(g).isEmpty()) names << d.captured(g);
    }
    return names;
}

// Every way of writing a file in one file's code, by line.
std::vector<TFound> WritersIn(const QString& File, const QString& Code)
{
    std::vector<TFound> found;
    QStringList lines = Code.split(u'\n');
    // Preprocessor lines (an #include of a class) are no use of it.
    for (QString& l : lines)
        if (l.trimmed().startsWith(u'#')) l.fill(u' ');
    const QString code = lines.join(u'\n');
    const auto add = [&](qsizetype At, const QString& What) {
        const int line = LineOf(code, At);
        for (const TFound& f : found)
            if (f.Line == line && f.What == What) return;
        found.push_back({File, line, What});
    };
    // Classes that write files of their own.
    static const QRegularExpression classes(
        QStringLiteral(R"(\b(QSaveFile|QTemporaryFile|QLockFile|QTextDocumentWriter|QSettings|std::ofstream|std::fstream)\b)"));
    for (QRegularExpressionMatchIterator m = classes.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch c = m.next();
        add(c.capturedStart(), c.captured(1));
    }
    // The C library's.
    static const QRegularExpression cWriters(QStringLiteral(R"((?:^|[^\w.>])(fopen|freopen|creat|mkstemp|mkostemp)\s*\()"));
    for (QRegularExpressionMatchIterator m = cWriters.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch c = m.next();
        add(c.capturedStart(1), c.captured(1));
    }
    // A file or descriptor opened for writing: the mode given anywhere, save to an
    // in-memory buffer.
    const QStringList buffers = Declared(code, QStringLiteral("QBuffer"));
    static const QRegularExpression modes(
        QStringLiteral(R"(\b(?:QIODevice|QFile|QFileDevice)::(WriteOnly|ReadWrite|Append|Truncate)\b|\b(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND)\b)"));
    for (QRegularExpressionMatchIterator m = modes.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch mode = m.next();
        const qsizetype paren = OpenParenthesisBefore(code, mode.capturedStart());
        if (paren >= 0 && WordBefore(code, paren) == QLatin1String("open")) {
            qsizetype name = paren;
            while (name > 0 && code[name - 1].isSpace()) --name;
            const QString receiver = ReceiverOf(code, name - 4);
            if (!receiver.isEmpty() && buffers.contains(receiver)) continue;
        }
        add(mode.capturedStart(), QStringLiteral("opened for writing"));
    }
    // Copies, and pictures or PDF files saved by their name rather than to a device.
    static const QRegularExpression copies(QStringLiteral(R"(\bQFile::copy\s*\()"));
    for (QRegularExpressionMatchIterator m = copies.globalMatch(code); m.hasNext();) add(m.next().capturedStart(), QStringLiteral("QFile::copy"));
    const QStringList files = Declared(code, QStringLiteral("QFile"));
    if (!files.isEmpty()) {
        const QRegularExpression memberCopy(QStringLiteral(R"(\b(%1)\s*(?:\.|->)\s*copy\s*\()").arg(files.join(u'|')));
        for (QRegularExpressionMatchIterator m = memberCopy.globalMatch(code); m.hasNext();) add(m.next().capturedStart(), QStringLiteral("QFile::copy"));
    }
    QStringList pictures;
    for (const char* type : {"QImage", "QPixmap", "QPicture"}) pictures << Declared(code, QLatin1String(type));
    if (!pictures.isEmpty()) {
        // save(&device, ...) and save(buffer.get(), ...) write to a device.
        const QRegularExpression save(QStringLiteral(R"(\b(%1)\s*(?:\.|->)\s*save\s*\(\s*(?!&)(?![\w.]+\.get\s*\(\s*\)))").arg(pictures.join(u'|')));
        for (QRegularExpressionMatchIterator m = save.globalMatch(code); m.hasNext();) add(m.next().capturedStart(), QStringLiteral("a picture saved by its name"));
    }
    static const QRegularExpression byName(QStringLiteral(R"(\b(QPdfWriter|QImageWriter)\s+\w+\s*\(\s*(?!&))"));
    for (QRegularExpressionMatchIterator m = byName.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        add(w.capturedStart(), w.captured(1) + QStringLiteral(" writing by a name"));
    }
    return found;
}

std::vector<TFound> Writers(const std::map<QString, QString>& Code)
{
    std::vector<TFound> all;
    for (const auto& [path, text] : Code) {
        // The writer itself, and the benchmarks (no part of the program).
        if (path.startsWith(WholeFileFolder) || path.startsWith(QLatin1String("bench/"))) continue;
        for (TFound& f : WritersIn(path, text)) all.push_back(std::move(f));
    }
    return all;
}

// The writers that may go their own way: how many places each file has, and why.
struct TListed {
    int Places;
    const char* Reason;
};
const std::map<QString, TListed>& Listed()
{
    static const std::map<QString, TListed> listed{
        {QStringLiteral("document/ProjectBackup.cpp"), {1, "the auto-backup's lock file: held, never written"}},
        {QStringLiteral("foundation/QELDataProtection.cpp"),
         {1, "the user's key is made once by linking a private, synced temporary file to its name, so that two "
             "processes never end with different keys"}},
        {QStringLiteral("foundation/QELDebugLogger.cpp"), {1, "the debug log is appended to, line by line"}},
        {QStringLiteral("foundation/QELFileLock.cpp"),
         {4, "lock files, the holder's note beside them and the locked appends to shared text files (appends: "
             "a whole-file rewrite would lose another process's line)"}},
        {QStringLiteral("foundation/QELFileUtils.cpp"), {1, "a probe file that tells whether a folder takes files; removed at once"}},
        {QStringLiteral("foundation/QELHttp.cpp"), {1, "a device that writes nowhere (answers that are not kept)"}},
        {QStringLiteral("foundation/QELZip.cpp"),
         {3, "the compressing device that writes into an archive's device, and the archive class that opens a "
             "named archive for writing in place (the program writes its archives to a whole-file writer's "
             "device)"}},
        {QStringLiteral("online/shapes/ShapeBufferedFileStream.cpp"),
         {1, "the shape files of a map export, streamed and read back while they are written"}},
        {QStringLiteral("providers/sql/MSSQLHandler.cpp"), {1, "reads the kernel's TCP tables (fopen for reading); writes nothing"}},
        {QStringLiteral("platform/registry/RegistryStore.cpp"), {2, "the settings file's lock (QLockFile)"}},
        {QStringLiteral("app/ui/BarItemHelpers.cpp"), {2, "reads the quick-access bar of an older ini file (QSettings); sets nothing"}},
        {QStringLiteral("solvers/highs/highs-client.cpp"), {2, "the solver client's lock file and its /dev/null descriptor"}},
        {QStringLiteral("trading/providers/GenericTextReader.cpp"),
         {1, "a temporary name of its own for a download, which the whole-file writer then writes"}},
        {QStringLiteral("examples/quickguide/main.cpp"), {1, "a build tool that draws the quick guide's pictures; not the program"}},
    };
    return listed;
}

TEST(FileWriterCensus, EveryFileIsWrittenThroughTheWholeFileWriter)
{
    const std::map<QString, QString> code = ProgramCode(QStringLiteral(KX_SOURCE_DIR));
    std::map<QString, int> places;
    for (const TFound& f : Writers(code)) {
        ++places[f.File];
        if (!Listed().count(f.File))
            ADD_FAILURE() << f.File.toStdString() << ":" << f.Line << ": " << f.What.toStdString()
                          << ": a file written around the whole-file writer (platform/files/WholeFile.h: "
                             "TWholeFileWriter, WriteWholeFile, CopyWholeFile); on a full disk it would be left "
                             "empty or cut while the run reports success";
    }
    for (const auto& [file, listed] : Listed())
        EXPECT_EQ(places[file], listed.Places) << file.toStdString() << ": " << listed.Reason
                                               << " (a place more is a writer the census must see; one fewer: "
                                                  "mend the count)";
    // The census sees the writers at all: the project's save, the command file's outputs,
    // the test run's results.
    QStringList through;
    static const QRegularExpression use(QStringLiteral(R"(\b(TWholeFileWriter|WriteWholeFile|CopyWholeFile)\b)"));
    for (const auto& [path, text] : code)
        if (text.contains(use)) through << path;
    for (const char* file : {"document/ProjectFiles.cpp", "interchange/XmlCommandOutputs.cpp", "app/QuantTestData.cpp",
                             "foundation/ReportClipBoardData.cpp", "platform/report/ReportRenderers.cpp",
                             "results/ConversionExport.cpp", "document/ObjectStreaming.cpp"})
        EXPECT_TRUE(through.contains(QLatin1String(file))) << file << " no longer writes through the whole-file writer";
}

// Scratch files: each way around the writer is found by its line; reads, in-memory
// buffers, devices, comments, strings and the writer itself are not.
TEST(FileWriterCensus, AScratchWriterAroundTheWholeFileWriterIsFound)
{
    const QString root = NewTempFolder(QStringLiteral("writercensus"));
    WriteScratchSource(root, "reports/Saved.cpp",
          "#include <QtCore/QSaveFile>\nvoid S(const QString& n)\n{\n    QSaveFile f(n);\n}\n");
    WriteScratchSource(root, "reports/Opened.cpp",
          "void O(const QString& n)\n{\n    QFile f(n);\n    f.open(QIODevice::ReadOnly);\n    QFile g(n);\n"
          "    g.open(QIODevice::WriteOnly | QIODevice::Truncate);\n}\n");
    WriteScratchSource(root, "reports/Posix.cpp", "int P(const char* n) { return ::open(n, O_WRONLY | O_CREAT, 0644); }\n");
    WriteScratchSource(root, "reports/Copied.cpp", "void C(QFile& f) { QFile::copy(\"a\", \"b\"); QFile g(\"x\"); g.copy(\"y\"); }\n");
    WriteScratchSource(root, "reports/Picture.cpp",
          "void I(const QString& n, QIODevice& d)\n{\n    QImage image(4, 4, QImage::Format_RGB32);\n    image.save(n);\n"
          "    image.save(&d, \"PNG\");\n}\n");
    WriteScratchSource(root, "reports/Fine.cpp",
          "// QSaveFile f(n); f.open(QIODevice::WriteOnly);\nconst char* t = \"O_WRONLY QFile::copy(a, b)\";\n"
          "void B() { QBuffer buffer; buffer.open(QIODevice::WriteOnly); auto b = std::make_unique<QBuffer>(); "
          "b->open(QIODevice::ReadWrite); }\nvoid W(const QString& n) { WriteWholeFile(n, \"x\"); }\n");
    WriteScratchSource(root, "platform/files/WholeFile.cpp", "int T(const char* n) { return ::open(n, O_WRONLY | O_CREAT | O_EXCL); }\n");
    WriteScratchSource(root, "tests/reports/Stand.cpp", "void S() { QSaveFile f(\"x\"); }\n");
    QStringList found;
    for (const TFound& f : Writers(ProgramCode(root))) found << QStringLiteral("%1:%2 %3").arg(f.File).arg(f.Line).arg(f.What);
    EXPECT_EQ(found, (QStringList{"reports/Copied.cpp:1 QFile::copy", "reports/Opened.cpp:6 opened for writing",
                                  "reports/Picture.cpp:4 a picture saved by its name", "reports/Posix.cpp:1 opened for writing",
                                  "reports/Saved.cpp:4 QSaveFile"}));
}

}  // namespace
}  // namespace kx::test
