/*
 * Tests the file, ini, mail and process helpers against real files, links, permission bits and
 * child processes. The fixtures point environment variables at folders of their own in SetUp and
 * put them back in TearDown; as the environment belongs to the whole process, such tests cannot
 * run side by side in one process. In the clean-up test, children enter files in a list on disk
 * and a cleaner in the parent acts on it, so what counts is which child still runs at a given
 * pass. Checks that root would pass or fail for other reasons are made only where the user's
 * rights allow them.
 */
#include "foundation/QELFileUtils.h"
#include "foundation/QELFileLock.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace kx {
namespace {

// Makes missing parent folders, so tests can name deep paths directly. A failed ASSERT ends only
// this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileUtils, UniqueFileNameInTheTemporaryFolder)
{
    const QString name = GetUniqueFileName("", "calc", ".tmp");
    // The temporary folder's name already ends in a slash, so the prefix follows it directly. The
    // GUID is in braces and upper case.
    const QRegularExpression re("^" + QRegularExpression::escape(GetTempDirectory())
                                + "calc-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.tmp$");
    EXPECT_TRUE(re.match(name).hasMatch()) << name.toStdString();
    // A folder given without a closing slash gets one.
    EXPECT_TRUE(GetUniqueFileName("/x/y", "p", "").startsWith("/x/y/p-{"));
    EXPECT_TRUE(GetTempDirectory().endsWith('/'));
}

// ---- the user's own folders ------------------------------------------------------------

// XDG_RUNTIME_DIR and XDG_CACHE_HOME pointed at folders of the test's own while it lives.
class UserTempDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("usertemp");
        FRuntime = FDir + "/runtime";
        // Not made here, so that the test can see the fallback create it.
        FCache = FDir + "/cache";
        QDir().mkpath(FRuntime);
        ::chmod(QFile::encodeName(FRuntime).constData(), 0700);
        FSaved = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("XDG_CACHE_HOME")};
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(FCache));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", FSaved.first);
        qputenv("XDG_CACHE_HOME", FSaved.second);
    }
    // Uses lstat, so a link is judged itself and not its target. -1 means that the path cannot be
    // read; the mask keeps the setuid, setgid and sticky bits, so one of them set by mistake also
    // breaks a comparison with 0700.
    static int Mode(const QString& Path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    // True when the folder could be given to another user (the tests run as root in CI).
    static bool GiveAway(const QString& Path) { return ::chown(QFile::encodeName(Path).constData(), 65534, 65534) == 0; }
    QString FDir, FRuntime, FCache;
    std::pair<QByteArray, QByteArray> FSaved;
};

TEST_F(UserTempDirectory, IsTheRuntimeFolderOnlyWhileItAndTheProductFolderAreTheUsersAlone)
{
    // The product folder does not exist yet, and its absence is no reason to refuse the runtime
    // folder. The result is the folder that would hold it, with a closing slash.
    EXPECT_EQ(GetUserTempDirectory("Kalorimax"), FRuntime + "/");
    QDir().mkpath(FRuntime + "/Kalorimax");
    ::chmod(QFile::encodeName(FRuntime + "/Kalorimax").constData(), 0700);
    EXPECT_EQ(GetUserTempDirectory("Kalorimax"), FRuntime + "/");

    // A product folder others may enter, a runtime folder others may read, none at all,
    // a relative one: the cache folder instead (made when missing).
    ::chmod(QFile::encodeName(FRuntime + "/Kalorimax").constData(), 0777);
    EXPECT_EQ(GetUserTempDirectory("Kalorimax"), FCache + "/");
    EXPECT_TRUE(QFileInfo(FCache).isDir());
    ::chmod(QFile::encodeName(FRuntime + "/Kalorimax").constData(), 0700);
    ::chmod(QFile::encodeName(FRuntime).constData(), 0755);
    // The product folder is back at 0700 by now, so only the runtime folder's 0755 can cause the
    // fallback.
    EXPECT_EQ(GetUserTempDirectory("Kalorimax"), FCache + "/");
    ::chmod(QFile::encodeName(FRuntime).constData(), 0700);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(GetUserTempDirectory("Kalorimax"), FCache + "/");
    // If a relative value were accepted, the result would depend on the current directory.
    qputenv("XDG_RUNTIME_DIR", "runtime");
    EXPECT_EQ(GetUserTempDirectory("Kalorimax"), FCache + "/");
    // Back to the good runtime folder, so that the foreign owner is the only reason left for the
    // next result.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntime));
    // A product folder of another user.
    if (GiveAway(FRuntime + "/Kalorimax")) {
        EXPECT_EQ(GetUserTempDirectory("Kalorimax"), FCache + "/");
    }
}

