// A small SOAP 1.1 client of our own (Qt has none): document/literal envelopes are
// written by the callers with QXmlStreamWriter, posted through the program's HTTP client
// beside the window (within the shared limits of time and size) and read back with
// QDomDocument. A SOAP fault becomes an ESoapFault carrying the fault's text; any
// other failure (no connection, an HTTP error without fault, an answer that is no
// XML) an Exception with the transport's message. Certificates are always checked,
// TLS 1.2 at least; credentials never reach a message or a log.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>
#include <functional>

#include "platform/rtl/SysUtils.h"

namespace kx {

inline constexpr const char* SoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

class ESoapFault : public Exception {
public:
    ESoapFault(const QString& Message, const QString& FaultCode, const QString& DetailType)
        : Exception(Message), FFaultCode(FaultCode), FDetailType(DetailType)
    {
    }
    const QString& FaultCode() const { return FFaultCode; }
    // The local name of the detail's first element (the fault's kind), or empty.
    const QString& DetailType() const { return FDetailType; }

private:
    QString FFaultCode;
    QString FDetailType;
};

// The PEM file of the authorities that the web-service clients trust instead of the
// system's store: "kMarkt"/"WebServiceCAFile", empty (the system's store) when unset.
QString WebServiceCAFile();

class TSoapTransport {
public:
    // The service's endpoint.
    QString Url;
    // HTTP basic authentication, when UserName is not empty.
    QString UserName;
    QString Password;
    // "host:port" of a proxy, empty: none.
    QString Proxy;
    // Empty: WebServiceCAFile().
    QString CaFile;
    // Runs on the written request just before it goes out (a header to put in).
    std::function<void(QByteArray& Request)> BeforeSend;

    // Posts the envelope with the SOAPAction header and answers the response's Body
    // element.
    QDomElement Call(const QByteArray& Envelope, const QString& SoapAction);

    const QDomDocument& Response() const { return FResponse; }

private:
    QDomDocument FResponse;
};

// The first child element with that namespace and local name (any namespace when Ns is
// empty), or a null element.
QDomElement SoapChild(const QDomElement& Parent, const QString& Ns, const QString& LocalName);
// The text of that child, empty when missing.
QString SoapChildText(const QDomElement& Parent, const QString& Ns, const QString& LocalName);

}  // namespace kx
