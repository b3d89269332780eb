// Matrix Market export: the exact text, and reading the files with scipy's mmread.
#include "foundation/DynamicArrays.h"
#include "foundation/MatrixMarket.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <cmath>

using namespace kx;

namespace {

// Checks that the text ends with CR LF, so the split leaves one empty string at the end, which is
// dropped: "a\r\nb\r\n" gives "a", "b", "" and then "a", "b". Decoding as Latin-1 turns each byte
// into one character, so line sizes in the tests are byte counts.
QStringList FileLines(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_TRUE(all.endsWith("\r\n"));
    QStringList lines = QString::fromLatin1(all).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// The lines after the last rule line: the size line and the entries.
QStringList DataLines(const QStringList& lines)
{
    // A rule line is 1 + 81 + 1 = 83 characters, trailing blank included. If no line matches,
    // lastIndexOf gives -1 and the whole list comes back, which makes the callers' comparisons
    // fail.
    const QString rule = QLatin1Char('%') + QString(81, QLatin1Char('=')) + QLatin1Char(' ');
    return lines.mid(lines.lastIndexOf(rule) + 1);
}

}  // namespace

TEST(MatrixMarket, ValueTexts)
{
    // Finite values have 15 significant digits and a signed exponent without leading zeros. A
    // single is widened before it is formatted, so 0.1f shows its binary rounding as
    // 1.00000001490116E-1.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.50000000000000E+0"},          {0.00125, "1.25000000000000E-3"},
        {-2.5e10, "-2.50000000000000E+10"},   {double(0.1f), "1.00000001490116E-1"},
        {std::nan(""), "NAN"},                {INFINITY, "INF"},
        {-INFINITY, "-INF"},                  {1e-300, "1.00000000000000E-300"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(MtxValueText(v), QLatin1String(text)) << text;
}

TEST(MatrixMarket, VectorFileLayout)
{
    const QString path = test::NewTempFolder() + QStringLiteral("/a.mtx");
    TDoubleAr a(5);
    a.SetItem(3, 2.5);
    const QStringList vars{QStringLiteral("Heat demand"), QStringLiteral("kW")};
    ASSERT_TRUE(a.WriteArrayAsMTX(path, QStringLiteral("Wärme"), &vars));
    const QStringList lines = FileLines(path);
    ASSERT_GE(lines.size(), 30);
    EXPECT_EQ(lines[0], QStringLiteral("%%MatrixMarket matrix coordinate real general"));
    EXPECT_EQ(lines[1].size(), 83);
    EXPECT_EQ(lines[2], QStringLiteral("% This array is: Wärme"));  // 8-bit code page
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("% It was created using AeroLux, see ")));
    EXPECT_GE(lines[3].size(), 83);  // padded to 83 unless longer
    EXPECT_EQ(lines.mid(4, 4), (QStringList{QStringLiteral("%"), QStringLiteral("%QEL Heat demand"),
                                            QStringLiteral("%QEL kW"), QStringLiteral("%")}));
    EXPECT_EQ(lines[8], lines[1]);
    EXPECT_EQ(lines[9].trimmed(), QStringLiteral("% This ASCII file represents a sparse MxN matrix with L"));
    for (int i = 9; i < 28; ++i) EXPECT_GE(lines[i].size(), 83) << i;
    EXPECT_EQ(lines[9].size(), 83);
    EXPECT_EQ(lines[27].trimmed(), QStringLiteral("% to process the MTX files."));
    // The size line reads rows, columns, entries. Indices in the file start at 1, so item 3 of the
    // array becomes row 4.
    EXPECT_EQ(DataLines(lines), (QStringList{QStringLiteral("5 1 1"), QStringLiteral("4 1 2.50000000000000E+0")}));
}