TEST_F(UserTempDirectory, PrivateFoldersAreMadeClosedAndForeignOnesRefused)
{
    const QString base = FRuntime + "/";
    // Three levels are missing below the base. The loop checks the mode of all three, since a
    // private last folder is of little use below an open parent.
    ForcePrivateFolder(base, base + "Kalorimax/5.1/CurPrj/");
    for (const char* f : {"Kalorimax", "Kalorimax/5.1", "Kalorimax/5.1/CurPrj"}) {
        EXPECT_EQ(Mode(base + f), 0700) << f;
        EXPECT_TRUE(IsPrivateFolder(base + f));
    }
    // An empty text means no objection. With false as the last argument the call only looks, so a
    // missing folder is reported instead of made.
    EXPECT_EQ(PrivateFolderError(base, base + "Kalorimax/5.1/CurPrj/", false), "");
    EXPECT_NE(PrivateFolderError(base, base + "Kalorimax/5.1/UnDoData/", false), "");  // missing, not made

    // Open to others, a link to a folder of the user's, a folder of another user: each is
    // refused by name, nothing below it is made, and the mode is left as it was.
    ::chmod(QFile::encodeName(base + "Kalorimax/5.1").constData(), 0755);
    // EXPECT_THROW checks only the type, so the inner handler looks at the message first and then
    // throws the same exception on.
    EXPECT_THROW(
        {
            try {
                ForcePrivateFolder(base, base + "Kalorimax/5.1/UnDoData/");
            } catch (const EInOutError& e) {
                EXPECT_TRUE(e.Message().contains(base + "Kalorimax/5.1/")) << e.Message().toStdString();
                throw;
            }
        },
        EInOutError);
    EXPECT_FALSE(QFileInfo::exists(base + "Kalorimax/5.1/UnDoData"));
    EXPECT_EQ(Mode(base + "Kalorimax/5.1"), 0755);
    EXPECT_FALSE(IsPrivateFolder(base + "Kalorimax/5.1"));
    ::chmod(QFile::encodeName(base + "Kalorimax/5.1").constData(), 0700);

    QDir().mkpath(FDir + "/elsewhere");
    ::chmod(QFile::encodeName(FDir + "/elsewhere").constData(), 0700);
    // The target is a 0700 folder of the same user, so being a link is the only thing that can get
    // it refused.
    ASSERT_TRUE(QFile::link(FDir + "/elsewhere", base + "Kalorimax/linked"));
    EXPECT_NE(PrivateFolderError(base, base + "Kalorimax/linked/", true), "");
    // The parent folder was set back to 0700 above, which leaves the owner as the only reason for
    // refusal.
    if (GiveAway(base + "Kalorimax/5.1/CurPrj")) {
        EXPECT_NE(PrivateFolderError(base, base + "Kalorimax/5.1/CurPrj/", true), "");
        EXPECT_FALSE(IsPrivateFolder(base + "Kalorimax/5.1/CurPrj"));
    }
}

// ---- the temporary-file cleaner --------------------------------------------------------

