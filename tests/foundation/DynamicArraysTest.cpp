// Dynamic vectors and matrices: growth rules, operations, the stored form against
// object streams written by Free Pascal's TWriter, and damaged streams.
#include "foundation/DynamicArrays.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/ReferenceStreams.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>

#include <cmath>

using namespace kx;

namespace {

// Wraps the shared helper of the same name with this test's folder; the namespace prefix keeps it
// from calling itself.
QByteArray ReadReference(const QString& name)
{
    return test::ReadReference(QStringLiteral("dynamic_arrays"), name);
}

// The reference files' owner property "MHeatStorageLoss" holds the container.
QByteArray OwnerStream(TPersistent& obj)
{
    return test::OwnerStream(obj, QStringLiteral("MHeatStorageLoss"));
}

void LoadOwnerStream(const QByteArray& bytes, TPersistent& obj)
{
    test::LoadOwnerStream(bytes, obj, QStringLiteral("MHeatStorageLoss"));
}

// Writes from index 0 through SetItem, so a vector that is too short grows. Elements behind the
// last value stay as they were.
template <class TArr, typename T>
void FillVector(TArr& a, std::initializer_list<T> values)
{
    int32_t i = 0;
    for (T v : values) a.SetItem(i++, v);
}

// The container's own bytes without the owner object around them, as the tests with hand-made
// streams need them.
QByteArray Payload(TQELStLArray& a)
{
    TMemoryStream s;
    a.StoreToStream(s);
    return s.Bytes();
}

// Looks for part of the message, so a test names only the words that matter. An exception of
// another type is not caught here and fails the test by itself.
template <class TExc>
void ExpectThrowMessage(const std::function<void()>& f, const char* text)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const TExc& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String(text))) << e.Message().toStdString();
    }
}

}  // namespace

// ---- element access and growth --------------------------------------------------------

TEST(DynamicArrays, VectorReadsPastTheEndAndGrowsOnWrite)
{
    TDoubleAr a(12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(a[i], 0.0);
    // Reading past the end gives zero and leaves the size alone; only a write extends the vector.
    // Writing index 15 makes the count 16, and the skipped elements 12 to 14 are zero.
    EXPECT_EQ(a.GetItem(12), 0.0);
    EXPECT_EQ(a.Count(), 12);
    a.SetItem(15, 3.5);
    EXPECT_EQ(a.Count(), 16);
    for (int i = 12; i < 15; ++i) EXPECT_EQ(a[i], 0.0);
    EXPECT_EQ(a[15], 3.5);
    a.SetCount(13);  // shrinking keeps the start; growing again gives zeros
    a.SetCount(16);
    EXPECT_EQ(a[15], 0.0);

    TPointAr p(1);
    // For points the value past the end is the largest integer in both coordinates, not a zero
    // point that could be taken for data.
    EXPECT_EQ(p.GetItem(1), (TPoint{2147483647, 2147483647}));
    TByteAr b(1);
    b.SetItem(0, 200);
    // 200 does not fit a signed byte; reading it back unchanged shows that the element is unsigned
    // and takes one byte of the store.
    EXPECT_EQ(b[0], 200);
    EXPECT_EQ(static_cast<const uint8_t*>(b.Data())[0], 200);
}

TEST(DynamicArrays, ContainerErrors)
{
    TDoubleAr a(2);
    // Only indices past the end are forgiven; a negative one raises for reading and for writing.
    ExpectThrowMessage<EStContainerError>([&] { a.GetItem(-1); }, "Index is out of range");
    ExpectThrowMessage<EStContainerError>([&] { a.SetItem(-1, 1.0); }, "Index is out of range");
    ExpectThrowMessage<EStContainerError>([] { TLongintAr z(0); }, "Bad size parameter");
    ExpectThrowMessage<EStContainerError>([&] { a.SetCount(0); }, "Bad size parameter");
    // 300,000,000 doubles of 8 bytes are 2.4 billion bytes, more than a signed 32-bit size can
    // hold.
    ExpectThrowMessage<EStContainerError>([&] { a.SetCount(300000000); }, "Bad size parameter");  // > 2 GB
    // Writing at the largest index would need a count one higher, which overflows. The error is a
    // different one from that of a size out of range.
    EXPECT_THROW(a.SetItem(std::numeric_limits<int32_t>::max(), 1.0), EIntOverflow);
    ExpectThrowMessage<EStContainerError>([] { TByteMat z(0, 3); }, "Bad size parameter");
    double v = 0;
    // The untyped Get is stricter than GetItem: index 2 of two elements raises here, where GetItem
    // would give zero.
    ExpectThrowMessage<EStContainerError>([&] { a.Get(2, &v); }, "Index is out of range");
    // The refused calls have left the size as it was.
    EXPECT_EQ(a.Count(), 2);

    TDoubleMat m(2, 2);
    // The row count would have to be 0xFFFFFFFF + 1, which does not fit 32 bits.
    EXPECT_THROW(m.SetItem(0xFFFFFFFFu, 0, 1.0), EIntOverflow);
    ExpectThrowMessage<EStContainerError>([&] { m.SetCols(0); }, "Bad size parameter");
}

TEST(DynamicArrays, MatrixGrowthKeepsCells)
{
    TDoubleMat m(2, 2);
    m.SetItem(0, 0, 1);
    m.SetItem(0, 1, 2);
    m.SetItem(1, 0, 3);
    m.SetItem(1, 1, 4);
    // As with vectors, a read outside gives zero and does not grow the matrix.
    EXPECT_EQ(m.GetItem(5, 0), 0.0);
    EXPECT_EQ(m.Rows(), 2u);
    // Only the row is outside, so rows go from 2 to 4 and the columns stay at 2; the skipped row 2
    // is zero.
    m.SetItem(3, 0, 9);
    EXPECT_EQ(m.Rows(), 4u);
    EXPECT_EQ(m.Cols(), 2u);
    EXPECT_EQ(m(2, 0), 0.0);
    EXPECT_EQ(m(2, 1), 0.0);
    // Widening must keep every cell at its row and column: the 9 stays at (3, 0), and the new
    // columns are zero in all rows but for the 7 written here.
    m.SetItem(0, 4, 7);
    EXPECT_EQ(m.Rows(), 4u);
    EXPECT_EQ(m.Cols(), 5u);
    const double expect[4][5] = {{1, 2, 0, 0, 7}, {3, 4, 0, 0, 0}, {0, 0, 0, 0, 0}, {9, 0, 0, 0, 0}};
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 5; ++c) EXPECT_EQ(m(r, c), expect[r][c]) << r << "," << c;
    // Narrowing drops the columns on the right and keeps the remaining cells in place.
    m.SetCols(2);
    EXPECT_EQ(m(1, 1), 4.0);
    EXPECT_EQ(m.GetItemNoCheck(3, 0), 9.0);
    // This form leaves out the range check, but the arithmetic for the cell's position still
    // raises when it overflows.
    EXPECT_THROW(m.GetItemNoCheck(0xFFFFFFFFu, 0xFFFFFFFFu), EIntOverflow);
}

