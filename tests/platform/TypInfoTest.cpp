// The streamed-property tables: which keys are written, how ordinals, sets and
// enumerations travel, copying through the table, and passing over any value.
#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

// The ordinals follow the order of the names, from 0: mdAuto is 1 and mdManual is 2, as the
// EnumInfo checks expect.
KX_ENUM(TMode, mdOff, mdAuto, mdManual)

class TInner : public TPersistent {
    KX_STREAMED_CLASS(TInner)
public:
    QString Note;
};

// Holds one member for each kind of property the table handles. An initial value has to match the
// default declared for it below: a key left out because it equals its default is not set on
// reading, so a new object must already have that value.
class TSample : public TPersistent {
    KX_STREAMED_CLASS(TSample)
public:
    int32_t Plain = 0;
    int32_t WithDefault = -1;
    uint32_t Id = 0;
    double Value = 0;
    QString Name;
    TMode Mode = mdOff;
    TSet<TMode> Modes;
    bool Flag = false;
    // Declared as not stored, so the writer leaves it out whatever it holds, but Assign still
    // copies it.
    int32_t Never = 0;
    int32_t Ruled = 0;
    QStringList Lines;
    TInner Inner;
    TCollectionOf<TInner> Rows;
    // Asked through the table when writing: 11 is written, 10 would not be.
    bool RuledStored() const { return Ruled > 10; }
};

// Its properties follow those inherited from TSample. Shade is a plain integer in memory, but its
// declaration as a colour changes how it is written.
class TDerived : public TSample {
    KX_STREAMED_CLASS(TDerived)
public:
    int64_t Extra = 0;
    int32_t Shade = 0x123456;
};

// Declares two properties whose names differ only in case, which the table must refuse.
class TTwice : public TPersistent {
    KX_STREAMED_CLASS(TTwice)
public:
    int32_t A = 0;
};

// Cannot be instantiated because of the pure virtual method, so its class info has no factory.
class TAbstract : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    virtual void Run() = 0;
};

}  // namespace

KX_DEFINE_PERSISTENT_CLASS(TInner, TPersistent)
void TInner::DeclareProperties(TPropertyDecl<TInner>& p)
{
    p.Prop("Note", &TInner::Note);
}
KX_DEFINE_PERSISTENT_CLASS(TSample, TPersistent)
void TSample::DeclareProperties(TPropertyDecl<TSample>& p)
{
    // No default is declared here, so the key is written even when the value is 0.
    p.Prop("Plain", &TSample::Plain);
    p.Prop("WithDefault", &TSample::WithDefault).Default(-1);
    p.Prop("Id", &TSample::Id);
    p.Prop("Value", &TSample::Value);
    p.Prop("Name", &TSample::Name);
    // The old name is an alias for reading: a stream that says mdAutomatic, in any case, sets
    // mdAuto.
    p.Prop("Mode", &TSample::Mode).Default(mdOff).OldNames({{"mdAutomatic", mdAuto}});
    p.Prop("Modes", &TSample::Modes);
    p.Prop("Flag", &TSample::Flag);
    p.Prop("Never", &TSample::Never).Stored(false);
    p.Prop("Ruled", &TSample::Ruled).Stored(&TSample::RuledStored);
    p.Prop("Lines", &TSample::Lines);
    p.Prop("Inner", &TSample::Inner);
    p.Prop("Rows", &TSample::Rows);
}
KX_DEFINE_PERSISTENT_CLASS(TDerived, TSample)
void TDerived::DeclareProperties(TPropertyDecl<TDerived>& p)
{
    p.Prop("Extra", &TDerived::Extra);
    p.Prop("Shade", &TDerived::Shade).Color();
}
KX_DEFINE_PERSISTENT_CLASS(TTwice, TPersistent)
void TTwice::DeclareProperties(TPropertyDecl<TTwice>& p)
{
    p.Prop("A", &TTwice::A);
    p.Prop("a", &TTwice::A);
}
KX_DEFINE_PERSISTENT_CLASS(TAbstract, TPersistent)

