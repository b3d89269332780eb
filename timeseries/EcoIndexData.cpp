/*
 * Turns the values entered for one index into a dated series of points and decides whether the
 * index may be used. The entered list and the type are the input; CalculateIndexValues rebuilds
 * the calculated list from them, and every change of the input needs a new run before readers see
 * it. GetStatus checks the symbol against the other indexes and, where a module needs it, the
 * calculated value at the start time. Questions about other indexes go through the table of
 * ExtCondServices, whose entries are tested before use because they may be unset.
 */
#include "timeseries/EcoIndexData.h"

#include "platform/stream/TypInfo.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TIndexData, TKVBaseData)

void TIndexData::DeclareProperties(TPropertyDecl<TIndexData>& p)
{
    // The calculated points are not declared here: they are derived and come back with the next
    // CalculateIndexValues.
    p.Prop("IndexType", &TIndexData::FIndexType, &TIndexData::SetIndexType);
    p.Prop("Indexvalues", &TIndexData::FIndexValues);
    p.Prop("Symbol", &TIndexData::FSymbol, &TIndexData::SetSymbol);
}

TIndexData::TIndexData()
{
    const auto& svc = ExtCondServices();
    // With no service wired the plain prefix is taken, which may then be shared by several indexes
    // until GetStatus reports it.
    FSymbol = svc.CreateUniqueSymbol ? svc.CreateUniqueSymbol(QStringLiteral("ln"), 0) : QStringLiteral("ln");
}

TIndexData::~TIndexData() = default;

void TIndexData::SetIndexType(TIndexType Value)
{
    if (Value == FIndexType) return;
    SetCalcChanged(true);
    FIndexType = Value;
    SetUpdateTimeseries(true);
}

void TIndexData::SetIndexvalues(const TTimeValue& Value) { FIndexValues.Assign(Value); }

void TIndexData::SetSymbol(const QString& Value)
{
    if (Value == FSymbol) return;
    FSymbol = Value;
    SetChanged(true);
}

// The calculated points are not copied, so the target keeps its old ones until it is calculated
// itself.
void TIndexData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TIndexData*>(&Dest)) {
        d->FIndexType = FIndexType;
        d->FIndexValues.Assign(FIndexValues);
        d->FSymbol = FSymbol;
    }
    TKVBaseData::AssignTo(Dest);
}

void TIndexData::CalculateIndexValues(TDateTime StartIndexDate, TDateTime EndIndexDate)
{
    // Cleared before the test for entries, so an index whose entries were removed ends with no
    // points instead of stale ones.
    FCalcIndexValues.Clear();
    const int32_t n = FIndexValues.Count();
    // Every type reads the first entered entry: without one there is nothing to index.
    if (n == 0) return;
    const TTimeValueRec F = FIndexValues.At(0);
    const TTimeValueRec L = FIndexValues.At(n - 1);
    // A constant increase uses the first value and no entry dates, so its range stays as
    // requested.
    if (FIndexType != itConstAnnualIncrease) {
        if (F.Time < StartIndexDate) StartIndexDate = F.Time;
        if (L.Time > EndIndexDate) EndIndexDate = L.Time;
    }
    if (StartIndexDate == 0) StartIndexDate = 2;

    // Twelfth root of the yearly factor: for 12 percent about 1.0095 a month, so the points run
    // from 100 to 112 after twelve steps.
    const double monthlyFactor = std::exp(std::log(1 + F.Value / 100) / 12);
    int m = 0;
    TDateTime t = StartIndexDate;
    bool first = true;
    double value = 0;
    do {
        const TDateTime d = DateOf(t);
        switch (FIndexType) {
        case itConstAnnualIncrease:
            value = first ? 100 : value * monthlyFactor;
            m += 1;
            break;
        // The first point is 100 whatever its rate. Later points use the rate one month before
        // their date, or the nearest end entry outside the entered dates. A single entry of 3
        // gives 100, 103, 106.09.
        case itAnnualIncrease: {
            double r;
            if (n == 1 || !(d > F.Time))
                r = F.Value;
            else if (d > L.Time)
                r = L.Value;
            else
                r = FIndexValues.Value(IncMonth(d, -1));
            value = first ? 100 : value * (1 + r / 100);
            m += 12;
            break;
        }
        case itIndex:
            value = FIndexValues.Value(t);
            m += 1;
            break;
        }
        FCalcIndexValues.InsertTimeValue(d, value);
        first = false;
        // Counted from the start, not from the last point, so that a start on the 31st returns to
        // the 31st after a short month. The test follows the first insertion, so there is at least
        // one point even when the end lies before the start.
        t = IncMonth(StartIndexDate, m);
    } while (!(t > EndIndexDate));
}

TStatus TIndexData::GetStatus()
{
    if (TKVBaseData::GetStatus() == stError) return stError;
    for (int i = 0; i < FSymbol.size(); ++i) {
        const QChar c = FSymbol[i];
        // A digit is refused in first place: a1 passes, 1a does not. An empty symbol passes this
        // loop.
        const bool ok = c == QLatin1Char('_') || c.isLetter() || (i > 0 && c.isDigit());
        if (!ok) {
            ErrorlistAdd(GetDataName(), QStringLiteral("Illegal character in symbol"), QString(c));
            return stError;
        }
    }
    const auto& svc = ExtCondServices();
    if (svc.IndexCount && svc.GetIndexData) {
        const int32_t count = svc.IndexCount();
        for (int32_t i = 0; i < count; ++i) {
            const TIndexData* other = svc.GetIndexData(i);
            if (!other) continue;
            // The index meets itself in this list; an entry with its own data name is therefore
            // passed over.
            if (other->FSymbol.compare(FSymbol, Qt::CaseInsensitive) == 0 &&
                other->GetDataName().compare(GetDataName(), Qt::CaseInsensitive) != 0) {
                ErrorlistAdd(GetDataName(), QStringLiteral("Identical symbols not allowed"), FSymbol);
                return stError;
            }
        }
    }
    if (FIndexType == itIndex && svc.InvestOrBudgetModuleSelected && svc.InvestOrBudgetModuleSelected() &&
        svc.IndexValue) {
        const double start = svc.CalcStartTime ? svc.CalcStartTime() : 0;
        if (svc.IndexValue(UniqueID(), start) == 0) {
            ErrorlistAdd(GetDataName(), QStringLiteral("Index must not have have zero value at projects calculation "
                                                       "starttime (extrapolation calculations)"));
            return stError;
        }
    }
    return stOk;
}

}  // namespace kx