TEST(DynamicArrays, AssignBetweenVectorsAndMatrices)
{
    TDoubleAr a(3);
    FillVector(a, {1.0, 2.0, 3.0});
    TDoubleMat m(1, 1);
    // A vector becomes a matrix of one column with a row for each element, and the target takes
    // over that shape.
    m.Assign(a);
    EXPECT_EQ(m.Rows(), 3u);
    EXPECT_EQ(m.Cols(), 1u);
    EXPECT_EQ(m(2, 0), 3.0);
    TDoubleAr b(1);
    b.Assign(m);
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(b[1], 2.0);
    // Column 1 does not exist yet, so this write makes the matrix two columns wide, and it can no
    // longer be turned into a vector.
    m.SetItem(0, 1, 5.0);
    ExpectThrowMessage<EStContainerError>([&] { b.Assign(m); },
                                          "Cannot assign a matrix with more than 1 column to an array");
    TLongintAr l(1);
    // Different element types are refused rather than converted, even where each integer would fit
    // a double.
    ExpectThrowMessage<EConvertError>([&] { a.Assign(l); }, "Cannot assign a TLongintAr to a TDoubleAr");
    TDouble3dMat d3(1, 1, 1);
    ExpectThrowMessage<EConvertError>([&] { a.Assign(d3); }, "Cannot assign a TDouble3dMat to a TDoubleAr");
    TLongWordAr w(1);
    // As a signed 32-bit number -1 has all bits set, which reads as 4294967295 in the unsigned
    // vector.
    l.SetItem(0, -1);
    w.Assign(l);  // same width: the bits are taken over
    EXPECT_EQ(w[0], 0xFFFFFFFFu);
}

TEST(DynamicArrays, SortWithThreeWayComparison)
{
    TDoubleAr a(5);
    FillVector(a, {3.0, std::nan(""), -1.0, 2.0, 0.5});
    // Both comparisons with NaN are false, so the function returns 0 for it; the sort has to cope
    // with such an inconsistent order.
    a.Sort([](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); });
    EXPECT_EQ(a[0], -1.0);  // NaN compares equal to everything: its place is not defined
    TLongintAr l(4);
    FillVector(l, {4, 1, 3, 2});
    // Swapping the operands sorts downwards. The difference serves as the result because these
    // small values keep it within 32 bits.
    l.Sort([](int32_t x, int32_t y) { return y - x; });
    EXPECT_EQ(std::vector<int32_t>(l.DataT(), l.DataT() + 4), (std::vector<int32_t>{4, 3, 2, 1}));
}

