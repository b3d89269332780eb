// Whether a service's answer is data: the element forms of list answers (the first element
// without its fields refuses the whole answer, naming it) and the text file of the text-file
// provider's web source (no JSON document, no page, an empty body only where its form allows).
#include "foundation/ServiceAnswer.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Type, status line and host are the same for each list case, so the expected messages below can
// spell them out and only the body varies.
TServiceAnswer Json(const QByteArray& Body)
{
    return {Body, QStringLiteral("application/json"), QStringLiteral("HTTP/1.1 200 OK"), QStringLiteral("svc.example")};
}

// What the check raises, or empty.
template <class F>
QString Refusal(F&& Check)
{
    // Only EServiceAnswer is turned into text. An exception of another kind passes through and
    // fails the test, so a check that raises the wrong class is not mistaken for a refusal.
    try {
        Check();
    } catch (const EServiceAnswer& e) {
        return e.Message();
    }
    return QString();
}

TEST(ServiceAnswer, AListIsDataOnlyWhenEachElementHasItsFields)
{
    // A slash in a field name steps into a nested object. Numeric also takes a number written as
    // text, Number does not: "hour":"2" passes in the second case, while "value":"2" is refused
    // further down. A null counts as a missing field, not as a wrong one.
    const TElementForm prices{{"hour", TFieldKind::Numeric}, {"price/value", TFieldKind::Number}};
    struct Case {
        const char* Body;
        const char* Refused;  // "" taken
    } cases[] = {
        {R"([])", ""},
        {R"([{"hour":1,"price":{"value":2.5}},{"hour":"2","price":{"value":0}}])", ""},
        {R"([{"foo":1,"bar":"x"}])", "element 1 of the list has no \"hour\""},
        {R"([{"hour":1,"price":{"value":2}},{"hour":2}])", "element 2 of the list has no \"price/value\""},
        {R"([{"hour":1,"price":{"value":null}}])", "element 1 of the list has no \"price/value\""},
        {R"([{"hour":"one","price":{"value":2}}])", "element 1 of the list holds no number in \"hour\""},
        {R"([{"hour":1,"price":{"value":"2"}}])", "element 1 of the list holds no number in \"price/value\""},
        {R"([{"hour":1,"price":{"value":2}},7])", "element 2 of the list is no object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        const QString refused = Refusal([&] { AnswerList(Json(c.Body), prices); });
        // An empty Refused marks a body that must be taken. The empty list is among these: with no
        // element, there is none to lack a field.
        if (!*c.Refused) {
            EXPECT_EQ(refused, "");
            continue;
        }
        // The host, why, and what came.
        EXPECT_TRUE(refused.startsWith("svc.example sent no data: " + QString::fromUtf8(c.Refused) +
                                       " (HTTP/1.1 200 OK, application/json). It began: \"["))
            << refused.toStdString();
    }
    // A list inside an answer is named by where it stands.
    const QJsonArray entries{QJsonObject{{"minute", "60"}}};
    // The caller supplies the words that name the list. The text "60" passes as Numeric, so the
    // check goes on to the second field and the message names "amount".
    EXPECT_TRUE(Refusal([&] {
                    CheckListForm(Json("[]"), entries, {{"minute", TFieldKind::Numeric}, {"amount", TFieldKind::Number}},
                                  "the entries of element 3");
                }).contains("element 1 of the entries of element 3 has no \"amount\""));
}

// The declared type is judged before the body: a page sent as text/html is refused for its type,
// the one sent as text/plain for its content. With no type given, the body alone decides.
TEST(ServiceAnswer, ATextFileIsNoJsonDocumentNorPageAndEmptyOnlyWhereItsFormAllows)
{
    struct Case {
        const char* Type;
        const char* Body;
        bool EmptyAllowed;
        const char* Refused;  // "" taken
    } cases[] = {
        {"text/csv", "Time;Spot\n2024-03-05 01:00;50\n", false, ""},
        {"", "Time;Spot\n2024-03-05 01:00;50\n", false, ""},
        {"application/octet-stream", "[Section]\nTime;Spot\n", false, ""},
        {"application/json", R"({"error":"no such file"})", false, "a document of type application/json, not a text file"},
        {"application/json; charset=utf-8", R"([{"a":1}])", true, "a document of type application/json, not a text file"},
        {"text/plain", R"({"error":"no such file"})", false, "a JSON document, not a text file"},
        {"", R"([1, 2])", false, "a JSON document, not a text file"},
        {"text/html", "<html><body>Maintenance</body></html>", false, "a document of type text/html, not a text file"},
        {"text/plain", "<!DOCTYPE html><html></html>", false, "a page, not a text file"},
        {"text/csv", "", false, "an empty answer where a file with its header was asked for"},
        {"text/csv", "\r\n", false, "an empty answer where a file with its header was asked for"},
        {"text/csv", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Body);
        const TServiceAnswer a{c.Body, QString::fromLatin1(c.Type), QStringLiteral("HTTP/1.1 200 OK"),
                               QStringLiteral("files.example")};
        const QString refused = Refusal([&] { CheckTextFileAnswer(a, c.EmptyAllowed); });
        // Only the start of the message is compared, up to the reason; the list test above covers
        // what follows it.
        if (!*c.Refused)
            EXPECT_EQ(refused, "");
        else
            EXPECT_TRUE(refused.startsWith("files.example sent no data: " + QString::fromUtf8(c.Refused)))
                << refused.toStdString();
    }
}

}  // namespace
}  // namespace kx::test
