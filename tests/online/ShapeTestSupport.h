// Small helpers of the shape-file tests: record bytes built field by field, and
// outside programs run to completion.
#pragma once

#include "online/shapes/ShapeFileContainer.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace kx::shapetest {

// Bytes of a file in the making, each field in its stated byte order.
class Bytes {
public:
    Bytes& le32(int32_t v)
    {
        for (int i = 0; i < 4; ++i) B += char(uint32_t(v) >> (8 * i));
        return *this;
    }
    Bytes& be32(int32_t v)
    {
        for (int i = 3; i >= 0; --i) B += char(uint32_t(v) >> (8 * i));
        return *this;
    }
    Bytes& d(double v)
    {
        const auto bits = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) B += char(bits >> (8 * i));
        return *this;
    }
    Bytes& box(double x0, double y0, double x1, double y1) { return d(x0).d(y0).d(x1).d(y1); }
    Bytes& raw(const QByteArray& b)
    {
        B += b;
        return *this;
    }
    QByteArray B;
};

// Runs a program and gives its standard output; a failure to start or a non-zero
// exit fails the calling test with the program's error output.
inline QString RunTool(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(test::WaitLimitMs);
    const bool good = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = good;
    if (!good)
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " failed: "
                      << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void WriteAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline int32_t BE32At(const QByteArray& b, qsizetype at) { return shapeio::Int32BE(reinterpret_cast<const uint8_t*>(b.constData() + at)); }
inline int32_t LE32At(const QByteArray& b, qsizetype at) { return shapeio::Int32LE(reinterpret_cast<const uint8_t*>(b.constData() + at)); }
inline double DoubleAt(const QByteArray& b, qsizetype at) { return shapeio::DoubleLE(reinterpret_cast<const uint8_t*>(b.constData() + at)); }

// A closed square ring, clockwise (an outer ring) unless ccw.
inline std::vector<TShapeDoublePoint> Square(double x0, double y0, double side, bool ccw = false)
{
    std::vector<TShapeDoublePoint> r{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}};
    if (ccw) std::reverse(r.begin(), r.end());
    return r;
}

}  // namespace kx::shapetest