// ---- vector and matrix operations ------------------------------------------------------

TEST(DynamicArrays, VectorOperations)
{
    TDoubleAr a(4);
    FillVector(a, {1.0, 2.0, 3.0, 4.0});
    // Both ends are included: indices 2 to 5 are four elements, and the two past the end of the
    // source are zero.
    auto sub = a.SubArray(2, 5);
    EXPECT_EQ(sub->AsDynArray(), (std::vector<double>{3.0, 4.0, 0.0, 0.0}));
    // With the ends the wrong way round the length is still 5 - 2 + 1 = 4, but nothing is copied,
    // not even the 3.0 and 4.0 at indices 2 and 3.
    EXPECT_EQ(a.SubArray(5, 2)->AsDynArray(), (std::vector<double>(4, 0.0)));
    EXPECT_EQ(a.Sum(), 10.0);
    a.Multiply(0.5);
    EXPECT_EQ(a.AsDynArray(), (std::vector<double>{0.5, 1.0, 1.5, 2.0}));

    // A vector never has fewer than one element, so an empty list leaves a single zero.
    a.SetAsDynArray({});
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a[0], 0.0);
    a.SetAsDynArray({7.0, 8.0});
    EXPECT_EQ(a.AsDynArray(), (std::vector<double>{7.0, 8.0}));

    TDoubleAr one(1);
    // One element is always equal to itself and needs no partner.
    EXPECT_TRUE(one.SameElements());
    TDoubleAr withNan(2);
    FillVector(withNan, {1.0, std::nan("")});
    EXPECT_FALSE(withNan.SameElements());
    TSingleAr same(3);
    same.Fill(2.5f);
    EXPECT_TRUE(same.SameElements());

    TLongintAr l(3);
    // A new vector is all zeros and counts as null; a single other value ends that.
    EXPECT_TRUE(l.NullArray());
    FillVector(l, {5, -3, 7});
    EXPECT_EQ(l.Min(), -3);
    EXPECT_FALSE(l.NullArray());
}

TEST(DynamicArrays, NullArrayTellsWhetherTheScaledVectorPrintsAsZeros)
{
    struct Case {
        std::vector<double> values;
        double faktor;
        float decimaler;
        bool expected;
    };
    // The scaled value prints as zero while it stays below half a unit of the last decimal shown.
    // With 2 decimals that limit is 0.005, so 0.0049 still counts as zero and 0.005 does not. With
    // factor 100 and no decimals, 0.006 becomes 0.6, which is above 0.5. One value over the limit
    // is enough for false.
    const Case cases[] = {
        {{0.004, -0.0049}, 1.0, 2, true},
        {{0.005}, 1.0, 2, false},
        {{0.006}, 100.0, 0, false},
        {{0.004}, 1.0, -2.4f, true},          // |Decimaler| rounded
        {{0.04}, 1.0, 2.5f, false},           // 2.5 rounds to 2 (half to even)
        {{std::nan("")}, 1.0, 2, true},       // a NaN does not count
        {{1e-300}, 1.0, 1e9f, false},         // the threshold runs down to 0
    };
    for (const Case& c : cases) {
        TDoubleAr a(1);
        a.SetAsDynArray(c.values);
        EXPECT_EQ(a.NullArray(c.faktor, c.decimaler), c.expected) << c.values[0] << " " << c.decimaler;
        TSingleAr s(1);
        s.SetItem(0, float(c.values[0]));
        // Two values are left out because single precision changes them: 0.005 is rounded to just
        // below the limit, and 1e-300 becomes 0. Either would turn the expected false into true.
        if (c.values.size() == 1 && c.values[0] != 0.005 && c.values[0] != 1e-300) {
            EXPECT_EQ(s.NullArray(c.faktor, c.decimaler), c.expected);
        }
    }
    TDoubleAr a(1);
    // The number of decimals is rounded to an integer first; 3e9 is too large for 32 bits and NaN
    // has no integer value.
    EXPECT_THROW(a.NullArray(1.0, 3e9f), ERangeError);
    EXPECT_THROW(a.NullArray(1.0, std::nanf("")), ERangeError);
}

TEST(DynamicArrays, AssignFromVariantArray)
{
    TDoubleAr a(3);
    a.Fill(9.0);
    // The vector takes the length of the list. Each entry is converted to a number: the text "4"
    // becomes 4, true becomes -1 as is usual for variants, and an empty variant becomes 0.
    a.AssignFromVariantArray(QVariantList{1, 2.5, QStringLiteral("4"), true, QVariant()});
    EXPECT_EQ(a.AsDynArray(), (std::vector<double>{1.0, 2.5, 4.0, -1.0, 0.0}));
    a.SetCount(3);
    a.AssignFromVariantArray(QVariant(5.0));  // not an array: only cleared
    EXPECT_EQ(a.AsDynArray(), (std::vector<double>(3, 0.0)));
    // The conversion stops at "x". The first element is already stored, while the 3.0 behind the
    // bad entry never arrives.
    EXPECT_THROW(a.AssignFromVariantArray(QVariantList{1.0, QStringLiteral("x"), 3.0}), EConvertError);
    EXPECT_EQ(a[0], 1.0);  // stored before the failure
    EXPECT_EQ(a[2], 0.0);
}