KX_TEST_CHILD(registerTemp)
{
    // Registers the file and, with "wait", lives on until told to end.
    RegisterForDeleteOnRestart(args.at(0));
    std::printf("registered\n");
    // Output to a pipe is buffered. Without the flush the parent would not see the line while the
    // child waits for its .end file, and the parent makes that file only after seeing the line.
    std::fflush(stdout);
    if (args.value(1) == "wait") {
        while (!QFileInfo::exists(args.at(0) + ".end"))
            QThread::msleep(5);
    }
    return 0;
}

TEST(FileCleanUp, DeletesTheFilesOfEndedProcessesOnly)
{
    const QString dir = test::NewTempFolder("cleanup");
    const QString ended = dir + "/ended.dat";
    const QString living = dir + "/living.dat";
    writeFile(ended);
    writeFile(living);

    std::unique_ptr<QProcess> first(test::StartChild("registerTemp", {ended}));
    ASSERT_TRUE(test::ChildSucceeded(*first));
    EXPECT_TRUE(QFileInfo::exists(ended));  // its own last pass keeps it
    std::unique_ptr<QProcess> second(test::StartChild("registerTemp", {living, "wait"}));
    // The child's line means that its file is registered. Without this wait the cleaner's first
    // pass could run before the entry is in the list.
    ASSERT_TRUE(second->waitForReadyRead(test::WaitLimitMs));

    {
        TFileCleanUp cleaner;  // the pass of a later process
        EXPECT_EQ(cleaner.ListFile(), TFileCleanUp::DefaultListFile());
        EXPECT_FALSE(QFileInfo::exists(ended));
        EXPECT_TRUE(QFileInfo::exists(living));
        // Lets the second child end. Its exit is awaited inside this block, so the pass in the
        // cleaner's destructor finds the process gone and deletes the file.
        writeFile(living + ".end");
        ASSERT_TRUE(test::ChildSucceeded(*second));
    }  // the pass at destruction
    EXPECT_FALSE(QFileInfo::exists(living));
    // readAll gives "" for a missing file too, so this holds whether the list is empty or gone.
    EXPECT_EQ(readAll(TFileCleanUp::DefaultListFile()), "");
}

TEST(FileCleanUp, MalformedLinesAreDroppedWithoutStoppingThePass)
{
    const QString dir = test::NewTempFolder("cleanup");
    const QString list = dir + "/app.AutoDelTempFiles.txt";
    // The id of a process that surely runs during the pass, so the entry for mine.dat must be
    // kept.
    const QString self = QString::number(QCoreApplication::applicationPid());
    writeFile(dir + "/bad.dat");
    writeFile(dir + "/noid.dat");
    writeFile(dir + "/mine.dat");
    writeFile(dir + "/gone.dat");
    QDir().mkpath(GetTempDirectory() + "cleanup-folder/sub");
    writeFile(GetTempDirectory() + "cleanup-folder/sub/f");
    // The id 2147483646 lies above the highest process id Linux gives out, so it stands for an
    // ended process. A line without a tab has no id and is treated the same way: noid.dat goes.
    writeFile(list, "abc\t" + (dir + "/bad.dat").toUtf8() + "\r\n"         // id not a number
                        + "99999999999\t" + (dir + "/bad.dat").toUtf8() + "\r\n"  // beyond 32 bits
                        + (dir + "/noid.dat").toUtf8() + "\r\n" + self.toUtf8() + "\t" + (dir + "/mine.dat").toUtf8()
                        + "\r\n" + "2147483646\t" + (dir + "/gone.dat").toUtf8() + "\r\n" + "2147483646\t"
                        + (GetTempDirectory() + "cleanup-folder").toUtf8() + "\r\n");
    // The constructor makes a pass at once, so the results can be checked straight after it.
    TFileCleanUp cleaner(list);
    // A line with an unreadable id leaves the list, but the file it names stays.
    EXPECT_TRUE(QFileInfo::exists(dir + "/bad.dat"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/noid.dat"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/mine.dat"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/gone.dat"));
    EXPECT_FALSE(QFileInfo::exists(GetTempDirectory() + "cleanup-folder"));
    // Of six lines only this process's own is left; the others were malformed or are done with.
    EXPECT_EQ(readAll(list), self.toUtf8() + "\t" + (dir + "/mine.dat").toUtf8() + "\r\n");
    EXPECT_TRUE(QFileInfo::exists(dir + "/app.AutoDelTempFiles.lock") == false);

    TCleanUpEntry e;
    // 4294967295 is the largest 32-bit value and still valid. "-1" would turn into the same number
    // if it were converted without a check, so it has to be refused as text.
    EXPECT_TRUE(ParseCleanUpLine("4294967295\t/p", e));
    EXPECT_EQ(e.ProcessId, 4294967295u);
    EXPECT_FALSE(ParseCleanUpLine("-1\t/p", e));
}

TEST(FileCleanUp, TimedFilesGoAfterTheirSeconds)
{
    const QString dir = test::NewTempFolder("cleanup");
    TFileCleanUp cleaner(dir + "/list.txt");
    writeFile(dir + "/a");
    writeFile(dir + "/b");
    cleaner.DeleteAfterSeconds(dir + "/a", 0);
    cleaner.DeleteAfterSeconds(dir + "/b", 2);
    // The ticks are made by hand. No event loop runs up to the last step of this test, so the
    // shared timer cannot add one in between.
    cleaner.CountDown();
    EXPECT_FALSE(QFileInfo::exists(dir + "/a"));
    cleaner.CountDown();
    EXPECT_TRUE(QFileInfo::exists(dir + "/b"));  // N seconds: the (N+1)-th tick
    cleaner.CountDown();
    EXPECT_FALSE(QFileInfo::exists(dir + "/b"));
    EXPECT_EQ(cleaner.TimedFileCount(), 0);

    // The one-second shared timer drives the countdown.
    writeFile(dir + "/c");
    cleaner.DeleteAfterSeconds(dir + "/c", 0);
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return !QFileInfo::exists(dir + "/c"); }));
}

