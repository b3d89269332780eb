// The object stream's value codec against bytes written by Free Pascal's TWriter
// (tests/data/dynamic_arrays/DynamicArraysReference.pas), and its reading of
// truncated and damaged input.
#include "platform/stream/Filer.h"
#include "tests/support/ReferenceStreams.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>

#include <cmath>
#include <cstring>

using namespace kx;

namespace {

// Binds the reference folder shared by the tests below, so they pass only the file name.
QByteArray ReadReference(const char* name)
{
    return test::ReadReference(QStringLiteral("dynamic_arrays"), QLatin1String(name));
}

// 300 letters, a to z repeated. The length is above 255, so it cannot go into a form whose length
// is a single byte, and the writer has to take the one with a longer length field.
QString LongText()
{
    QString s;
    for (int i = 0; i < 300; ++i) s += QChar(u'a' + i % 26);
    return s;
}

// Pairs on either side of the signed 8, 16 and 32-bit limits, since the width of a stored integer
// follows its value: 127 still fits one byte, 128 needs two. 2147483648 and the int64 minimum fit
// nothing below 64 bits.
const int64_t IntCases[] = {0,      127,         -128,        128,         -129,
                            32767,  -32768,      32768,       -32769,      2147483647,
                            -2147483648LL, 2147483648LL, std::numeric_limits<int64_t>::min()};

// The order here is a contract. ReadValues, the reference file and the hand-counted reads in the
// truncation test all follow it, so a value added or moved here must change in all of them.
void WriteValues(TWriter& w)
{
    for (int64_t v : IntCases) w.WriteInteger(v);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteString(QString());
    w.WriteString(QStringLiteral("TDoubleAr"));
    w.WriteString(LongText());
    w.WriteWideString(QStringLiteral("Wide"));
    w.WriteFloat(1.5);
    w.WriteFloat(0.1);
    w.WriteFloat(-1e300);
    w.WriteFloat(0.0);
    w.WriteSingle(0.1f);
    // Currency is an integer count of ten-thousandths: 123456 reads back as 12.3456.
    w.WriteCurrency(123456);
    w.WriteIdent(QStringLiteral("Kilowatt"));
    w.WriteIdent(QStringLiteral("nil"));
    w.WriteListBegin();
    w.WriteInteger(5);
    w.WriteListEnd();
}

// Reads back what WriteValues wrote.
void ReadValues(TReader& r)
{
    for (int64_t v : IntCases) EXPECT_EQ(r.ReadInt64(), v);
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_EQ(r.ReadString(), QString());
    EXPECT_EQ(r.ReadString(), QStringLiteral("TDoubleAr"));
    EXPECT_EQ(r.ReadString(), LongText());
    // Written by WriteWideString; ReadString goes by the stored tag, so the caller need not know
    // which text form was used.
    EXPECT_EQ(r.ReadString(), QStringLiteral("Wide"));
    EXPECT_EQ(r.ReadFloat(), 1.5);
    EXPECT_EQ(r.ReadFloat(), 0.1);
    EXPECT_EQ(r.ReadFloat(), -1e300);
    EXPECT_EQ(r.ReadFloat(), 0.0);
    // The single is widened, not re-rounded, so the result is the double nearest to nothing but
    // 0.1f itself and differs from 0.1.
    EXPECT_EQ(r.ReadFloat(), double(0.1f));
    EXPECT_EQ(r.ReadFloat(), 12.3456);
    EXPECT_EQ(r.ReadIdent(), QStringLiteral("Kilowatt"));
    EXPECT_EQ(r.ReadIdent(), QStringLiteral("nil"));
    r.ReadListBegin();
    // EndOfList only looks ahead. The 5 is still there to read after it, and the end marker is
    // still there for ReadListEnd.
    EXPECT_FALSE(r.EndOfList());
    EXPECT_EQ(r.ReadInteger(), 5);
    EXPECT_TRUE(r.EndOfList());
    r.ReadListEnd();
}

}  // namespace

