#include "providers/web/soap/SoapClient.h"

#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ServiceAnswer.h"

#include <QtCore/QBuffer>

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

QDomElement TSoapTransport::Call(const QByteArray& Envelope, const QString& SoapAction)
{
    auto request = std::make_shared<QByteArray>(Envelope);
    if (BeforeSend) BeforeSend(*request);
    auto http = std::make_shared<TQELHttp>();
    // A fault comes with a status outside 2xx and is read from the body.
    http->SetAnyStatusAnswers(true);
    // A server that never answers, or pauses in its answer, must not hold the call forever;
    // the shared limits bound the whole exchange and its answer.
    http->SetConnectTimeout(30000);
    http->SetReadTimeout(120000);
    http->Request()->SetContentType(QStringLiteral("text/xml"));
    http->Request()->SetCharSet(QStringLiteral("utf-8"));
    http->Request()->CustomHeaders()->SetValue(QStringLiteral("SOAPAction"), QLatin1Char('"') + SoapAction + QLatin1Char('"'));
    if (!UserName.isEmpty()) {
        http->Request()->SetBasicAuthentication(true);
        http->Request()->SetUserName(UserName);
        http->Request()->SetPassword(Password);
    }
    http->SetProxy(Proxy.isEmpty() ? TQELHttp::TProxyMode::pmDirect : TQELHttp::TProxyMode::pmFixed, Proxy);
    http->SetCAFile(CaFile.isEmpty() ? WebServiceCAFile() : CaFile);
    // The exchange runs beside the window: the status shows the wait, and its Abort ends it.
    auto answer = std::make_shared<QByteArray>();
    try {
        RunHttpBeside(http, Url, QStringLiteral("The call to the web service at %1 was aborted"),
                      [url = Url, request, answer](TQELHttp& Http) {
                          QBuffer in(request.get());
                          in.open(QIODevice::ReadOnly);
                          QBuffer out(answer.get());
                          out.open(QIODevice::WriteOnly);
                          Http.Post(url, in, out);
                      });
    } catch (const EHttpLimit&) {
        throw;  // names the host and the limit
    } catch (const QELHttpException& e) {
        QString detail = e.Message();
        if (!Password.isEmpty()) detail.replace(Password, QStringLiteral("***"));
        // Before any status line the service was not reached; after one its answer broke off.
        if (http->Response()->ResponseText().isEmpty())
            throw Exception(QStringLiteral("Web service at %1 could not be reached: %2").arg(UrlShown(Url), detail));
        throw Exception(QStringLiteral("The answer of the web service at %1 broke off: %2").arg(UrlShown(Url), detail));
    }
    const TServiceAnswer got = AnswerOf(*http, Url, *answer);
    const int32_t status = http->ResponseCode();
    const QByteArray& body = got.Body;
    // A good status must bring a whole envelope: a page or a cut answer is no data.
    if (status / 100 == 2) CheckXmlAnswer(got, QStringLiteral("Envelope"));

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
