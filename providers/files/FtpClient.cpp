#include "providers/files/FtpClient.h"

#include <curl/curl.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>
#include <mutex>

#include "foundation/QELHttp.h"
#include "platform/rtl/DateUtils.h"

namespace kx {

namespace {

CURL* CurlOf(void* p)
{
    return static_cast<CURL*>(p);
}

size_t FtpAppendToBytes(char* data, size_t size, size_t n, void* userp)
{
    static_cast<QByteArray*>(userp)->append(data, qsizetype(size * n));
    return size * n;
}

size_t FtpDiscard(char*, size_t size, size_t n, void*)
{
    return size * n;
}

size_t FtpWriteToDevice(char* data, size_t size, size_t n, void* userp)
{
    const qint64 written = static_cast<QIODevice*>(userp)->write(data, qint64(size * n));
    return written == qint64(size * n) ? size * n : 0;
}

}  // namespace

TFtpClient::TFtpClient()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TFtpClient::~TFtpClient()
{
    Disconnect();
}

QString TFtpClient::DisplayUrl() const
{
    return TQELHttp::UrlForDisplay(QStringLiteral("ftp://") + FHost + QStringLiteral("/"));
}

QByteArray TFtpClient::UrlOf(const QString& Name) const
{
    // The name is one path segment: a "/" or "?" in it cannot reach another folder.
    QByteArray folder;
    if (FFolder.startsWith(u'/')) folder = "%2F";
    for (const QString& part : FFolder.split(u'/', Qt::SkipEmptyParts)) folder += QUrl::toPercentEncoding(part) + "/";
    return "ftp://" + FHost.toUtf8() + "/" + folder + QUrl::toPercentEncoding(Name);
}

void TFtpClient::Prepare(const QByteArray& Url)
{
    if (!FEasy) {
        FEasy = curl_easy_init();
        if (!FEasy) throw Exception(QStringLiteral("The FTP client could not be created"));
    }
    CURL* e = CurlOf(FEasy);
    curl_easy_reset(e);
    FUrlBytes = Url;
    FUserBytes = FUserName.toUtf8();
    FPasswordBytes = FPassword.toUtf8();
    FErrorBuffer[0] = 0;
    curl_easy_setopt(e, CURLOPT_URL, FUrlBytes.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, FErrorBuffer);
    // A request without a body still "writes" the file's facts; nothing goes to stdout.
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &FtpDiscard);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &FtpDiscard);
    // The login goes in its own options, never in the address that messages show.
    curl_easy_setopt(e, CURLOPT_USERNAME, FUserBytes.constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, FPasswordBytes.constData());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(FTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(FTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, FPassive ? 1L : 0L);
    if (!FPassive) curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, FBinary ? 0L : 1L);
    if (FRequireTls) {
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        if (!FCaFile.isEmpty()) {
            FCaBytes = FCaFile.toUtf8();
            curl_easy_setopt(e, CURLOPT_CAINFO, FCaBytes.constData());
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
    }
}

void TFtpClient::Perform(const QString& What)
{
    const CURLcode code = curl_easy_perform(CurlOf(FEasy));
    if (code == CURLE_OK) return;
    QString detail = QString::fromUtf8(FErrorBuffer).trimmed();
    if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
    // A server may echo what it was sent; the password never reaches a message.
    if (!FPassword.isEmpty()) detail.replace(FPassword, QStringLiteral("***"));
    throw Exception(QStringLiteral("FTP %1 at %2 failed: %3").arg(What, DisplayUrl(), detail));
}

void TFtpClient::Connect()
{
    FConnected = false;
    Prepare(UrlOf(QString()));
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_NOBODY, 1L);
    Perform(QStringLiteral("login"));
    FConnected = true;
}

QStringList TFtpClient::ListNames()
{
    QByteArray body;
    Prepare(UrlOf(QString()));
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_WRITEFUNCTION, &FtpAppendToBytes);
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_WRITEDATA, &body);
    Perform(QStringLiteral("listing"));
    QStringList names;
    for (const QByteArray& line : body.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

void TFtpClient::Get(const QString& Name, const QString& LocalPath)
{
    QSaveFile out(LocalPath);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(LocalPath, out.errorString()));
    Prepare(UrlOf(Name));
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_WRITEFUNCTION, &FtpWriteToDevice);
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_WRITEDATA, static_cast<QIODevice*>(&out));
    Perform(QStringLiteral("download of \"%1\"").arg(Name));
    if (!out.commit()) throw Exception(QStringLiteral("Cannot write %1: %2").arg(LocalPath, out.errorString()));
}

TDateTime TFtpClient::FileDate(const QString& Name)
{
    Prepare(UrlOf(Name));
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_FILETIME, 1L);
    Perform(QStringLiteral("time of \"%1\"").arg(Name));
    curl_off_t t = -1;
    curl_easy_getinfo(CurlOf(FEasy), CURLINFO_FILETIME_T, &t);
    if (t < 0) throw Exception(QStringLiteral("FTP server at %1 gave no time for \"%2\"").arg(DisplayUrl(), Name));
    return QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(qint64(t)));
}

bool TFtpClient::TryFileDate(const QString& Name, TDateTime& Value)
{
    Prepare(UrlOf(Name));
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(CurlOf(FEasy), CURLOPT_FILETIME, 1L);
    const CURLcode code = curl_easy_perform(CurlOf(FEasy));
    // No such file, or no such folder to change to: the server has no time to report.
    if (code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_REMOTE_ACCESS_DENIED) return false;
    if (code != CURLE_OK) {
        QString detail = QString::fromUtf8(FErrorBuffer).trimmed();
        if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
        if (!FPassword.isEmpty()) detail.replace(FPassword, QStringLiteral("***"));
        throw Exception(QStringLiteral("FTP time of \"%1\" at %2 failed: %3").arg(Name, DisplayUrl(), detail));
    }
    curl_off_t t = -1;
    curl_easy_getinfo(CurlOf(FEasy), CURLINFO_FILETIME_T, &t);
    if (t < 0) return false;
    Value = QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(qint64(t)));
    return true;
}

void TFtpClient::Disconnect()
{
    if (FEasy) curl_easy_cleanup(CurlOf(FEasy));
    FEasy = nullptr;
    FConnected = false;
}

}  // namespace kx