TEST(MatrixMarket, MatrixFilesWithoutVariablesAndWithSpecialValues)
{
    const QString dir = test::NewTempFolder();
    TDoubleMat zero(3, 4);
    ASSERT_TRUE(zero.WriteMatrixAsMTX(dir + QStringLiteral("/z.mtx"), QStringLiteral("zeros")));
    const QStringList lines = FileLines(dir + QStringLiteral("/z.mtx"));
    // In order: header, rule, name, creation line, rule, 19 lines of explanation, rule and size
    // line, 26 in all. A matrix of zeros adds no entry lines.
    EXPECT_EQ(lines.size(), 1 + 1 + 1 + 1 + 1 + 19 + 1 + 1);  // no "%QEL " block
    EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("%QEL")));
    EXPECT_EQ(DataLines(lines), QStringList{QStringLiteral("3 4 0")});

    TSingleMat s(2, 2);
    s.SetItem(0, 1, 0.1f);
    s.SetItem(1, 0, std::nanf(""));
    s.SetItem(1, 1, -INFINITY);
    ASSERT_TRUE(s.WriteMatrixAsMTX(dir + QStringLiteral("/s.mtx"), QStringLiteral("single")));
    // Only the zero at (0, 0) is left out. NAN and -INF count as entries, which gives 3, listed
    // row by row.
    EXPECT_EQ(DataLines(FileLines(dir + QStringLiteral("/s.mtx"))),
              (QStringList{QStringLiteral("2 2 3"), QStringLiteral("1 2 1.00000001490116E-1"),
                           QStringLiteral("2 1 NAN"), QStringLiteral("2 2 -INF")}));
}

TEST(MatrixMarket, UnwritableFileRaisesInOutError)
{
    TDoubleAr a(1);
    // The folder "missing" is never created, so the file cannot be opened. The failure must arrive
    // as an exception and not as a false result.
    EXPECT_THROW(a.WriteArrayAsMTX(test::NewTempFolder() + QStringLiteral("/missing/a.mtx"), QString()),
                 EInOutError);
}

TEST(MatrixMarket, ScipyReadsTheSameValues)
{
    // The system's interpreter, where the Debian package python3-scipy installs to.
    const QString python = test::Python3();
    const QString dir = test::NewTempFolder();
    TDoubleMat m(3, 4);
    // Each line is row, column and value, with indices from 0. The read-back is compared exactly,
    // so a value may have no more than the 15 significant digits the file keeps; 123456.789012345
    // uses all of them.
    const double values[][3] = {{0, 0, 1.5},   {0, 3, -0.00125},  {1, 1, 123456.789012345},
                                {2, 0, 1e-300}, {2, 2, -2.5e10}, {2, 3, 7.0}};
    for (const auto& v : values) m.SetItem(uint32_t(v[0]), uint32_t(v[1]), v[2]);
    m.SetItem(1, 2, std::nan(""));
    ASSERT_TRUE(m.WriteMatrixAsMTX(dir + QStringLiteral("/m.mtx"), QStringLiteral("test"), nullptr));
    TDoubleAr a(4);
    a.SetItem(1, -3.75);
    ASSERT_TRUE(a.WriteArrayAsMTX(dir + QStringLiteral("/a.mtx"), QStringLiteral("vector"), nullptr));

    // For each file the script prints a line with the shape, then one line per row. toarray fills
    // the cells absent from the file with zeros, and repr prints enough digits to read back the
    // same double.
    const QString script = QStringLiteral(
        "import sys, scipy.io\n"
        "for name in sys.argv[1:]:\n"
        "    m = scipy.io.mmread(name).toarray()\n"
        "    print(m.shape[0], m.shape[1])\n"
        "    for row in m:\n"
        "        print(' '.join(repr(float(x)) for x in row))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, dir + QStringLiteral("/m.mtx"), dir + QStringLiteral("/a.mtx")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // Takes its lines off the front of out, so the calls must follow the order of the files on the
    // command line. A failed ASSERT leaves only this lambda, not the test around it.
    auto expectMatrix = [&](uint32_t rows, uint32_t cols, const std::function<double(uint32_t, uint32_t)>& cell) {
        ASSERT_GE(out.size(), qsizetype(rows) + 1);
        EXPECT_EQ(out.takeFirst(), QStringLiteral("%1 %2").arg(rows).arg(cols));
        for (uint32_t r = 0; r < rows; ++r) {
            const QStringList got = out.takeFirst().split(QLatin1Char(' '));
            ASSERT_EQ(got.size(), qsizetype(cols));
            for (uint32_t c = 0; c < cols; ++c) {
                const double want = cell(r, c);
                // NaN never compares equal, not even to itself, so it is checked by its text.
                if (std::isnan(want))
                    EXPECT_EQ(got[c], QStringLiteral("nan"));
                else
                    EXPECT_EQ(got[c].toDouble(), want) << r << "," << c << " " << got[c].toStdString();
            }
        }
    };
    expectMatrix(3, 4, [&](uint32_t r, uint32_t c) { return m(r, c); });
    // The vector was written as a matrix of 4 rows and 1 column, so the column index is ignored.
    expectMatrix(4, 1, [&](uint32_t r, uint32_t) { return a[int32_t(r)]; });
}
