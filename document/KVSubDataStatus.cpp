// Change flags, status and error/warning collection over a node's subtree.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "platform/rtl/RtlMath.h"
#include "platform/stream/TypInfo.h"

#include <cmath>

namespace kx {

namespace {
template <class F>
bool AnyChild(const TKVSubData& n, F&& f)
{
    const TKVSubDataColl& c = n.SubData();
    for (int32_t i = 0; i < c.Count(); ++i)
        if (f(const_cast<TKVSubDataColl&>(c).Items(i))) return true;
    return false;
}
template <class F>
void EachChild(TKVSubData& n, F&& f)
{
    TKVSubDataColl& c = n.SubData();
    for (int32_t i = 0; i < c.Count(); ++i) f(c.Items(i));
}

template <class T>
int64_t NonFiniteIn(const T* Values, int64_t Count)
{
    int64_t n = 0;
    for (int64_t i = 0; i < Count; ++i) n += !std::isfinite(Values[i]);
    return n;
}
// A project's numbers hardly ever hold one: a row of doubles is first asked whether it holds
// any (a third of the count's instructions); only a row that does is counted.
int64_t NonFiniteIn(const double* Values, int64_t Count)
{
    if (Count <= 0 || AllFinite(Values, static_cast<size_t>(Count))) return 0;
    return NonFiniteIn<double>(Values, Count);
}

// The series values of no number (NaN or an infinity: a person may have imported them
// as "NAN" or "INF"), as their line says. Read from the values as they are kept: one
// value for every point, flags (0 and 1 alone) or a row of doubles, where reading them
// point by point through the series' index costs several times the test.
QString NonFiniteSeries(const TTimeValue& Series)
{
    const TPointValues& values = Series.ValuesArray();
    int64_t n = 0;
    if (values.OneValue())
        n = values.empty() || std::isfinite(values[0]) ? 0 : int64_t(values.size());
    else if (const std::vector<double>* kept = values.Kept())
        n = NonFiniteIn(kept->data(), int64_t(kept->size()));
    if (n == 0) return {};
    return n == 1 ? QStringLiteral("holds a value that is no number (NaN or INF)")
                  : QStringLiteral("holds %1 values that are no number (NaN or INF)").arg(n);
}

// The values of no number in a matrix of numbers (the periods of a unit's non-availability);
// 0 for any other object. Vectors of numbers are results (a key figure of no production is
// NaN) and stay out.
int64_t NonFiniteInBlock(const TPersistent& Obj)
{
    if (const auto* m = dynamic_cast<const TTypedMatrix<double>*>(&Obj)) return NonFiniteIn(m->DataT(), m->Count());
    if (const auto* m = dynamic_cast<const TTypedMatrix<float>*>(&Obj)) return NonFiniteIn(m->DataT(), m->Count());
    return 0;
}

// The streamed numbers of an object and of the objects it holds (the items of its
// collections, its vectors and matrices of numbers) that are NaN (a project may hold them
// as a person typed or imported them: the load only warns), and the series with values of
// no number, by their stored names ("Amount", "Demands", "Periods[2].Start").
void NaNFields(TPersistent& Obj, const QString& Prefix, int Depth, QStringList& Lines)
{
    for (const auto& p : Obj.ClassType().Properties()) {
        // The time of the last edit is no input, and no window edits it.
        if (p->Name == QLatin1String("ModifiedTime")) continue;
        if (p->Kind == TPropKind::pkFloat && p->GetFloat && std::isnan(p->GetFloat(Obj)))
            Lines << Prefix + p->Name + QStringLiteral(" is no number (NaN)");
        if ((p->Kind != TPropKind::pkObject && p->Kind != TPropKind::pkCollection) || !p->GetObj || Depth >= 4) continue;
        TPersistent* inner = p->GetObj(Obj);
        if (!inner) continue;
        if (auto* items = dynamic_cast<TCollection*>(inner)) {
            for (int32_t i = 0; i < items->Count(); ++i)
                NaNFields(items->Item(i), Prefix + p->Name + QStringLiteral("[%1].").arg(i), Depth + 1, Lines);
        } else if (const auto* series = dynamic_cast<const TTimeValue*>(inner)) {
            const QString line = NonFiniteSeries(*series);
            if (!line.isEmpty()) Lines << Prefix + p->Name + QLatin1Char(' ') + line;
        } else if (const int64_t n = NonFiniteInBlock(*inner); n > 0) {
            Lines << Prefix + p->Name +
                         (n == 1 ? QStringLiteral(" holds a value that is no number (NaN or INF)")
                                 : QStringLiteral(" holds %1 values that are no number (NaN or INF)").arg(n));
        } else {
            NaNFields(*inner, Prefix + p->Name + QLatin1Char('.'), Depth + 1, Lines);
        }
    }
}

}  // namespace

bool AddNaNErrors(TKVBaseData& Item)
{
    QStringList lines;
    NaNFields(Item, QString(), 0, lines);
    for (const QString& line : std::as_const(lines))
        Item.ErrorlistAdd(Item.GetDataName(), line + QStringLiteral("; enter a number in its place"));
    return !lines.isEmpty();
}

bool TKVSubData::IsDataChanged() const
{
    return DataChanged || (FBaseData && FBaseData->GetChanged()) ||
           AnyChild(*this, [](TKVSubData& c) { return c.IsDataChanged(); });
}

bool TKVSubData::IsCalcDataChanged() const
{
    return CalcDataChanged || (FBaseData && FBaseData->GetCalcChanged()) ||
           AnyChild(*this, [](TKVSubData& c) { return c.IsCalcDataChanged(); });
}

bool TKVSubData::ShowsModified() const { return GetOwner() && !Fresh && IsCalcDataChanged(); }

bool TKVSubData::IsUpdateTimeseries() const
{
    return UpdateTimeseries || (FBaseData && FBaseData->GetUpdateTimeseries()) ||
           AnyChild(*this, [](TKVSubData& c) { return c.IsUpdateTimeseries(); });
}

bool TKVSubData::IsGraphicalChanged() const
{
    return (FBaseData && FBaseData->GetGraphicalChanged()) ||
           AnyChild(*this, [](TKVSubData& c) { return c.IsGraphicalChanged(); });
}

void TKVSubData::SetGraphicalChangedAll(bool Value)
{
    if (FBaseData) FBaseData->SetGraphicalChanged(Value);
    EachChild(*this, [&](TKVSubData& c) { c.SetGraphicalChangedAll(Value); });
}

void TKVSubData::ResetDataChanged()
{
    DataChanged = false;
    if (FBaseData) {
        FBaseData->SetChanged(false);
        FBaseData->SetGraphicalChanged(false);
    }
    EachChild(*this, [](TKVSubData& c) { c.ResetDataChanged(); });
}

void TKVSubData::ResetCalcDataChanged()
{
    if (FBaseData) FBaseData->SetCalcChanged(false);
    EachChild(*this, [](TKVSubData& c) { c.ResetCalcDataChanged(); });
}

void TKVSubData::ResetGraphicalChanged()
{
    if (FBaseData) FBaseData->SetGraphicalChanged(false);
    EachChild(*this, [](TKVSubData& c) { c.ResetGraphicalChanged(); });
}

void TKVSubData::ResetUpdateTimeseries()
{
    UpdateTimeseries = false;
    if (FBaseData) FBaseData->SetUpdateTimeseries(false);
    EachChild(*this, [](TKVSubData& c) { c.ResetUpdateTimeseries(); });
}

void TKVSubData::ResetModifiedInAlternative() { SetModifiedInAlternativeAll(false); }

void TKVSubData::SetModifiedInAlternativeAll(bool Value)
{
    if (FBaseData) FBaseData->SetModifiedInAlternative(Value);
    EachChild(*this, [&](TKVSubData& c) { c.SetModifiedInAlternativeAll(Value); });
}

void TKVSubData::ResetNameSymbolError()
{
    if (FBaseData) FBaseData->NameOrSymbolError.clear();
    EachChild(*this, [](TKVSubData& c) { c.ResetNameSymbolError(); });
}

void TKVSubData::ClearGraphical()
{
    if (FBaseData) FBaseData->ClearGraphical();
    EachChild(*this, [](TKVSubData& c) { c.ClearGraphical(); });
}

void TKVSubData::ClearWarningList()
{
    if (FBaseData && !FBaseData->WarningList().isEmpty()) FBaseData->ClearWarnings();
    EachChild(*this, [](TKVSubData& c) { c.ClearWarningList(); });
}

void TKVSubData::BackupDataChanged()
{
    if (FBaseData) {
        FBaseData->BackupChanged = FBaseData->GetChanged();
        FBaseData->BackupModifiedTime = FBaseData->ModifiedTime();
        FBaseData->SetChanged(false);
    }
    EachChild(*this, [](TKVSubData& c) { c.BackupDataChanged(); });
}

void TKVSubData::RestoreDataChanged(const std::function<void(TKVBaseData*)>& Cb)
{
    if (FBaseData) {
        const bool changed = FBaseData->GetChanged();
        if (changed && Cb) Cb(FBaseData.get());
        FBaseData->SetChanged(FBaseData->BackupChanged || changed);
        // Clearing and restoring the flag is no modification: an item the dialog did not
        // change keeps the time of its last change (so a cancelled dialog leaves it as
        // it was stored).
        if (!changed) FBaseData->SetModifiedTime(FBaseData->BackupModifiedTime);
    }
    EachChild(*this, [&](TKVSubData& c) { c.RestoreDataChanged(Cb); });
}

// Each child's status is computed once: it does not change between the reads.
int32_t TKVSubData::GetStatus()
{
    int32_t result = 2;
    TKVSubDataColl& c = *FSubData;
    for (int32_t i = 0; i < c.Count(); ++i) {
        TKVSubData& child = c.Items(i);
        const int32_t s = child.GetStatus();
        if (s == 3) {
            if (FBaseData) FBaseData->ErrorList().clear();
            child.StatusVal = 3;
            result = 3;
        } else if (s == 2) {
            child.StatusVal = 2;
        }
    }
    if (FBaseData) {
        FBaseData->ErrorList().clear();
        if (AddNaNErrors(*FBaseData) || FBaseData->GetStatus() == stError) result = 3;
        FBaseData->StatusVal = result;
    }
    return result;
}

void TKVSubData::PopulateErrorlist()
{
    TKVMain* m = CurrentKVMain();
    if (m && FBaseData && !FBaseData->ErrorList().isEmpty()) m->ErrorList().append(FBaseData->ErrorList());
    EachChild(*this, [](TKVSubData& c) { c.PopulateErrorlist(); });
}

void TKVSubData::PopulateWarningList()
{
    TKVMain* m = CurrentKVMain();
    if (m && FBaseData) m->AppendWarnings(*FBaseData);
    EachChild(*this, [](TKVSubData& c) { c.PopulateWarningList(); });
}

bool TKVSubData::ReadyForCalculationCalc(bool ADoCheckTimeSeries)
{
    if (FBaseData) {
        const qsizetype known = FBaseData->ErrorList().size();
        if (AddNaNErrors(*FBaseData) || FBaseData->GetStatus() != stOk) {
            // The alternative's list is what the refused run reports: it names the item and
            // why, with the lines of this check only (earlier checks left theirs in the item).
            if (TKVMain* m = CurrentKVMain()) m->ErrorList().append(FBaseData->ErrorList().mid(known));
            return false;
        }
    }
    TKVSubDataColl& c = *FSubData;
    for (int32_t i = 0; i < c.Count(); ++i)
        if (!c.Items(i).ReadyForCalculationCalc(ADoCheckTimeSeries)) return false;
    return true;
}

}  // namespace kx