namespace {

// The key names the writer writes, in order.
QStringList WrittenKeys(const TPersistent& obj, QByteArray* bytes = nullptr)
{
    // Writes the properties to memory and then walks over the result, reading each key and
    // skipping its value. This shows what is really in the stream, not what the table says.
    TMemoryStream s;
    TWriter w(s);
    w.WriteProperties(obj);
    // The loop below stops at this end mark. It is also part of the bytes handed to the caller,
    // which is why expected endings further down close with 00.
    w.WriteListEnd();
    if (bytes) *bytes = s.Bytes();
    s.SetPosition(0);
    TReader r(s);
    QStringList keys;
    while (!r.EndOfList()) {
        keys << r.ReadStr();
        // The value must be passed over so that the reader stands on the next key.
        r.SkipValue();
    }
    return keys;
}

TEST(StreamedProperties, WrittenUnlessDefaultOrNotStoredBaseClassFirst)
{
    TDerived d;
    // In a new object Value, Name, Lines and Inner.Note are empty and are left out, as are
    // WithDefault and Mode at their defaults. The empty sets and collections, Modes and Rows, are
    // written all the same.
    EXPECT_EQ(WrittenKeys(d), (QStringList{"Plain", "Id", "Modes", "Flag", "Rows", "Extra", "Shade"}));
    d.WithDefault = 0;
    d.Value = 0.5;
    d.Name = "n";
    d.Mode = mdManual;
    d.Never = 3;
    d.Ruled = 11;
    d.Lines = {"l"};
    d.Inner.Note = "in";
    d.Rows.Add().Note = "r";
    EXPECT_EQ(WrittenKeys(d), (QStringList{"Plain", "WithDefault", "Id", "Value", "Name", "Mode", "Modes", "Flag",
                                           "Ruled", "Lines.Strings", "Inner.Note", "Rows", "Extra", "Shade"}));
    // The 13 properties of TSample and the 2 of TDerived, including those that are not written.
    // The inherited ones come first.
    EXPECT_EQ(TDerived::StaticClassInfo().Properties().Count(), 15);
    EXPECT_EQ(TDerived::StaticClassInfo().Properties()[0].Name, "Plain");
}

TEST(StreamedProperties, OrdinalsSetsAndEnumerationsRoundTrip)
{
    TSample s;
    s.Id = 0xFFFFFFF0u;  // kept as the bit pattern of a 32-bit integer
    s.Modes = {mdOff, mdManual};
    s.Mode = mdAuto;
    s.Flag = true;
    QByteArray bytes;
    WrittenKeys(s, &bytes);
    // The key Id with its length, the tag 02 for a one-byte integer, then F0. As a signed number
    // 0xFFFFFFF0 is -16, which fits one byte. fromHex skips the spaces.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("024964 02f0")));
    // After the key come the set tag 0B, the names mdOff and mdManual with their lengths, and an
    // empty name as the end.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("054d6f646573 0b 056d644f6666 086d644d616e75616c 00")));

    TSample in;
    TMemoryStream m(bytes);
    TReader r(m);
    r.ReadProperties(in);
    EXPECT_EQ(in.Id, 0xFFFFFFF0u);
    EXPECT_EQ(in.Modes, (TSet<TMode>{mdOff, mdManual}));
    EXPECT_EQ(in.Mode, mdAuto);
    EXPECT_TRUE(in.Flag);

    // Renamed identifiers, case, and values out of a property's range.
    struct Case {
        const char* key;
        // The stored value, tag first, integers little-endian. For example, 13 00286bee00000000 is
        // a 64-bit 0xEE6B2800, which is 4000000000.
        const char* valueHex;
        // Whether the read must pass without a message to the error handler.
        bool ok;
    } cases[] = {
        {"Mode", "070b6d644155544f4d41544943", true},  // mdAUTOMATIC
        {"Mode", "07066d64436f6c64", false},
        {"Id", "1300286bee00000000", true},  // 4000000000 fits 32 unsigned bits ...
        {"Id", "1300f2052a01000000", false},  // ... 5000000000 does not
        {"Plain", "1300000080ffffffff", true},
        {"Plain", "13ffffff7f00000000", true},
        {"Plain", "130000008000000000", false},
        {"Modes", "0b046d64587900", false},
        {"Flag", "0202", false},
        {"Value", "0603616263", false},
    };
    for (const Case& c : cases) {
        TMemoryStream k;
        TWriter w(k);
        // The stream holds a single key and value with no end mark, which suits ReadProperty, as
        // it reads exactly one.
        w.WriteStr(QString::fromLatin1(c.key));
        const QByteArray v = QByteArray::fromHex(c.valueHex);
        k.WriteBuffer(v.constData(), v.size());
        k.SetPosition(0);
        TReader kr(k);
        QString error;
        // Returning true lets the read go on, so the message can be checked afterwards instead of
        // an exception.
        kr.SetOnError([&](const QString& msg) {
            error = msg;
            return true;
        });
        TSample t;
        kr.ReadProperty(t);
        EXPECT_EQ(error.isEmpty(), c.ok) << c.key << " " << c.valueHex << " " << error.toStdString();
        EXPECT_EQ(k.Position(), k.Size()) << c.key;  // the value is passed over in any case
    }
}

TEST(StreamedProperties, ColoursTravelAsIdentifiersWhenNamed)
{
    TDerived d;
    QByteArray bytes;
    // A colour with a name goes out as an identifier, here clRed: tag 07, length 5, the letters.
    // Red is the lowest byte of the integer.
    d.Shade = 0x0000FF;
    WrittenKeys(d, &bytes);
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("055368616465 0705636c526564 00")));
    // The system colours have the top byte FF, so the value is negative as an int32_t. It still
    // finds its name, clBtnFace.
    d.Shade = int32_t(0xFF00000F);
    WrittenKeys(d, &bytes);
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("0709636c42746e46616365 00")));
    // No name fits this value, so it is written as a plain 32-bit integer.
    d.Shade = 0x123456;
    WrittenKeys(d, &bytes);
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("0456341200 00")));

    // Reading accepts an identifier in any case (clYELLOW), a plain integer, and clNone.
    for (const auto& [hex, expected] : std::vector<std::pair<const char*, int32_t>>{
             {"0708636c59454c4c4f57", 0x00FFFF}, {"0409080700", 0x070809}, {"0706636c4e6f6e65", 0x1FFFFFFF}}) {
        TMemoryStream m(QByteArray::fromHex("055368616465") + QByteArray::fromHex(hex));
        TReader r(m);
        TDerived in;
        r.ReadProperty(in);
        EXPECT_EQ(in.Shade, expected) << hex;
    }
    // The unknown name clFoo, read without an error handler, so the failure comes out as an
    // exception.
    TMemoryStream m(QByteArray::fromHex("055368616465 0705636c466f6f"));
    TReader r(m);
    TDerived in;
    EXPECT_THROW(r.ReadProperty(in), EFilerError);
}

