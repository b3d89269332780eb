// Reads text files line by line: plain files, members of zip archives
// ("archive.zip>folder/member.txt") and archives named alone (first member),
// refusing files that look binary and recognising UTF-16 without a byte-order
// mark.
#pragma once

#include "foundation/QELFileReaderIntf.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {

class TQELTextFileReader : public IQELFileReader {
public:
    TQELTextFileReader();
    // Closes an open file and removes the members it extracted.
    ~TQELTextFileReader() override;
    TQELTextFileReader(const TQELTextFileReader&) = delete;
    TQELTextFileReader& operator=(const TQELTextFileReader&) = delete;

    // True when the file looks binary; ErMsg tells why it cannot be read.
    bool IsBinaryFile(const QString& Filename, QString& ErMsg);
    bool FROpenFile(const QString& Filename, QString& ErMsg) override;
    bool FROpenFile(const QString& Filename) override;
    void FRReadFile(QStringList& SL, int Lines, bool RemoveQuote) override;
    // Opens (showing errors), reads every line and closes.
    void FRReadFile(const QString& Filename, QStringList& SL, bool RemoveQuote);
    void FRCloseFile() override;

    // The file actually opened (a plain file or an extracted member).
    const QString& TempfileName() const { return FTempfileName; }
    bool IsUTF16() const { return FUTF16; }

private:
    void ResolveName(const QString& Filename);
    QString TempFolder();
    void RemoveTemporaryFiles();

    QString FTempfileName;
    QStringList FTempList;
    std::unique_ptr<QFile> FTextfile;
    bool FFileOpen = false;
    bool FUTF16 = false;
    int FBomCodec = 0;  // 0 none, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE
    QString FTempFolder;  // this reader's own folder below the temporary folder
};

// The upper-cased extension is ".ZIP" or ".MESORES".
bool IsZipArchiveName(const QString& FileName);
// Splits "archive>member" at the first ">".
void SplitArchiveMemberPath(const QString& Path, QString& Archive, QString& Member);
// The upper-cased extension is one that the binary test never refuses.
bool IsExemptBinaryExtension(const QString& FileName);

struct TZipEntryListItem {
    QString Name;
    uint32_t ModifiedDateTime = 0;  // MS-DOS date and time
};
// Adds every entry of an existing archive; an archive the zip class refuses
// adds nothing.
void ListZipEntries(const QString& ArchiveFileName, QList<TZipEntryListItem>& List);

using TZipExtractError = std::function<void(const QString& Msg, int Code)>;
using TZipExtractProgress = std::function<void(const QString& Path, int Index, int LastIndex, bool& Cancel)>;
// Extracts the entries named Member (ignoring letter case; all when empty)
// below TargetFolder. False when the progress callback cancelled. The paths
// written are added to Extracted when given.
bool ExtractFromZip(const QString& ArchiveFileName, const QString& Member, const QString& TargetFolder,
                    const TZipExtractError& OnError = {}, const TZipExtractProgress& OnProgress = {},
                    QStringList* Extracted = nullptr);

}  // namespace kx
