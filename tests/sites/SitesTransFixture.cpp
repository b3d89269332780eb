/*
 * Sets up a project whose sites can be joined by transmission lines. SetUp installs two service
 * hooks: one collects log warnings in LogWarnings, the other adds RAMP and YEARNO to the functions
 * an expression may call. AddSite and AddLine hang each new item below a root node found by its
 * base id, and SitesTransRootNode creates that node on first use. The adding helpers refresh the
 * alternative before they return. A line takes the unique ids of both its sites, so the sites have
 * to be added first.
 */
#include "tests/sites/SitesTransFixture.h"

#include "formula/FormulaCalc.h"
#include "formula/KXArtExpression.h"

namespace kx::test {

namespace {
TKVSubData& SitesTransRootNode(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    if (TKVSubData* n = M.SubDataById(BaseId)) return *n;
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}
}  // namespace

void SitesTransProject::SetUp()
{
    SitesProject::SetUp();
    SitesServices().CalcLogWarning = [this](const QString& W, bool) { LogWarnings << W; };
    SitesServices().CreateVariableListExternCond = [](TKXArtExpression& E) {
        E.AddUserFunction(QStringLiteral("RAMP"), 1, [](TFormulaCalc& c) {
            TKXArtExpression* e = TKXArtExpression::Of(c);
            double t = c.ItemN(0);
            // An argument of 0 stands for the time being evaluated. Halfway through 2024 the
            // result is 50 + 20 * 0.5 = 60, and outside the year the clamp holds it at 50 or 70.
            if (t == 0 && e) t = e->EvalTime();
            const TDateTime b = EncodeDate(2024, 1, 1), end = EncodeDate(2025, 1, 1);
            return NumberItem(50 + 20 * std::clamp((t - b) / (end - b), 0.0, 1.0));
        });
        // The calculation year the expression evaluates for.
        E.AddUserFunction(QStringLiteral("YEARNO"), 1, [](TFormulaCalc& c) {
            TKXArtExpression* e = TKXArtExpression::Of(c);
            return NumberItem(e ? e->Yndx() : 0);
        });
    };
}

TFuels& SitesTransProject::AddCarrier(TSitesAlt& A, const QString& Name, uint32_t Id, bool Restricted)
{
    TFuels& f = AddFuel(A, Name);
    f.SetUniqueID(Id);
    A.Refresh();
    if (Restricted) f.SetRestrictedTransmission(true);
    return f;
}

TSitedata& SitesTransProject::AddSite(TSitesAlt& A, const QString& Name)
{
    TKVSubData& root = SitesTransRootNode(*A.Main, "TSitedata", ridSitesDataCalc);
    auto& node = static_cast<TKVSubData&>(root.SubData().AddItem());
    // The class name is set before BaseData() is asked for, because the cast below counts on an
    // object of that class.
    node.SetDataClassName(QStringLiteral("TSitedata"));
    auto* site = static_cast<TSitedata*>(node.BaseData());
    site->SetDataName(Name);
    A.Refresh();
    return *site;
}

TTransmissionData& SitesTransProject::AddLine(TSitesAlt& A, const QString& Name, uint32_t FuelId, const TSitedata& SA,
                                              const TSitedata& SB, bool AB, bool BA)
{
    TKVSubData& root = SitesTransRootNode(*A.Main, "TKVBaseData", ridTransmissionCalc);
    auto& node = static_cast<TKVSubData&>(root.SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TTransmissionData"));
    auto* line = static_cast<TTransmissionData*>(node.BaseData());
    EXPECT_NE(line, nullptr);
    line->SetDataName(Name);
    line->SetFuelId(FuelId);
    line->SetSiteA(SA.UniqueID());
    line->SetSiteB(SB.UniqueID());
    line->SetSiteACanTransmitToB(AB);
    line->SetSiteBCanTransmitToA(BA);
    A.Refresh();
    return *line;
}

}  // namespace kx::test
