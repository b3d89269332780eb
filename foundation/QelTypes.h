// Small value types shared across the program: plane points and vectors, the
// geographic point with its great-circle distance.
#pragma once

#include "foundation/QELUtils.h"  // UndefinedHue, which also marks undefined vectors

#include <vector>

namespace kx {

// The earth's mean radius of the distance formula, in kilometres.
inline constexpr double EarthRadiusKm = 6371.0;

struct TFloatPoint {
    double x = 0;
    double y = 0;

    static constexpr TFloatPoint Create(double ax, double ay) { return TFloatPoint{ax, ay}; }
    // (-y, x) / length; both components UndefinedHue for the zero vector.
    TFloatPoint NormalVector() const;
    // (x, y) / length; both components UndefinedHue for the zero vector.
    TFloatPoint UnitVector() const;

    friend constexpr TFloatPoint operator+(TFloatPoint a, TFloatPoint b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr bool operator==(TFloatPoint a, TFloatPoint b) { return a.x == b.x && a.y == b.y; }
    friend constexpr TFloatPoint operator*(TFloatPoint a, double f) { return {a.x * f, a.y * f}; }
    friend constexpr TFloatPoint operator*(double f, TFloatPoint a) { return {a.x * f, a.y * f}; }
};

// A longitude and latitude in degrees; 16 bytes, readable as X (= Lng), Y (= Lat).
struct TGeoPoint {
    double Lng = 0;
    double Lat = 0;

    double X() const { return Lng; }
    double Y() const { return Lat; }
    TFloatPoint FP() const { return {Lng, Lat}; }

    friend constexpr bool operator==(const TGeoPoint&, const TGeoPoint&) = default;
};
static_assert(sizeof(TGeoPoint) == 16);

using TGeoArray = std::vector<TGeoPoint>;
using TDoubleDynMatrix = std::vector<std::vector<double>>;

// A geographic point held by data items. Streamed properties, in this order:
// "Lng" and "Lat"; GP, x and y are views of the same two fields and not stored.
class TGP {
public:
    TGP() = default;
    explicit TGP(const TGeoPoint& gp) : FLat(gp.Lat), FLng(gp.Lng) {}
    TGP(double lng, double lat) : FLat(lat), FLng(lng) {}

    double Lng() const { return FLng; }
    void SetLng(double value) { FLng = value; }
    double Lat() const { return FLat; }
    void SetLat(double value) { FLat = value; }
    double x() const { return FLng; }
    void Setx(double value) { FLng = value; }
    double y() const { return FLat; }
    void Sety(double value) { FLat = value; }
    TGeoPoint GP() const { return {FLng, FLat}; }
    void SetGP(const TGeoPoint& gp)
    {
        FLng = gp.Lng;
        FLat = gp.Lat;
    }

    // Copies the point into another TGP.
    void AssignTo(TGP& dest) const { dest.SetGP(GP()); }
    void Assign(const TGP& source) { SetGP(source.GP()); }

    // Great-circle distance in km on a sphere of radius 6371 km (haversine);
    // -UndefinedHue when gp is absent.
    double DistanceTo(const TGP* gp) const;

private:
    double FLat = 0;
    double FLng = 0;
};

}  // namespace kx