TEST(Filer, WriterMatchesFreePascalTWriterByteForByte)
{
    TMemoryStream s;
    TWriter w(s);
    WriteValues(w);
    const QByteArray ref = ReadReference("filer_values.bin");
    // Stops with a clear failure when the reference could not be loaded, before the comparison
    // prints a long hex difference.
    ASSERT_FALSE(ref.isEmpty());
    EXPECT_EQ(s.Bytes().toHex(' '), ref.toHex(' '));
}

TEST(Filer, ReaderReadsTheReferenceBack)
{
    TMemoryStream s(ReadReference("filer_values.bin"));
    TReader r(s);
    ReadValues(r);
    // Nothing may remain: equal values alone would not show a reader that stopped short of the
    // end.
    EXPECT_EQ(r.BytesLeft(), 0);
}

TEST(Filer, EveryTruncationFailsWithAStreamError)
{
    const QByteArray ref = ReadReference("filer_values.bin");
    // Prefixes run from 0 to size - 1 bytes. The full length is left out because it reads without
    // failure; the longest prefix lacks just the last byte, which ReadListEnd needs.
    for (qsizetype n = 0; n < ref.size(); ++n) {
        TMemoryStream s(ref.left(n));
        TReader r(s);
        bool threw = false;
        try {
            // Reads the same sequence, silencing value checks: only the failure matters.
            for (size_t i = 0; i < std::size(IntCases); ++i) r.ReadInt64();
            r.ReadBoolean(), r.ReadBoolean();
            // Three WriteString calls and one WriteWideString.
            for (int i = 0; i < 4; ++i) r.ReadString();
            // Four WriteFloat values, then the single and the currency, all read through
            // ReadFloat.
            for (int i = 0; i < 6; ++i) r.ReadFloat();
            r.ReadIdent(), r.ReadIdent();
            r.ReadListBegin(), r.ReadInteger(), r.ReadListEnd();
        } catch (const EStreamError&) {
            threw = true;
        }
        EXPECT_TRUE(threw) << "prefix of " << n << " bytes";
    }
}

TEST(Filer, StoredLengthsBeyondTheDataAreRejectedBeforeAllocating)
{
    struct Case {
        QByteArray bytes;
        const char* message;
    };
    // Lengths are little-endian after the tag byte. 0c ffffff7f claims 2147483647 bytes with one
    // present; 12 ffffff3f claims 1073741823 UTF-16 units with one present; 14 10000000 claims 16
    // bytes with two present. The binary size is signed: 000000f0 is -268435456, which must not
    // pass as a small number or turn into a huge one.
    const Case cases[] = {
        {QByteArray::fromHex("0cffffff7f41"), "exceeds the data left"},   // vaLString of 2 GB
        {QByteArray::fromHex("12ffffff3f4100"), "exceeds the data left"}, // vaWString
        {QByteArray::fromHex("14100000004142"), "exceeds the data left"}, // vaUTF8String
        {QByteArray::fromHex("0a000000f0"), "exceeds the data left"},     // negative binary size
        {QByteArray::fromHex("0a0000f0ff"), "exceeds the data left"},
        {QByteArray::fromHex("09"), "Invalid property value"},            // a Boolean where a string is
    };
    auto check = [](TStream& s, const Case& c) {
        TReader r(s);
        try {
            // The first byte is the tag and picks the read call. The empty callback reads nothing,
            // so the error has to come from the size check itself.
            if (c.bytes[0] == char(vaBinary))
                r.ReadBinary([](TStream&) {});
            else
                r.ReadString();
            ADD_FAILURE() << c.bytes.toHex().constData();
        } catch (const EFilerError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.Message().toStdString();
        }
    };
    for (const Case& c : cases) {
        TMemoryStream s(c.bytes);
        check(s, c);
        // A stream whose bytes arrive on demand and whose size is only an upper bound
        // (an archive entry declaring 2 GB): the lengths are checked against the bytes
        // that really come, and no more is asked of the source than it has.
        int64_t delivered = 0;
        TPullStream pulled(
            [&](char* b, int64_t n) {
                // Hands over at most what remains, then returns 0, which the stream takes as the
                // end of the data.
                const int64_t k = std::min<int64_t>(n, c.bytes.size() - delivered);
                std::memcpy(b, c.bytes.constData() + delivered, size_t(k));
                delivered += k;
                return k;
            },
            int64_t(2) << 30);
        check(pulled, c);
        // The source was drained, so the rejection rests on the real end of the data and not on
        // the declared 2 GB.
        EXPECT_EQ(delivered, c.bytes.size());
        EXPECT_LE(pulled.Fetched(), c.bytes.size());
    }
}

