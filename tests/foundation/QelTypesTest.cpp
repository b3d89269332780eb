#include "foundation/QELCollections.h"
#include "foundation/QelTypes.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace kx {
namespace {

// Distance on the sphere by the angle between the two position vectors.
double SphereDistance(double lng1, double lat1, double lng2, double lat2)
{
    constexpr double rad = std::numbers::pi / 180;
    auto v = [&](double lng, double lat) {
        return std::array<double, 3>{std::cos(lat * rad) * std::cos(lng * rad), std::cos(lat * rad) * std::sin(lng * rad),
                                     std::sin(lat * rad)};
    };
    const auto a = v(lng1, lat1);
    const auto b = v(lng2, lat2);
    const double cx = a[1] * b[2] - a[2] * b[1];
    const double cy = a[2] * b[0] - a[0] * b[2];
    const double cz = a[0] * b[1] - a[1] * b[0];
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return 6371.0 * std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
}

TEST(QelTypesTest, DistanceAgreesWithASphereOf6371Km)
{
    const TGP origin(0, 0);
    EXPECT_EQ(origin.DistanceTo(&origin), 0);
    const TGP north(0, 1);
    EXPECT_NEAR(origin.DistanceTo(&north), 111.19, 0.005);
    EXPECT_NEAR(origin.DistanceTo(&north), 6371 * std::numbers::pi / 180, 1e-9);
    EXPECT_EQ(origin.DistanceTo(nullptr), -9.999999933815813E+36);
    const TGP antipode(180, 0);
    EXPECT_NEAR(origin.DistanceTo(&antipode), 6371 * std::numbers::pi, 1e-6);
    // Copenhagen to Sydney.
    const TGP cph(12.5683, 55.6761);
    const TGP syd(151.2093, -33.8688);
    EXPECT_NEAR(cph.DistanceTo(&syd), SphereDistance(12.5683, 55.6761, 151.2093, -33.8688), 1e-6);

    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> lng(-180, 180);
    std::uniform_real_distribution<double> lat(-90, 90);
    for (int i = 0; i < 10000; ++i) {
        const TGP a(lng(rng), lat(rng));
        const TGP b(lng(rng), lat(rng));
        const double d = a.DistanceTo(&b);
        ASSERT_NEAR(d, SphereDistance(a.Lng(), a.Lat(), b.Lng(), b.Lat()), 1e-6);
        ASSERT_NEAR(d, b.DistanceTo(&a), 1e-9);
    }
}

TEST(QelTypesTest, PointViewsAndVectors)
{
    TGP p;
    EXPECT_EQ(p.GP(), (TGeoPoint{0, 0}));
    p.SetGP(TGeoPoint{10.5, 55.25});
    EXPECT_EQ(p.Lng(), 10.5);
    EXPECT_EQ(p.x(), 10.5);
    EXPECT_EQ(p.y(), 55.25);
    EXPECT_EQ(p.GP().FP(), TFloatPoint::Create(10.5, 55.25));
    TGP q;
    p.AssignTo(q);
    EXPECT_EQ(q.GP(), p.GP());

    const TFloatPoint v = TFloatPoint::Create(3, 4);
    EXPECT_EQ(v.UnitVector(), TFloatPoint::Create(0.6, 0.8));
    EXPECT_EQ(v.NormalVector(), TFloatPoint::Create(-0.8, 0.6));
    EXPECT_EQ(TFloatPoint{}.UnitVector(), TFloatPoint::Create(UndefinedHue, UndefinedHue));
    EXPECT_EQ(TFloatPoint{}.NormalVector(), TFloatPoint::Create(UndefinedHue, UndefinedHue));
    EXPECT_EQ(v + v, 2.0 * v);
    EXPECT_EQ(v * 0.5, TFloatPoint::Create(1.5, 2));
}

TEST(QelTypesTest, IntegerCollection)
{
    TIntegerCollection c;
    EXPECT_EQ(c.IndexOf(5), -1);
    c.AddInteger(7);
    c.AddInteger(5);
    c.AddInteger(5);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.IndexOf(5), 1);
    EXPECT_EQ(c.Value(2), 5);
    EXPECT_EQ(c.Items(0)->Value(), 7);
    EXPECT_THROW(c.Items(3), EListError);
    EXPECT_THROW(c.Value(-1), EListError);

    TIntegerCollection copy;
    copy.AddInteger(1);
    copy.Assign(c);
    ASSERT_EQ(copy.Count(), 3);
    copy.Items(0)->SetValue(9);
    EXPECT_EQ(c.Value(0), 7);  // the copy owns its own items
    TIntegerCollectionItem item;
    c.Items(1)->AssignTo(item);
    EXPECT_EQ(item.Value(), 5);
}

}  // namespace
}  // namespace kx
