/*
 * Declares the streamed properties of the test classes and fills one item with known values. Each
 * DeclareProperties lists only what its own class adds, so a TRefItem is described by its list
 * together with that of TRefBase. Color and Blob are absent from the lists because the
 * DefineProperties overrides in the header handle them. FillReferenceItem works on a freshly built
 * item: EmptyPower, NoLines and Description are not assigned and keep their initial values.
 */
#include "tests/document/StreamTestClasses.h"

namespace kx::test {

KX_DEFINE_PERSISTENT_CLASS(TRefPoint, TPersistent)
void TRefPoint::DeclareProperties(TPropertyDecl<TRefPoint>& p)
{
    p.Prop("X", &TRefPoint::X);
    p.Prop("Y", &TRefPoint::Y);
    p.Prop("Tag", &TRefPoint::Tag).Default(0);
}

KX_DEFINE_PERSISTENT_CLASS(TRefCurve, TPersistent)
void TRefCurve::DeclareProperties(TPropertyDecl<TRefCurve>& p)
{
    p.Prop("Title", &TRefCurve::Title);
    p.Prop("Points", &TRefCurve::Points);
}

KX_DEFINE_PERSISTENT_CLASS(TRefBase, TPersistent)
void TRefBase::DeclareProperties(TPropertyDecl<TRefBase>& p)
{
    p.Prop("ShowAsTimeSeries", &TRefBase::ShowAsTimeSeries);
    p.Prop("ModifiedTime", &TRefBase::ModifiedTime);
    p.Prop("DataName", &TRefBase::DataName);
    p.Prop("UniqueID", &TRefBase::UniqueID);
    // The default repeats the member's initial value. Free Pascal streaming leaves out a value
    // equal to its default, so a reader then relies on the initialiser; change both together.
    p.Prop("SubDataType", &TRefBase::SubDataType).Default(-1);
    p.Prop("Expanded", &TRefBase::Expanded);
    p.Prop("Description", &TRefBase::Description);
    p.Prop("MiscFlags", &TRefBase::MiscFlags);
    p.Prop("ColorIndex", &TRefBase::ColorIndex);
}

KX_DEFINE_PERSISTENT_CLASS(TRefItem, TRefBase)
void TRefItem::DeclareProperties(TPropertyDecl<TRefItem>& p)
{
    p.Prop("Kind", &TRefItem::Kind).Default(rkBoiler);
    p.Prop("Power", &TRefItem::Power);
    p.Prop("EmptyPower", &TRefItem::EmptyPower);
    p.Prop("Big", &TRefItem::Big);
    p.Prop("Small", &TRefItem::Small);
    p.Prop("Mid", &TRefItem::Mid);
    p.Prop("Lines", &TRefItem::Lines);
    p.Prop("NoLines", &TRefItem::NoLines);
    p.Prop("Curve", &TRefItem::Curve);
    p.Prop("Long", &TRefItem::Long);
    p.Prop("Hidden", &TRefItem::Hidden).Stored(false);
}

void FillReferenceItem(TRefItem& item)
{
    item.ModifiedTime = 45000.25;
    item.DataName = QStringLiteral("Boiler 1");
    item.UniqueID = 123456789;
    item.Expanded = true;
    item.MiscFlags = {rfA, rfC};
    item.ColorIndex = -1;
    item.Color = 0x00FF8040;
    item.Kind = rkHeatPump;
    item.Power = 1.5e6;
    // The cast has to come before the shift: 1 << 40 does not fit a 32-bit int, while the 64-bit
    // result is 1099511627776.
    item.Big = int64_t(1) << 40;
    // -300 is too wide for a signed byte but fits 16 bits; the 100000 below needs more than 16.
    item.Small = -300;
    item.Mid = 100000;
    item.Lines = QStringList{QStringLiteral("first line"), QString()};
    item.Curve.Title = QStringLiteral("Part load");
    TRefPoint& a = item.Curve.Points.Add();
    a.X = 0.25;
    a.Y = -3;
    TRefPoint& b = item.Curve.Points.Add();
    b.X = 1;
    b.Tag = 7;
    // 300 characters are more than a one-byte length can count (255).
    item.Long = QString(300, QLatin1Char('x'));
    item.Hidden = 5;
    // The length is passed explicitly because the data starts with a zero byte, where a C string
    // would end.
    item.Blob.WriteBuffer("\x00\x01\xfe\xff", 4);
}

}  // namespace kx::test