TEST(PullStream, FetchesBlocksAsReadAndRaisesTheSourceFailureAgain)
{
    QByteArray data(300000, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    int calls = 0;
    int64_t delivered = 0;
    // 3 * 65536. The call that finds this much delivered throws, so exactly three blocks arrive
    // out of the 300000 bytes.
    const int64_t failAt = 196608;  // after three blocks
    TPullStream s(
        [&](char* b, int64_t n) -> int64_t {
            ++calls;
            if (delivered >= failAt) throw EReadError(QStringLiteral("source damaged"));
            const int64_t k = std::min<int64_t>(n, data.size() - delivered);
            std::memcpy(b, data.constData() + delivered, size_t(k));
            delivered += k;
            return k;
        },
        int64_t(1) << 40);
    char c[4];
    s.ReadBuffer(c, 4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.Fetched(), 65536);  // one block, not the declared size
    EXPECT_EQ(s.Size(), int64_t(1) << 40);
    // A skip within the fetched bytes asks nothing; seeking back rereads them.
    s.SetPosition(60000);
    // 60000 + 5536 = 65536, the very end of the first block; one byte more would call the source
    // again.
    EXPECT_TRUE(s.CanRead(5536));
    EXPECT_EQ(calls, 1);
    s.SetPosition(2);
    s.ReadBuffer(c, 2);
    EXPECT_EQ(QByteArray(c, 2), data.mid(2, 2));
    // Growth never asks for more than is held already.
    EXPECT_TRUE(s.CanRead(150000));
    // From position 4 the request needs 150004 bytes. One block is held, two give 131072, still
    // too few, and the third gives 196608.
    EXPECT_EQ(s.Fetched(), 196608);
    EXPECT_EQ(calls, 3);
    // The source's failure comes through and again at the next fetch.
    EXPECT_THROW(s.CanRead(250000), EReadError);
    EXPECT_THROW(s.CanRead(250000), EReadError);
    // Two failed requests but only one more call: the stream keeps the failure and raises it again
    // without going back to the source.
    EXPECT_EQ(calls, 4);
    EXPECT_THROW(s.WriteBuffer(c, 1), EWriteError);
    s.SetPosition(196000);
    s.ReadBuffer(c, 4);  // what was fetched stays readable
    EXPECT_EQ(QByteArray(c, 4), data.mid(196000, 4));

    // A source that ends: the size becomes the bytes delivered.
    TMemoryStream small(QByteArray("abc"));
    // The lambda holds a reference to small, so small must outlive the pull stream. It delivers 3
    // of the 1000 declared bytes and then 0.
    TPullStream e([&small](char* b, int64_t n) { return small.Read(b, n); }, 1000);
    EXPECT_FALSE(e.CanRead(4));
    EXPECT_TRUE(e.Ended());
    EXPECT_EQ(e.Size(), 3);
}

TEST(Filer, IntegersOutsideInt32AreRefusedByReadInteger)
{
    TMemoryStream s;
    TWriter w(s);
    w.WriteInteger(int64_t(1) << 40);
    // Writer and reader share the stream's one position, so it has to be rewound before reading.
    s.SetPosition(0);
    TReader r(s);
    EXPECT_THROW(r.ReadInteger(), EFilerError);
}

TEST(Filer, FloatsAreReadFromEveryFloatAndIntegerTag)
{
    TMemoryStream s;
    TWriter w(s);
    w.WriteDouble(2.5);
    w.WriteSingle(-0.5f);
    w.WriteInteger(-7);
    // A date is put together by hand: the tag, then the eight raw bytes of a double. 45000.25 is
    // exact in binary, so it can be compared with ==.
    w.WriteValue(vaDate);
    const double d = 45000.25;
    w.Write(&d, 8);
    w.WriteFloat(std::nan(""));
    s.SetPosition(0);
    TReader r(s);
    EXPECT_EQ(r.ReadFloat(), 2.5);
    EXPECT_EQ(r.ReadFloat(), -0.5);
    EXPECT_EQ(r.ReadFloat(), -7.0);
    EXPECT_EQ(r.ReadFloat(), 45000.25);
    // A NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(r.ReadFloat()));
}

TEST(Filer, NonAsciiTextTakesTheShorterUnicodeFormAndReadsBack)
{
    TMemoryStream s;
    TWriter w(s);
    // Ten bytes in UTF-8 (two for ä, three for €) against fourteen in UTF-16, so UTF-8 wins. The
    // two ideographs below take six against four, so UTF-16 wins.
    w.WriteString(QStringLiteral("Wärme €"));
    // Offset where the second value begins, so that its tag byte can be looked up.
    const qsizetype second = s.Size();
    w.WriteString(QStringLiteral("熱量"));
    EXPECT_EQ(uint8_t(s.Bytes()[0]), vaUTF8String);
    EXPECT_EQ(uint8_t(s.Bytes()[second]), vaWString);
    w.WriteValue(vaString);  // single bytes are Windows-1252 text
    w.Write("\x02\x80\xe9", 3);
    s.SetPosition(0);
    TReader r(s);
    EXPECT_EQ(r.ReadString(), QStringLiteral("Wärme €"));
    EXPECT_EQ(r.ReadString(), QStringLiteral("熱量"));
    EXPECT_EQ(r.ReadString(), QStringLiteral("€é"));
}

TEST(Filer, BinaryPropertyCarriesPathAndSize)
{
    TMemoryStream s;
    TWriter w(s);
    w.SetPropPath(QStringLiteral("Owner."));
    w.DefineBinaryProperty(QStringLiteral("Blob"), nullptr, [](TStream& t) { t.WriteBuffer("abc", 3); }, true);
    w.DefineBinaryProperty(QStringLiteral("Empty"), nullptr, [](TStream& t) { t.WriteBuffer("x", 1); }, false);
    // 19 bytes: name length 10, "Owner.Blob", the binary tag, a four-byte size of 3, "abc". The
    // two 0a bytes are unrelated: the first is a length, the second a tag. "Empty" leaves no trace
    // because its last argument is false.
    EXPECT_EQ(s.Bytes(), QByteArray("\x0aOwner.Blob\x0a\x03\x00\x00\x00" "abc", 19));

    s.SetPosition(0);
    TReader r(s);
    // The name is consumed first and kept as pending; each Define call then compares its own path
    // and name with it. "Other" must leave it pending without running its callback, while "OWNER."
    // with "blob" matches despite the case.
    r.SetPendingProperty(r.ReadStr());
    r.SetPropPath(QStringLiteral("OWNER."));
    QByteArray got;
    r.DefineBinaryProperty(QStringLiteral("Other"), [&](TStream&) { got = "wrong"; }, nullptr, true);
    EXPECT_TRUE(r.PropertyPending());
    r.DefineBinaryProperty(QStringLiteral("blob"), [&](TStream& t) {
        // The callback's stream covers this property alone, so its size is 3 whatever else the
        // host stream holds.
        got.resize(t.Size());
        t.ReadBuffer(got.data(), t.Size());
    }, nullptr, true);
    EXPECT_FALSE(r.PropertyPending());
    EXPECT_EQ(got, QByteArray("abc"));
}

TEST(ClassRegistry, FindsByNameIgnoringCaseAndKnowsAncestors)
{
    // Static because the registry hands back the address of the registered object itself, and base
    // is still registered when the test ends.
    static const TClassInfo base{"TFilerTestBase", &TPersistent::StaticClassInfo()};
    static const TClassInfo derived{"TFilerTestDerived", &base};
    // Same name as derived but another object: registering it must throw, whereas repeating the
    // same object is accepted.
    static const TClassInfo impostor{"TFilerTestDerived", &base};
    RegisterClass(base);
    RegisterClass(derived);
    RegisterClass(derived);  // twice is harmless
    EXPECT_EQ(GetClass(QStringLiteral("tfilertestderived")), &derived);
    EXPECT_EQ(GetClass(QStringLiteral("TFilerTestNone")), nullptr);
    EXPECT_THROW(RegisterClass(impostor), Exception);
    EXPECT_TRUE(derived.InheritsFrom(base));
    EXPECT_TRUE(derived.InheritsFrom(TPersistent::StaticClassInfo()));
    EXPECT_FALSE(base.InheritsFrom(derived));
    // One call removes the class although it was registered twice; registrations are not counted.
    UnRegisterClass(derived);
    EXPECT_EQ(GetClass(QStringLiteral("TFilerTestDerived")), nullptr);
}

TEST(MemoryStream, GrowsZeroedAndTrims)
{
    TMemoryStream s;
    s.WriteBuffer("ab", 2);
    s.SetSize(6);
    EXPECT_EQ(s.Bytes(), QByteArray("ab\0\0\0\0", 6));
    // Growing leaves the position alone; shrinking below it pulls it back to the new end.
    EXPECT_EQ(s.Position(), 2);
    s.SetSize(1);
    EXPECT_EQ(s.Position(), 1);
    char c = 0;
    EXPECT_THROW(s.ReadBuffer(&c, 1), EReadError);
    s.SetPosition(0);
    s.ReadBuffer(&c, 1);
    EXPECT_EQ(c, 'a');
}

// A binary property is written in place into the memory stream that holds it; its
// bytes must be those the writer gives a fresh stream of its own, whatever it does
// with position and size, and the bytes before it must stay out of its reach.
TEST(Filer, BinaryWrittenInPlaceIsWhatAFreshStreamGets)
{
    // Write runs twice per case, on a fresh stream and in place, so it must not depend on state
    // left by an earlier run.
    struct TCase {
        const char* Name;
        std::function<void(TStream&)> Write;
        QByteArray Expected;
    };
    const TCase cases[] = {
        {"appends", [](TStream& s) { s.WriteBuffer("abc", 3); }, QByteArray("abc")},
        {"sizes first, then fills from the start",
         [](TStream& s) {
             s.SetSize(6);
             s.SetPosition(0);
             s.WriteBuffer("xy", 2);
         },
         QByteArray("xy\0\0\0\0", 6)},
        {"rewinds, overwrites, appends at the end",
         [](TStream& s) {
             s.WriteBuffer("abcd", 4);
             s.Seek(0, TSeekOrigin::soBeginning);
             s.WriteBuffer("Z", 1);
             s.Seek(0, TSeekOrigin::soEnd);
             s.WriteBuffer("e", 1);
         },
         QByteArray("Zbcde")},
        {"seeks before its start",
         [](TStream& s) {
             // In place, eight bytes (PRE, tag, size) lie before the start; the seek must stop at
             // the property's own 0 and not reach them.
             EXPECT_EQ(s.Seek(-10, TSeekOrigin::soCurrent), 0);
             s.WriteBuffer("q", 1);
         },
         QByteArray("q")},
        {"reads back what it wrote, and nothing before",
         [](TStream& s) {
             s.WriteBuffer("abc", 3);
             EXPECT_EQ(s.Size(), 3);
             s.SetPosition(1);
             char b[4] = {};
             // Four bytes are asked for, but only "bc" lies between position 1 and the end. The
             // read leaves the position at 3, so those two bytes are appended.
             EXPECT_EQ(s.Read(b, 4), 2);
             s.WriteBuffer(b, 2);
         },
         QByteArray("abcbc")},
        {"trims, the position follows",
         [](TStream& s) {
             s.WriteBuffer("abcdef", 6);
             s.SetSize(2);
             EXPECT_EQ(s.Position(), 2);
             s.WriteBuffer("Z", 1);
         },
         QByteArray("abZ")},
        {"writes nothing", [](TStream&) {}, QByteArray()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream fresh;
        c.Write(fresh);
        ASSERT_EQ(fresh.Bytes(), c.Expected);
        // Stale bytes in the room behind the end would show where the writer's
        // growth is not zeroed or its start is misplaced.
        TMemoryStream host(QByteArray(64, '#'));
        host.SetSize(0);
        host.WriteBuffer("PRE", 3);
        TWriter w(host);
        w.WriteBinary(c.Write);
        QByteArray want("PRE\x0a", 4);
        const int32_t n = int32_t(c.Expected.size());
        want.append(reinterpret_cast<const char*>(&n), 4);
        want += c.Expected;
        EXPECT_EQ(host.Bytes(), want);
        // The host must end up behind the whole body, wherever the callback left its position: the
        // case that sizes first stops at 2 of 6 bytes.
        EXPECT_EQ(host.Position(), host.Size());
    }
}

TEST(Filer, FailedBinaryLeavesTheStreamAsItWas)
{
    TMemoryStream host;
    host.WriteBuffer("PRE", 3);
    TWriter w(host);
    EXPECT_THROW(w.WriteBinary([](TStream& s) {
        s.WriteBuffer("half", 4);
        throw EWriteError();
    }),
                 EWriteError);
    // The tag and size are taken back along with the partial body, so the next property starts at
    // 3 and the same writer stays usable.
    EXPECT_EQ(host.Bytes(), QByteArray("PRE"));
    EXPECT_EQ(host.Position(), 3);
    w.WriteBinary([](TStream& s) { s.WriteBuffer("ok", 2); });
    EXPECT_EQ(host.Bytes(), QByteArray("PRE\x0a\x02\x00\x00\x00ok", 10));

    // A writer placed inside a stream (not at its end) writes over what follows, as
    // it always did.
    TMemoryStream inside(QByteArray("0123456789abcdef"));
    inside.SetPosition(2);
    TWriter w2(inside);
    w2.WriteBinary([](TStream& s) { s.WriteBuffer("xy", 2); });
    // Tag, size and body make 7 bytes, replacing offsets 2 to 8; the '9' and what follows stay,
    // and the stream keeps its 16 bytes.
    EXPECT_EQ(inside.Bytes(), QByteArray("01\x0a\x02\x00\x00\x00xy9abcdef", 16));
    EXPECT_EQ(inside.Position(), 9);
}

TEST(Filer, BinariesReservingTheirSizeGrowTheirHostGeometrically)
{
    // Each property asks for its own room, as the containers do; an exact reserve each
    // time would move the whole host once per property.
    TMemoryStream host;
    TWriter w(host);
    const QByteArray block(1 << 20, 'v');
    int moves = 0;
    const char* last = host.Memory();
    for (int i = 0; i < 64; ++i) {
        w.WriteBinary([&](TStream& s) {
            // Position counts from the property's own start, so this asks for one block beyond the
            // current point, not for the host's total.
            s.Reserve(s.Position() + block.size());
            s.WriteBuffer(block.constData(), block.size());
        });
        // A changed address is what shows that the buffer moved.
        if (host.Memory() != last) ++moves;
        last = host.Memory();
    }
    EXPECT_EQ(host.Size(), 64 * (5 + block.size()));
    // Growing by doubling from 1 MB to 64 MB takes about seven moves, and by half each time about
    // eleven; a move per property would be near 64.
    EXPECT_LT(moves, 16);
}
