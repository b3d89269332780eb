/*
 * Keeps an electrolyser's entries, checks them and writes them out as formula texts for a power
 * curve. GenerateStdPowerCurve runs GetStatus first, then StdPowerCurve builds three rows, with
 * HydrogenText supplying the hydrogen, oxygen and water cells, and an owner that implements
 * IUnitPartOwner takes the result. PopulatePowercurvesGraphData works in the other direction and
 * reads calculated cells back from the owner. Carriers are held as ids and looked up through
 * GetFuelDataCalc when needed, with a null result handled at each place. Most setters share the
 * flag FLchanged.
 */
#include "units/ElectrolyzerData.h"

#include "document/KVBaseData.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TElectrolyzerData, TPersistent)

void TElectrolyzerData::DeclareProperties(TPropertyDecl<TElectrolyzerData>& p)
{
    using T = TElectrolyzerData;
    p.Prop("ElecToHydrogenEff", &T::FElecToHydrogenEff, &T::SetElecToHydrogenEff);
    p.Prop("ElectricCapacity", &T::FElectricCapacity, &T::SetElectricCapacity);
    p.Prop("ElectrolyzerType", &T::FElectrolyzerType, &T::SetElectrolyzerType);
    p.Prop("HeatOutPutStr", &T::FHeatOutPutStr, &T::SetHeatOutPutStr);
    p.Prop("HeatOutputChecked", &T::FHeatOutputChecked, &T::SetHeatOutputChecked);
    p.Prop("HydrogenOutputUID", &T::FHydrogenOutputUID, &T::SetHydrogenOutputUID);
    p.Prop("MinimalElecLoad", &T::FMinimalElecLoad, &T::SetMinimalElecLoad);
    p.Prop("MinimalElecLoadChecked", &T::FMinimalElecLoadChecked, &T::SetMinimalElecLoadChecked);
    p.Prop("OxygenOutputChecked", &T::FOxygenOutputChecked, &T::SetOxygenOutputChecked);
    p.Prop("OxygenOutputID", &T::FOxygenOutputID, &T::SetOxygenOutputID);
    p.Prop("WaterInputChecked", &T::FWaterInputChecked, &T::SetWaterInputChecked);
    p.Prop("WaterInputID", &T::FWaterInputID, &T::SetWaterInputID);
    p.Prop("ElectricityInputID", &T::FElectricityInputID, &T::SetElectricityInputID);
    // The two unit texts are declared by field alone and take no part in the change flag.
    p.Prop("ElecCapUnitStr", &T::FElecCapUnitStr);
    p.Prop("HeatOutputID", &T::FHeatOutputID, &T::SetHeatOutputID);
    p.Prop("HeatCapUnitStr", &T::FHeatCapUnitStr);
}

namespace {
// Stores a differing value and marks the part; a NaN always differs.
template <class V>
void StoreElectrolyzerValue(V& Field, const V& Value, bool& Changed)
{
    // An equal value leaves Changed as it was. The flag is raised here but never lowered, so one
    // flag can gather the changes of many setters until SetLchanged resets it.
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}

// A number inside a formula text, in the stored form of formulas (TAB as decimal
// mark), so that the project reads the same under every locale.
QString ElectrolyzerNumber(double Value)
{
    // With the invariant settings 0.65 is first written with a point, whatever the locale, and the
    // point then becomes a TAB between 0 and 65.
    return FloatToStr(Value, TFormatSettings::Invariant()).replace(QLatin1Char('.'), QLatin1Char('\t'));
}
QString ElectrolyzerFixed(double Value, int Precision, int Digits)
{
    // Gives a fixed number of decimals: 7.937271789172884 with precision 4 and 3 digits becomes
    // 7.937, with the TAB in place of the point.
    return FloatToStrF(Value, ffFixed, Precision, Digits, TFormatSettings::Invariant())
        .replace(QLatin1Char('.'), QLatin1Char('\t'));
}
}  // namespace

