/*
 * Lets the line reader fetch small semicolon-separated files and checks what reaches its items.
 * Columns are matched to items by name, and a fetch either replaces an item's series or, on an
 * error, leaves it as it was. The first test works through one file rewritten in stages, each
 * building on the points the stage before left behind. The second compares copying, which takes
 * the reader settings only, with streaming, which takes the items too.
 */
#include "trading/providers/DataProviderFileLineReader.h"

#include "document/ObjectStreaming.h"
#include "platform/stream/Streams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace kx {
namespace {

TEST(DataProviderFileLineReader, FillsItsItemsAndATimeGivenTwiceIsRefusedWithItsLine)
{
    const QString dir = test::NewTempFolder("fl");
    QFile f(dir + "/v.csv");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Time;A;B\n2024-03-05 01:00;1;10\n2024-03-05 01:00;2;20\n2024-03-05 02:00;3;30\n");
    f.close();
    TDataProviderFileLineReader p;
    p.GenTextReader().Filename = dir + "/v.csv";
    p.GenTextReader().DateSeparator = "-";
    p.GenTextReader().TimeSeparator = ":";
    // The point at time 1 lies far outside the period and serves as a marker: it must survive the
    // failed fetch and be gone after the good one. Column A has no item and is skipped.
    p.ProviderItems().Add("B", 0).TS().InsertTimeValue(1, 99);
    const TTimeValue& b = p.ProviderItems().GetItems(0).TS();
    // Not written over: the update fails naming both lines, and the item keeps what it had.
    QString emsg;
    EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    EXPECT_EQ(emsg, "Line 3 repeats the time of line 2 (2024-03-05 01:00), which the clock does not repeat there");
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.ValuesArray()[0], 99);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Time;A;B\n2024-03-05 01:00;2;20\n2024-03-05 02:00;3;30\n");
    f.close();
    emsg = "untouched";
    ASSERT_TRUE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    EXPECT_EQ(emsg, "untouched");
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.ValuesArray()[0], 20);
    EXPECT_EQ(b.ValuesArray()[1], 30);

    // The header-only call lists the columns and empties the items' series.
    ASSERT_TRUE(p.UpdateProviderData(0, 0, emsg));
    EXPECT_EQ(p.GenTextReader().AvailCols, QStringList({"A", "B"}));
    EXPECT_EQ(b.Count(), 0);

    // A reading error is the update's false with the reader's words; the items keep their points.
    ASSERT_TRUE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Time;A;B\n2024-03-05 01:00;1;2\n;1\n");
    f.close();
    EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), emsg));
    EXPECT_FALSE(emsg.isEmpty());
    // The broken file has a valid first row with 2 for B. The item still holds 20, so rows read
    // before the error are not kept.
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.ValuesArray()[0], 20);
}

TEST(DataProviderFileLineReader, CopiesReaderSettingsOnlyAndStreams)
{
    RegisterTextFileProvider();  // the classes are streamed by name
    TDataProviderFileLineReader a;
    a.GenTextReader().Filename = "x_%DATE%.csv";
    a.GenTextReader().Seperator = u',';
    a.GenTextReader().AvailCols = {"A"};
    a.ProviderItems().Add("A", 7);
    TDataProviderFileLineReader b;
    b.Assign(a);
    EXPECT_EQ(b.GenTextReader().Filename, "x_%DATE%.csv");
    EXPECT_EQ(b.ProviderItems().Count(), 0);  // only the reader settings

    TMemoryStream s;
    WriteObjectToStream(s, a);
    s.SetPosition(0);
    TDataProviderFileLineReader c;
    ReadObjectFromStream(s, c, true);
    EXPECT_EQ(c.GenTextReader().Seperator, u',');
    EXPECT_EQ(c.GenTextReader().AvailCols, QStringList({"A"}));
    EXPECT_EQ(c.GenTextReader().ShortDateFormat, "yyyy-MM-dd");
    EXPECT_EQ(c.GenTextReader().LineWithFirstData, 1);
    // Unlike Assign above, the stream brings the item along, with its UID.
    ASSERT_EQ(c.ProviderItems().Count(), 1);
    EXPECT_EQ(c.ProviderItems().GetItems(0).UID(), 7u);
}

}  // namespace
}  // namespace kx
