/*
 * Makes the economy, taxation, index and environment windows available at start-up: a factory
 * under each form class name, the pairing of editor windows with their data classes, and the
 * factories of the overview grids. It also chains itself into the hook that announces a changed
 * index list. The factory of the economy node's window and that hook share one list: the factory
 * records the windows it makes, and the hook walks the list to refresh those that still exist.
 */
#include "ecoforms/ui/EcoFormsUi.h"

#include "document/FormDataRegister.h"
#include "document/NeighbourServices.h"
#include "ecoforms/ui/EcoCategoryForms.h"
#include "ecoforms/ui/EcoTaxationForms.h"
#include "ecoforms/ui/Economy.h"
#include "ecoforms/ui/EconomyBase.h"
#include "ecoforms/ui/EconomyIndexForm.h"
#include "ecoforms/ui/EnvironMethodsForm.h"
#include "ecoforms/ui/EnvironmentForms.h"
#include "ecoforms/ui/EconomyInvestmentForm.h"
#include "ecoforms/ui/KXDataOverviewEconomyForm.h"
#include "ecoforms/ui/KXDataOverviewEnvironmentForm.h"
#include "ecoforms/ui/KXDataOverviewTaxationForm.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

namespace kx {

namespace {

// The economy node's windows made so far (each alternative's data window keeps one).
QList<QPointer<TEconomyBase>>& EconomyBaseWindows()
{
    // Built on first use and kept for the life of the program. The entries do not own their
    // windows: Qt sets a QPointer to null when its window is destroyed, so a closed window leaves
    // a null entry rather than a dangling pointer.
    static QList<QPointer<TEconomyBase>> w;
    return w;
}

}  // namespace

// Meant to run once. A second call would add no form/data pair twice, since each is looked up
// first, but it would wrap the hook again and refresh the economy windows twice for one change.
void RegisterEcoFormsUi()
{
    // The quoted names are lookup keys that the compiler does not check. They must agree, letter
    // case included, with the names the windows use, such as DefFormClassName "TecoTaxationFrm" in
    // the taxation windows.
    RegisterDataFormClass(QStringLiteral("TEconomy"), [] { return new TEconomy(); });
    RegisterDataFormClass(QStringLiteral("TEcoRevenuesBaseForm"), [] { return new TEcoRevenuesBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TEcoOperExpBaseForm"), [] { return new TEcoOperExpBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TEcoInvestBaseForm"), [] { return new TEcoInvestBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TEconomyInvestmentform"), [] { return new TEconomyInvestmentform(); });
    RegisterDataFormClass(QStringLiteral("TecoTaxationFrm"), [] { return new TecoTaxationFrm(); });
    RegisterDataFormClass(QStringLiteral("TecoTaxationBaseForm"), [] { return new TecoTaxationBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TEconomyIndexForm"), [] { return new TEconomyIndexForm(); });
    RegisterDataFormClass(QStringLiteral("TEnvironMethodsform"), [] { return new TEnvironMethodsform(); });
    RegisterDataFormClass(QStringLiteral("TEnvironMethodsBaseForm"), [] { return new TEnvironMethodsBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TEnvironmentfrm"), [] { return new TEnvironmentfrm(); });
    RegisterDataFormClass(QStringLiteral("TEnvironmentBaseFrm"), [] { return new TEnvironmentBaseFrm(); });
    RegisterDataFormClass(QStringLiteral("TEconomyBase"), [] {
        auto* w = new TEconomyBase();
        QList<QPointer<TEconomyBase>>& all = EconomyBaseWindows();
        // A default QPointer is null and equals each entry whose window is gone, so this drops
        // closed windows before the new one is added. Without it the list would grow with each
        // window opened.
        all.removeAll(QPointer<TEconomyBase>());
        all.append(w);
        return w;
    });
    // An index below 0 means that the register has no entry for the form class yet. An entry
    // already there is left as it is, even if its arguments differ from those given here.
    TFormDataRegister& reg = FormDataRegister();
    if (reg.NdxFromClassName(QStringLiteral("TEconomy")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TEconomy"), QStringLiteral("TEconomyData"), QString(), -1, kdNone);
    if (reg.NdxFromClassName(QStringLiteral("TEconomyInvestmentform")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TEconomyInvestmentform"), QStringLiteral("TInvestmentData"),
                             QString(), -1, kdNone, {2, 5});
    if (reg.NdxFromClassName(QStringLiteral("TecoTaxationFrm")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TecoTaxationFrm"), QStringLiteral("TTaxationData"), QString(), -1,
                             kdNone, {5});
    if (reg.NdxFromClassName(QStringLiteral("TEconomyIndexForm")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TEconomyIndexForm"), QStringLiteral("TIndexData"), QString(), -1,
                             kdNone, {1, 2, 3, 5}, {2, 5});
    if (reg.NdxFromClassName(QStringLiteral("TEnvironmentfrm")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TEnvironmentfrm"), QStringLiteral("TEnvironmentdata"), QString(), -1,
                             kdNone);
    if (reg.NdxFromClassName(QStringLiteral("TEnvironMethodsform")) < 0)
        reg.RegisterDataForm(QStringLiteral("TEnvironMethodsBaseForm"), QStringLiteral("TEnvironMethodsform"),
                             QStringLiteral("TEnvirMethodsData"), QString(), -1, kdNone, {1, 2, 3, 5});
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewEconomyForm"),
                                                     [] { return new TKXDataOverviewEconomyForm(); });
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewTaxationForm"),
                                                     [] { return new TKXDataOverviewTaxationForm(); });
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewEnvironmentForm"),
                                                     [] { return new TKXDataOverviewEnvironmentForm(); });
    // A changed index list reaches the economy node's inflation list as well as the ribbon's.
    std::function<void()> before = NeighbourServices().UpdateInflationIndexItems;
    // The earlier hook is captured as a copy taken before this assignment. Reading the hook itself
    // inside the lambda would make it call itself without end.
    NeighbourServices().UpdateInflationIndexItems = [before] {
        // Calling an empty std::function throws, hence the test. The earlier handler runs first,
        // then the open economy windows; entries that have become null since the last window was
        // made are passed over.
        if (before) before();
        for (const QPointer<TEconomyBase>& w : EconomyBaseWindows())
            if (w) w->UpdateInflationIndexItems();
    };
}

}  // namespace kx
