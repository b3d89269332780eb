#include "providers/web/soap/SoapClient.h"

#include <curl/curl.h>

#include "foundation/QELVerRegDm.h"

namespace kx {

namespace {

size_t AppendBody(char* Data, size_t Size, size_t Count, void* User)
{
    static_cast<QByteArray*>(User)->append(Data, qsizetype(Size * Count));
    return Size * Count;
}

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

QDomElement TSoapTransport::Call(const QByteArray& Envelope, const QString& SoapAction)
{
    QByteArray request = Envelope;
    if (BeforeSend) BeforeSend(request);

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
    const QByteArray url = Url.toUtf8();
    const QByteArray user = UserName.toUtf8();
    const QByteArray pass = Password.toUtf8();
    const QByteArray proxy = Proxy.toUtf8();
    const QByteArray ca = (CaFile.isEmpty() ? WebServiceCAFile() : CaFile).toUtf8();
    const QByteArray action = "SOAPAction: \"" + SoapAction.toUtf8() + "\"";
    char errors[CURL_ERROR_SIZE] = {};
    QByteArray body;
    cleanup.H = curl_slist_append(cleanup.H, "Content-Type: text/xml; charset=utf-8");
    cleanup.H = curl_slist_append(cleanup.H, action.constData());
    cleanup.H = curl_slist_append(cleanup.H, "Expect:");
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!ca.isEmpty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData());  // "" goes without one
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errors);
    // The main thread waits for the answer: a server that never answers must not hold it forever.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, cleanup.H);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.constData());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(request.size()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    if (!UserName.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, pass.constData());
    }
    const CURLcode code = curl_easy_perform(e);
    if (code != CURLE_OK) {
        QString detail = QString::fromUtf8(errors).trimmed();
        if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
        if (!Password.isEmpty()) detail.replace(Password, QStringLiteral("***"));
        throw Exception(QStringLiteral("Web service at %1 could not be reached: %2").arg(UrlShown(Url), detail));
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);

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