void TElectrolyzerData::SetElecToHydrogenEff(double Value)
{
    // The helper needs a flag to raise; a local one is passed so that FLchanged keeps its value.
    bool ignored = false;
    StoreElectrolyzerValue(FElecToHydrogenEff, Value, ignored);
}
void TElectrolyzerData::SetElectricCapacity(const QString& Value)
{
    StoreElectrolyzerValue(FElectricCapacity, Value, FLchanged);
}
void TElectrolyzerData::SetElectrolyzerType(TElectrolyzerType Value)
{
    StoreElectrolyzerValue(FElectrolyzerType, Value, FLchanged);
}
void TElectrolyzerData::SetHeatOutPutStr(const QString& Value)
{
    StoreElectrolyzerValue(FHeatOutPutStr, Value, FLchanged);
}
void TElectrolyzerData::SetHydrogenOutputUID(uint32_t Value)
{
    StoreElectrolyzerValue(FHydrogenOutputUID, Value, FLchanged);
}
void TElectrolyzerData::SetMinimalElecLoad(double Value)
{
    StoreElectrolyzerValue(FMinimalElecLoad, Value, FLchanged);
}
void TElectrolyzerData::SetMinimalElecLoadChecked(bool Value)
{
    StoreElectrolyzerValue(FMinimalElecLoadChecked, Value, FLchanged);
}
void TElectrolyzerData::SetOxygenOutputChecked(bool Value)
{
    StoreElectrolyzerValue(FOxygenOutputChecked, Value, FLchanged);
}
void TElectrolyzerData::SetOxygenOutputID(uint32_t Value)
{
    StoreElectrolyzerValue(FOxygenOutputID, Value, FLchanged);
}
void TElectrolyzerData::SetWaterInputChecked(bool Value)
{
    StoreElectrolyzerValue(FWaterInputChecked, Value, FLchanged);
}
void TElectrolyzerData::SetWaterInputID(uint32_t Value)
{
    StoreElectrolyzerValue(FWaterInputID, Value, FLchanged);
}
void TElectrolyzerData::SetElectricityInputID(uint32_t Value)
{
    StoreElectrolyzerValue(FElectricityInputID, Value, FLchanged);
}
void TElectrolyzerData::SetHeatOutputID(uint32_t Value)
{
    StoreElectrolyzerValue(FHeatOutputID, Value, FLchanged);
}

void TElectrolyzerData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TElectrolyzerData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // The owner pointer is copied too, so errors and curves of the copy go to the source's owner
    // until SetDataOwner names another. The fields are written directly, which leaves the
    // FLchanged of the destination alone.
    d->FDataOwner = FDataOwner;
    d->FElectrolyzerType = FElectrolyzerType;
    d->FHydrogenOutputUID = FHydrogenOutputUID;
    d->FWaterInputID = FWaterInputID;
    d->FWaterInputChecked = FWaterInputChecked;
    d->FOxygenOutputID = FOxygenOutputID;
    d->FOxygenOutputChecked = FOxygenOutputChecked;
    d->FElectricCapacity = FElectricCapacity;
    d->FElecToHydrogenEff = FElecToHydrogenEff;
    d->FHeatOutputChecked = FHeatOutputChecked;
    d->FMinimalElecLoad = FMinimalElecLoad;
    d->FMinimalElecLoadChecked = FMinimalElecLoadChecked;
    d->FElectricityInputID = FElectricityInputID;
    d->FHeatOutputID = FHeatOutputID;
}

int32_t TElectrolyzerData::GetStatus()
{
    int32_t result = 0;
    // Records a failure and lets the checks go on, so the user sees all problems in one run.
    // Without an owner the text is dropped, but the result is still 1.
    const auto fail = [this, &result](const QString& Text) {
        if (FDataOwner) FDataOwner->ErrorlistAdd(FDataOwner->GetDataName(), Text);
        result = 1;
    };
    QString capacity = FElectricCapacity;
    // The stored TAB has to become the decimal separator of the current settings before parsing:
    // 12 TAB 5 is read as 12,5 where the comma is the separator.
    capacity.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
    double ignored = 0;
    if (!TryStrToFloat(capacity, ignored)) fail(QStringLiteral("Electric capacity not valid"));
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    // Without a fuels object no id counts as known, so the hydrogen check, which always runs,
    // fails. Water and oxygen are looked up just when their boxes are ticked.
    const auto known = [fuels](uint32_t Id) { return fuels && fuels->UIDToNdx(Id) != -1; };
    if (!known(FHydrogenOutputUID)) fail(QStringLiteral("Hydrogen output not selected"));
    if (FWaterInputChecked && !known(FWaterInputID)) fail(QStringLiteral(" Water input checked but no fuel selected"));
    if (FOxygenOutputChecked && !known(FOxygenOutputID))
        fail(QStringLiteral("Oxygen output checked but no fuel selected"));
    return result;
}

