// Whether what a service sent is the data a reader asked for. A transfer that went through
// may still bring no data: an answer cut short by a server or gateway that announced no
// length, a maintenance page sent with "200 OK", a document of another form. The readers of
// the market data services take an answer only through these checks; anything else raises
// EServiceAnswer naming the service, its status line and the start of what it sent, so the
// provider base keeps the items as they were.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace kx {

class TQELHttp;

class EServiceAnswer : public Exception {
public:
    using Exception::Exception;
};

// One answer as it came: the body, its content type and status line, the service's host.
struct TServiceAnswer {
    QByteArray Body;
    QString ContentType;
    QString StatusLine;
    QString Host;
};

// The answer Http just received from Url.
TServiceAnswer AnswerOf(const TQELHttp& Http, const QString& Url, const QByteArray& Body);

// Raises EServiceAnswer with Why, the service's status line and content type, and the
// start of the body.
[[noreturn]] void RefuseAnswer(const TServiceAnswer& Answer, const QString& Why);

// The body of a JSON answer: a JSON array ("[]" is the service's word for none), resp. a
// JSON object. A page, a cut document or one of the other form raises.
QJsonArray AnswerArray(const TServiceAnswer& Answer);
QJsonObject AnswerObject(const TServiceAnswer& Answer);

// What an element of a list answer must hold to be data: each field a member path
// ("price/value": "value" inside the member "price") and what stands there: Numeric is a
// number or a text holding one (some services write their numbers so).
enum class TFieldKind { Any, Number, Numeric, Text, List, Object };
struct TAnswerField {
    const char* Path;
    TFieldKind Kind = TFieldKind::Any;
};
using TElementForm = std::vector<TAnswerField>;

// AnswerArray whose every element is an object holding the fields of Form: the first element
// that does not refuses the whole answer, naming the element and the field, so no element
// without its fields is read as a point of 0 or passed over as if the answer had none.
QJsonArray AnswerList(const TServiceAnswer& Answer, const TElementForm& Form);
// The same for a list inside an answer (a plan's entries); Where names it ("the entries of
// element 2").
void CheckListForm(const TServiceAnswer& Answer, const QJsonArray& List, const TElementForm& Form,
                   const QString& Where);
// One element, Element naming it ("element 2 of the list"): a value that is no object, or one
// without a field of Form, refuses Answer.
void CheckElementForm(const TServiceAnswer& Answer, const QJsonValue& Value, const TElementForm& Form,
                      const QString& Element);

// The answer to a sending whose refusals come as JSON: an empty body is the service's word
// for taken (an empty document back); otherwise a JSON list or object whose elements or
// members are the refusal's texts ("[]" and "{}": none). A page, a cut document or a bare
// value raises, since whether the sending was taken is then unknown.
QJsonDocument SendingAnswer(const TServiceAnswer& Answer);

// The answer to a sending taken by its good status alone, whose body the service leaves
// empty or fills with JSON or text: a document of another type there (a gateway's
// maintenance page sent with "200 OK") raises, since the sending never reached the service.
void CheckSendingType(const TServiceAnswer& Answer);

// A whole XML document of an XML type (or of none named) whose root element has the local
// name Root (a SOAP answer's "Envelope"): a page, a cut document or another document raises.
void CheckXmlAnswer(const TServiceAnswer& Answer, const QString& Root);

// The content type of a table (comma- or semicolon-separated text, or its JSON form): a
// page or another document raises. An answer that names no type passes.
void CheckTableType(const TServiceAnswer& Answer);

// A body taken as a text file of lines (the text-file provider's web source): a JSON
// document, a page or another document (by its type or, without a telling type, by its text)
// raises, since that reader reads none of them; so does an empty body unless EmptyAllowed
// (the file's form names no header line, so an empty file is one without data).
void CheckTextFileAnswer(const TServiceAnswer& Answer, bool EmptyAllowed);

// A table of text lines: the first line is the header, which must name at least one
// series beside the time column; every further line must hold exactly the header's
// number of fields (a line cut short, or one from another document, raises naming the
// line). Split makes a line's fields. CR, LF or CR LF end a line; a final line break
// makes no empty last line. An empty line raises too (no service writes one inside a
// table).
struct TAnswerTable {
    QStringList Header;
    std::vector<QStringList> Rows;
};
TAnswerTable AnswerTable(const TServiceAnswer& Answer, const QString& Text,
                         const std::function<QStringList(const QString&)>& Split);

}  // namespace kx