TEST(StreamedProperties, TableErrorsAndClassFactories)
{
    // Asking for the table is what brings out the clash of A and a.
    EXPECT_THROW(TTwice::StaticClassInfo().Properties(), Exception);
    // Names stand for their position in the list, so an explicit value such as b = 3 is refused.
    EXPECT_THROW(TEnumInfo("TBad", "a, b = 3"), Exception);
    EXPECT_EQ(EnumInfo<TMode>().Name(2), "mdManual");
    EXPECT_EQ(EnumInfo<TMode>().Value("MDAUTO"), 1);
    EXPECT_EQ(EnumInfo<TMode>().Value("x"), -1);

    // Registration outlives this test, so the class is taken out again below.
    RegisterClass(TDerived::StaticClassInfo());
    const TClassInfo* c = GetClass("tderived");
    ASSERT_TRUE(c);
    // The caller owns the new object.
    std::unique_ptr<TPersistent> made(c->CreateInstance());
    EXPECT_EQ(made->ClassName(), "TDerived");
    EXPECT_TRUE(made->InheritsFrom(TSample::StaticClassInfo()));
    UnRegisterClass(TDerived::StaticClassInfo());
    EXPECT_EQ(TAbstract::StaticClassInfo().Factory, nullptr);
    EXPECT_THROW(TAbstract::StaticClassInfo().CreateInstance(), Exception);
}