// Builds one cell as formula text. For an alkaline unit at 65 percent, with points for the TABs,
// row 0 gives PMax*0.65 and row 1 gives PMax*0.65*0.25*1.05, so a PMax of 10 yields 6.5 and
// 1.70625. A polymer unit uses 0.27 and 1.15 in row 1.
QString TElectrolyzerData::HydrogenText(int32_t Row, THydrogenKind Kind) const
{
    const bool alkaline = FElectrolyzerType == eltAlkaline;
    const QString base = QStringLiteral("PMax*") + ElectrolyzerNumber(FElecToHydrogenEff / 100);
    QString text;
    if (Row == 0)
        text = base;
    else if (Row == 1)
        text = base + QLatin1Char('*') + ElectrolyzerNumber(alkaline ? 0.25 : 0.27) + QLatin1Char('*') +
               ElectrolyzerNumber(alkaline ? 1.05 : 1.15);
    else
        text = FMinimalElecLoad > 0 ? ElectrolyzerNumber(FMinimalElecLoad) : base;
    // Oxygen and water are derived from the hydrogen energy: divided by the thermal value of
    // hydrogen, then multiplied by the mass ratio. With a thermal value of 40, full-load oxygen
    // reads (PMax*0.65)/40.00000*7.937. The brackets keep the hydrogen formula together as one
    // dividend.
    if (Kind != THydrogenKind::Hydrogen) {
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        const TFuels* hydrogen = fuels ? fuels->GetDataUID(FHydrogenOutputUID) : nullptr;
        // The thermal value becomes the divisor, so a known hydrogen carrier is a precondition; on
        // the way through GenerateStdPowerCurve, GetStatus has checked it.
        const double thermal = hydrogen ? hydrogen->GetThermalValue() : 0;
        const double ratio = Kind == THydrogenKind::Oxygen ? CalcO2Out() : CalcWaterIn();
        text = QLatin1Char('(') + text + QStringLiteral(")/") + ElectrolyzerFixed(thermal, 10, 5) + QLatin1Char('*') +
               ElectrolyzerFixed(ratio, 4, 3);
        // A capacity in MW is brought to kW by the factor 1000; any other unit text adds no
        // factor.
        if (FElecCapUnitStr == QLatin1String("MW")) text += QStringLiteral("*1000");
    }
    // Every text built above is a product, so the appended factor makes the whole cell 0: at
    // minimal load electricity is used but no hydrogen, oxygen or water flow results.
    if (Row == 2) text += QStringLiteral("*0");
    return text;
}

// Every row gets its entries in the same order (electricity, hydrogen, then heat, water and oxygen
// if ticked), so the three rows have matching columns. The id lists at the end follow the same
// ticks and must be kept in step with them.
TGeneratedPowerCurve TElectrolyzerData::StdPowerCurve() const
{
    const bool alkaline = FElectrolyzerType == eltAlkaline;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const auto fuelName = [fuels](uint32_t Id) { return fuels ? fuels->UidToDataName(Id) : QString(); };
    const auto perHour = [fuels](uint32_t Id) {
        const TFuels* f = fuels ? fuels->GetDataUID(Id) : nullptr;
        return (f ? f->GetUnitName() : QString()) + QStringLiteral("/h");
    };

    TGeneratedPowerCurve curve;
    for (int32_t r = 0; r < 3; ++r) {
        TGeneratedPowerCurveRow row;

        TGeneratedPowerCurveEntry elec{fuelName(FElectricityInputID), true, {}, FElecCapUnitStr, true, false};
        // The electricity cell sets the load of the row. A polymer unit with a PMax of 10 and no
        // minimal load ticked gets 10, 2.7 and 0.4; an alkaline one gets 10, 2.5 and 2.
        if (r == 0)
            elec.ValueEx = QStringLiteral("PMax");
        else if (r == 1)
            elec.ValueEx = QStringLiteral("PMax*") + ElectrolyzerNumber(alkaline ? 0.25 : 0.27);
        else if (FMinimalElecLoadChecked)
            elec.ValueEx = ElectrolyzerNumber(FMinimalElecLoad);
        else
            elec.ValueEx = QStringLiteral("PMax*") + ElectrolyzerNumber(alkaline ? 0.2 : 0.04);
        row.Entries.push_back(elec);

        row.Entries.push_back(
            {fuelName(FHydrogenOutputUID), false, HydrogenText(r, THydrogenKind::Hydrogen), {}, true, true});

        if (FHeatOutputChecked) {
            QString heat = FHeatOutPutStr;
            if (r == 1)
                heat += QLatin1Char('*') + ElectrolyzerNumber(alkaline ? 0.25 : 0.27);
            else if (r == 2 && FMinimalElecLoad > 0)
                heat += QLatin1Char('*') + ElectrolyzerNumber(FMinimalElecLoad);
            row.Entries.push_back({fuelName(FHeatOutputID), false, heat, FHeatCapUnitStr, true, false});
        }
        if (FWaterInputChecked)
            row.Entries.push_back({fuelName(FWaterInputID), true, HydrogenText(r, THydrogenKind::Water),
                                   perHour(FWaterInputID), false, false});
        if (FOxygenOutputChecked)
            row.Entries.push_back({fuelName(FOxygenOutputID), false, HydrogenText(r, THydrogenKind::Oxygen),
                                   perHour(FOxygenOutputID), false, false});
        curve.Rows.push_back(std::move(row));
    }
    curve.FuelInputIDs.push_back(FElectricityInputID);
    if (FWaterInputChecked) curve.FuelInputIDs.push_back(FWaterInputID);
    curve.FuelOutputIDs.push_back(FHydrogenOutputUID);
    if (FHeatOutputChecked) curve.FuelOutputIDs.push_back(FHeatOutputID);
    if (FOxygenOutputChecked) curve.FuelOutputIDs.push_back(FOxygenOutputID);
    return curve;
}

