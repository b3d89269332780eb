// Sites and transmission lines on top of the carriers' project: the sites branch (base
// id 350, its own item a site), the transmissions node (375), helpers that add sites,
// carriers with fixed ids and lines, and a formula function "RAMP"(t) for series-like
// temperature formulas (rising from 50 at the start of 2024 to 70 at its end) and
// "YEARNO"(t), the calculation year the expression evaluates for.
#pragma once

#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/sites/SitesFixture.h"

namespace kx::test {

class SitesTransProject : public SitesProject {
protected:
    void SetUp() override;
    // A carrier with a fixed unique id, refreshed into the fuels object.
    static TFuels& AddCarrier(TSitesAlt& A, const QString& Name, uint32_t Id, bool Restricted = true);
    static TSitedata& AddSite(TSitesAlt& A, const QString& Name);
    static TTransmissionData& AddLine(TSitesAlt& A, const QString& Name, uint32_t FuelId, const TSitedata& SA,
                                      const TSitedata& SB, bool AB = true, bool BA = true);
    static TSitesDataCalc& SitesOf(const TSitesAlt& A)
    {
        return *static_cast<TSitesDataCalc*>(A.Main->RootDataRegister().GetFromId(ridSitesDataCalc));
    }
    static TTransmissionCalc& LinesOf(const TSitesAlt& A)
    {
        return *static_cast<TTransmissionCalc*>(A.Main->RootDataRegister().GetFromId(ridTransmissionCalc));
    }
    // The warnings that reached the calculation log.
    QStringList LogWarnings;
};

}  // namespace kx::test
