/*
 * Decides whether the answer of a finished transfer is the data its caller asked for, and hands it
 * on as JSON or table rows or throws EServiceAnswer. AnswerOf gathers the parts of one transfer
 * into a TServiceAnswer, which then goes to the reader or check for the expected form. The JSON
 * readers share ParsedJson, and list elements are held against a TElementForm field by field.
 * Failures end in RefuseAnswer, which does not return, so code after a check relies on what it
 * proved. An answer that names no content type is not refused for that.
 */
#include "foundation/ServiceAnswer.h"

#include "foundation/QELHttp.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>

namespace kx {

namespace {

// How much of a wrong answer a message quotes.
constexpr qsizetype QuotedChars = 80;

// "text/html" of "text/html; charset=utf-8", in lower case.
QString MediaType(const QString& ContentType)
{
    return ContentType.section(u';', 0, 0).trimmed().toLower();
}

bool IsJsonType(const QString& Media)
{
    return Media == QLatin1String("application/json") || Media == QLatin1String("text/json") ||
           Media.endsWith(QLatin1String("+json"));
}

QString TypeText(const TServiceAnswer& Answer)
{
    return Answer.ContentType.isEmpty() ? QStringLiteral("no content type") : Answer.ContentType;
}

// Type, emptiness and syntax are tested in that order, so a page is reported by its type and not
// by the syntax error its text would give. Whether a list or an object came is left to the caller.
QJsonDocument ParsedJson(const TServiceAnswer& Answer)
{
    const QString media = MediaType(Answer.ContentType);
    // JSON services answer in JSON; plain text is what some send it as. A page is no data.
    if (!media.isEmpty() && !IsJsonType(media) && media != QLatin1String("text/plain"))
        RefuseAnswer(Answer, QStringLiteral("a document of type %1, not JSON").arg(media));
    if (Answer.Body.trimmed().isEmpty()) RefuseAnswer(Answer, QStringLiteral("an empty answer"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Answer.Body, &err);
    if (err.error != QJsonParseError::NoError) {
        // A bare value ("true", "\"ok\"") parses inside a list: say so rather than where it broke.
        QJsonParseError inList;
        if (QJsonDocument::fromJson("[" + Answer.Body + "]", &inList); inList.error == QJsonParseError::NoError)
            RefuseAnswer(Answer, QStringLiteral("a bare JSON value, neither a list nor an object"));
        RefuseAnswer(Answer, QStringLiteral("no whole JSON document (%1 at character %2)")
                                 .arg(err.errorString())
                                 .arg(err.offset));
    }
    return doc;
}

}  // namespace

// Type and status come from the response Http holds now, body and address from the caller, so all
// of them must belong to the same transfer.
TServiceAnswer AnswerOf(const TQELHttp& Http, const QString& Url, const QByteArray& Body)
{
    return {Body, Http.Response()->ContentType(), Http.Response()->ResponseText(), TQELHttp::AnalyseUrl(Url).Host};
}

void RefuseAnswer(const TServiceAnswer& Answer, const QString& Why)
{
    // A UTF-8 character takes at most 4 bytes, so 320 bytes cover 80 characters without decoding a
    // large body. Joining runs of blanks and line breaks keeps the quotation on one line and can
    // make it shorter.
    QString start = QString::fromUtf8(Answer.Body.left(QuotedChars * 4)).simplified();
    if (start.size() > QuotedChars) start = start.left(QuotedChars) + QStringLiteral("...");
    const QString status = Answer.StatusLine.isEmpty() ? QString() : Answer.StatusLine + QStringLiteral(", ");
    // One arg call fills all five places in a single pass. With chained calls, a "%2" inside a
    // text already inserted would be taken for a place to fill.
    throw EServiceAnswer(QStringLiteral("%1 sent no data: %2 (%3%4). %5")
                             .arg(Answer.Host.isEmpty() ? QStringLiteral("The service") : Answer.Host, Why, status,
                                  TypeText(Answer),
                                  start.isEmpty() ? QStringLiteral("It sent nothing.")
                                                  : QStringLiteral("It began: \"%1\"").arg(start)));
}

QJsonArray AnswerArray(const TServiceAnswer& Answer)
{
    const QJsonDocument doc = ParsedJson(Answer);
    if (!doc.isArray()) RefuseAnswer(Answer, QStringLiteral("a JSON object where a list was asked for"));
    return doc.array();
}

QJsonObject AnswerObject(const TServiceAnswer& Answer)
{
    const QJsonDocument doc = ParsedJson(Answer);
    if (!doc.isObject()) RefuseAnswer(Answer, QStringLiteral("a JSON list where an object was asked for"));
    return doc.object();
}

namespace {

// The value at a member path of an object (undefined when a part is missing).
QJsonValue AtPath(const QJsonObject& Object, const char* Path)
{
    QJsonValue v = Object;
    for (const QString& part : QString::fromLatin1(Path).split(u'/')) {
        // For "price/value" the first turn takes "price" and the second "value" from it. A missing
        // member, or a number, text or list halfway, ends the walk as missing.
        if (!v.isObject()) return QJsonValue(QJsonValue::Undefined);
        v = v.toObject().value(part);
    }
    return v;
}

// What V should have been to stand as Kind ("number"), or empty when it does.
QString Misfit(const QJsonValue& V, TFieldKind Kind)
{
    switch (Kind) {
        case TFieldKind::Any: return QString();
        case TFieldKind::Number: return V.isDouble() ? QString() : QStringLiteral("number");
        case TFieldKind::Numeric: {
            bool ok = V.isDouble();
            if (V.isString()) V.toString().trimmed().toDouble(&ok);
            return ok ? QString() : QStringLiteral("number");
        }
        case TFieldKind::Text: return V.isString() ? QString() : QStringLiteral("text");
        case TFieldKind::List: return V.isArray() ? QString() : QStringLiteral("list");
        case TFieldKind::Object: return V.isObject() ? QString() : QStringLiteral("object");
    }
    return QString();
}

}  // namespace

QJsonArray AnswerList(const TServiceAnswer& Answer, const TElementForm& Form)
{
    const QJsonArray list = AnswerArray(Answer);
    CheckListForm(Answer, list, Form, QStringLiteral("the list"));
    return list;
}

void CheckListForm(const TServiceAnswer& Answer, const QJsonArray& List, const TElementForm& Form,
                   const QString& Where)
{
    // Messages count from 1, so index 0 is reported as "element 1". An empty list has nothing to
    // check and passes.
    for (qsizetype i = 0; i < List.size(); ++i)
        CheckElementForm(Answer, List.at(i), Form, QStringLiteral("element %1 of %2").arg(i + 1).arg(Where));
}

void CheckElementForm(const TServiceAnswer& Answer, const QJsonValue& Value, const TElementForm& Form,
                      const QString& Element)
{
    if (!Value.isObject()) RefuseAnswer(Answer, Element + QStringLiteral(" is no object"));
    const QJsonObject o = Value.toObject();
    for (const TAnswerField& f : Form) {
        const QJsonValue v = AtPath(o, f.Path);
        // Absent and null are refused alike, and before Misfit is asked, since Misfit lets both
        // pass for a field of kind Any.
        if (v.isUndefined() || v.isNull())
            RefuseAnswer(Answer, QStringLiteral("%1 has no \"%2\"").arg(Element, QLatin1String(f.Path)));
        if (const QString want = Misfit(v, f.Kind); !want.isEmpty())
            RefuseAnswer(Answer, QStringLiteral("%1 holds no %2 in \"%3\"").arg(Element, want, QLatin1String(f.Path)));
    }
}

QJsonDocument SendingAnswer(const TServiceAnswer& Answer)
{
    // Must come before ParsedJson, which refuses an empty body. The type is not looked at, so an
    // empty "text/html" answer also counts as empty here.
    if (Answer.Body.trimmed().isEmpty()) return {};
    return ParsedJson(Answer);
}

void CheckSendingType(const TServiceAnswer& Answer)
{
    if (Answer.Body.trimmed().isEmpty()) return;
    const QString media = MediaType(Answer.ContentType);
    if (media.isEmpty() || IsJsonType(media) || media == QLatin1String("text/plain")) return;
    RefuseAnswer(Answer, QStringLiteral("a document of type %1, not the service's answer").arg(media));
}

void CheckXmlAnswer(const TServiceAnswer& Answer, const QString& Root)
{
    const QString media = MediaType(Answer.ContentType);
    if (!media.isEmpty() && media != QLatin1String("text/xml") && media != QLatin1String("application/xml") &&
        !media.endsWith(QLatin1String("+xml")))
        RefuseAnswer(Answer, QStringLiteral("a document of type %1, not XML").arg(media));
    if (Answer.Body.trimmed().isEmpty()) RefuseAnswer(Answer, QStringLiteral("an empty answer"));
    QXmlStreamReader xml(Answer.Body);
    QString root;
    // Reading on to the end is what finds a cut document: the reader reports an error when input
    // stops with elements still open. An error also makes atEnd true, which ends the loop. The
    // first start element is the root, and name() leaves out the prefix, so "soap:Envelope"
    // compares as "Envelope".
    while (!xml.atEnd()) {
        xml.readNext();
        if (root.isEmpty() && xml.isStartElement()) root = xml.name().toString();
    }
    if (xml.hasError())
        RefuseAnswer(Answer, QStringLiteral("no whole XML document (%1 at line %2)")
                                 .arg(xml.errorString())
                                 .arg(xml.lineNumber()));
    if (root != Root) RefuseAnswer(Answer, QStringLiteral("an XML document of <%1>, not <%2>").arg(root, Root));
}

// JSON types pass here but not in CheckTextFileAnswer. The two lists of types are otherwise equal
// but kept separately, so a change to one does not reach the other.
void CheckTableType(const TServiceAnswer& Answer)
{
    static const QStringList tables{QStringLiteral("text/csv"), QStringLiteral("text/plain"),
                                    QStringLiteral("application/csv"), QStringLiteral("text/tab-separated-values"),
                                    QStringLiteral("application/octet-stream"),
                                    QStringLiteral("application/vnd.ms-excel")};
    const QString media = MediaType(Answer.ContentType);
    if (media.isEmpty() || IsJsonType(media) || tables.contains(media)) return;
    RefuseAnswer(Answer, QStringLiteral("a document of type %1, not a table").arg(media));
}

void CheckTextFileAnswer(const TServiceAnswer& Answer, bool EmptyAllowed)
{
    static const QStringList texts{QStringLiteral("text/plain"), QStringLiteral("text/csv"),
                                   QStringLiteral("application/csv"), QStringLiteral("text/tab-separated-values"),
                                   QStringLiteral("application/octet-stream"), QStringLiteral("application/vnd.ms-excel")};
    const QString media = MediaType(Answer.ContentType);
    // The type is judged before emptiness, so an empty body sent as "text/html" is refused even
    // with EmptyAllowed.
    if (!media.isEmpty() && !texts.contains(media))
        RefuseAnswer(Answer, QStringLiteral("a document of type %1, not a text file").arg(media));
    const QByteArray body = Answer.Body.trimmed();
    if (body.isEmpty()) {
        if (!EmptyAllowed) RefuseAnswer(Answer, QStringLiteral("an empty answer where a file with its header was asked for"));
        return;
    }
    // Sent as text all the same: a whole JSON document or a page is still no file of lines.
    if (body.startsWith('{') || body.startsWith('[')) {
        QJsonParseError err;
        // Parsing settles it, because a text file may begin with a bracket too: a first line
        // "[Date];Close" is no JSON and goes on as text.
        QJsonDocument::fromJson(body, &err);
        if (err.error == QJsonParseError::NoError) RefuseAnswer(Answer, QStringLiteral("a JSON document, not a text file"));
    }
    // The body was trimmed above, so blank lines before the mark do not hide it, and lower case
    // makes "<!DOCTYPE HTML" match.
    const QByteArray head = body.left(64).toLower();
    if (head.startsWith("<!doctype html") || head.startsWith("<html") || head.startsWith("<?xml"))
        RefuseAnswer(Answer, QStringLiteral("a page, not a text file"));
}

TAnswerTable AnswerTable(const TServiceAnswer& Answer, const QString& Text,
                         const std::function<QStringList(const QString&)>& Split)
{
    CheckTableType(Answer);
    // The two-character break stands first. Otherwise CR LF would count as two breaks and put an
    // empty line after each line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = Text.split(lineEnd);
    // Two lines that both end in a break split into three parts, the last one empty, and that one
    // is dropped. An empty Text splits into one empty part, so nothing is left and the next check
    // refuses it.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) RefuseAnswer(Answer, QStringLiteral("an empty answer"));
    TAnswerTable table;
    table.Header = Split(lines[0]);
    if (table.Header.size() < 2) RefuseAnswer(Answer, QStringLiteral("a header that names no series"));
    for (qsizetype l = 1; l < lines.size(); ++l) {
        if (lines[l].isEmpty()) RefuseAnswer(Answer, QStringLiteral("line %1 is empty").arg(l + 1));
        QStringList fields = Split(lines[l]);
        if (fields.size() < table.Header.size())
            RefuseAnswer(Answer, QStringLiteral("line %1 ends after %2 of the header's %3 fields")
                                     .arg(l + 1)
                                     .arg(fields.size())
                                     .arg(table.Header.size()));
        if (fields.size() > table.Header.size())
            RefuseAnswer(Answer, QStringLiteral("line %1 has %2 fields, more than the header's %3")
                                     .arg(l + 1)
                                     .arg(fields.size())
                                     .arg(table.Header.size()));
        // Only rows of exactly the header's length get here, so a column position found in Header
        // is valid in each row.
        table.Rows.push_back(std::move(fields));
    }
    return table;
}

}  // namespace kx