void TElectrolyzerData::GenerateStdPowerCurve()
{
    // On a failed check the owner's present curve stays in place, and the reasons are in its error
    // list.
    if (GetStatus() == 1) return;
    if (auto* owner = dynamic_cast<IUnitPartOwner*>(FDataOwner)) owner->ReplaceFirstStatePowerCurve(StdPowerCurve());
}

void TElectrolyzerData::PopulatePowercurvesGraphData(TGraphResultDefine& APowercurvesGraphData)
{
    TGraphDataSpec& g = *APowercurvesGraphData.FGraphDataSpec;
    TGraphVisSpec& v = *APowercurvesGraphData.FGraphVisualSpec;
    g.FGraphName = QStringLiteral("Efficiency vs Load");
    g.FyAxisUnit = QStringLiteral("Load");
    g.FColNameList << QString();
    g.FSeriesNameList << (FElectrolyzerType == eltAlkaline ? QStringLiteral("Alkaline")
                                                       : QStringLiteral("Polymer electrolyte membrane"))
                  << QStringLiteral("test");

    auto* owner = dynamic_cast<IUnitPartOwner*>(FDataOwner);
    // The units are refreshed before any cell value is read below.
    if (owner) owner->RefreshPowerCurveUnits();
    const int32_t rows = owner ? owner->FirstStatePowerCurveCount() : 0;
    // Series 0 takes the load and series 1 the efficiency. Each has one point more than the curve
    // has rows; point 0 stays at 0, so three rows give four points with the line starting at the
    // origin.
    g.FSeriesDataMat.assign(2, std::vector<double>(size_t(rows) + 1, 0.0));
    if (owner) {
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        const QString elecName = fuels ? fuels->UidToDataName(FElectricityInputID) : QString();
        const QString hydrogenName = fuels ? fuels->UidToDataName(FHydrogenOutputUID) : QString();
        // Full load is the electricity of row 0, taken when that cell has a formula; otherwise
        // pmax is 0 and all loads read 0.
        const double pmax =
            rows > 0 && owner->PowerCurveHasElConFormula(0) ? owner->PowerCurveCellValue(0, elecName, true) : 0;
        // A row without electricity (or a curve without a full load) reads 0 instead
        // of an infinite share.
        for (int32_t i = rows - 1; i >= 0; --i) {
            const double e = owner->PowerCurveCellValue(i, elecName, true);
            const double hy = owner->PowerCurveCellValue(i, hydrogenName, false);
            // With a pmax of 10, a row using 2.5 of electricity for 1.7 of hydrogen is drawn at 25
            // percent load and 68 percent efficiency. Row i goes to point i + 1, behind the
            // origin.
            g.FSeriesDataMat[0][size_t(i) + 1] = pmax != 0 ? e / pmax * 100 : 0;
            g.FSeriesDataMat[1][size_t(i) + 1] = e != 0 ? hy / e * 100 : 0;
        }
    }
    v.FShowLegend = true;
    v.FUseDefault = false;
    v.FShiftYPos = true;
    v.FWidth = 210;
    v.FHeight = 100;
    v.FGraphType = gtLineSeriesXValue;
}

}  // namespace kx