// ---- guarded deletes ---------------------------------------------------------------------

TEST(DeleteTempFolderTree, DeletesOnlyInsideTheTemporaryFolderAndNeverThroughLinks)
{
    const QString temp = GetTempDirectory();
    const QString outside = test::NewTempFolder("docs");  // below the sandbox, not the temp folder
    writeFile(outside + "/keep.txt");

    const QString tree = temp + "tree-" + QString::number(::getpid());
    writeFile(tree + "/a/ro.txt");
    ::chmod(QFile::encodeName(tree + "/a/ro.txt").constData(), 0444);
    // Deleting c.txt needs write permission on its folder, not on the file. With b at 0555 the
    // helper must first change the folder's mode, unless it runs as root.
    writeFile(tree + "/b/c.txt");
    ::chmod(QFile::encodeName(tree + "/b").constData(), 0555);
    // Following this link would delete keep.txt. Only the link itself may go with the tree.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(tree + "/link").constData()), 0);
    QStringList asked;
    EXPECT_TRUE(DeleteTempFolderTree(tree + "/", [&](const QString& p, bool& del) {
        asked << p;
        del = true;
    }));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_TRUE(asked.contains(tree + "/a/ro.txt"));
    // A folder is asked about after its contents, so the root comes last, and without the slash it
    // was passed with.
    EXPECT_EQ(asked.last(), tree);

    // Paths that only look as if they were inside.
    const QString linkIn = temp + "outlink-" + QString::number(::getpid());
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(linkIn).constData()), 0);
    const QString outsideName = QFileInfo(outside).fileName();
    // With "/t/tmp/" as the temporary folder this is "/t/tmpx", which also begins with "/t/tmp".
    // The file written below it makes sure that the refusal is not due to a missing path.
    const QString sibling = QString(temp).chopped(1) + "x";  // same text prefix, another folder
    writeFile(sibling + "/" + outsideName + "/keep.txt");
    // The second entry begins with the temporary folder's own path but leaves it through "..", so
    // a plain comparison of beginnings would let it pass.
    const QStringList refused{outside, temp + "../work/" + outsideName, linkIn + "/../work/" + outsideName,
                              linkIn + "/", QString(temp).chopped(1) + "x/" + outsideName};
    for (const QString& f : refused) {
        if (f == linkIn + "/") {
            // A link inside the temporary folder goes itself; its target stays.
            EXPECT_TRUE(DeleteTempFolderTree(f));
            EXPECT_FALSE(QFileInfo(linkIn).isSymLink());
        } else {
            EXPECT_FALSE(DeleteTempFolderTree(f)) << f.toStdString();
        }
        EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt")) << f.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(sibling + "/" + outsideName + "/keep.txt"));
    // A path that does not exist gives false, not a success with nothing to do.
    EXPECT_FALSE(DeletePathTree(temp + "no-such-thing"));
}

