// The persistent object list: items of mixed registered classes inside one binary key.
#include "document/ObjectStreaming.h"
#include "document/PersistentObjectList.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

// Streams a list whose items differ in class and checks that each comes back as its own class, in
// order. An owner publishes the list as a property; the list packs its items into one binary
// value, each with its class name, and reading finds the class by that name in the global
// registry. The fixture therefore registers the two note classes around each test, while another
// class stays out of the registry to provoke the errors.
class TNoteA : public TVirtualPersistent {
    KX_STREAMED_CLASS(TNoteA)
public:
    QString Text;
    int32_t Level = 0;
};
class TNoteB : public TNoteA {
    KX_STREAMED_CLASS(TNoteB)
public:
    double Price = 0;
};
// Never passed to RegisterClass, so the list can hold and write it but can neither read nor copy
// it.
class TNotUnregistered : public TVirtualPersistent {
    KX_PERSISTENT_CLASS()
};
// Derives from TPersistent directly, so it is not the kind of item the list hands out: Add takes
// it, GetItem throws.
class TPlain : public TPersistent {
    KX_PERSISTENT_CLASS()
};

// The owner: its list is one binary key named after the list's class.
class TNotifications : public TPersistentObjectList {
    KX_PERSISTENT_CLASS()
};
class TOwner : public TPersistent {
    KX_STREAMED_CLASS(TOwner)
public:
    QString Name;
    TNotifications List;
};

}  // namespace

KX_DEFINE_PERSISTENT_CLASS(TNoteA, TVirtualPersistent)
void TNoteA::DeclareProperties(TPropertyDecl<TNoteA>& p)
{
    p.Prop("Text", &TNoteA::Text);
    p.Prop("Level", &TNoteA::Level);
}
KX_DEFINE_PERSISTENT_CLASS(TNoteB, TNoteA)
void TNoteB::DeclareProperties(TPropertyDecl<TNoteB>& p)
{
    // Only the added property is declared; Text and Level come from TNoteA's declaration.
    p.Prop("Price", &TNoteB::Price);
}
KX_DEFINE_PERSISTENT_CLASS(TNotUnregistered, TVirtualPersistent)
KX_DEFINE_PERSISTENT_CLASS(TPlain, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TNotifications, TPersistentObjectList)
KX_DEFINE_PERSISTENT_CLASS(TOwner, TPersistent)
void TOwner::DeclareProperties(TPropertyDecl<TOwner>& p)
{
    p.Prop("Name", &TOwner::Name);
    p.Prop("List", &TOwner::List);
}

