// The text form of object streams against Free Pascal's ObjectResourceToText, on a
// stream holding every value tag the platform's reader knows.
#include "platform/stream/Filer.h"
#include "platform/stream/ObjectText.h"
#include "platform/stream/Streams.h"
#include "tests/support/FreePascalText.h"

#include <QtCore/QByteArray>

#include <gtest/gtest.h>

#include <cstring>

namespace kx {
namespace {

// A little-endian byte builder of an object stream.
struct TBytes {
    // The bytes so far. Text that must go in without a length byte, such as the TPF0 signature, is
    // appended here directly.
    QByteArray B;
    TBytes& U8(uint8_t v)
    {
        B.append(char(v));
        return *this;
    }
    template <class T>
    TBytes& Le(T v)
    {
        // The value is copied in memory order, so the result is little-endian because the host is:
        // 0x20AC goes out as AC 20.
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        for (uint8_t r : raw) U8(r);
        return *this;
    }
    TBytes& Short(const QByteArray& s)
    {
        // The length takes one byte, so s may hold at most 255 bytes.
        U8(uint8_t(s.size()));
        B.append(s);
        return *this;
    }
    TBytes& Key(const char* Name) { return Short(Name); }
    TBytes& Extended(long double v)
    {
        uint8_t raw[16] = {};
        std::memcpy(raw, &v, sizeof v);
        // Only the first ten bytes of an x86 long double carry the value; the rest is padding and
        // does not belong in the stream.
        for (int i = 0; i < 10; ++i) U8(raw[i]);
        return *this;
    }
};

// Puts a header before the body: fixed bytes, a zero-ended name and the body's length in 32 bits.
// The body must be complete by then, as its length is taken here.
QByteArray AsResource(const QByteArray& Body)
{
    TBytes r;
    r.U8(0xFF).U8(0x0A).U8(0x00);
    r.B.append("TESTOBJECT");
    r.U8(0).U8(0x30).U8(0x10).Le<int32_t>(int32_t(Body.size()));
    return r.B + Body;
}

TEST(ObjectText, EveryValueTagReadsAsThePlatformWritesIt)
{
    static_assert(sizeof(long double) >= 10, "the 80-bit extended of the x86 platform");
    TBytes b;
    b.B.append("TPF0");
    b.Short("TRoot").Short("Root");
    b.Key("Small").U8(vaInt8).U8(uint8_t(-5));
    b.Key("Medium").U8(vaInt16).Le<int16_t>(-3000);
    b.Key("Large").U8(vaInt32).Le<int32_t>(2000000000);
    b.Key("Huge").U8(vaInt64).Le<int64_t>(-9000000000LL);
    b.Key("Half").U8(vaExtended).Extended(0.5L);
    // The constant passes through double first, so the extended keeps the double's rounding error.
    // That is where the digits 5551 in the check on Tenth come from.
    b.Key("Tenth").U8(vaExtended).Extended((long double)0.1);
    b.Key("Big").U8(vaExtended).Extended(-1.5e300L);
    b.Key("Zero").U8(vaExtended).Extended(0.0L);
    b.Key("Text").U8(vaString).Short("it's\ta\x01z");
    b.Key("Empty").U8(vaString).Short("");
    b.Key("Long").U8(vaLString).Le<uint32_t>(3).B.append("A'B");
    // The count is in bytes, not characters: 2 + 2 + 2 + 2 = 8. The literal is split because the e
    // would otherwise be read as part of the hex escape before it.
    b.Key("Utf8").U8(vaUTF8String).Le<uint32_t>(8).B.append("Gr\xC3\xBC\xC3\x9F" "e!");
    // Here the count is in 16-bit units, so 3 stands for six bytes.
    b.Key("Wide").U8(vaWString).Le<uint32_t>(3).Le<uint16_t>('x').Le<uint16_t>(0x20AC).Le<uint16_t>('y');
    b.Key("Kind").U8(vaIdent).Short("ptPayment");
    b.Key("No").U8(vaFalse);
    b.Key("Yes").U8(vaTrue);
    // An empty name ends a set, so the empty set below is that name alone.
    b.Key("Flags").U8(vaSet).Short("a").Short("bc").Short("");
    b.Key("NoFlags").U8(vaSet).Short("");
    b.Key("Data").U8(vaBinary).Le<uint32_t>(40);
    for (int i = 0; i < 40; ++i) b.U8(uint8_t(i * 7));
    b.Key("Nothing").U8(vaNil);
    // The first vaNull ends the empty inner list, the second the outer one.
    b.Key("Items").U8(vaList).U8(vaInt8).U8(1).U8(vaString).Short("two").U8(vaList).U8(vaNull).U8(vaNull);
    b.Key("NoItems").U8(vaList).U8(vaNull);
    b.Key("Coll").U8(vaCollection);
    // The first item opens with vaList, the second with an index, 7. A zero byte ends the keys of
    // each, and vaNull ends the collection.
    b.U8(vaList).Key("A").U8(vaInt8).U8(1).U8(0);
    b.U8(vaInt8).U8(7).Key("B").U8(vaTrue).U8(0);
    b.U8(vaNull);
    b.U8(0);  // end of the root's keys
    // A child with filer flags and a position, and one without a name.
    b.U8(0xF2).U8(vaInt8).U8(3).Short("TChild").Short("Child");
    // The first zero ends the child's keys, the second its own list of children.
    b.Key("X").U8(vaInt8).U8(1).U8(0).U8(0);
    b.Short("TAnon").Short("").U8(0).U8(0);
    b.U8(0);  // end of the root's children

    const QByteArray resource = AsResource(b.B);
    const QString reference = test::FreePascalText(resource);
    if (reference.isEmpty()) GTEST_SKIP() << "fpc not installed";
    TMemoryStream in(resource);
    EXPECT_EQ(ObjectResourceToText(in), reference);
    EXPECT_TRUE(reference.contains(QStringLiteral("Tenth =  1.00000000000000005551E-0001"))) << reference.toStdString();

    // Not an object stream, and one cut short: a read error, no text.
    TMemoryStream notOne(QByteArray("TPX0abc"));
    EXPECT_THROW(ObjectBinaryToText(notOne), EReadError);
    // Forty bytes end just after the tag of Large, so its four value bytes are absent.
    TMemoryStream cut(b.B.left(40));
    EXPECT_THROW(ObjectBinaryToText(cut), EReadError);
}

}  // namespace
}  // namespace kx
