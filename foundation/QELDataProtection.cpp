/*
 * Seals short texts with AES-256-GCM under a random key kept per user, and opens them again. Both
 * directions get the key from UserSecretKey, which reads the key file or creates it under a
 * process-wide lock. A sealed value is the prefix followed by the base64 of nonce, ciphertext and
 * tag in that order, and opening cuts it apart by the same fixed lengths. Prefix, lengths and
 * context text thus belong to the stored format: after a change to one of them, values already
 * stored no longer open.
 */
#include "foundation/QELDataProtection.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"

namespace kx {

namespace {

constexpr int SecretKeyBytes = 32;
constexpr int SecretNonceBytes = 12;
constexpr int SecretTagBytes = 16;
const char SecretPrefix[] = "KXP1:";
// Binds a sealed value to its use, so that it cannot be taken for another kind of value.
const char SecretContext[] = "Kalorimax user secret 1";

QMutex& SecretKeyLock()
{
    static QMutex lock;
    return lock;
}

QByteArray SecretRandom(int Bytes)
{
    QByteArray b(Bytes, Qt::Uninitialized);
    // RAND_bytes returns 1 on success, when it has filled the whole uninitialised buffer; with
    // another result the bytes must not be used, so this raises.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), Bytes) != 1)
        throw EQELDataProtection(QStringLiteral("No random numbers for protecting a secret"));
    return b;
}

QString SecretErrno(const QString& What, const QString& File)
{
    // The reason comes from errno as it stands on entry. The three-argument arg() substitutes in
    // one pass, so a file name containing "%3" is left as it is.
    return QStringLiteral("%1 \"%2\": %3").arg(What, File, QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray ReadSecretKeyFile(const QString& File)
{
    const QByteArray path = QFile::encodeName(File);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return QByteArray();
    struct stat st {};
    QByteArray key(SecretKeyBytes, Qt::Uninitialized);
    // The checks use the open descriptor, not the path, so they apply to the very file the bytes
    // come from even if the name is replaced meanwhile.
    const bool statOk = ::fstat(fd, &st) == 0;
    const ssize_t n = statOk ? ::read(fd, key.data(), SecretKeyBytes) : -1;
    ::close(fd);
    // Mode 0600 & 077 is 0 and passes; 0640 & 077 is 040 and is refused, as the group could read
    // the key.
    if (!statOk || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw EQELDataProtection(
            QStringLiteral("The key file \"%1\" must be a file of this user that nobody else may read").arg(File));
    if (n != SecretKeyBytes)
        throw EQELDataProtection(QStringLiteral("The key file \"%1\" is damaged").arg(File));
    return key;
}

// The user's key; made on first use. The new key is written to a private temporary
// file and linked to its name, so that two processes never end with different keys.
QByteArray UserSecretKey()
{
    // The temporary name differs only by process id, so the lock keeps two threads of one process
    // from working on the same temporary file.
    const QMutexLocker locker(&SecretKeyLock());
    const QString file = UserSecretKeyFile();
    QByteArray key = ReadSecretKeyFile(file);
    if (!key.isEmpty()) return key;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString temp = file + QStringLiteral(".%1.tmp").arg(::getpid());
    const QByteArray tempPath = QFile::encodeName(temp);
    ::unlink(tempPath.constData());
    // O_EXCL insists on creating the file, which is why a leftover of the same name is unlinked
    // first. Mode 0600 applies from the start, so the key is never readable by others.
    const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw EQELDataProtection(SecretErrno(QStringLiteral("Cannot create the key file"), temp));
    key = SecretRandom(SecretKeyBytes);
    // The key is complete and synced before it gets its final name, so another process cannot find
    // a half-written key there.
    const bool written = ::write(fd, key.constData(), SecretKeyBytes) == SecretKeyBytes && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(tempPath.constData());
        throw EQELDataProtection(SecretErrno(QStringLiteral("Cannot write the key file"), temp));
    }
    // link fails with EEXIST when the name is taken, whereas a rename would replace a key that
    // another process may already have sealed values with.
    const int linked = ::link(tempPath.constData(), QFile::encodeName(file).constData());
    // The unlink that follows may change errno, so the result of link is kept for the test and the
    // message below.
    const int linkErrno = errno;
    ::unlink(tempPath.constData());
    if (linked != 0) {
        // Another process made the key meanwhile: use that one.
        if (linkErrno == EEXIST) return ReadSecretKeyFile(file);
        errno = linkErrno;
        throw EQELDataProtection(SecretErrno(QStringLiteral("Cannot create the key file"), file));
    }
    return key;
}

// Lets unique_ptr free the context on every way out, including the exceptions.
struct TCipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;

}  // namespace

QString UserSecretKeyFile()
{
    const TQELVerReg* reg = QELVerRegOrNil();
    // The key follows the settings file in use; without a settings object it lies beside the
    // default one.
    const QString settings = reg ? reg->Store().FileName() : TRegistryStore::DefaultFileName();
    return QDir(QFileInfo(settings).absolutePath()).filePath(QStringLiteral("user-secret.key"));
}

bool IsProtectedUserSecret(const QString& Stored)
{
    return Stored.startsWith(QLatin1String(SecretPrefix));
}

QString ProtectUserSecret(const QString& Clear)
{
    // Returns before the key is asked for, so an empty secret creates no key file.
    if (Clear.isEmpty()) return QString();
    const QByteArray key = UserSecretKey();
    // GCM must not use a nonce twice under one key. With a new one per call, sealing the same text
    // twice gives different results.
    const QByteArray nonce = SecretRandom(SecretNonceBytes);
    const QByteArray plain = Clear.toUtf8();
    // GCM ciphertext is as long as its input, with the tag placed behind it. A secret of 5 bytes
    // gives 21 here, 33 with the nonce, and 44 base64 characters after the prefix.
    QByteArray sealed(plain.size() + SecretTagBytes, Qt::Uninitialized);
    TCipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0, tail = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // The order is fixed: key and nonce, then the context (a null output marks it as authenticated
    // but not encrypted), the text, the final step and the tag.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, iv) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(SecretContext),
                                      int(sizeof(SecretContext) - 1)) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), out, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                                      int(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), out + len, &tail) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, SecretTagBytes, out + len + tail) == 1;
    if (!ok) throw EQELDataProtection(QStringLiteral("A secret could not be protected"));
    return QLatin1String(SecretPrefix) + QString::fromLatin1((nonce + sealed).toBase64());
}

