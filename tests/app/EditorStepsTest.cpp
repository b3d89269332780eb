// The window steps the example projects are made with (examples/EditorSteps) stop with a
// reason that names the unit, the step and the field, since a failure there breaks the
// build: a warning the editor shows in front of its dialog while a field is typed, and a
// number the field does not take. A unit entered to the end is stored as typed.
#include "editors/ui/EUHeatPumpfrm.h"
#include "examples/EditorSteps.h"
#include "examples/PlantBuilding.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/StartedPlant.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace kx {
namespace {

class EditorSteps : public test::TStartedPlantTest {
protected:
    EditorSteps() : TStartedPlantTest(QStringLiteral("editorsteps")) {}

    // A new heat pump typed with the capacities Elec and MinElec (MW) and the COP text Cop;
    // the reason the steps give, empty when they went through.
    static QString AddHeatPump(TKVMain& Alt, const QString& Elec, const QString& MinElec, const QString& Cop)
    {
        try {
            examples::AddUnitInEditor(Alt, QStringLiteral("Electric Heat Pump"), QStringLiteral("HP"), [&](QWidget* W) {
                auto* f = W->findChild<TEUHeatPumpForm*>();
                if (!f) throw Exception(QStringLiteral("no heat-pump editor"));
                examples::TypeNumber(f->edElectricalCapacity, Elec, Elec.toDouble(), QStringLiteral("Electrical Capacity"));
                examples::TypeNumber(f->edMinElecCapacity, MinElec, MinElec.toDouble(),
                                     QStringLiteral("Min. electrical load"));
                examples::TypeNumber(f->edHeatPumpCOP, Cop, Cop.toDouble(), QStringLiteral("Heat pump COP"));
            });
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
    static TEnergyPlant* UnitNamed(TKVMain& Alt, const QString& Name)
    {
        TEnergyPlant* found = nullptr;
        ForEachNodePreOrder(examples::Node(Alt, ridEnergyPlantCalc), [&](TKVSubData& N) {
            if (auto* u = dynamic_cast<TEnergyPlant*>(N.BaseData()); u && u->GetDataName() == Name) found = u;
        });
        return found;
    }
};

TEST_F(EditorSteps, AUnitTypedToTheEndIsStoredAsTyped)
{
    TKVMain& alt = StartWith([](TKVMain&) {});
    ASSERT_EQ(AddHeatPump(alt, QStringLiteral("0.6"), QStringLiteral("0.15"), QStringLiteral("3.2")), QString());
    TEnergyPlant* u = UnitNamed(alt, QStringLiteral("HP"));
    ASSERT_NE(u, nullptr);
    EXPECT_DOUBLE_EQ(u->HeatPump().ElectricalCapacity(), 0.6);
    EXPECT_DOUBLE_EQ(u->HeatPump().MinElecCapacity(), 0.15);
    EXPECT_DOUBLE_EQ(u->HeatPump().COP(), 3.2);
}

// Each case: what is typed, and what the reason must say.
struct TStepFailure {
    const char* Case;
    const char* Elec;
    const char* MinElec;
    const char* Cop;
    std::vector<const char*> Said;
};
void PrintTo(const TStepFailure& C, std::ostream* Os)
{
    *Os << C.Case;
}

class EditorStepFailure : public EditorSteps, public ::testing::WithParamInterface<TStepFailure> {};

TEST_P(EditorStepFailure, StopsWithTheUnitTheStepAndTheField)
{
    TKVMain& alt = StartWith([](TKVMain&) {});
    const TStepFailure& c = GetParam();
    const QString reason =
        AddHeatPump(alt, QString::fromLatin1(c.Elec), QString::fromLatin1(c.MinElec), QString::fromLatin1(c.Cop));
    ASSERT_FALSE(reason.isEmpty()) << "the steps went through";
    EXPECT_TRUE(reason.startsWith(QLatin1String("adding \"HP\" as Electric Heat Pump: "))) << reason.toStdString();
    for (const char* s : c.Said) EXPECT_TRUE(reason.contains(QLatin1String(s))) << reason.toStdString();
    // The steps after the failed one were not taken: the COP stays untyped wherever the
    // unit is left.
    if (TEnergyPlant* u = UnitNamed(alt, QStringLiteral("HP"))) {
        EXPECT_NE(u->HeatPump().COP(), 3.7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorStepFailure,
    ::testing::Values(
        // The editor warns in a window of its own when the minimum load exceeds the capacity.
        TStepFailure{"AWarningInFront", "0.6", "0.9", "3.7",
                     {"the window showed", "Minimum electric capacity is higher than electric capacity"}},
        // The spin box takes two decimals: 0.155 is not what it holds.
        TStepFailure{"ANumberTheFieldRefuses", "0.6", "0.155", "3.7", {"the field \"Min. electrical load\" holds"}},
        // A negative capacity the field's range refuses.
        TStepFailure{"ANumberOutOfRange", "-1", "0", "3.7", {"the field \"Electrical Capacity\" holds"}}),
    [](const ::testing::TestParamInfo<TStepFailure>& I) { return std::string(I.param.Case); });

}  // namespace
}  // namespace kx