TEST(StreamedProperties, AssignCopiesThroughTheTableDeeply)
{
    TDerived a;
    a.Plain = 4;
    a.Never = 9;  // copied although not stored
    a.Name = "a";
    a.Lines = {"x", "y"};
    a.Inner.Note = "inner";
    a.Rows.Add().Note = "r1";
    a.Rows.Add().Note = "r2";
    a.Extra = 1LL << 50;
    TDerived b;
    b.Assign(a);
    // Changed after the copy: b must still read "r1", which shows that the rows were copied and
    // are not shared.
    a.Rows[0].Note = "changed";
    EXPECT_EQ(b.Plain, 4);
    EXPECT_EQ(b.Never, 9);
    EXPECT_EQ(b.Lines, (QStringList{"x", "y"}));
    EXPECT_EQ(b.Inner.Note, "inner");
    ASSERT_EQ(b.Rows.Count(), 2);
    EXPECT_EQ(b.Rows[0].Note, "r1");
    EXPECT_EQ(b.Extra, 1LL << 50);
    // Between base and derived the shared part is copied; unrelated classes refuse.
    TSample base;
    // The source has more properties than the target; Extra and Shade have no place in a TSample
    // and are left behind.
    base.Assign(a);
    EXPECT_EQ(base.Name, "a");
    TInner other;
    EXPECT_THROW(other.Assign(a), EConvertError);
}

// What no version writes ends the read, where an unknown key would be passed over with all
// it holds: a key that is no name (a list end made of a damaged byte reads the next bytes as
// keys), and a binary value its reader does not use up (a list in it ended too early).
TEST(StreamedProperties, DamagedStructureEndsTheReadNamingThePlace)
{
    TSample sample;
    sample.Plain = 7;
    QByteArray bytes;
    WrittenKeys(sample, &bytes);
    const struct {
        const char* What;
        // Given with a length or as hex, because zero bytes in the data would end a plain C
        // string.
        QByteArray Bytes;
        // Only the start of the message is compared, so the text after it may vary.
        const char* Error;
    } cases[] = {
        {"a key with a zero byte", QByteArray("\x05Pl\0in\x02\x07\x00", 9),
         "The object stream is damaged: the key at byte 0 is no name (\"Pl\\x00in\")"},
        {"a key of other bytes", QByteArray::fromHex("0342ff21") + QByteArray::fromHex("0207") + QByteArray(1, '\0'),
         "The object stream is damaged: the key at byte 0 is no name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TSample in;
        TMemoryStream m(c.Bytes);
        TReader r(m);
        // The handler agrees to go on after every error, yet damage must still end the read with
        // EStreamCorrupt.
        r.SetOnError([](const QString&) { return true; });  // unknown keys are passed over
        try {
            r.ReadProperties(in);
            ADD_FAILURE() << "read";
        } catch (const EStreamCorrupt& e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.Error))) << e.Message().toStdString();
        }
    }
    // The sound keys read; a binary value of three bytes whose reader takes two fails.
    TSample in;
    TMemoryStream sound(bytes);
    TReader(sound).ReadProperties(in);
    EXPECT_EQ(in.Plain, 7);
    // Tag 0A, a length of 3 in 32 bits, then the three bytes. The callback below takes two, so one
    // is left over, and ReadBinary must report that.
    TMemoryStream bin(QByteArray::fromHex("0a03000000616263"));
    TReader r(bin);
    try {
        r.ReadBinary([](TStream& t) {
            char two[2];
            t.ReadBuffer(two, 2);
        });
        ADD_FAILURE() << "read";
    } catch (const EStoredValueError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("its stored data ends at byte 2 of 3: the rest was not read"));
    }
}