TEST(DeletePathTree, ConfirmCanKeepEntries)
{
    const QString dir = test::NewTempFolder("tree");
    writeFile(dir + "/t/keep.txt");
    writeFile(dir + "/t/drop.txt");
    // The answer for the folder itself is false as well, since its name does not end in
    // "drop.txt". Kept entries do not make the call fail.
    EXPECT_TRUE(DeletePathTree(dir + "/t", [](const QString& p, bool& del) { del = p.endsWith("drop.txt"); }));
    EXPECT_TRUE(QFileInfo::exists(dir + "/t/keep.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/t/drop.txt"));
}

TEST(IsReadOnlyPath, ProbesFoldersWithoutLeavingOrTouchingFiles)
{
    const QString dir = test::NewTempFolder("probe");
    // A file that already bears a name a probe might use. A probe that wrote to test.tmp and
    // removed it again would destroy its contents.
    writeFile(dir + "/test.tmp", "user data");
    EXPECT_FALSE(IsReadOnlyPath(dir));
    // Hidden entries are listed too, so a probe file left under a dot name would show.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"test.tmp"});
    EXPECT_EQ(readAll(dir + "/test.tmp"), "user data");
    EXPECT_TRUE(IsReadOnlyPath("/proc"));  // no one may create files there
    EXPECT_FALSE(IsReadOnlyPath(dir + "/test.tmp"));
    if (::geteuid() != 0) {
        ::chmod(QFile::encodeName(dir + "/test.tmp").constData(), 0444);
        EXPECT_TRUE(IsReadOnlyPath(dir + "/test.tmp"));
    }
    try {
        // A missing path is an error rather than an answer of yes or no.
        IsReadOnlyPath(dir + "/missing");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unknown file/dir:" + dir + "/missing");
    }
}

TEST(ReadFromIniFile, AddsAMissingKeyOnce)
{
    const QString dir = test::NewTempFolder("ini");
    const QString ini = dir + "/calc.ini";
    writeFile(ini, "Alpha=1\r\nbeta=two\r\n");
    EXPECT_EQ(ReadFromApplIni("BETA", ini, true), "two");  // names ignore letter case
    // The key was found, so the file is not rewritten and keeps its "\r\n" line ends.
    EXPECT_EQ(readAll(ini), "Alpha=1\r\nbeta=two\r\n");
    EXPECT_EQ(ReadFromApplIni("Gamma", ini, true), "");
    // Adding a key writes the whole file anew, which turns the older lines' ends into "\n" as
    // well.
    EXPECT_EQ(readAll(ini), "Alpha=1\nbeta=two\nGamma=\n");
    // Gamma now exists with an empty value. That counts as found, so no second line is added.
    EXPECT_EQ(ReadFromApplIni("Gamma", ini, true), "");
    EXPECT_EQ(readAll(ini), "Alpha=1\nbeta=two\nGamma=\n");
    EXPECT_EQ(ReadFromIniFile(dir, "Delta", ini, true, "d", false), "d");
    // With the fourth argument false a missing key gives an empty string, not the default "e", and
    // nothing is added: Eps is absent from the file below.
    EXPECT_EQ(ReadFromIniFile(dir, "Eps", ini, false, "e", false), "");
    EXPECT_EQ(readAll(ini), "Alpha=1\nbeta=two\nGamma=\nDelta=d\n");

    // A missing file is created; by default it is named after the executable.
    EXPECT_EQ(ReadFromIniFile(dir, "K", "", true, "v", true), "v");
    EXPECT_EQ(readAll(dir + "/" + QFileInfo(ExecutableFileName()).completeBaseName() + ".ini"), "K=v\n");
    EXPECT_FALSE(QFileInfo::exists(ini + ".AddStringToFile.lock"));
}

