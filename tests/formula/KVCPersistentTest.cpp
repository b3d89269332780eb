// The persistent types of KVCUtils: conversion tables, the stored time-zone rule and
// the binary blob against an object stream written by Free Pascal's TWriter
// (tests/data/persistent_types/PersistentTypesReference.pas), and the small helpers.
#include "formula/KVCPersistent.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>

using namespace kx;

namespace {

// The owner of the reference stream, with the same published properties.
class TRefTypesOwner : public TPersistent {
    KX_STREAMED_CLASS(TRefTypesOwner)
public:
    TTZIPersistent TZI;
    TConversion Conv;
    TBinData Blob;
    // Nothing is ever written into this blob, so a value of length zero goes through both writing
    // and reading.
    TBinData EmptyBlob;
};

}  // namespace

KX_DEFINE_PERSISTENT_CLASS(TRefTypesOwner, TPersistent)
void TRefTypesOwner::DeclareProperties(TPropertyDecl<TRefTypesOwner>& p)
{
    // The names given here are part of the stored bytes, so a renamed property no longer matches
    // the reference stream.
    p.Prop("TZI", &TRefTypesOwner::TZI);
    p.Prop("Conv", &TRefTypesOwner::Conv);
    p.Prop("Blob", &TRefTypesOwner::Blob);
    p.Prop("EmptyBlob", &TRefTypesOwner::EmptyBlob);
}

namespace {

// Year, seconds and milliseconds stay at 0 here, because the round trip below expects exactly this
// rule back after those fields were set to other values.
TTZI CentralEuropeanRule()
{
    TTZI t;
    t.StandardDate.wMonth = 10;
    t.DaylightDate.wMonth = 3;
    t.StandardDate.wDay = 5;
    t.DaylightDate.wDay = 5;
    t.StandardDate.wHour = 3;
    t.DaylightDate.wHour = 2;
    t.DaylightDate.wMinute = 30;
    t.DaylightBias = -60;
    // A value below -32768 does not fit a 16-bit integer, so the stored form has to use a wider
    // one, while the -60 above fits in a single byte.
    t.Bias = -300000;
    return t;
}

// Rows are appended in the order given and are not sorted. Each row is filled before the next Add,
// so no reference to a row is held while the collection grows.
TConversion Table(std::initializer_list<std::pair<double, double>> rows)
{
    TConversion c;
    for (const auto& [in, out] : rows) {
        TConversionItem& item = c.TableElements().Add();
        item.SetConvInput(in);
        item.SetConvOutput(out);
    }
    return c;
}

}  // namespace

