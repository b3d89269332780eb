/*
 * Computes normals, unit vectors and great-circle distances, answering with UndefinedHue-based
 * marks where no direction or no second point exists.
 */
#include "foundation/QelTypes.h"

#include <cmath>
#include <numbers>

namespace kx {

TFloatPoint TFloatPoint::NormalVector() const
{
    const double len = std::sqrt(x * x + y * y);
    // Only an exact zero is caught, since the division below would give NaN.
    if (len == 0)
        return {UndefinedHue, UndefinedHue};
    return {-y / len, x / len};
}

TFloatPoint TFloatPoint::UnitVector() const
{
    const double len = std::sqrt(x * x + y * y);
    if (len == 0)
        return {UndefinedHue, UndefinedHue};
    return {x / len, y / len};
}

double TGP::DistanceTo(const TGP* gp) const
{
    if (!gp)
        return -UndefinedHue;
    constexpr double rad = std::numbers::pi / 180.0;
    const double lat1 = FLat * rad;
    const double lat2 = gp->FLat * rad;
    const double dLat = (FLat - gp->FLat) * rad;
    const double dLng = (FLng - gp->FLng) * rad;
    const double sLat = std::sin(dLat / 2);
    const double sLng = std::sin(dLng / 2);
    // Two equator points 90 degrees apart give a = 0.5, c = pi/2 and about 10007.5 km.
    const double a = sLat * sLat + sLng * sLng * std::cos(lat1) * std::cos(lat2);
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    return EarthRadiusKm * c;
}

}  // namespace kx