// ---- documents, programs, mail -----------------------------------------------------------

// Fake desktop tools in front of PATH that record their arguments, one a line.
class DesktopTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder("bin");
        for (const char* tool : {"xdg-open", "xdg-email"}) {
            const QString path = FDir + "/" + tool;
            // The record appears complete, in one rename.
            writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.new\"\n"
                            "mv \"$0.args.new\" \"$0.args\"\n");
            ::chmod(QFile::encodeName(path).constData(), 0755);
        }
        FOldPath = qgetenv("PATH");
        // The fakes come first so that they win over installed tools. The old path stays behind
        // them because the scripts need mv.
        qputenv("PATH", QFile::encodeName(FDir) + ":" + FOldPath);
    }
    void TearDown() override { qputenv("PATH", FOldPath); }

    // The tool may still be running when the tested call returns, so this waits for its record, up
    // to the limit. An argument with a line break comes back as two entries; if no record appears,
    // the list is empty.
    QStringList ArgsOf(const char* tool)
    {
        const QString file = FDir + "/" + tool + ".args";
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(file) && t.elapsed() < test::WaitLimitMs)
            QThread::msleep(5);
        QStringList lines = QString::fromUtf8(readAll(file)).split('\n');
        // The text ends in a line break, so the split leaves an empty last piece that is not an
        // argument.
        lines.removeLast();
        // Removed so that the next call waits for a new record instead of reading this one.
        QFile::remove(file);
        return lines;
    }

    QString FDir;
    QByteArray FOldPath;
};

TEST_F(DesktopTools, DocumentsAndLinksGoToTheDesktopOpener)
{
    // The name holds a semicolon, blanks and an inner ".EXE". It must still reach the opener as
    // one argument and be handled as a document.
    const QString doc = test::NewTempFolder("docs") + "/report; rm -rf x.EXE.pdf";
    writeFile(doc);
    const QString relative = QDir::current().relativeFilePath(doc);
    // Results follow the Windows ShellExecute convention: above 32 is success, 2 means file not
    // found. The relative path goes in, and the absolute one must arrive.
    EXPECT_GT(ExecuteFile(relative), 32);
    EXPECT_EQ(ArgsOf("xdg-open"), QStringList{doc});
    EXPECT_GT(ExecuteFile("https://example.org/a b?c=1&d"), 32);
    EXPECT_EQ(ArgsOf("xdg-open"), QStringList{"https://example.org/a b?c=1&d"});
    EXPECT_EQ(ExecuteFile(doc + ".missing"), 2);
    ShowInExplorer(doc);
    EXPECT_EQ(ArgsOf("xdg-open"), QStringList{QFileInfo(doc).absolutePath()});
}

TEST_F(DesktopTools, ProgramsGetTheirArgumentsVerbatim)
{
    // A shell in between would strip the quotes, run the $(...) part, split at ";" and lose the
    // empty argument.
    const QStringList args{"a b", "\"q\"", "$(touch x)", ";", ""};
    const int64_t pid = ExecuteProgram(FDir + "/xdg-open", args);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(ArgsOf("xdg-open"), args);
    EXPECT_EQ(ExecuteProgram(FDir + "/no-such-program"), 0);
}

