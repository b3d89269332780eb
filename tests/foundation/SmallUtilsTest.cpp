/*
 * Checks colour conversion, word splitting, path joining and numbered temporary file names against
 * exact results. The colour, word and path tests are plain calls that share nothing. The temporary
 * name tests all draw on one counter that outlives a test, so their fixture saves it beforehand
 * and puts it back afterwards. Those tests set the counter to a known number, occupy some names on
 * disk and then check which name comes next.
 */
#include "foundation/QELFileUtils.h"
#include "foundation/QELSmallUtils.h"
#include "foundation/QelTypes.h"

#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <set>
#include <thread>

#include <unistd.h>

namespace kx {
namespace {

TEST(SmallUtilsTest, HLS2RGB)
{
    double r = -1, g = -1, b = -1;
    // The components start at -1, so three values of 0.3 prove that all were written. With no
    // saturation the result is grey at the given lightness.
    HLS2RGB(r, g, b, UndefinedHue, 0.3, 0);
    EXPECT_EQ(r, 0.3);
    EXPECT_EQ(g, 0.3);
    EXPECT_EQ(b, 0.3);
    try {
        HLS2RGB(r, g, b, 0, 0.3, 0);
        // Reached only if the call returns, so a missing error can't pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error in HLS2RGB"));
    }
    EXPECT_THROW(HLS2RGB(r, g, b, 1e37, 0.3, 0), Exception);  // only the single-precision value marks "undefined"

    struct Case {
        double h, l, s, r, g, b;
    };
    // Hues wrap around the circle: -120 gives the blue of 240, and 480 the green of 120. In the
    // last case the components run from 0.125 to 0.375, and hue 30 lies halfway up the rise, so
    // green is 0.125 + 0.25 * 30 / 60 = 0.25.
    for (const Case& c : {Case{0, 0.5, 1, 1, 0, 0}, Case{120, 0.5, 1, 0, 1, 0}, Case{240, 0.5, 1, 0, 0, 1},
                          Case{60, 0.5, 1, 1, 1, 0}, Case{-120, 0.5, 1, 0, 0, 1}, Case{480, 0.5, 1, 0, 1, 0},
                          Case{30, 0.25, 0.5, 0.375, 0.25, 0.125}}) {
        HLS2RGB(r, g, b, c.h, c.l, c.s);
        EXPECT_DOUBLE_EQ(r, c.r) << c.h;
        EXPECT_DOUBLE_EQ(g, c.g) << c.h;
        EXPECT_DOUBLE_EQ(b, c.b) << c.h;
    }
    // Hues round to whole degrees with halves to even: 59.5 -> 60, 60.5 -> 60, 58.5 -> 58.
    EXPECT_EQ(HueValue(0, 1, 59.5), 1);
    EXPECT_EQ(HueValue(0, 1, 60.5), 1);
    EXPECT_DOUBLE_EQ(HueValue(0, 1, 58.5), 58.0 / 60);
    // A hue that is not a number yields the first bound instead of an error.
    EXPECT_EQ(HueValue(0.2, 1, std::nan("")), 0.2);
}

TEST(SmallUtilsTest, Words)
{
    const QString delims = QStringLiteral(",;");
    const QString s = QStringLiteral("a,,b;c");
    // A run of delimiters is a single gap, so the two commas make no empty word.
    EXPECT_EQ(CountWords(s, delims), 3);
    EXPECT_EQ(CountWords(QString(), delims), 0);
    EXPECT_EQ(CountWords(QStringLiteral(",;,"), delims), 0);
    EXPECT_EQ(ExtractWord(2, s, delims), QStringLiteral("b"));
    EXPECT_EQ(ExtractWord(3, s, delims), QStringLiteral("c"));
    // Words count from 1; a number past the end, or 0, gives an empty string.
    EXPECT_EQ(ExtractWord(4, s, delims), QString());
    EXPECT_EQ(ExtractWord(0, s, delims), QString());
    EXPECT_EQ(ExtractWord(1, QStringLiteral(";;word two;"), delims), QStringLiteral("word two"));
    int pos = -7;
    EXPECT_TRUE(FindWordStart(2, s, delims, pos));
    // Positions count from 1 as well: b is the fourth character. A failed search leaves pos as it
    // was, which the -7 shows.
    EXPECT_EQ(pos, 4);
    pos = -7;
    EXPECT_FALSE(FindWordStart(4, s, delims, pos));
    EXPECT_FALSE(FindWordStart(0, s, delims, pos));
    EXPECT_EQ(pos, -7);
    EXPECT_TRUE(IsDelimiterChar(delims, QLatin1Char(';')));
    EXPECT_FALSE(IsDelimiterChar(delims, QLatin1Char('a')));
}

TEST(SmallUtilsTest, JoinPath)
{
    EXPECT_EQ(JoinPath(QStringLiteral("/data"), QStringLiteral("x.txt")), QStringLiteral("/data/x.txt"));
    EXPECT_EQ(JoinPath(QStringLiteral("/data/"), QStringLiteral("x.txt")), QStringLiteral("/data/x.txt"));
    // An empty folder stands for the program's own folder.
    EXPECT_EQ(JoinPath(QString(), QStringLiteral("x.txt")),
              QFileInfo(ExecutableFileName()).path() + QStringLiteral("/x.txt"));
}

class NumberedTempFileTest : public ::testing::Test {
protected:
    // Without this, the test that uses up the numbers would make later calls in the same process
    // fail.
    void SetUp() override { FSaved = detail::NumberedTempFileCounter(); }
    void TearDown() override { detail::SetNumberedTempFileCounter(FSaved); }
    int64_t FSaved = 0;
};

TEST_F(NumberedTempFileTest, SkipsExistingNamesAndCountsOn)
{
    const QString dir = test::NewTempFolder(QStringLiteral("numtmp"));
    detail::SetNumberedTempFileCounter(7);
    // The thread id is part of the name, so it must be taken on the thread that asks for the name.
    const QString tid = QString::number(gettid());
    const QString taken = dir + QStringLiteral("/calc") + tid + QStringLiteral("-7.tmp");
    ASSERT_TRUE(QFile(taken).open(QIODevice::WriteOnly));
    // A folder blocks a name just as a file does: 7 and 8 are taken, 9 is returned and the counter
    // stands at 10.
    ASSERT_TRUE(QDir().mkdir(dir + QStringLiteral("/calc") + tid + QStringLiteral("-8.tmp")));
    EXPECT_EQ(GetNumberedTempFileName(dir, QStringLiteral("calc"), QStringLiteral(".tmp")),
              dir + QStringLiteral("/calc") + tid + QStringLiteral("-9.tmp"));
    EXPECT_EQ(detail::NumberedTempFileCounter(), 10);
    // The number goes on even though no file was made with the last name.
    EXPECT_EQ(GetNumberedTempFileName(dir + QLatin1Char('/'), QStringLiteral("calc"), QStringLiteral(".tmp")),
              dir + QStringLiteral("/calc") + tid + QStringLiteral("-10.tmp"));
    // An empty folder means the temporary directory, whose path already ends with a separator.
    const QString inTemp = GetNumberedTempFileName(QString(), QStringLiteral("p"), QStringLiteral(".emf"));
    EXPECT_EQ(inTemp, GetTempDirectory() + QStringLiteral("p") + tid + QStringLiteral("-11.emf"));
}

TEST_F(NumberedTempFileTest, ExhaustedNumbersRaiseInsteadOfReturningAnExistingName)
{
    const QString dir = test::NewTempFolder(QStringLiteral("numtmp"));
    const QString tid = QString::number(gettid());
    for (int n : {999999, 1000000})
        ASSERT_TRUE(QFile(dir + QStringLiteral("/x") + tid + QLatin1Char('-') + QString::number(n)).open(QIODevice::WriteOnly));
    detail::SetNumberedTempFileCounter(999999);
    EXPECT_THROW(GetNumberedTempFileName(dir, QStringLiteral("x"), QString()), EInOutError);
    // Once the numbers have run out, every later call fails too.
    EXPECT_THROW(GetNumberedTempFileName(dir, QStringLiteral("y"), QString()), EInOutError);
}

TEST_F(NumberedTempFileTest, ThreadsGetDistinctNames)
{
    const QString dir = test::NewTempFolder(QStringLiteral("numtmp"));
    // Sized beforehand so that each thread writes only its own slots and needs no lock; thread 2
    // fills 100 to 149.
    std::vector<QString> names(8 * 50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                names[t * 50 + i] = GetNumberedTempFileName(dir, QStringLiteral("t"), QStringLiteral(".tmp"));
        });
    for (std::thread& th : threads)
        th.join();
    // A set drops duplicates, so equal sizes mean 400 different names. No files are made here, so
    // the disk can't be what keeps them apart.
    EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), names.size());
}

}  // namespace
}  // namespace kx
