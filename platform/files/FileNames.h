// File names as the system keeps them: bytes. A name that is valid UTF-8 is the QString
// Qt makes of it; a byte that is no part of a UTF-8 sequence (a name written in Latin-1,
// "j\xF6b.xml") is kept as the lone surrogate U+DC00 + byte, so that the name goes back to
// the same bytes. Qt's own file classes would make U+FFFD of such a byte and never find
// the file again: names that can hold such bytes (the program's arguments) are opened,
// tested and removed through these functions.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

namespace kx {

QString FileNameFromBytes(const QByteArray& Bytes);
QByteArray FileNameBytes(const QString& Name);
// Whether the name holds bytes that are no UTF-8 (only such names need these functions).
bool HasNonUtf8Bytes(const QString& Name);

// Whether Name is an existing file (not a folder), links followed.
bool IsExistingFile(const QString& Name);
// Opens F (its name left empty) for reading the file Name; false with the system's reason
// in Error.
bool OpenFileForReading(QFile& F, const QString& Name, QString* Error = nullptr);
// Removes the file Name; false with the system's reason in Error.
bool RemoveFileNamed(const QString& Name, QString* Error = nullptr);
// The size of the file Name, -1 when there is none.
qint64 FileSizeOf(const QString& Name);

// Whether an existing file cannot be taken for writing: it is write-protected, or
// another program holds a lock on it (an advisory exclusive lock is tried and given up
// at once). False for a file that does not exist.
bool FileInUseOrProtected(const QString& Name);

// The system's text for an errno value ("No space left on device").
QString SystemErrorText(int Errno);

}  // namespace kx
