// The district-heating plant with a heat line to a second site that has nothing on it:
// no demand, no unit, and no unit of site 1 may put its heat on the line (the unit
// editors' default). Each direction of the line loses half its 0.2 MW in every hour at
// its receiving site; at site 1 its units cover it, at the empty site nothing can, so,
// by hand, 0.1 MW x 8,760 h = 876 MWh of heat demand are not met at Site 2 and the line
// carries nothing. Both paths must give that, as they do when Site 2 has a demand.
#include "document/KVMain.h"
#include "results/FuelImbalance.h"
#include "reports/results/ReportBalanceCheck.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SitesDataCalc.h"
#include "sites/SiteData.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/PlantFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

using test::TDistrictHeatingOptions;
namespace dh = test::dh;

class EmptySiteLine : public test::TPlantProgramTest {
protected:
    EmptySiteLine() : TPlantProgramTest(QStringLiteral("emptysite")) {}
};

struct TEmptySiteYear {
    int ExitCode = -1;
    QStringList Messages;
    double Missing1 = 0, Missing2 = 0;  // heat demand not met at site 1 and at Site 2, MWh
    double AB = 0, BA = 0, LossAB = 0, LossBA = 0;
    QStringList ReportBreaks;
};

TEST_F(EmptySiteLine, TheLinesLossAtTheEmptySiteIsDemandNotMetOnBothPaths)
{
    constexpr double lineLoss = 0.2, hours = 8760;
    TEmptySiteYear years[2];
    for (const int path : {0, 1}) {
        SCOPED_TRACE(path == 0 ? "priority path" : "CBC");
        if (path > 0) {
            test::StopProgram(FForm, FStartup);
            SetCommandLine(QStringList{"prog"});
            TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        }
        const QString file = MakeProject(QStringLiteral("Empty site %1.kxpx").arg(path), [&](TKVMain& Alt) {
            TDistrictHeatingOptions o;
            o.MilpSolver = path == 0 ? -1 : int(solvEngCbc);
            test::BuildDistrictHeatingPlant(Alt, o);
            TKVSubData& sites = test::Node(Alt, ridSitesDataCalc);
            const uint32_t site1 = sites.SubData().Items(0).BaseData()->UniqueID();
            auto& site2 = test::NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2"));
            test::EditedInWindow(Alt, site2);
            test::AddHeatLine(Alt, site1, site2.UniqueID(), QStringLiteral("Heat line"), 5, lineLoss);
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
        TEmptySiteYear& y = years[path];
        RunQuantTest(file, y.Messages, [&y](int ExitCode) {
            y.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(y.Messages);
            if (!alt || ExitCode != 0) return;
            TSitesDataCalc* sites = GetSitesDataCalc();
            TTransmissionCalc* lines = GetTransmissionCalc();
            if (!sites || !lines || lines->GetDataCount() != 1) return;
            const int32_t s2 = sites->UIDToSiteNdx(lines->GetData(0)->SiteB());
            const int32_t s1 = sites->UIDToSiteNdx(lines->GetData(0)->SiteA());
            if (const TTimeValue* m = GetMissingDemand(kHeatFuelID, 0, s1)) y.Missing1 = m->Total();
            if (const TTimeValue* m = GetMissingDemand(kHeatFuelID, 0, s2)) y.Missing2 = m->Total();
            y.AB = lines->GetATransmittedAB(0, 0, kHeatFuelID);
            y.BA = lines->GetATransmittedBA(0, 0, kHeatFuelID);
            y.LossAB = lines->GetALossAB(0, 0, kHeatFuelID);
            y.LossBA = lines->GetALossBA(0, 0, kHeatFuelID);
            y.ReportBreaks = ReportBalanceBreaks();
        });
        std::printf("[%s] exit %d: not met %.1f / %.1f MWh, line %.1f / %.1f (loss %.1f / %.1f)\n",
                    path == 0 ? "priority" : "CBC", y.ExitCode, y.Missing1, y.Missing2, y.AB, y.BA, y.LossAB,
                    y.LossBA);
        ASSERT_EQ(y.ExitCode, 0) << y.Messages.join(QLatin1Char('\n')).toStdString();
        const double unmet = lineLoss / 2 * hours;
        EXPECT_NEAR(y.Missing2, unmet, 1e-3 * unmet);
        EXPECT_NEAR(y.Missing1, 0.0, 1e-6);
        // Nothing may go over the line; each direction's loss stays its half.
        EXPECT_NEAR(y.AB, 0.0, 1e-6);
        EXPECT_NEAR(y.BA, 0.0, 1e-6);
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_NEAR(years[0].Missing2, years[1].Missing2, 1e-6 * hours);
    EXPECT_NEAR(years[0].LossAB, years[1].LossAB, 1e-6 * hours);
    EXPECT_NEAR(years[0].LossBA, years[1].LossBA, 1e-6 * hours);
}

}  // namespace
}  // namespace kx