TEST_F(DesktopTools, MailGoesToXdgEmailWithAttachments)
{
    const QString file = test::NewTempFolder("mail") + "/a b.pdf";
    writeFile(file);
    EXPECT_EQ(SendMapiMail("Ann", "ann@example.org", "Sub ject", "Line 1\nLine 2", QStringList{file}), 0);
    EXPECT_EQ(ArgsOf("xdg-email"), (QStringList{"--utf8", "--subject", "Sub ject", "--body", "Line 1", "Line 2",
                                               "--attach", file, "ann@example.org"}));
    // An address that begins with a dash would be read as an option by xdg-email, so the call must
    // fail.
    EXPECT_EQ(SendMapiMail("X", "--help", "s", "b", QString()), 2);
}

TEST(Processes, RunningKilledAndWholeTrees)
{
    EXPECT_TRUE(IsProcessRunning(QCoreApplication::applicationPid()));
    // To kill(), 0 and -1 mean the own group and all processes within reach, not a single one. The
    // last value, 2 to the power of 40, would become 0 if cut to 32 bits.
    for (const int64_t bad : {int64_t{0}, int64_t{-1}, int64_t{1} << 40})
        EXPECT_FALSE(IsProcessRunning(bad));

    QProcess single;
    single.start("sleep", {"30"});
    ASSERT_TRUE(single.waitForStarted());
    const int64_t pid = single.processId();
    EXPECT_TRUE(IsProcessRunning(pid));
    EXPECT_TRUE(KillProcess(pid, false));
    EXPECT_FALSE(IsProcessRunning(pid));  // a zombie until reaped: ended
    // Reaps the child. From here on its id no longer exists, so both kinds of kill must report
    // false.
    single.waitForFinished();
    EXPECT_FALSE(KillProcess(pid, false));  // no longer exists
    EXPECT_FALSE(KillProcess(pid, true));
    EXPECT_FALSE(KillProcess(0, true));
    EXPECT_FALSE(KillProcess(-1, true));

    QProcess tree;
    // The shell prints the id of its first sleep and then waits for both, so it stays alive as the
    // root of a tree with two children.
    tree.start("sh", {"-c", "sleep 30 & echo $!; sleep 30 & wait"});
    ASSERT_TRUE(tree.waitForReadyRead(test::WaitLimitMs));
    const int64_t child = tree.readLine().trimmed().toLongLong();
    ASSERT_TRUE(IsProcessRunning(child));
    // Killing the shell alone would leave the sleeps running, and the next check would find the
    // first of them.
    EXPECT_TRUE(KillProcess(tree.processId(), true));
    EXPECT_FALSE(IsProcessRunning(child));
    tree.waitForFinished();
}

TEST(FileUtils, MoveFileWithRetryNeverReplacesATarget)
{
    const QString dir = test::NewTempFolder("move");
    writeFile(dir + "/a", "A");
    EXPECT_TRUE(MoveFileWithRetry(dir + "/a", dir + "/b"));
    EXPECT_EQ(readAll(dir + "/b"), "A");
    writeFile(dir + "/c", "C");
    // A plain POSIX rename would replace the existing target without a word. Here the move must
    // fail and b must keep "A".
    EXPECT_FALSE(MoveFileWithRetry(dir + "/c", dir + "/b"));
    EXPECT_EQ(readAll(dir + "/b"), "A");
}

TEST(FileUtils, StreamHelpers)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    buf.write("abc");
    // After the write the buffer stands at its end. The digest is that of "abc", so the helper has
    // to read from the start and not from the current position.
    EXPECT_EQ(StreamMD5Hex(buf), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321 test suite

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    WriteStringToStream(out, "");
    // Even an empty string writes its four-byte length.
    EXPECT_EQ(out.data(), QByteArray(4, '\0'));
    WriteStringToStream(out, QString::fromUtf8("A\xC3\xA9"));
    // The length counts UTF-16 units, low byte first: two characters give 02 00 00 00, then 41 00
    // and E9 00. The literal is split in two because "\x00A" would be read as one hex number, and
    // its size is given because it contains zero bytes.
    EXPECT_EQ(out.data().mid(4), QByteArray("\x02\x00\x00\x00" "A\x00\xE9\x00", 8));
}

}  // namespace
}  // namespace kx
