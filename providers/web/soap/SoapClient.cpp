#include "providers/web/soap/SoapClient.h"

#include <curl/curl.h>

#include "foundation/QELVerRegDm.h"
#include "foundation/ServerCallThread.h"
#include "trading/providers/ServiceAnswer.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>

#include <atomic>
#include <memory>

namespace kx {

namespace {

// The address without a user part, for messages.
QString UrlShown(const QString& Url)
{
    const int at = Url.indexOf(u'@');
    const int scheme = Url.indexOf(QStringLiteral("://"));
    if (at < 0 || scheme < 0 || at < scheme) return Url;
    return Url.left(scheme + 3) + Url.mid(at + 1);
}

}  // namespace

QString WebServiceCAFile()
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadString(QStringLiteral("kMarkt"), QStringLiteral("WebServiceCAFile"), QString(), false)
               : QString();
}

namespace {

// One exchange with the service, owned jointly by the caller and the thread it runs on (an
// aborted wait leaves the thread to end it by itself).
struct TSoapExchange {
    QByteArray Url, User, Pass, Proxy, Ca, Action, Request;
    bool Basic = false;
    QByteArray Body;
    long Status = 0;
    QString ContentType;
    CURLcode Code = CURLE_OK;
    QString Errors;
    bool TooLarge = false;
    std::atomic<bool> Abort{false};
};

// The whole exchange's time and the most bytes of an answer taken.
constexpr long SoapTimeLimitSeconds = 300;
constexpr qsizetype SoapAnswerLimit = qsizetype(256) * 1024 * 1024;

size_t AppendCapped(char* Data, size_t Size, size_t Count, void* User)
{
    auto* x = static_cast<TSoapExchange*>(User);
    const size_t n = Size * Count;
    if (x->Body.size() + qsizetype(n) > SoapAnswerLimit) {
        x->TooLarge = true;
        return 0;
    }
    x->Body.append(Data, qsizetype(n));
    return n;
}

int AbortWhenAsked(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TSoapExchange*>(User)->Abort ? 1 : 0;
}

void Perform(TSoapExchange& x)
{
    CURL* e = curl_easy_init();
    if (!e) throw Exception(QStringLiteral("The web-service client could not be created"));
    struct TCleanup {
        CURL* E;
        curl_slist* H = nullptr;
        ~TCleanup()
        {
            curl_slist_free_all(H);
            curl_easy_cleanup(E);
        }
    } cleanup{e};
    char errors[CURL_ERROR_SIZE] = {};
    cleanup.H = curl_slist_append(cleanup.H, "Content-Type: text/xml; charset=utf-8");
    cleanup.H = curl_slist_append(cleanup.H, x.Action.constData());
    cleanup.H = curl_slist_append(cleanup.H, "Expect:");
    curl_easy_setopt(e, CURLOPT_URL, x.Url.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!x.Ca.isEmpty()) curl_easy_setopt(e, CURLOPT_CAINFO, x.Ca.constData());
    curl_easy_setopt(e, CURLOPT_PROXY, x.Proxy.constData());  // "" goes without one
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errors);
    // A server that never answers, or answers without end, must not hold the call forever.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, SoapTimeLimitSeconds);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &AbortWhenAsked);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, cleanup.H);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, x.Request.constData());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(x.Request.size()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &AppendCapped);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &x);
    if (x.Basic) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, x.User.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, x.Pass.constData());
    }
    x.Code = curl_easy_perform(e);
    x.Errors = QString::fromUtf8(errors).trimmed();
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &x.Status);
    char* type = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) x.ContentType = QString::fromUtf8(type);
}

}  // namespace