TEST(DynamicArrays, MatrixOperations)
{
    TDoubleMat m(3, 2);
    // Each cell holds ten times its row plus its column, so a value tells where it came from.
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 2; ++c) m.SetItem(r, c, 10.0 * r + c);
    m.DeleteRow(0);
    // The rows below move up: the old row 1 with 10 and 11 is now row 0.
    EXPECT_EQ(m.Rows(), 2u);
    EXPECT_EQ(m(0, 0), 10.0);
    EXPECT_EQ(m(1, 1), 21.0);
    m.DeleteRow(7);  // past the end: unchanged
    EXPECT_EQ(m.Rows(), 2u);
    TDoubleMat single(1, 2);
    // A matrix keeps at least one row, so the last one cannot be deleted and stays in place.
    ExpectThrowMessage<EStContainerError>([&] { single.DeleteRow(0); }, "Bad size parameter");
    EXPECT_EQ(single.Rows(), 1u);

    // The second argument is a factor: column 1 holds 11 and 21, which give 22 and 42. A column
    // that does not exist gives zeros of the same length.
    EXPECT_EQ(m.ColumnToArray(1, 2.0), (std::vector<double>{22.0, 42.0}));
    EXPECT_EQ(m.ColumnToArray(9, 2.0), (std::vector<double>{0.0, 0.0}));
    // The target is longer than the row. The surplus element is set to zero and does not keep its
    // -1.
    std::vector<double> row(3, -1.0);
    m.RowToArray(1, row);
    EXPECT_EQ(row, (std::vector<double>{20.0, 21.0, 0.0}));
    // Grows the matrix both ways, to four rows and three columns. Row 2 and the new column of the
    // older rows are zero.
    m.ArrayToRow(3, {1.0, 2.0, 3.0});
    EXPECT_EQ(m.Rows(), 4u);
    EXPECT_EQ(m.Cols(), 3u);
    EXPECT_EQ(m(3, 2), 3.0);

    auto sub = m.SubMatrix(0, 1, 1, 2);  // rows 0..1, columns 1..2
    EXPECT_EQ(sub->Rows(), 2u);
    EXPECT_EQ(sub->Cols(), 2u);
    EXPECT_EQ((*sub)(0, 0), 11.0);
    EXPECT_EQ((*sub)(1, 0), 21.0);
    // This cell is m(1, 2) in the column that was just added, hence zero.
    EXPECT_EQ((*sub)(1, 1), 0.0);
    // The row limits are reversed here: as with SubArray the size is kept, two rows, and no cell
    // is copied.
    auto empty = m.SubMatrix(1, 0, 0, 0);
    EXPECT_EQ(empty->Rows(), 2u);
    EXPECT_EQ((*empty)(0, 0), 0.0);

    int32_t r = -1, c = -1;
    TDoubleMat eq(2, 2);
    eq.Fill(3.0);
    // Among equal values the first in row order wins, so a constant matrix gives (0, 0). The start
    // values of -1 show that both results are written.
    eq.GetIndexOfMaxValue(r, c);
    EXPECT_EQ(std::pair(r, c), std::pair(0, 0));
    TDoubleMat mx(2, 2);
    mx.SetItem(0, 0, 1), mx.SetItem(0, 1, 7), mx.SetItem(1, 0, 7), mx.SetItem(1, 1, 2);
    mx.GetIndexOfMaxValue(r, c);
    // The 7 stands at (0, 1) and at (1, 0); the one in the earlier row is reported.
    EXPECT_EQ(std::pair(r, c), std::pair(0, 1));
    // No number compares greater than NaN, so a NaN in the first cell is never replaced as the
    // largest value found so far.
    mx.SetItem(0, 0, std::nan(""));
    mx.GetIndexOfMaxValue(r, c);
    EXPECT_EQ(std::pair(r, c), std::pair(0, 0));

    TDoubleMat a(2, 2), b(2, 2);
    a.Fill(1.0);
    b.Fill(0.25);
    a.Add(b);
    EXPECT_EQ(a(1, 1), 1.25);
    // 1.25 less two times 0.25 is 0.75. These values are exact in binary, so the plain comparison
    // holds.
    a.Subtract(b);
    a.Subtract(b);
    EXPECT_EQ(a(0, 1), 0.75);
    TDoubleMat small(1, 2);
    // The shapes must agree; a smaller matrix is refused and not filled up with zeros.
    EXPECT_THROW(a.Add(small), EStContainerError);

    TSingleMat s(1, 3);
    // Writes row 1 of a matrix with one row, so it grows by a row; the third column, for which no
    // value is given, is zero.
    s.SetAsDynArray(1, {1.0f, 2.0f});
    EXPECT_EQ(s.AsDynArray(1), (std::vector<float>{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(s.AsDynArray(5), (std::vector<float>(3, 0.0f)));
}

TEST(DynamicArrays, StoreToStreamExWritesFixedPointTexts)
{
    TDoubleMat m(1, 2);
    // The nearest double to 1.005 lies slightly below it, so two decimals give 1,00 and not 1,01.
    m.SetItem(0, 0, 1.005);
    m.SetItem(0, 1, -2.5);
    TFormatSettings fs = TFormatSettings::DaDK();
    fs.ThousandSeparator = QLatin1Char('.');
    // The number format is global. It is saved and put back before the comparison, so a failed
    // check cannot pass the Danish format on to other tests.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(fs);
    TMemoryStream s;
    m.StoreToStreamEx(s, 2);
    SetFormatSettings(saved);
    QByteArray expect;
    for (const QString& t : {QStringLiteral("1,00"), QStringLiteral("-2,50")}) {
        // Each cell is a 4-byte count of characters followed by the text in UTF-16: "1,00" takes 4
        // + 4 * 2 = 12 bytes.
        const int32_t n = int32_t(t.size());
        expect.append(reinterpret_cast<const char*>(&n), 4);
        expect.append(reinterpret_cast<const char*>(t.utf16()), n * 2);
    }
    EXPECT_EQ(s.Bytes().toHex(' '), expect.toHex(' '));
}

TEST(DynamicArrays, Double3dMatAddressesTheFlatStore)
{
    TDouble3dMat m(2, 3, 4);
    EXPECT_EQ(m.GetItem(1, 2, 3), 0.0);
    m.SetItem(1, 2, 3, 5.0);
    EXPECT_EQ(m.GetItemNoCheck(1, 2, 3), 5.0);
    // The position is (i * 3 + j) * 4 + k. Both (1, 2, 3) and (0, 5, 3) give 23, the last of the
    // 24 elements, so they name the same one. (2, 0, 0) gives 24 and (0, 0, -1) gives -1, and both
    // raise.
    EXPECT_EQ(m.GetItem(0, 5, 3), 5.0);  // only the flat position is checked
    EXPECT_THROW(m.GetItem(2, 0, 0), ERangeError);
    EXPECT_THROW(m.SetItem(0, 0, -1, 1.0), ERangeError);
    // Unlike vectors and matrices, this class accepts a size of zero; it then holds no element
    // that could be read.
    TDouble3dMat empty(0, 5, 5);
    EXPECT_THROW(empty.GetItem(0, 0, 0), ERangeError);
    // 65536 * 65536 is 2^32 and overflows the 32-bit element count before any memory is asked for.
    EXPECT_THROW(TDouble3dMat(65536, 65536, 1), EIntOverflow);
    m.Fill(2.0);
    TDouble3dMat copy(1, 1, 1);
    copy.Assign(m);
    // Dim2 is the third size, counted from zero. Assign took over the whole 2 x 3 x 4 shape in
    // place of 1 x 1 x 1.
    EXPECT_EQ(copy.Dim2(), 4);
    EXPECT_EQ(copy.GetItem(1, 2, 3), 2.0);
    TDoubleAr a(1);
    EXPECT_THROW(copy.Assign(a), EConvertError);
}

// ---- stored form ----------------------------------------------------------------------------

namespace {

// One reference file together with two ways to get a container: make must build exactly what the
// file holds, while blank gives one to load into. For every file the blank container has another
// shape, so a load that kept the old shape would be noticed.
struct TRefCase {
    const char* file;
    std::function<std::unique_ptr<TPersistent>()> make;   // the filled container
    std::function<std::unique_ptr<TPersistent>()> blank;  // a fresh one to read into
};

// Covers each element type, with values at the ends of its range where they matter, and sizes that
// need integers of different widths in the stream.
std::vector<TRefCase> ReferenceCases()
{
    std::vector<TRefCase> cases;
    cases.push_back({"TDoubleAr.bin",
                     [] {
                         auto a = std::make_unique<TDoubleAr>(1);
                         FillVector(*a, {0.0, 1.5, -2.25, 1e300, 0.1});
                         return a;
                     },
                     [] { return std::make_unique<TDoubleAr>(12); }});
    cases.push_back({"TDoubleAr300.bin",
                     [] {
                         // A count of 300 does not fit one byte, so it is written in a wider
                         // integer form than the small counts.
                         auto a = std::make_unique<TDoubleAr>(300);
                         for (int i = 0; i < 300; ++i) a->SetItem(i, i * 0.5 - 7);
                         return a;
                     },
                     [] { return std::make_unique<TDoubleAr>(1); }});
    cases.push_back({"TSingleAr.bin",
                     [] {
                         auto a = std::make_unique<TSingleAr>(3);
                         FillVector(*a, {0.1f, -3.5f, 0.0f});
                         return a;
                     },
                     [] { return std::make_unique<TSingleAr>(1); }});
    cases.push_back({"TLongintAr.bin",
                     [] {
                         auto a = std::make_unique<TLongintAr>(4);
                         // The largest and the smallest 32-bit value check that the sign survives
                         // storing.
                         FillVector(*a, {0, -1, 2147483647, std::numeric_limits<int32_t>::min()});
                         return a;
                     },
                     [] { return std::make_unique<TLongintAr>(9); }});
    cases.push_back({"TLongWordAr.bin",
                     [] {
                         auto a = std::make_unique<TLongWordAr>(2);
                         // Element 0 is never written and has to be stored as zero.
                         a->SetItem(1, 4294967295u);
                         return a;
                     },
                     [] { return std::make_unique<TLongWordAr>(1); }});
    cases.push_back({"TByteAr.bin",
                     [] {
                         auto a = std::make_unique<TByteAr>(3);
                         a->SetItem(0, 1);
                         a->SetItem(1, 255);
                         return a;
                     },
                     [] { return std::make_unique<TByteAr>(1); }});
    cases.push_back({"TPointAr.bin",
                     [] {
                         auto a = std::make_unique<TPointAr>(1);
                         FillVector(*a, {TPoint{1, 2}, TPoint{-3, 2147483647}});
                         return a;
                     },
                     [] { return std::make_unique<TPointAr>(1); }});
    cases.push_back({"TByteMat.bin",
                     [] {
                         auto m = std::make_unique<TByteMat>(2, 3);
                         for (int i = 0; i < 6; ++i) m->SetItem(i / 3, i % 3, uint8_t(i * 40));
                         return m;
                     },
                     [] { return std::make_unique<TByteMat>(5, 5); }});
    cases.push_back({"TByteMat40000.bin",
                     [] {
                         // 40000 is above 32767, so this column count needs the 4-byte integer
                         // form.
                         auto m = std::make_unique<TByteMat>(1, 40000);
                         for (int i = 0; i < 40000; ++i) m->SetItem(0, i, uint8_t(i % 251));
                         return m;
                     },
                     [] { return std::make_unique<TByteMat>(1, 1); }});
    cases.push_back({"TWordMat.bin",
                     [] {
                         // Starts as one cell and grows to 2 x 2 through the writes; the stored
                         // bytes must not depend on how the shape came about.
                         auto m = std::make_unique<TWordMat>(1, 1);
                         m->SetItem(0, 1, 65535);
                         m->SetItem(1, 0, 1);
                         m->SetItem(1, 1, 256);
                         return m;
                     },
                     [] { return std::make_unique<TWordMat>(1, 1); }});
    cases.push_back({"TLongWordMat.bin",
                     [] {
                         auto m = std::make_unique<TLongWordMat>(1, 2);
                         m->SetItem(0, 0, 7);
                         m->SetItem(0, 1, 4000000000u);
                         return m;
                     },
                     [] { return std::make_unique<TLongWordMat>(1, 1); }});
    cases.push_back({"TSingleMat.bin",
                     [] {
                         auto m = std::make_unique<TSingleMat>(2, 2);
                         m->SetItem(0, 0, 0.25f);
                         m->SetItem(0, 1, -1.0f);
                         m->SetItem(1, 1, 1e30f);
                         return m;
                     },
                     [] { return std::make_unique<TSingleMat>(1, 1); }});
    cases.push_back({"TDoubleMat.bin",
                     [] {
                         auto m = std::make_unique<TDoubleMat>(2, 3);
                         const double v[] = {1, 2, 3, -4, 0, 0.1};
                         // The flat index is split into row i / 3 and column i % 3, so the values
                         // run through the matrix row by row.
                         for (int i = 0; i < 6; ++i) m->SetItem(i / 3, i % 3, v[i]);
                         return m;
                     },
                     [] { return std::make_unique<TDoubleMat>(3, 1); }});
    cases.push_back({"TDouble3dMat.bin",
                     [] {
                         auto m = std::make_unique<TDouble3dMat>(2, 1, 2);
                         m->SetItem(0, 0, 0, 1.0);
                         m->SetItem(0, 0, 1, -0.5);
                         // Element (1, 0, 1) is left out on purpose and is expected as zero.
                         m->SetItem(1, 0, 0, 3.25);
                         return m;
                     },
                     [] { return std::make_unique<TDouble3dMat>(1, 1, 1); }});
    // Nothing is stored but the three sizes. The blank one has eight elements, which the load must
    // give up.
    cases.push_back({"TDouble3dMatEmpty.bin", [] { return std::make_unique<TDouble3dMat>(0, 3, 4); },
                     [] { return std::make_unique<TDouble3dMat>(2, 2, 2); }});
    return cases;
}

}  // namespace

TEST(DynamicArraysStream, StoredFormEqualsFreePascalReferenceAndReadsBack)
{
    for (const TRefCase& c : ReferenceCases()) {
        SCOPED_TRACE(c.file);
        const QByteArray ref = ReadReference(QLatin1String(c.file));
        // Ends the test here if the reference could not be read, instead of reporting every byte
        // as a difference.
        ASSERT_FALSE(ref.isEmpty());
        auto obj = c.make();
        EXPECT_EQ(OwnerStream(*obj).toHex(' '), ref.toHex(' '));
        auto back = c.blank();
        LoadOwnerStream(ref, *back);
        // The loaded object is written again and compared as bytes, which covers class, shape and
        // elements in one step. Hex text makes a difference easy to find.
        EXPECT_EQ(OwnerStream(*back).toHex(' '), ref.toHex(' '));
    }
}

TEST(DynamicArraysStream, StoredShapeWinsAndClassMustMatch)
{
    TDoubleAr a24(24);
    for (int i = 0; i < 24; ++i) a24.SetItem(i, i + 0.5);
    const QByteArray bytes = Payload(a24);
    TDoubleAr a12(12);
    TMemoryStream s(bytes);
    a12.LoadFromStream(s);
    // The count in the stream replaces the 12 of the target, so the caller need not know the size
    // beforehand.
    EXPECT_EQ(a12.Count(), 24);
    EXPECT_EQ(a12[23], 23.5);

    TLongintAr l(3);
    l.Fill(4);
    // Reading moves the position, so every attempt gets a stream of its own over the same bytes.
    TMemoryStream s2(bytes);
    ExpectThrowMessage<EStContainerError>([&] { l.LoadFromStream(s2); },
                                          "Class name on stream differs from object's class");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l[0], 0);  // a failed read leaves the vector cleared

    TDoubleMat m(2, 2);
    TMemoryStream s3(bytes);
    EXPECT_THROW(m.LoadFromStream(s3), EStContainerError);  // a vector is no matrix
}

TEST(DynamicArraysStream, WritingGrowsTheTargetOnceAndTrimsIt)
{
    TDoubleAr a(1000);
    TMemoryStream s;
    // Four bytes in front make sure that the vector is written at the current position and not at
    // the start.
    s.WriteBuffer("head", 4);
    a.StoreToStream(s);
    // Storage reserved for the data must not be left over: the stream ends where the writing
    // ended.
    EXPECT_EQ(s.Size(), s.Position());
    // The parts are: 4 for "head", 2 for the tag and length of the class name, 9 for the name, 3
    // for the count (1000 needs two bytes and a tag), 2 for the element size, 1 for the flag, 1
    // for the binary tag, 4 for the block size and 1000 * 8 for the data.
    EXPECT_EQ(s.Size(), 4 + 2 + 9 + 3 + 2 + 1 + 1 + 4 + 8000);
}

// Damaged payloads of a TDoubleAr of 2 elements: each must fail with a clear error,
// allocate nothing of the stored size, and leave the vector cleared in its own shape.
TEST(DynamicArraysStream, DamagedStreamsFailCleanly)
{
    // 06 09 "TDoubleAr" | count | elsize | flag | 0a size | data
    const QByteArray name = QByteArray::fromHex("0609") + "TDoubleAr";
    // Sixteen bytes are exactly the two doubles of an undamaged vector, so a case fails through
    // its changed field alone.
    const QByteArray data(16, '\x11');
    // Puts the fields together in stored order. Each is given in hex with its tag, and numbers
    // have their low byte first.
    auto payload = [&](const char* count, const char* elSize, const char* flag, const char* size,
                       const QByteArray& body) {
        return name + QByteArray::fromHex(count) + QByteArray::fromHex(elSize) + QByteArray::fromHex(flag) +
               QByteArray::fromHex(size) + body;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    // Most entries agree in all fields but one, so that each check is met on its own. Element size
    // 4 comes with a count of 4 and a block of 16 bytes, which fits. The count of 0x100000 fits
    // its block size of 0x800000, so only the amount of data left can expose it. The huge count of
    // 0x40000000 times 8 is 2^33, which would wrap to the stored size 0 in 32 bits, so the count
    // has to be checked before the product is used.
    const Case cases[] = {
        {"count 0", payload("0200", "0208", "09", "0a00000000", {}), "below 1"},
        {"negative count", payload("02ff", "0208", "09", "0af8ffffff", data), "below 1"},
        {"huge count", payload("0400000040", "0208", "09", "0a00000000", data), "Bad size parameter"},
        {"count beyond the data", payload("0400001000", "0208", "09", "0a00008000", data), "exceeds the data left"},
        {"element size 4", payload("0204", "0204", "09", "0a10000000", data), "element size 4"},
        {"element size 0", payload("0202", "0200", "09", "0a00000000", data), "element size 0"},
        {"block size differs", payload("0202", "0208", "09", "0a08000000", data), "does not match"},
        {"data cut short", payload("0202", "0208", "09", "0a10000000", data.left(9)), "exceeds the data left"},
        {"not storable", payload("0202", "0208", "08", "0a10000000", data), "LoadData property is unassigned"},
        {"no binary tag", payload("0202", "0208", "09", "0110000000", data), "Invalid property value"},
        {"unknown class", QByteArray::fromHex("0605") + "TFooX" + QByteArray::fromHex("0202"),
         "Container class name TFooX read from stream is unregistered"},
        {"ancestor that is no vector", QByteArray::fromHex("060a") + "TDoubleMat" + QByteArray::fromHex("0202"),
         "Class name on stream differs"},
        {"truncated header", name + QByteArray::fromHex("02"), "Stream read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoubleAr a(2);
        // Filled with 5.0 so that the zero expected after the failed load shows a real clearing.
        // The count of 2 shows that the damaged count was not taken over.
        a.Fill(5.0);
        TMemoryStream s(c.bytes);
        try {
            a.LoadFromStream(s);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            // The message is checked too, because a load that failed for another reason would
            // otherwise pass.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.Message().toStdString();
        }
        EXPECT_EQ(a.Count(), 2);
        EXPECT_EQ(a[0], 0.0);
    }
}

TEST(DynamicArraysStream, DamagedMatrixAnd3dStreamsFailCleanly)
{
    const QByteArray name = QByteArray::fromHex("060a") + "TDoubleMat";
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    // The layout is that of a vector with rows and columns in place of the count; fromHex skips
    // the spaces. 65536 columns of 8 bytes fit the stored block size 0x80000, so only the data
    // left gives them away. 65536 x 65536 cells would wrap to 0 in 32 bits and fit the stored size
    // 0, so the shape itself must be refused.
    const Case matCases[] = {
        {"rows 0", name + QByteArray::fromHex("0200 0201 0208 09 0a00000000"), "below 1"},
        {"cols beyond the data", name + QByteArray::fromHex("0201 0400000100 0208 09 0a00000800"),
         "exceeds the data left"},
        {"shape beyond 2 GB", name + QByteArray::fromHex("0400000100 0400000100 0208 09 0a00000000"),
         "Bad size parameter"},
        {"element size 4", name + QByteArray::fromHex("0201 0201 0204 09 0a04000000 00000000"), "element size 4"},
    };
    for (const Case& c : matCases) {
        SCOPED_TRACE(c.what);
        TDoubleMat m(2, 2);
        m.Fill(1.0);
        TMemoryStream s(c.bytes);
        try {
            m.LoadFromStream(s);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.Message().toStdString();
        }
        // The matrix keeps its own 2 x 2 shape and loses its ones, as the vectors do after a
        // failed load.
        EXPECT_EQ(m.Rows(), 2u);
        EXPECT_EQ(m(1, 1), 0.0);
    }

    const QByteArray name3 = QByteArray::fromHex("060c") + "TDouble3dMat";
    // This class stores three sizes and then every element with its own tag, without element size,
    // flag or block. The second case claims 1024 * 1024 * 1 elements with a single one following,
    // so the sizes have to be held against the data left. The third has a string where a number
    // belongs.
    const Case cases3[] = {
        {"negative size", name3 + QByteArray::fromHex("02ff 0201 0201"), "negative"},
        {"sizes beyond the data", name3 + QByteArray::fromHex("0300 04 0300 04 0201 02 00"), "exceeds the data left"},
        {"element not a number", name3 + QByteArray::fromHex("0201 0201 0201 0600"), "Invalid property value"},
    };
    for (const Case& c : cases3) {
        SCOPED_TRACE(c.what);
        TDouble3dMat m(1, 1, 1);
        TMemoryStream s(c.bytes);
        try {
            m.LoadFromStream(s);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.Message().toStdString();
        }
    }
    // Elements written with an integer tag are accepted.
    TDouble3dMat m(1, 1, 1);
    // The sizes are 1, 1 and 2. The two elements follow as one-byte integers, 3 and fe, which is
    // -2 when read as signed, and both are turned into doubles.
    TMemoryStream s(name3 + QByteArray::fromHex("0201 0201 0202 0203 02fe"));
    m.LoadFromStream(s);
    EXPECT_EQ(m.Dim2(), 2);
    EXPECT_EQ(m.GetItem(0, 0, 0), 3.0);
    EXPECT_EQ(m.GetItem(0, 0, 1), -2.0);
}
