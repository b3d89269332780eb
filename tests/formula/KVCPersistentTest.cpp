// The persistent types of KVCUtils: conversion tables, the stored time-zone rule and
// the binary blob against an object stream written by Free Pascal's TWriter
// (tests/data/persistent_types/PersistentTypesReference.pas), and the small helpers.
#include "formula/KVCPersistent.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>

using namespace kx;

namespace {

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
    t.Bias = -300000;
    return t;
}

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

TEST(KVCPersistent, StoredFormEqualsFreePascalReferenceAndReadsBack)
{
    TTZIPersistent tzi;
    TTZI rule = CentralEuropeanRule();
    rule.StandardDate.wYear = 2024;  // not stored
    rule.DaylightDate.wSecond = 7;
    rule.DaylightDate.wMilliseconds = 9;
    tzi.SetTimeZoneInfo(rule);
    const TConversion conv = Table({{0, 0}, {3.5, 120.25}, {25, -0.1}});
    TBinData blob, emptyBlob;
    blob.Data().WriteBuffer("\x01\x02\x03\xfa\x00", 5);

    TMemoryStream s;
    TWriter w(s);
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TRefTypesOwner"));
    w.WriteStr(QStringLiteral("Owner"));
    w.SetPropPath(QStringLiteral("TZI."));
    tzi.WriteProperties(w);
    w.SetPropPath(QStringLiteral("Conv."));
    conv.WriteProperties(w);
    w.SetPropPath(QStringLiteral("Blob."));
    blob.DefineProperties(w);
    w.SetPropPath(QStringLiteral("EmptyBlob."));
    emptyBlob.DefineProperties(w);
    w.SetPropPath(QString());
    w.WriteListEnd();
    w.WriteListEnd();

    QFile f(QStringLiteral(KX_TEST_DATA_DIR "/persistent_types/persistent_types.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ref = f.readAll();
    EXPECT_EQ(s.Bytes().toHex(' '), ref.toHex(' '));

    // Read back into fresh objects through the properties' names.
    TTZIPersistent tzi2;
    TConversion conv2;
    TBinData blob2;
    TMemoryStream in(ref);
    TReader r(in);
    r.ReadSignature();
    r.ReadStr();
    r.ReadStr();
    while (!r.EndOfList()) {
        const QString name = r.ReadStr();
        const QString prop = name.section(QLatin1Char('.'), 1);
        if (name.startsWith(QLatin1String("TZI.")))
            ASSERT_TRUE(tzi2.ReadProperty(prop, r)) << name.toStdString();
        else if (name.startsWith(QLatin1String("Conv.")))
            ASSERT_TRUE(conv2.ReadProperty(prop, r)) << name.toStdString();
        else {
            r.SetPendingProperty(name);
            r.SetPropPath(QStringLiteral("Blob."));
            blob2.DefineProperties(r);
            ASSERT_FALSE(r.PropertyPending()) << name.toStdString();
        }
    }
    EXPECT_EQ(tzi2.TimeZoneInfo(), CentralEuropeanRule());  // year, seconds, milliseconds 0
    ASSERT_EQ(conv2.TableElements().Count(), 3);
    EXPECT_EQ(conv2.TableElements()[1].ConvInput(), 3.5);
    EXPECT_EQ(conv2.TableElements()[2].ConvOutput(), -0.1);
    EXPECT_EQ(conv2.TableElements()[0].ConvOutput(), 0.0);
    EXPECT_EQ(blob2.Data().Bytes(), QByteArray("\x01\x02\x03\xfa\x00", 5));
}

TEST(KVCPersistent, ConversionValueInterpolatesAndClamps)
{
    const TConversion c = Table({{0, 0}, {10, 100}});
    const std::pair<double, double> cases[] = {{5, 50}, {-1, 0}, {20, 100}, {10, 100}, {0, 0}, {2.5, 25}};
    for (const auto& [x, y] : cases) EXPECT_EQ(c.GetConversionValue(x), y) << x;
    EXPECT_EQ(TConversion().GetConversionValue(3), 0.0);
    EXPECT_EQ(Table({{0, -5}, {1, -2}}).MaxValue(), 0.0);
    EXPECT_EQ(Table({{0, -5}, {1, 7}, {2, 3}}).MaxValue(), 7.0);
    EXPECT_EQ(TConversion().MaxValue(), 0.0);
}

TEST(KVCPersistent, AssignmentAndChangeFlag)
{
    TConversionItem item;
    EXPECT_FALSE(item.Lchanged());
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
    a.TableElements()[0].SetConvOutput(9);
    EXPECT_EQ(b.TableElements()[0].ConvOutput(), 2.0);
    TTZIPersistent tzi;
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
    TTZIPersistent tzi;
    TMemoryStream s;
    TWriter w(s);
    w.WriteInteger(70000);  // does not fit the 16-bit field
    s.SetPosition(0);
    TReader r(s);
    EXPECT_THROW(tzi.ReadProperty(QStringLiteral("TZStandardDateHour"), r), ERangeError);
    EXPECT_FALSE(tzi.ReadProperty(QStringLiteral("TZNoSuch"), r));

    TConversion c;
    TMemoryStream s2(QByteArray::fromHex("0e01 07 4e6f50726f70 0501") );
    TReader r2(s2);
    EXPECT_THROW(c.ReadProperty(QStringLiteral("TableElements"), r2), EFilerError);
}

TEST(KVCPersistent, PowerUnitsAndSeriesColours)
{
    QStringList units{QStringLiteral("old")};
    FillPowerUnitStrings(units);
    EXPECT_EQ(units, (QStringList{QStringLiteral("kW"), QStringLiteral("MW")}));
    EXPECT_EQ(DefaultSeriesColor(0), 0x008000u);
    EXPECT_EQ(DefaultSeriesColor(10), 0x800000u);
    EXPECT_EQ(DefaultSeriesColor(15), 0x000080u);
    EXPECT_EQ(DefaultSeriesColor(19), 0x800080u);
    EXPECT_EQ(DefaultSeriesColor(21), 0x0000ffu);
    EXPECT_EQ(DefaultSeriesColor(40), 0x008000u);
    EXPECT_EQ(DefaultSeriesColor(-3), 0x0000ffu);
    TNamedList list;
    list.SetName(QStringLiteral("Group"));
    TBinData item;
    list.append(&item);
    EXPECT_EQ(list.Name(), QStringLiteral("Group"));
    EXPECT_EQ(list.size(), 1);
}