// Both directions are checked against the same reference: the writer's bytes must equal it, and
// the reader gets the reference itself rather than the bytes just written. An error made alike in
// writer and reader therefore cannot cancel out.
TEST(KVCPersistent, StoredFormEqualsFreePascalReferenceAndReadsBack)
{
    TRefTypesOwner owner;
    TTZI rule = CentralEuropeanRule();
    rule.StandardDate.wYear = 2024;  // not stored
    rule.DaylightDate.wSecond = 7;
    rule.DaylightDate.wMilliseconds = 9;
    owner.TZI.SetTimeZoneInfo(rule);
    // 3.5 and 120.25 are exact in binary, -0.1 is not. As the values are compared exactly after
    // reading, a loss of precision in the stored form would show in the last row.
    owner.Conv.Assign(Table({{0, 0}, {3.5, 120.25}, {25, -0.1}}));
    // The length is passed explicitly because the data ends in a zero byte, which a length taken
    // from the string would drop.
    owner.Blob.Data().WriteBuffer("\x01\x02\x03\xfa\x00", 5);

    TMemoryStream s;
    TWriter w(s);
    w.WriteRootComponent(owner, QStringLiteral("Owner"));

    QFile f(kx::test::DataFile(QStringLiteral("persistent_types/persistent_types.bin")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ref = f.readAll();
    // Hex text with blanks makes a failure show which bytes differ.
    EXPECT_EQ(s.Bytes().toHex(' '), ref.toHex(' '));

    // Read back into fresh objects through the properties' names.
    TRefTypesOwner in;
    TMemoryStream bytes(ref);
    TReader r(bytes);
    EXPECT_EQ(r.ReadRootComponent(in), "Owner");
    EXPECT_EQ(in.TZI.TimeZoneInfo(), CentralEuropeanRule());  // year, seconds, milliseconds 0
    const TConversionColl& rows = in.Conv.TableElements();
    // An ASSERT, since the lines below index the rows and must not run on a shorter table.
    ASSERT_EQ(rows.Count(), 3);
    EXPECT_EQ(rows[1].ConvInput(), 3.5);
    EXPECT_EQ(rows[2].ConvOutput(), -0.1);
    EXPECT_EQ(rows[0].ConvOutput(), 0.0);
    EXPECT_EQ(in.Blob.Data().Bytes(), QByteArray("\x01\x02\x03\xfa\x00", 5));
    EXPECT_EQ(in.EmptyBlob.Data().Size(), 0);
}

// Between two rows the output is linear: 2.5 lies a quarter of the way from 0 to 10 and gives 25.
// Outside the rows the nearest end counts, so -1 gives 0 and 20 gives 100. A table without rows
// gives 0.
TEST(KVCPersistent, ConversionValueInterpolatesAndClamps)
{
    const TConversion c = Table({{0, 0}, {10, 100}});
    const std::pair<double, double> cases[] = {{5, 50}, {-1, 0}, {20, 100}, {10, 100}, {0, 0}, {2.5, 25}};
    for (const auto& [x, y] : cases) EXPECT_EQ(c.GetConversionValue(x), y) << x;
    EXPECT_EQ(TConversion().GetConversionValue(3), 0.0);
    // The maximum never falls below 0: with outputs -5 and -2 the result is 0, not -2.
    EXPECT_EQ(Table({{0, -5}, {1, -2}}).MaxValue(), 0.0);
    EXPECT_EQ(Table({{0, -5}, {1, 7}, {2, 3}}).MaxValue(), 7.0);
    EXPECT_EQ(TConversion().MaxValue(), 0.0);
}

TEST(KVCPersistent, AssignmentAndChangeFlag)
{
    TConversionItem item;
    EXPECT_FALSE(item.Lchanged());
    // The setter compares with the present value first, so only a real change raises the flag.
    item.SetConvInput(0.0);  // unchanged value
    EXPECT_FALSE(item.Lchanged());
    item.SetConvInput(1.0);
    EXPECT_TRUE(item.Lchanged());
    TConversionItem copy;
    copy.Assign(item);
    EXPECT_EQ(copy.ConvInput(), 1.0);
    EXPECT_FALSE(copy.Lchanged());  // the flag is not copied

    TConversion a = Table({{1, 2}, {3, 4}});
    TConversion b;
    b.Assign(a);
    // Changing the source after the assignment shows that the rows were copied and are not shared:
    // b keeps 2 while a now has 9.
    a.TableElements()[0].SetConvOutput(9);
    EXPECT_EQ(b.TableElements()[0].ConvOutput(), 2.0);
    TTZIPersistent tzi;
    // Assigning between unrelated persistent types raises an error in both directions instead of
    // leaving the target silently unchanged.
    EXPECT_THROW(b.Assign(tzi), EConvertError);
    EXPECT_THROW(tzi.Assign(b), EConvertError);

    TBinData d1, d2;
    d1.Data().WriteBuffer("xyz", 3);
    d2.Assign(d1);
    d1.Data().Clear();
    EXPECT_EQ(d2.Data().Bytes(), QByteArray("xyz"));
}

TEST(KVCPersistent, DamagedPropertyValuesAreRefused)
{
    // Builds a single property by hand: the name, then the raw value bytes, which a writer would
    // not produce itself. The name has to be in the stream before the value, and the position goes
    // back to 0 because writing leaves it at the end.
    auto read = [](TPersistent& obj, const QByteArray& key, const QByteArray& value) {
        TMemoryStream s;
        TWriter w(s);
        w.WriteStr(QString::fromLatin1(key));
        s.WriteBuffer(value.constData(), value.size());
        s.SetPosition(0);
        TReader r(s);
        r.ReadProperty(obj);
    };
    TTZIPersistent tzi;
    // 70000 does not fit the 16-bit field.
    EXPECT_THROW(read(tzi, "TZStandardDateHour", QByteArray::fromHex("0470110100")), EFilerError);
    // Cut to 16 bits, 70000 would arrive as 4464 (70000 - 65536). The field still holds 0, so the
    // value was refused before it was stored.
    EXPECT_EQ(tzi.TimeZoneInfo().StandardDate.wHour, 0);
    EXPECT_THROW(read(tzi, "TZNoSuch", QByteArray::fromHex("0201")), EFilerError);

    // A row with a key that rows do not have.
    TConversion c;
    EXPECT_THROW(read(c, "TableElements", QByteArray::fromHex("0e01 064e6f50726f70 0201 0000")), EFilerError);
}

TEST(KVCPersistent, PowerUnitsAndSeriesColours)
{
    // The old entry shows that filling replaces the list instead of appending to it.
    QStringList units{QStringLiteral("old")};
    FillPowerUnitStrings(units);
    EXPECT_EQ(units, (QStringList{QStringLiteral("kW"), QStringLiteral("MW")}));
    EXPECT_EQ(DefaultSeriesColor(0), 0x008000u);
    EXPECT_EQ(DefaultSeriesColor(10), 0x800000u);
    EXPECT_EQ(DefaultSeriesColor(15), 0x000080u);
    EXPECT_EQ(DefaultSeriesColor(19), 0x800080u);
    EXPECT_EQ(DefaultSeriesColor(21), 0x0000ffu);
    // Indexes outside the table still give a colour: 40 gives that of index 0, and -3 the same one
    // as 21.
    EXPECT_EQ(DefaultSeriesColor(40), 0x008000u);
    EXPECT_EQ(DefaultSeriesColor(-3), 0x0000ffu);
    TNamedList list;
    list.SetName(QStringLiteral("Group"));
    TBinData item;
    // The element is a local object, so the list must hold its address without ever deleting it.
    list.append(&item);
    EXPECT_EQ(list.Name(), QStringLiteral("Group"));
    EXPECT_EQ(list.size(), 1);
}