namespace {

struct Registered : ::testing::Test {
    void SetUp() override
    {
        RegisterClass(TNoteA::StaticClassInfo());
        RegisterClass(TNoteB::StaticClassInfo());
    }
    void TearDown() override
    {
        // The registry outlives the test, so the classes are taken out again.
        UnRegisterClass(TNoteA::StaticClassInfo());
        UnRegisterClass(TNoteB::StaticClassInfo());
    }
    // The list takes ownership of both items. The second leaves Level at its default of 0.
    static void Fill(TPersistentObjectList& list)
    {
        auto a = std::make_unique<TNoteA>();
        a->Text = "first";
        a->Level = 2;
        auto b = std::make_unique<TNoteB>();
        b->Text = "second";
        b->Price = 12.5;
        list.Add(std::move(a));
        list.Add(std::move(b));
    }
    static QByteArray Stream(TPersistent& obj)
    {
        TMemoryStream s;
        WriteObjectToStream(s, obj);
        return s.Bytes();
    }
};

TEST_F(Registered, ItemsOfMixedClassesReadBackInOrder)
{
    TOwner owner;
    owner.Name = "n";
    Fill(owner.List);
    const QByteArray bytes = Stream(owner);
    // One binary key "List.TNotifications" whose payload starts with 0 and the count.
    const qsizetype at = bytes.indexOf("List.TNotifications");
    ASSERT_GT(at, 0);
    // The key has 19 characters, so the binary tag stands at offset 19, the four-byte size at 20
    // and the payload at 24.
    EXPECT_EQ(bytes.mid(at + 19, 1), "\x0a");
    // The integers 0 and 2, the string TNoteA, a list begin, then the length 4 and first letter of
    // "Text": 2 + 2 + 8 + 1 + 2 = 15 bytes.
    EXPECT_EQ(bytes.mid(at + 24, 15), QByteArray::fromHex("020002020606544e6f746541010454"));

    TOwner in;
    TMemoryStream s(bytes);
    ReadObjectFromStream(s, in, true);
    ASSERT_EQ(in.List.Count(), 2);
    auto* a = dynamic_cast<TNoteA*>(in.List.GetItem(0));
    auto* b = dynamic_cast<TNoteB*>(in.List.GetItem(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ClassName(), "TNoteA");
    EXPECT_EQ(a->Text, "first");
    EXPECT_EQ(a->Level, 2);
    EXPECT_EQ(b->Text, "second");
    EXPECT_EQ(b->Price, 12.5);
    // An index outside the list gives a null pointer, not an exception.
    EXPECT_EQ(in.List.GetItem(-1), nullptr);
    EXPECT_EQ(in.List.GetItem(2), nullptr);
    EXPECT_TRUE(in.List.ErrorList().isEmpty());
}

TEST_F(Registered, EmptyListWritesNoKeyAndAStreamWithoutItKeepsTheList)
{
    TOwner empty;
    EXPECT_FALSE(Stream(empty).contains("TNotifications"));
    TOwner in;
    Fill(in.List);
    TMemoryStream s(Stream(empty));
    ReadObjectFromStream(s, in, true);
    // With no key in the stream the list is never touched, so reading an empty owner does not
    // empty a filled one.
    EXPECT_EQ(in.List.Count(), 2);
}

TEST_F(Registered, UnregisteredClassFailsWithItsPosition)
{
    TOwner owner;
    Fill(owner.List);
    // Writing needs no registration; the failure comes only with the read, at the zero-based
    // position 2.
    owner.List.Add(std::make_unique<TNotUnregistered>());
    TOwner in;
    TMemoryStream s(Stream(owner));
    try {
        ReadObjectFromStream(s, in, true);
        FAIL();
    } catch (const EFilerError& e) {
        EXPECT_TRUE(e.Message().endsWith("Error in: 2, TNotUnregistered")) << e.what();
    }
    EXPECT_EQ(in.List.Count(), 0);  // no half-read list

    // Keys an item does not know are listed and passed over.
    TMemoryStream payload;
    // Builds the payload by hand, with the unknown key in front of Level, so that Level reads as 4
    // only if Gone was passed over exactly.
    TWriter w(payload);
    w.WriteInteger(0);
    w.WriteInteger(1);
    w.WriteString("TNoteA");
    w.WriteListBegin();
    w.WriteStr("Gone");
    w.WriteInteger(1);
    w.WriteStr("Level");
    w.WriteInteger(4);
    w.WriteListEnd();
    TMemoryStream outer;
    TWriter ow(outer);
    // The key lacks the "List." prefix because it is read straight into the list, without an
    // owner.
    ow.WriteStr("TNotifications");
    ow.WriteBinary([&](TStream& d) { payload.SaveToStream(d); });
    outer.SetPosition(0);
    TNotifications list;
    TReader r(outer);
    r.ReadProperty(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(static_cast<TNoteA*>(list.GetItem(0))->Level, 4);
    // The item itself is kept; only the key is reported, under the class of the item.
    EXPECT_EQ(list.ErrorList(), QStringList{"TNoteA.Gone"});
}

TEST_F(Registered, AssignCopiesItemsAsNewObjects)
{
    TNotifications a, b;
    Fill(a);
    b.Assign(a);
    ASSERT_EQ(b.Count(), 2);
    // The copies are separate objects, so the later change to the source must not show in b.
    EXPECT_NE(b.GetItem(0), a.GetItem(0));
    EXPECT_EQ(b.GetItem(1)->ClassName(), "TNoteB");
    EXPECT_EQ(static_cast<TNoteB*>(b.GetItem(1))->Price, 12.5);
    static_cast<TNoteA*>(a.GetItem(0))->Text = "changed";
    EXPECT_EQ(static_cast<TNoteA*>(b.GetItem(0))->Text, "first");

    a.Add(std::make_unique<TNotUnregistered>());
    try {
        // Copying creates each item through its registered class, so one unregistered item makes
        // the whole call throw.
        b.Assign(a);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unknown class: TNotUnregistered: CLASS MUST BE REGISTERED.");
    }
    TNotifications c;
    c.Add(std::make_unique<TPlain>());
    EXPECT_THROW(c.GetItem(0), EInvalidCast);
    EXPECT_EQ(TNoteB().CreateClone()->ClassName(), "TNoteB");
}

}  // namespace
}  // namespace kx::test
