// The one way the program writes a file: whole, or not at all and said. The bytes go to a
// temporary file beside the target ("<name>.XXXXXX", in its folder, so the rename below
// never crosses a file system); Commit flushes the buffers, syncs the file to the disk,
// closes it and only then renames it over the target. A failed write, flush, sync, close
// or rename raises EWholeFileError naming the file and the system's reason ("No space left
// on device"), removes the temporary file and leaves the previous file as it was.
//
// Qt's QSaveFile is not used: its commit renames the file although the flush of the last
// buffered bytes failed (on a full disk an empty or cut file then replaced a good one, and
// success was reported), and it ignores a failed sync. tests/platform/WholeFileTest.cpp
// writes on a full file system; tests/program/FileWriterCensusTest.cpp keeps the
// program's writers on this one.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

#include "platform/rtl/SysUtils.h"

#include <memory>
#include <utility>

namespace kx {

// What the writer raises: the message names the file; Reason is the system's part alone,
// for callers that say it in their own words.
class EWholeFileError : public EInOutError {
public:
    EWholeFileError(const QString& Message, QString FileName, QString Reason)
        : EInOutError(Message), FFileName(std::move(FileName)), FReason(std::move(Reason))
    {
    }
    const QString& FileName() const { return FFileName; }
    const QString& Reason() const { return FReason; }

private:
    QString FFileName, FReason;
};

class TWholeFileWriter {
public:
    // Opens the temporary file beside FileName (a link is followed to its file, whose
    // permissions the new file takes); raises EWholeFileError ("Cannot create file").
    explicit TWholeFileWriter(const QString& FileName);
    // Without PutInPlace the temporary file is removed and the target stays.
    ~TWholeFileWriter();
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    // The temporary file, for writers that take a device (zip archives, pictures, PDF,
    // text streams). It may be positioned; what fails on it is found again by Finish,
    // also when the writer went on after a failed call.
    QIODevice& Device();
    // Raises at once when the bytes cannot all be written.
    void Write(const QByteArray& Bytes);
    // Flush, sync and close: the new file is complete on the disk, the target unchanged.
    void Finish();
    // The finished file renamed over the target.
    void PutInPlace();
    void Commit()
    {
        Finish();
        PutInPlace();
    }
    // Gives the temporary file up; the target stays as it was.
    void Cancel();
    // Raises the device's first failure, if it had one: a writer on the device (the zip
    // archive) that failed with its own words is told by the file's name and reason.
    void RaiseFailure();

    // The target as named (a link's file is written, the link stays).
    const QString& FileName() const { return FTarget; }

private:
    class TDevice;
    [[noreturn]] void Fail(QString Reason);

    QString FTarget;
    QByteArray FTargetBytes, FTempBytes;
    std::unique_ptr<TDevice> FDevice;
    int FHandle = -1;
    bool FFinished = false;
};

// The file FileName gets the second name BackupName (a link to the same content, a copy
// where the file system has no links), so that the next PutInPlace leaves the previous
// content under it. Raises EInOutError naming BackupName.
void KeepPreviousFile(const QString& FileName, const QString& BackupName);

// Bytes as the whole content of FileName; raises EWholeFileError.
void WriteWholeFile(const QString& FileName, const QByteArray& Bytes);
// The bytes of Source as the whole content of Target; raises EWholeFileError naming the file
// that could not be read or written.
void CopyWholeFile(const QString& Source, const QString& Target);

}  // namespace kx
