// The dynamic arrays as nested objects of a data class: their binary keys travel
// behind the property's path ("Values.TDoubleAr").
#include "document/ObjectStreaming.h"
#include "foundation/DynamicArrays.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

class TWithArrays : public TPersistent {
    KX_STREAMED_CLASS(TWithArrays)
public:
    QString Name;
    TDoubleAr Values{3};
};

}  // namespace

KX_DEFINE_PERSISTENT_CLASS(TWithArrays, TPersistent)
void TWithArrays::DeclareProperties(TPropertyDecl<TWithArrays>& p)
{
    p.Prop("Name", &TWithArrays::Name);
    p.Prop("Values", &TWithArrays::Values);
}

namespace {

TEST(DataArraysInStreams, BinaryKeysBehindThePropertyPath)
{
    TWithArrays a;
    a.Name = "a";
    a.Values.SetItem(0, 1.5);
    a.Values.SetItem(2, -4);
    TMemoryStream s;
    WriteObjectToStream(s, a);
    EXPECT_TRUE(s.Bytes().contains("\x14Obj.Values.TDoubleAr\x0a"));

    TWithArrays b;
    s.SetPosition(0);
    ReadObjectFromStream(s, b, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty());
    EXPECT_EQ(b.Name, "a");
    ASSERT_EQ(b.Values.Count(), 3);
    EXPECT_EQ(b.Values[0], 1.5);
    EXPECT_EQ(b.Values[2], -4.0);
}

}  // namespace
}  // namespace kx::test