TEST(StreamedProperties, SkipValuePassesOverEveryKind)
{
    // Each entry is one complete value, starting with its tag. Nested ones must be followed to
    // their own end: 01 0203 03ff7f 00 is a list of a one-byte and a two-byte integer, closed by
    // 00.
    const char* values[] = {
        "00", "01020303ff7f00", "027f", "03ff7f", "0401020304", "0500000000000000008000",
        "0603616263", "0703616263", "08", "09", "0a03000000010203", "0b0161016200",
        "0c0200000061 62", "0d", "0e01 0178 0201 00 0201 01 00 00", "0f0000803f", "10 0100000000000000",
        "11 0000000000000000", "12020000006100 6200", "13 0100000000000000", "14020000006162",
        "15 000000000000f03f",
    };
    for (const char* hex : values) {
        // The three letters after the value show an error in either direction: the reader must
        // stop exactly before them, neither inside the value nor beyond it.
        const QByteArray bytes = QByteArray::fromHex(hex) + "END";
        TMemoryStream m(bytes);
        TReader r(m);
        r.SkipValue();
        EXPECT_EQ(m.Position(), bytes.size() - 3) << hex;
    }
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Records the order in which the readers tell objects that their keys are set.
QStringList& LoadedLog()
{
    // One list for the whole process, created at first use. A test has to clear it before the step
    // it wants to watch.
    static QStringList log;
    return log;
}
class TLoadPart : public TPersistent {
    KX_STREAMED_CLASS(TLoadPart)
public:
    QString Note;
    // The Note is set from the stream before this call, so the entry shows both which object was
    // told and that its keys were there by then.
    void Loaded() override { LoadedLog() << QStringLiteral("part ") + Note; }
};
class TLoadOwner : public TPersistent {
    KX_STREAMED_CLASS(TLoadOwner)
public:
    int32_t Plain = 0;
    TLoadPart Part;
    TCollectionOf<TLoadPart> Rows;
    void Loaded() override { LoadedLog() << QStringLiteral("owner %1").arg(Plain); }
};

}  // namespace

KX_DEFINE_PERSISTENT_CLASS(TLoadPart, TPersistent)
void TLoadPart::DeclareProperties(TPropertyDecl<TLoadPart>& p) { p.Prop("Note", &TLoadPart::Note); }
KX_DEFINE_PERSISTENT_CLASS(TLoadOwner, TPersistent)
void TLoadOwner::DeclareProperties(TPropertyDecl<TLoadOwner>& p)
{
    p.Prop("Plain", &TLoadOwner::Plain);
    p.Prop("Part", &TLoadOwner::Part);
    p.Prop("Rows", &TLoadOwner::Rows);
}

namespace {

// Loaded() comes once per object after its keys: collection items as their lists end,
// nested objects reached by dotted keys before their owner, also after a copy.
TEST(StreamedProperties, LoadedFollowsTheKeysOfEachObjectPartsBeforeTheirOwner)
{
    TLoadOwner src;
    src.Plain = 3;
    src.Part.Note = "p";
    src.Rows.Add().Note = "r1";
    src.Rows.Add().Note = "r2";
    TMemoryStream s;
    TWriter(s).WriteRootComponent(src);
    s.SetPosition(0);
    // Cleared just before the read, so that the entries below come from that step alone.
    LoadedLog().clear();
    TLoadOwner back;
    TReader(s).ReadRootComponent(back);
    // Part is declared before Rows but reported after them. Its keys are dotted keys of the owner,
    // so it is complete only when the owner's keys have ended, while each row has an end of its
    // own.
    EXPECT_EQ(LoadedLog(), (QStringList{"part r1", "part r2", "part p", "owner 3"}));
    LoadedLog().clear();
    TLoadOwner copy;
    copy.Assign(src);
    // A copy goes through the table instead of a stream, so here Part comes before the rows, in
    // the order of declaration, and the owner still comes last.
    EXPECT_EQ(LoadedLog(), (QStringList{"part p", "part r1", "part r2", "owner 3"}));
}

}  // namespace
}  // namespace kx
