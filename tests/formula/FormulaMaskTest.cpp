// Wildcard patterns: the documented edge cases, and agreement with Python's
// fnmatch.fnmatchcase on plain patterns (tests/data/fnmatch_reference.txt,
// written by tests/data/fnmatch_reference.py).
#include "formula/FormulaMask.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

using namespace kx;

namespace {

struct MaskCase {
    const char* pattern;
    const char* text;
    const char* expect;  // "1", "0", "!<message>" or "#Range"
};

const MaskCase kMaskCases[] = {
    {"A?", "A", "0"},
    {"A?", "AB", "1"},
    {"*?", "", "1"},  // fnmatch: no match (the "?" after "*" is dropped here)
    {"*??", "A", "1"},
    {"A*", "A", "1"},
    {"*", "", "1"},
    {"[A-C]X", "BX", "1"},
    {"[A-C]X", "bX", "0"},
    {"[!A-C]X", "DX", "1"},
    {"[!A-C]X", "bX", "1"},
    {"[C-A]", "C", "1"},  // fnmatch: an empty range
    {"[C-A]", "B", "0"},
    {"[]", "", "!'[]' is an invalid mask at (2)"},
    {"[!]", "", "!'[!]' is an invalid mask at (3)"},
    {"[AB", "A", "!'[AB' is an invalid mask at (4)"},
    {"[-A]", "A", "!'[-A]' is an invalid mask at (2)"},
    {"ABC", "abc", "0"},
    {"[ā]", "ā", "0"},  // units of 256 and more are never set members
    {"[ā]", "\x01", "1"},  // ... but stored modulo 256
    {"[!ā]", "ā", "1"},
    {"A*B*C", "AxxBxxBC", "1"},
    {"*A", "BAAB", "0"},
};

TEST(FormulaMask, EdgeCases)
{
    for (const MaskCase& c : kMaskCases) {
        SCOPED_TRACE(c.pattern);
        const QString expect = QString::fromUtf8(c.expect);
        try {
            EXPECT_EQ(MatchWildcard(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)) ? "1" : "0", expect);
        } catch (const EMaskException& e) {
            EXPECT_EQ(QString("!") + e.Message(), expect);
        }
    }
}

TEST(FormulaMask, Limits)
{
    EXPECT_TRUE(MatchWildcard(QString(128, 'A'), QString(128, 'A')));
    EXPECT_THROW(TMask(QString(129, 'A')), ERangeError);
    QString thirty, thirtyOne;
    for (int i = 0; i < 30; ++i)
        thirty += "*A";
    thirtyOne = thirty + "*A";
    EXPECT_TRUE(MatchWildcard(QString(40, 'A'), thirty));
    try {
        TMask m(thirtyOne);
        FAIL();
    } catch (const EMaskException& e) {
        EXPECT_EQ(e.Message(), QString("'%1' is an invalid mask at (62)").arg(thirtyOne));
    }
}

TEST(FormulaMask, AgreesWithPythonFnmatchOnPlainPatterns)
{
    // Not relative to __FILE__: the compiler cache makes that path relative to the build.
    const QString file = kx::test::DataFile(QStringLiteral("fnmatch_reference.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    int rows = 0;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split('\t');
        ASSERT_EQ(parts.size(), 3) << line.toStdString();
        EXPECT_EQ(MatchWildcard(parts[1], parts[0]), parts[2] == "1")
            << "pattern '" << parts[0].toStdString() << "' text '" << parts[1].toStdString() << "'";
        ++rows;
    }
    EXPECT_GT(rows, 3000);
}

}  // namespace
