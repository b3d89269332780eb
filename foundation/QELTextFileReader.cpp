/*
 * Turns a file name, which may point into a zip archive, into a file on disk, judges from its
 * first bytes whether it is text, and hands out its lines. ResolveName settles FTempfileName,
 * IsBinaryFile samples that file and sets FBomCodec and FUTF16, FROpenFile opens it past any
 * byte-order mark, and FRReadFile splits and decodes according to those two fields, so the steps
 * depend on this order. Extracted members stay in the reader's own folder until FRCloseFile
 * deletes them.
 */
#include "foundation/QELTextFileReader.h"

#include "foundation/QELFileUtils.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryDir>

#include <array>

namespace kx {

namespace {

// Limit of the sample read from the start of a file. It is also the fixed divisor of the zero-byte
// share in IsBinaryFile, so changing it shifts that test too.
constexpr qint64 TestBytes = 20000;

// Takes the part after the last dot, without the dot. "a.zip>b/c.rwd" gives "RWD", so a combined
// name is judged by its member.
QString upperSuffix(const QString& name)
{
    return QFileInfo(name).suffix().toUpper();
}

// Bytes 0, 128 to 235, 242, 245 and 246: rare in text, common in binary data.
constexpr std::array<bool, 256> suspiciousTable()
{
    std::array<bool, 256> t{};
    t[0] = true;
    for (int b = 128; b <= 235; ++b)
        t[b] = true;
    t[242] = t[245] = t[246] = true;
    return t;
}
constexpr std::array<bool, 256> kSuspicious = suspiciousTable();

// Text without a byte-order mark: UTF-8 when it is valid UTF-8, else the
// Western code page of files written on Windows.
QString decodeAnsiLine(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call. The bytes 63 61 66 E9 therefore fail as UTF-8 and become "café" through the code
    // page.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (!dec.hasError())
        return s;
    return CodePageToString(TCodePage::cp1252, bytes);
}

QString unableToRead(const QString& name)
{
    return QStringLiteral("Unable to read file: %1").arg(name) + QStringLiteral("\r\n")
           + QStringLiteral("Please verify that the file is not locked by another program, e.g. Microsoft Excel.")
           + QStringLiteral("\r\n") + QStringLiteral("Close the file in this program and click \"OK\" to continue.");
}

}  // namespace

bool IsZipArchiveName(const QString& FileName)
{
    const QString ext = upperSuffix(FileName);
    return ext == QLatin1String("ZIP") || ext == QLatin1String("MESORES");
}

// Later ">" characters stay in the member: "a.zip>b>c" gives "a.zip" and "b>c". Without one, the
// whole path is the archive and Member is emptied.
void SplitArchiveMemberPath(const QString& Path, QString& Archive, QString& Member)
{
    const qsizetype i = Path.indexOf(QLatin1Char('>'));
    if (i < 0) {
        Archive = Path;
        Member.clear();
        return;
    }
    Archive = Path.left(i);
    Member = Path.mid(i + 1);
}

bool IsExemptBinaryExtension(const QString& FileName)
{
    return upperSuffix(FileName) == QLatin1String("RWD");
}

void ListZipEntries(const QString& ArchiveFileName, QList<TZipEntryListItem>& List)
{
    if (!QFileInfo(ArchiveFileName).isFile())
        return;
    TZipFile zip;
    try {
        zip.Open(ArchiveFileName, zmRead);
    } catch (const EZipException&) {
        return;
    }
    const int n = zip.FileCount();
    for (int i = 0; i < n; ++i)
        List.append({zip.FileName(i), zip.FileInfo(i).ModifiedDateTime});
}

// Walks all entries by index, so several entries with the same name are each extracted. True does
// not prove a match: an empty archive or an unknown Member also gives true, and only Extracted
// shows what was written. A failing Open raises to the caller even when OnError is set.
bool ExtractFromZip(const QString& ArchiveFileName, const QString& Member, const QString& TargetFolder,
                    const TZipExtractError& OnError, const TZipExtractProgress& OnProgress, QStringList* Extracted)
{
    TZipFile zip;
    zip.Open(ArchiveFileName, zmRead);
    const int count = zip.FileCount();
    if (count == 0) {
        zip.Close();
        return true;
    }
    QString wanted = Member;
    // Both sides are brought to forward slashes, so "dir\a.txt" finds "dir/a.txt".
    wanted.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList names = zip.FileNames();
    for (int i = 0; i < count; ++i) {
        QString name = names[i];
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!wanted.isEmpty() && QString::compare(name, wanted, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = TargetFolder + QLatin1Char('/') + name;
        try {
            zip.Extract(i, TargetFolder, true);
            // A directory entry leaves no regular file here, so it gets no time stamp and is not
            // listed.
            if (QFileInfo(path).isFile()) {
                const QDateTime when = ZipDateTimeToDateTime(zip.FileInfo(i).ModifiedDateTime);
                if (zip.FileInfo(i).ModifiedDateTime != 0 && when.isValid()) {
                    QFile f(path);
                    if (f.open(QIODevice::ReadOnly))
                        f.setFileTime(when, QFileDevice::FileModificationTime);
                }
                if (Extracted)
                    Extracted->append(path);
            }
        } catch (const Exception& e) {
            // Without a handler the first failure ends the extraction. With one, the entry is
            // reported and skipped, and OnProgress is not called for it.
            if (!OnError)
                throw;
            OnError(QStringLiteral("Error: ") + e.Message() + QStringLiteral(" reading file: \"") + path
                        + QLatin1Char('"'),
                    0);
            continue;
        }
        if (OnProgress) {
            bool cancel = false;
            // Called after the entry is done, with its index in the whole archive rather than
            // among the matches. Cancelling keeps the files already written.
            OnProgress(path, i, count - 1, cancel);
            if (cancel)
                return false;
        }
    }
    zip.Close();
    return true;
}

// ---------------------------------------------------------------------------

TQELTextFileReader::TQELTextFileReader() = default;

TQELTextFileReader::~TQELTextFileReader()
{
    FRCloseFile();
}

QString TQELTextFileReader::TempFolder()
{
    if (FTempFolder.isEmpty() || !QFileInfo(FTempFolder).isDir()) {
        // Each reader extracts into its own folder, so two readers never
        // overwrite each other's members.
        QTemporaryDir dir(GetTempDirectory() + QStringLiteral("kxtextreader-XXXXXX"));
        if (!dir.isValid())
            throw EInOutError(QStringLiteral("Cannot create a temporary folder: %1").arg(dir.errorString()));
        // The local object would otherwise delete the folder at the end of this block.
        // RemoveTemporaryFiles takes over that duty.
        dir.setAutoRemove(false);
        FTempFolder = dir.path();
    }
    return FTempFolder;
}

void TQELTextFileReader::ResolveName(const QString& Filename)
{
    // Starts as a directory, so when nothing is extracted the isFile tests in IsBinaryFile and
    // FROpenFile stop there.
    FTempfileName = GetTempDirectory();
    auto extract = [this](const QString& archive, const QString& member) {
        if (!IsSafeZipEntryName(member))
            return;
        const QString folder = TempFolder();
        QStringList written;
        // With no error handler passed, a failed extraction raises and ends up as ErMsg in
        // IsBinaryFile.
        ExtractFromZip(archive, member, folder, {}, {}, &written);
        FTempList += written;
        FTempfileName = written.isEmpty() ? folder + QLatin1Char('/') + member : written.first();
    };
    // If the part before ">" has no archive extension, the name falls through and is treated like
    // one without a member.
    if (Filename.contains(QLatin1Char('>'))) {
        QString archive, member;
        SplitArchiveMemberPath(Filename, archive, member);
        if (IsZipArchiveName(archive)) {
            extract(archive, member);
            return;
        }
    }
    if (IsZipArchiveName(Filename)) {
        QList<TZipEntryListItem> entries;
        ListZipEntries(Filename, entries);
        if (!entries.isEmpty())
            extract(Filename, entries.first().Name);
        return;
    }
    FTempfileName = Filename;
}

// False alone does not mean readable. An unreadable or empty file, or one without a line feed,
// gives false with ErMsg set, and a missing file gives false with ErMsg empty, so callers must
// check all of these.
bool TQELTextFileReader::IsBinaryFile(const QString& Filename, QString& ErMsg)
{
    FUTF16 = false;
    FBomCodec = 0;
    ErMsg.clear();
    try {
        ResolveName(Filename);
        if (!QFileInfo(FTempfileName).isFile())
            return false;
        QFile f(FTempfileName);
        if (!f.open(QIODevice::ReadOnly)) {
            ErMsg = unableToRead(Filename);
            return false;
        }
        const QByteArray head = f.read(TestBytes);
        if (head.isEmpty()) {
            ErMsg = QStringLiteral("The file %1 is empty.").arg(Filename);
            return false;
        }
        const auto b0 = uint8_t(head[0]);
        // UTF-16 text in Latin letters has a zero in every other byte and would fail the counts
        // below, so a two-byte mark settles the matter here.
        if (b0 == 0xFF || b0 == 0xFE) {
            if (head.startsWith("\xFF\xFE"))
                FBomCodec = 2;
            else if (head.startsWith("\xFE\xFF"))
                FBomCodec = 3;
            return false;
        }
        if (head.startsWith("\xEF\xBB\xBF"))
            FBomCodec = 1;
        // Comes after the UTF-8 mark is noted, so FROpenFile can still skip it. The line-feed
        // check is bypassed as well.
        if (IsExemptBinaryExtension(Filename))
            return false;
        const qint64 n = head.size();
        qint64 zeros = 0;
        qint64 suspicious = 0;
        bool lineFeed = false;
        for (const char c : head) {
            const auto u = uint8_t(c);
            zeros += u == 0;
            suspicious += kSuspicious[u];
            lineFeed = lineFeed || u == 10;
        }
        // The share of zero bytes is taken of the full 20,000 bytes, so
        // only files at least that long count as UTF-16.
        if (zeros >= 1 && double(zeros) / double(TestBytes) * 100.0 == 50.0) {
            FUTF16 = true;
            return false;
        }
        // Measured against the bytes really read: of 1,000 bytes, 100 suspicious ones leave 90.0
        // and pass, 101 leave 89.9 and are refused.
        if (100.0 - double(suspicious) / double(n) * 100.0 < 90.0) {
            ErMsg = QStringLiteral("%1 detected as a binary file. Please convert to a text-format.").arg(Filename);
            return true;
        }
        if (!lineFeed)
            ErMsg = QStringLiteral("Invalid control character format in file: %1. Please open the file in e.g. "
                                   "Excel and save it as \"Text (tab delimited)\"")
                        .arg(Filename);
        return false;
    } catch (const Exception& e) {
        ErMsg = e.Message();
    } catch (const std::exception& e) {
        ErMsg = QString::fromLocal8Bit(e.what());
    }
    return false;
}

bool TQELTextFileReader::FROpenFile(const QString& Filename, QString& ErMsg)
{
    // Cleared first, so after a failed open FRReadFile does nothing.
    FFileOpen = false;
    const bool binary = IsBinaryFile(Filename, ErMsg);
    if (binary || !ErMsg.isEmpty() || !QFileInfo(FTempfileName).isFile())
        return false;
    auto f = std::make_unique<QFile>(FTempfileName);
    if (!f->open(QIODevice::ReadOnly)) {
        ErMsg = unableToRead(Filename);
        return false;
    }
    // Skips the mark, three bytes for UTF-8 and two for UTF-16, so it does not become part of the
    // first line.
    if (FBomCodec == 1)
        f->seek(3);
    else if (FBomCodec >= 2)
        f->seek(2);
    FTextfile = std::move(f);
    FFileOpen = true;
    return true;
}

bool TQELTextFileReader::FROpenFile(const QString& Filename)
{
    QString msg;
    const bool ok = FROpenFile(Filename, msg);
    if (!msg.isEmpty())
        axsShowMessage(msg);
    return ok;
}

// A negative Lines reads to the end; otherwise at most that many lines are taken and the next call
// goes on from there. SL is replaced, but left untouched when no file is open.
void TQELTextFileReader::FRReadFile(QStringList& SL, int Lines, bool RemoveQuote)
{
    if (!FFileOpen || !FTextfile)
        return;
    SL.clear();
    if (FBomCodec >= 2) {
        // UTF-16 with a byte-order mark: line feeds are two bytes wide, so
        // the text is decoded before it is split.
        QStringDecoder dec(FBomCodec == 2 ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const qint64 pos = FTextfile->pos();
        QString text = dec.decode(FTextfile->readAll());
        qsizetype start = 0;
        qint64 consumedUnits = 0;
        while ((Lines < 0 || SL.size() < Lines) && start < text.size()) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            const qsizetype next = end < 0 ? text.size() : end + 1;
            if (end < 0)
                end = text.size();
            QString line = text.mid(start, end - start);
            line.remove(QLatin1Char('\r'));
            SL.append(line);
            // Counts UTF-16 units including the line feed, two bytes each. For "ab\r\ncd" after
            // the mark with Lines = 1, four units are used and the file is set to 2 + 8 = 10.
            consumedUnits += next - start;
            start = next;
        }
        // Continue after the lines taken at the next call.
        FTextfile->seek(pos + consumedUnits * 2);
    } else {
        while ((Lines < 0 || SL.size() < Lines) && !FTextfile->atEnd()) {
            QByteArray line = FTextfile->readLine();
            if (line.isEmpty())
                break;  // a read error ends the reading quietly
            if (line.endsWith('\n'))
                line.chop(1);
            line.replace('\r', QByteArray());
            // Splitting at the single byte 10 leaves the line feed's zero partner in a
            // neighbouring line; dropping all zeros removes it along with those beside Latin
            // letters.
            if (FUTF16)
                line.replace('\0', QByteArray());
            SL.append(decodeAnsiLine(line));
        }
    }
    if (RemoveQuote)
        for (QString& s : SL)
            s.remove(QLatin1Char('"'));
}

void TQELTextFileReader::FRReadFile(const QString& Filename, QStringList& SL, bool RemoveQuote)
{
    if (!FROpenFile(Filename))
        return;
    // Closes the file and removes extracted members even when reading throws.
    struct TCloser {
        TQELTextFileReader* r;
        ~TCloser() { r->FRCloseFile(); }
    } closer{this};
    FRReadFile(SL, -1, RemoveQuote);
}

void TQELTextFileReader::FRCloseFile()
{
    if (FTextfile) {
        FTextfile->close();
        FTextfile.reset();
    }
    FFileOpen = false;
    RemoveTemporaryFiles();
}

// Clearing FTempFolder makes TempFolder create a new one at the next extraction. FTempfileName is
// not reset and may still name a deleted member.
void TQELTextFileReader::RemoveTemporaryFiles()
{
    for (const QString& f : std::as_const(FTempList))
        QFile::remove(f);
    FTempList.clear();
    if (!FTempFolder.isEmpty()) {
        QDir(FTempFolder).removeRecursively();
        FTempFolder.clear();
    }
}

}  // namespace kx
