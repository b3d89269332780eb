// The entries of a project archive put together in memory, in the order a save adds them,
// to be written into the archive later (the auto-backup writes them off the main thread:
// reading the tree must be done before the program goes on editing it, the writing not).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace kx {

class TZipFile;

struct TZipEntryBytes {
    QString Name;
    QByteArray Data;
    uint16_t Compression = 0;
};

class TZipEntryList {
public:
    // As the archive being written answers: the first entry of the name, the ASCII
    // letters' case ignored; -1 when there is none.
    int IndexOf(const QString& Name) const;
    void Add(const QByteArray& Data, const QString& Name, uint16_t Compression);
    // Adds every entry to an archive open for writing, in order.
    void WriteTo(TZipFile& Zip) const;

    // Takes the room left for alternative Index's tree (empty when there is none).
    QByteArray TakeRoom(int32_t Index);

    QList<TZipEntryBytes> Entries;
    // The entries' time in the archive (MS-DOS form) when set, else the clock's at writing.
    std::optional<uint32_t> ZipDateTime;
    // The buffers of an earlier list's trees, by alternative, for this list's trees to be
    // streamed into: their pages are touched already, fresh ones cost a fault each.
    QList<QByteArray> Room;
};

// Writes the archive of Entries through a temporary file that replaces Filename only when
// complete; EInOutError with the save's messages when it cannot. Any thread: it reads
// nothing but its arguments.
void WriteZipEntriesToFile(const QString& Filename, const TZipEntryList& Entries);

}  // namespace kx
