#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

TEST(WrapText, OrdinaryWordsBreakAtTheLastBlankThatFits)
{
    QString text;
    while (text.size() < 300)
        text += QStringLiteral("district heating ");
    text = text.left(300);
    const QStringList lines = WrapText(text, kCrLf, QStringLiteral(" -\t"), 110).split(kCrLf);
    ASSERT_EQ(lines.size(), 3);
    for (const QString& l : lines)
        EXPECT_LE(l.size(), 110) << l.toStdString();
    // The blank stays at the end of its line, nothing is lost or added.
    EXPECT_TRUE(lines[0].endsWith(' '));
    EXPECT_EQ(lines.join(QString()), text);
}

TEST(WrapText, Cases)
{
    struct Case {
        const char* Text;
        const char* BreakChars;
        int MaxCol;
        QStringList Expected;
    };
    const Case cases[] = {
        // a hyphen and a dot are break characters of the file-name wrap; they stay on the line
        {"plant-north.kxpx", " \t-.", 8, {"plant-", "north.", "kxpx"}},
        // blanks after a break are dropped
        {"aaaa    bbbb", " ", 6, {"aaaa  ", "bbbb"}},
        // a word longer than the line is not cut; it ends at the next break character
        {"abcdefghijkl mn", " ", 5, {"abcdefghijkl ", "mn"}},
        // line breaks in the text are kept and start the count again
        {"ab\r\ncd ef gh", " ", 5, {"ab", "cd ", "ef gh"}},
        {"short", " ", 110, {"short"}},
        {"", " ", 10, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(QString::fromLatin1(c.Text), kCrLf, QString::fromLatin1(c.BreakChars), c.MaxCol).split(kCrLf),
                  c.Expected)
            << c.Text;
}

}  // namespace
}  // namespace kx
