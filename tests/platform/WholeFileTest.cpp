// The program's one file writer: a file is replaced whole or not at all, and a failure
// names the file and the system's reason. On a full file system (a 200 KB tmpfs of a child
// of its own) the previous file stays byte for byte; names that are no UTF-8 go by their
// bytes.
#include "platform/files/FileNames.h"
#include "platform/files/WholeFile.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::test {
namespace {

QByteArray Read(const QString& Name)
{
    QFile f;
    return OpenFileForReading(f, Name) ? f.readAll() : QByteArray("<none>");
}

// What a failed write left beside Name: its temporary files.
QStringList Leftovers(const QString& Name)
{
    const QFileInfo fi(Name);
    return QDir(fi.absolutePath()).entryList({fi.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// The message of what F raised, empty when it raised nothing.
template <class F>
QString Failure(F&& Body)
{
    try {
        Body();
    } catch (const EInOutError& e) {
        return e.Message();
    }
    return {};
}

TEST(WholeFile, ReplacesTheFileWholeKeepingItsModeAndLinks)
{
    const QString dir = NewTempFolder(QStringLiteral("wholefile"));
    const QString file = dir + QStringLiteral("/result.xml");
    WriteWholeFile(file, "first");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    WriteWholeFile(file, "second, longer");
    EXPECT_EQ(Read(file), "second, longer");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the new file keeps the old one's mode";
    EXPECT_TRUE(Leftovers(file).isEmpty()) << Leftovers(file).join(u' ').toStdString();

    // A link is followed: its file gets the bytes, the link stays a link.
    const QString link = dir + QStringLiteral("/link.xml");
    ASSERT_TRUE(QFile::link(file, link));
    WriteWholeFile(link, "through the link");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(file), "through the link");

    // Given up before its commit (an exception of the caller): the old file stays, nothing beside it.
    {
        TWholeFileWriter out(file);
        out.Write("never seen");
        out.Device().write("nor this");
    }
    EXPECT_EQ(Read(file), "through the link");
    EXPECT_TRUE(Leftovers(file).isEmpty()) << Leftovers(file).join(u' ').toStdString();
}

TEST(WholeFile, WhatCannotBeWrittenIsNamedWithItsReason)
{
    const QString dir = NewTempFolder(QStringLiteral("wholefile"));
    QDir().mkpath(dir + QStringLiteral("/folder"));
    const struct {
        QString Target, Message;
    } cases[] = {
        {dir + QStringLiteral("/folder"), QStringLiteral("Cannot create file \"%1/folder\". It is a folder").arg(dir)},
        {dir + QStringLiteral("/missing/x.csv"),
         QStringLiteral("Cannot create file \"%1/missing/x.csv\". No such file or directory").arg(dir)},
        {QString(), QStringLiteral("Cannot create file \"\". The file has no name")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        EXPECT_EQ(Failure([&] { WriteWholeFile(c.Target, "x"); }), c.Message);
    }
    EXPECT_EQ(Failure([&] { CopyWholeFile(dir + QStringLiteral("/none"), dir + QStringLiteral("/copy")); }),
              QStringLiteral("Cannot open file \"%1/none\". No such file or directory").arg(dir));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/copy")));
}

// Bytes that are no UTF-8 (a name written in Latin-1, a cut sequence, an overlong form, an
// encoded surrogate) come back as the same bytes; a UTF-8 name is the text Qt makes of it.
TEST(WholeFile, NamesGoBackToTheirBytes)
{
    const struct {
        QByteArray Bytes;
        bool Utf8;
    } names[] = {
        {"plain.xml", true},
        {"\xC3\xA9t\xC3\xA9.xml", true},
        {"\xF0\x9F\x94\xA5.xml", true},
        {"j\xF6" "b.xml", false},
        {"\xC3\xA9t\xE9.xml", false},
        {"cut\xC3", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.Bytes.toHex().toStdString());
        const QString name = FileNameFromBytes(n.Bytes);
        EXPECT_EQ(FileNameBytes(name), n.Bytes);
        EXPECT_EQ(HasNonUtf8Bytes(name), !n.Utf8);
        if (n.Utf8) {
            EXPECT_EQ(name, QString::fromUtf8(n.Bytes));
        }
    }

    // A file of a Latin-1 name, made by its bytes: Qt does not find it, these functions do.
    const QString dir = NewTempFolder(QStringLiteral("wholefile"));
    const QByteArray bytes = QFile::encodeName(dir) + "/j\xF6" "b.xml";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "<Job/>", 6), 6);
    ::close(fd);
    const QString name = FileNameFromBytes(bytes);
    EXPECT_FALSE(QFileInfo(QString::fromLocal8Bit(bytes)).exists());
    EXPECT_TRUE(IsExistingFile(name));
    EXPECT_EQ(FileSizeOf(name), 6);
    EXPECT_EQ(Read(name), "<Job/>");
    const QString copy = FileNameFromBytes(QFile::encodeName(dir) + "/j\xF6" "b.ReadXML");
    CopyWholeFile(name, copy);
    EXPECT_EQ(Read(copy), "<Job/>");
    EXPECT_TRUE(RemoveFileNamed(name));
    EXPECT_FALSE(IsExistingFile(name));
    struct stat st {};
    EXPECT_EQ(::stat((QFile::encodeName(dir) + "/j\xF6" "b.ReadXML").constData(), &st), 0) << "the copy by its bytes";
    // Qt's removal of the test's folder would not find it either.
    EXPECT_TRUE(RemoveFileNamed(copy));
}

// The checks that run on the full file system, in the child that mounted it.
void CheckOnTheFullDisk(const QString& Disk)
{
    const QString good = Disk + QStringLiteral("/QuantTestResult.xml");
    const QByteArray goodBytes(808, 'g');
    WriteWholeFile(good, goodBytes);
    const QString fill = Disk + QStringLiteral("/fill");
    const auto fillUp = [&fill](qint64 Leave) {
        QFile::remove(fill);
        const int fd = ::open(QFile::encodeName(fill).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) == block.size()) {
        }
        ::close(fd);
        // Room given back: Leave bytes of whole blocks.
        if (Leave > 0) {
            ASSERT_EQ(::truncate(QFile::encodeName(fill).constData(), QFileInfo(fill).size() - Leave), 0);
        }
    };
    fillUp(0);
    const QString noRoom = QStringLiteral("Cannot write file \"%1\". No space left on device").arg(good);
    // Less than a buffer: the bytes reach the disk only at the flush inside the commit.
    EXPECT_EQ(Failure([&] { WriteWholeFile(good, QByteArray(900, 'n')); }), noRoom);
    EXPECT_EQ(Read(good), goodBytes);
    EXPECT_TRUE(Leftovers(good).isEmpty()) << Leftovers(good).join(u' ').toStdString();
    // A writer that went on after a failed write and positioned the file (as the zip
    // writer does) hears of it at the end.
    EXPECT_EQ(Failure([&] {
                  TWholeFileWriter out(good);
                  QIODevice& d = out.Device();
                  for (int i = 0; i < 20; ++i) d.write(QByteArray(1000, 'z'));
                  d.seek(0);
                  d.write("PK");
                  out.Commit();
              }),
              noRoom);
    EXPECT_EQ(Read(good), goodBytes);
    EXPECT_EQ(Failure([&] { CopyWholeFile(fill, Disk + QStringLiteral("/copy")); }),
              QStringLiteral("Cannot write file \"%1/copy\". No space left on device").arg(Disk));
    // Room for a small file, not for a larger one.
    fillUp(8192);
    WriteWholeFile(good, QByteArray(1000, 's'));
    EXPECT_EQ(Read(good), QByteArray(1000, 's'));
    EXPECT_EQ(Failure([&] { WriteWholeFile(good, QByteArray(40000, 'l')); }), noRoom);
    EXPECT_EQ(Read(good), QByteArray(1000, 's'));
    EXPECT_TRUE(Leftovers(good).isEmpty()) << Leftovers(good).join(u' ').toStdString();
}

TEST(WholeFile, OnAFullDiskTheWriteFailsAndThePreviousFileStays)
{
    if (qEnvironmentVariableIsSet("KX_FULL_DISK")) {
        CheckOnTheFullDisk(qEnvironmentVariable("KX_FULL_DISK"));
        return;
    }
    if (const QString why = SmallDiskUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // This test again, in a child whose namespace has the 200 KB disk.
    const TSmallDiskRun run =
        RunOnSmallDisk(NewTempFolder(QStringLiteral("fulldisk")) + QStringLiteral("/disk"), 200,
                       QStringLiteral("KX_FULL_DISK=\"$D\" exec \"$1\" --gtest_filter=WholeFile.OnAFullDisk*"),
                       {QCoreApplication::applicationFilePath()});
    EXPECT_EQ(run.ExitCode, 0) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.Out.toStdString();
}

}  // namespace
}  // namespace kx::test
