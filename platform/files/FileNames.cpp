/*
 * Converts file names between the system's bytes and QString, and does the basic file calls on
 * such names. FileNameFromBytes keeps a byte that fits no UTF-8 sequence as a lone surrogate, and
 * FileNameBytes turns that surrogate back into the byte. The functions that stat, open, lock or
 * unlink a file pass its name through FileNameBytes, so names taken from the system as bytes
 * should first go through FileNameFromBytes.
 */
#include "platform/files/FileNames.h"

#include <QtCore/QByteArrayView>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Bytes below 0x80 are ASCII and are never escaped, so only U+DC80 to U+DCFF count: byte 0xF6 is
// U+DCF6.
bool IsEscapedByte(char16_t Unit) { return Unit >= EscapeBase + 0x80 && Unit <= EscapeBase + 0xFF; }

// The length of the valid UTF-8 sequence at Bytes[At], 0 when there is none.
int Utf8SequenceAt(const QByteArray& Bytes, qsizetype At)
{
    const auto byte = [&Bytes](qsizetype i) { return uint8_t(Bytes[i]); };
    const uint8_t lead = byte(At);
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards lies beyond Unicode, so none
    // of them is a lead; nor is a continuation byte.
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || At + length > Bytes.size()) return 0;
    for (int k = 1; k < length; ++k)
        if ((byte(At + k) & 0xC0) != 0x80) return 0;
    // No overlong form, no surrogate, nothing beyond U+10FFFF.
    const uint8_t second = byte(At + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

}  // namespace

QString FileNameFromBytes(const QByteArray& Bytes)
{
    if (QByteArrayView(Bytes).isValidUtf8()) return QString::fromUtf8(Bytes);
    QString name;
    name.reserve(Bytes.size());
    qsizetype i = 0;
    while (i < Bytes.size()) {
        if (uint8_t(Bytes[i]) < 0x80) {
            name += QLatin1Char(Bytes[i]);
            ++i;
            continue;
        }
        const int length = Utf8SequenceAt(Bytes, i);
        if (length == 0) {
            // Only one byte is consumed before trying again, so a cut sequence does not swallow
            // what follows: the bytes 6A F6 62 become "j", U+DCF6, "b".
            name += QChar(char16_t(EscapeBase + uint8_t(Bytes[i])));
            ++i;
            continue;
        }
        name += QString::fromUtf8(Bytes.constData() + i, length);
        i += length;
    }
    return name;
}

QByteArray FileNameBytes(const QString& Name)
{
    if (!HasNonUtf8Bytes(Name)) return QFile::encodeName(Name);
    QByteArray bytes;
    bytes.reserve(Name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const char16_t unit = Name[i].unicode();
        // A low surrogate after a high one is half of a character, never an escape.
        if (!IsEscapedByte(unit) || (i > 0 && Name[i - 1].isHighSurrogate())) continue;
        // The plain text since the last escape is encoded in one run, which keeps surrogate pairs
        // whole.
        bytes += Name.mid(start, i - start).toUtf8();
        bytes += char(unit - EscapeBase);
        start = i + 1;
    }
    bytes += Name.mid(start).toUtf8();
    return bytes;
}

bool HasNonUtf8Bytes(const QString& Name)
{
    for (qsizetype i = 0; i < Name.size(); ++i)
        if (IsEscapedByte(Name[i].unicode()) && !(i > 0 && Name[i - 1].isHighSurrogate())) return true;
    return false;
}

bool IsExistingFile(const QString& Name)
{
    struct stat st {};
    return !Name.isEmpty() && ::stat(FileNameBytes(Name).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool OpenFileForReading(QFile& F, const QString& Name, QString* Error)
{
    int fd;
    // An open interrupted by a signal is no failure and is tried again.
    do {
        fd = ::open(FileNameBytes(Name).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (Error) *Error = SystemErrorText(errno);
        return false;
    }
    // F takes over closing the descriptor only when this open succeeds; after a failure it is
    // closed here.
    if (!F.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (Error) *Error = F.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool RemoveFileNamed(const QString& Name, QString* Error)
{
    if (::unlink(FileNameBytes(Name).constData()) == 0) return true;
    if (Error) *Error = SystemErrorText(errno);
    return false;
}

qint64 FileSizeOf(const QString& Name)
{
    struct stat st {};
    return ::stat(FileNameBytes(Name).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

bool FileInUseOrProtected(const QString& Name)
{
    const QByteArray bytes = FileNameBytes(Name);
    struct stat st {};
    if (::stat(bytes.constData(), &st) != 0) return false;
    int fd;
    do {
        fd = ::open(bytes.constData(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Whatever made the open fail, missing rights or a read-only file system, the file cannot be
    // written.
    if (fd < 0) return true;
    // LOCK_NB makes flock fail at once instead of waiting for the other holder.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    // Closing the descriptor gives the test lock up again.
    ::close(fd);
    return held;
}

QString SystemErrorText(int Errno)
{
    char buffer[256] = {};
    // The GNU form gives back the text (in the buffer or a static one).
    const char* text = ::strerror_r(Errno, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

}  // namespace kx