QString UnprotectUserSecret(const QString& Stored)
{
    if (!IsProtectedUserSecret(Stored)) return Stored;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        Stored.mid(int(sizeof(SecretPrefix) - 1)).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& raw = *decoded;
    // 28 bytes is the least that holds a nonce and a tag; the check also keeps cipherBytes below
    // from going negative.
    if (!decoded || raw.size() < SecretNonceBytes + SecretTagBytes)
        throw EQELDataProtection(QStringLiteral("A protected secret of the settings is damaged"));
    const QByteArray key = UserSecretKey();
    const int cipherBytes = int(raw.size()) - SecretNonceBytes - SecretTagBytes;
    QByteArray plain(cipherBytes, Qt::Uninitialized);
    QByteArray tag = raw.right(SecretTagBytes);
    TCipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0, tail = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(raw.constData());
    // The tag has to be set before the final step, which compares it. Until that step succeeds the
    // decrypted bytes are unverified, so they are returned only when ok is true.
    const bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           in) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(SecretContext),
                          int(sizeof(SecretContext) - 1)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, in + SecretNonceBytes,
                          cipherBytes) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, SecretTagBytes, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) == 1;
    if (!ok)
        throw EQELDataProtection(
            QStringLiteral("A protected secret of the settings does not open with this user's key"));
    return QString::fromUtf8(plain.constData(), len + tail);
}

}  // namespace kx