QDomElement TSoapTransport::Call(const QByteArray& Envelope, const QString& SoapAction)
{
    auto x = std::make_shared<TSoapExchange>();
    x->Request = Envelope;
    if (BeforeSend) BeforeSend(x->Request);
    x->Url = Url.toUtf8();
    x->User = UserName.toUtf8();
    x->Pass = Password.toUtf8();
    x->Basic = !UserName.isEmpty();
    x->Proxy = Proxy.toUtf8();
    x->Ca = (CaFile.isEmpty() ? WebServiceCAFile() : CaFile).toUtf8();
    x->Action = "SOAPAction: \"" + SoapAction.toUtf8() + "\"";
    // The exchange runs beside the window: the status shows the wait, and its Abort ends it.
    const QString host = QUrl(Url).host();
    TServerCallThread thread(QStringLiteral("Waiting for %1").arg(host),
                             QStringLiteral("The call to the web service at %1 was aborted").arg(host));
    thread.Interrupt = [x] { x->Abort = true; };
    QElapsedTimer took;
    took.start();
    thread.Run([x] { Perform(*x); });
    if (x->TooLarge)
        throw Exception(QStringLiteral("The answer of the web service at %1 is larger than the limit of %2 MB")
                            .arg(UrlShown(Url))
                            .arg(SoapAnswerLimit / (1024 * 1024)));
    if (x->Code == CURLE_OPERATION_TIMEDOUT && took.elapsed() >= SoapTimeLimitSeconds * 1000 - 500)
        throw Exception(QStringLiteral("The web service at %1 did not finish its answer within %2 s")
                            .arg(UrlShown(Url))
                            .arg(SoapTimeLimitSeconds));
    if (x->Code != CURLE_OK) {
        QString detail = x->Errors;
        if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(x->Code));
        if (!Password.isEmpty()) detail.replace(Password, QStringLiteral("***"));
        throw Exception(QStringLiteral("Web service at %1 could not be reached: %2").arg(UrlShown(Url), detail));
    }
    const long status = x->Status;
    const QByteArray& body = x->Body;
    // A good status must bring a whole envelope: a page or a cut answer is no data.
    if (status / 100 == 2)
        CheckXmlAnswer({body, x->ContentType, QStringLiteral("HTTP %1").arg(status), host}, QStringLiteral("Envelope"));

    FResponse = QDomDocument();
    QString parseError;
    const bool parsed = FResponse.setContent(body, true, &parseError);
    const QDomElement envelope = FResponse.documentElement();
    const QDomElement soapBody = SoapChild(envelope, QLatin1String(SoapEnvelopeNs), QStringLiteral("Body"));
    if (parsed && envelope.localName() == QLatin1String("Envelope") && !soapBody.isNull()) {
        const QDomElement fault = SoapChild(soapBody, QLatin1String(SoapEnvelopeNs), QStringLiteral("Fault"));
        if (!fault.isNull()) {
            const QDomElement detail = SoapChild(fault, QString(), QStringLiteral("detail"));
            const QDomElement kind = detail.firstChildElement();
            const QString code = SoapChildText(fault, QString(), QStringLiteral("faultcode")).trimmed();
            QString text = SoapChildText(fault, QString(), QStringLiteral("faultstring")).trimmed();
            // A fault without words still names where and how it failed.
            if (text.isEmpty())
                text = QStringLiteral("Web service at %1 answered a fault without a reason (fault code %2, HTTP %3)")
                           .arg(UrlShown(Url), code.isEmpty() ? QStringLiteral("none") : code)
                           .arg(status);
            throw ESoapFault(text, code, kind.isNull() ? QString() : kind.localName());
        }
        if (status / 100 == 2) return soapBody;
    }
    if (status / 100 != 2)
        throw Exception(QStringLiteral("Web service at %1 answered HTTP %2").arg(UrlShown(Url)).arg(status));
    throw Exception(QStringLiteral("Web service at %1 sent no SOAP envelope%2")
                        .arg(UrlShown(Url), parsed ? QString() : QStringLiteral(": ") + parseError));
}

QDomElement SoapChild(const QDomElement& Parent, const QString& Ns, const QString& LocalName)
{
    for (QDomElement c = Parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString name = c.localName().isEmpty() ? c.tagName().section(u':', -1) : c.localName();
        if (name == LocalName && (Ns.isEmpty() || c.namespaceURI() == Ns)) return c;
    }
    return {};
}

QString SoapChildText(const QDomElement& Parent, const QString& Ns, const QString& LocalName)
{
    return SoapChild(Parent, Ns, LocalName).text();
}

}  // namespace kx
