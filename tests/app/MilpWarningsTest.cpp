// The warnings the project identification raises when the mixed-integer method is
// chosen, as the started program's strategy, units and payments answer what holds: one
// warning box with a paragraph per constraint the method does not keep, in a fixed
// order, and none when nothing holds.
#include "document/ProjectIDDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/StrategyData.h"
#include "tests/app/StartedPlant.h"
#include "tests/app/TwoSitePlant.h"
#include "tests/support/UiTestSupport.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>

namespace kx {
namespace {

// Starts a plant for each case, has the project identification raise its warnings for the
// mixed-integer method, and compares the box's text with the paragraphs the case expects. Raise
// closes the box and hands back both its text and the call's answer. A case's builder runs inside
// StartWith, and the program is stopped before the next case starts another in the same fixture.
// The last test makes the same call on the standard plant, where no box may appear.
class MilpWarnings : public test::TStartedPlantTest {
protected:
    MilpWarnings() : TStartedPlantTest(QStringLiteral("milpwarn")) {}

    // The warning box's text (empty when none appeared), with the answer of the call.
    QString Raise(bool& Raised)
    {
        // The warning call is given no project, so the first in the list is made current and its
        // internal data updated before the call.
        SetCurrentKVMain(KVMainList().Items(0));
        KVMainList().Items(0)->RootDataRegister().UpdateInternalData(0, 0);
        QString text;
        // Set up before the call, because a modal box holds its caller until something closes it.
        test::DriveModal(
            [&](QWidget* w) {
                for (QLabel* l : w->findChildren<QLabel*>()) text += l->text();
                test::ClickButton(w, "OK");
            },
            2000);
        Raised = GetProjectIDCalc()->RaiseMilpSolverWarnings(QString());
        // The handler holds text by reference, so pending events are processed while text still
        // exists.
        QCoreApplication::processEvents();
        return text;
    }
};

test::TDistrictHeatingOptions UserOrder(std::vector<int> Order)
{
    test::TDistrictHeatingOptions o;
    o.UserPriorities = std::move(Order);
    return o;
}

// Alt must already contain its strategy node, so a builder calls this only after it has built the
// plant.
TStrategyData& Strategy(TKVMain& Alt) { return *dynamic_cast<TStrategyData*>(test::Node(Alt, ridStrategyDataCalc).BaseData()); }

// Fragments that are searched for in the box's text. None may occur in another constraint's
// paragraph, or the check for unexpected paragraphs would fail.
const char* const Island = "The constraint \"Island operation\" has not yet been included";
const char* const HighLow = "The constraints \u201CHigh\u201D and \u201CLow\u201D in \u201CSelected priority";
const char* const RegionBoiler = "Energy conversion units not allowed produce to store but allowed to transmit";
const char* const UserDefined = "The constraint \"User defined operation strategy\" has not yet been included";

TEST_F(MilpWarnings, EachConstraintTheMethodDoesNotKeepIsOneParagraphOfOneWarning)
{
    struct TCase {
        const char* Name;
        std::function<void(TKVMain&)> Build;
        std::vector<const char*> Paragraphs;  // in this order
    };
    const TCase cases[] = {
        {"user-defined strategy",
         [](TKVMain& A) { test::BuildDistrictHeatingPlant(A, UserOrder({0, 1})); },
         {UserDefined}},
        {"a unit with high priority",
         [](TKVMain& A) {
             test::TDistrictHeatingOptions o;
             o.HighPriorityUnit = 0;
             test::BuildDistrictHeatingPlant(A, o);
         },
         {HighLow}},
        {"island operation and a user-defined strategy",
         [](TKVMain& A) {
             test::BuildDistrictHeatingPlant(A, UserOrder({1, 0}));
             Strategy(A).SetIslandOperMode(iomPure);
         },
         {Island, UserDefined}},
        // Site 1's units may send heat to site 2, which has a store of heat.
        {"a heat store at a site the units send heat to",
         [](TKVMain& A) {
             test::BuildTwoSitePlant(A, {});
             TKVSubData& sites = test::Node(A, ridSitesDataCalc);
             auto& store = test::NewItem<TStStorageFuelData>(A, test::Node(A, ridStorageDataCalc), 0,
                                                             "TStStorageFuelData", QStringLiteral("Store 2"));
             // Items counts from 0, so this is the second site, the receiving end. The store must
             // also hold heat for the case to apply.
             store.SetSiteID(sites.SubData().Items(1).BaseData()->UniqueID());
             store.SetFuelId(kHeatFuelID);
             store.SetMaxCapacity(20);
         },
         {RegionBoiler}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartWith(c.Build);
        bool raised = false;
        const QString text = Raise(raised);
        EXPECT_TRUE(raised);
        // Each search starts where the previous paragraph was found, which checks the order: with
        // Island at 0, UserDefined must follow it. A missing paragraph gives -1 and fails, but
        // leaves the position alone so that the rest are still looked for.
        qsizetype at = 0;
        for (const char* p : c.Paragraphs) {
            const qsizetype found = text.indexOf(QString::fromUtf8(p), at);
            EXPECT_GE(found, at) << p << "\n in: " << text.toStdString();
            if (found >= 0) at = found;
        }
        // The search compares pointers, not text, which works because the cases list these same
        // four constants.
        for (const char* p : {Island, HighLow, RegionBoiler, UserDefined})
            if (std::find(c.Paragraphs.begin(), c.Paragraphs.end(), p) == c.Paragraphs.end()) {
                EXPECT_FALSE(text.contains(QString::fromUtf8(p))) << p;
            }
        test::StopProgram(FForm, FStartup);
    }
}

TEST_F(MilpWarnings, APlantTheMethodCalculatesAsEnteredRaisesNone)
{
    StartWithPlant();
    test::TNoModalGuard none;
    EXPECT_FALSE(GetProjectIDCalc()->RaiseMilpSolverWarnings(QString()));
}

}  // namespace
}  // namespace kx
