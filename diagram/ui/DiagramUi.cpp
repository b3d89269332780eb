/*
 * Connects the diagram to the main window by filling tables of callbacks, and turns the active
 * skin into a Qt palette and style sheet. RegisterDiagramUi is the entry: it sets the skin
 * services, calls RegisterDiagramWindows for the rest and adds a "DiagramUi" unit whose function
 * takes it all back. The callbacks look up the main form, controller or skin when they run, so
 * most do nothing or return an empty answer when it is absent. Function-local statics carry the
 * state between calls: the look before skinning, the form the skin is hooked to and the
 * alternatives still waiting for their layout.
 */
#include "diagram/ui/DiagramUi.h"

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/DataMainWindow.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "diagram/GraphicalController.h"
#include "diagram/KXSkinController.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "diagram/ui/GUIRibbon.h"
#include "diagram/ui/KXDataOverviewSitesForm.h"
#include "diagram/ui/GraphicalToolbarFrm.h"
#include "diagram/ui/SitesForms.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "diagram/KXV5GraphicData.h"
#include "foundation/QELVerRegDm.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <set>

namespace kx {

namespace {

QColor Named(const TKXSkinController& Skin, const char* Name) { return TColorToQColor(Skin.GetSkinColor(QLatin1String(Name))); }

// The look the windows had before the skin was applied, for switching it off again.
struct TPlainLook {
    // Palette means something only once this is true. It also keeps a second skin from being saved
    // as the plain look.
    bool Saved = false;
    QPalette Palette;
};
// The object is built on first use, so its QPalette is not created during static initialisation,
// before the application exists.
TPlainLook& PlainLook()
{
    static TPlainLook look;
    return look;
}

// A QPointer turns null by itself when the form is destroyed, so the stored form is never a
// dangling one.
QPointer<TKXMainForm>& SkinnedForm()
{
    static QPointer<TKXMainForm> form;
    return form;
}

// Does nothing until a base skin is loaded. The palette goes to the whole application, the style
// sheet only to the given form, which may be null.
void ApplySkin(TKXMainForm* Form)
{
    TKXSkinController* skin = KXSkinController();
    if (!skin || !skin->BaseSkinLoaded()) return;
    // Must come before setPalette, or the skin's own palette would be kept as the one to go back
    // to.
    if (!PlainLook().Saved) PlainLook() = {true, QApplication::palette()};
    QApplication::setPalette(SkinPalette(*skin));
    if (Form) Form->setStyleSheet(SkinStyleSheet(*skin));
}

// The alternatives whose diagram is laid out once it is created (a new project whose
// first site came without its diagram).
std::set<const TKVMain*>& ArrangeOnCreate()
{
    // The pointers serve only as keys and are not followed here.
    static std::set<const TKVMain*> alts;
    return alts;
}

}  // namespace

namespace {

// Null when there is no main window or it is of another type; the callers below check for it.
TKXMainForm* MainForm() { return dynamic_cast<TKXMainForm*>(GetMainWindowIntf()); }

// The windows the diagram commands reach.
void RegisterDiagramCommandHooks()
{
    TDiagramCommandHooks& h = DiagramCommandHooks();
    // Without a main window there is nothing to close, so the answer is yes.
    h.TryToCloseOverview = [] {
        TKXMainForm* main = MainForm();
        return !main || main->TryToCloseOverview();
    };
    // False means that no overview was showing.
    h.CloseShownOverview = [] {
        TKXMainForm* main = MainForm();
        TKXDataMainWindowBase* data = main ? main->GetDataForm() : nullptr;
        if (!data || !data->ShowingOverview()) return false;
        data->TryToCloseOverview();
        return true;
    };
    // Runs a command of a data form on the given node. An empty FormClass means the node's own
    // form; otherwise the named form is fetched or made. The form is switched to the node before
    // the command is looked up, first as a menu item and then as a child QAction of that name.
    // False means that alternative, form or command was not found and nothing was triggered.
    h.RunDataFormCommand = [](TKVSubData* Node, const QString& FormClass, const QString& Command) {
        TKVMain* alt = AlternativeOf(Node);
        if (!alt || !Node) return false;
        TKVBaseForm* form = FormClass.isEmpty() ? FormOfNode(*alt, Node) : GetOrCreateDataForm(*alt, FormClass);
        if (!form) return false;
        if (form->FKVSubData != Node) {
            if (FormClass.isEmpty())
                StartEdit(Node);
            else
                form->FKVSubData = Node;
        }
        QAction* a = form->MenuItem(Command);
        if (!a) a = form->findChild<QAction*>(Command);
        if (!a) return false;
        // The item menu hides entries that do not apply to the node shown; the command
        // is asked for all the same.
        const bool visible = a->isVisible(), enabled = a->isEnabled();
        // QAction::trigger has no effect on a disabled action, so both states are forced on for
        // the call and put back afterwards.
        a->setVisible(true);
        a->setEnabled(true);
        a->trigger();
        a->setVisible(visible);
        a->setEnabled(enabled);
        return true;
    };
    h.HasDataForm = [](const QString& FormClass) { return HasDataFormClass(FormClass); };
    h.LoadBasedOnBaseID = [](TKVMain& Alt, int32_t BaseID) {
        // The category's window loads: it is made first when it was never shown.
        const TFormDataRegister& reg = FormDataRegister();
        // Creating the window is part of the condition: the search ends at the first top-level
        // entry with this BaseID whose form can be had. The load below runs even if none matched.
        for (int32_t i = 0; i < reg.Count(); ++i) {
            const TFormDataRegisterData& e = reg.Entry(i);
            if (e.RootBaseID == BaseID && e.ParentFormClassName.isEmpty() && GetOrCreateDataForm(Alt, e.FormClassName))
                break;
        }
        LoadBasedOnBaseID(Alt, BaseID);
    };
    h.DeleteBasedOnData = [](TKVMain& Alt, TKVSubData* Node) { DeleteBasedOnData(Alt, Node); };
    h.MainFormKeyDown = [](QObject*, QKeyEvent* Event) {
        if (TKXMainForm* main = MainForm()) {
            // The main form gets a copy, as the original is still being delivered to its own
            // receiver. Whether the copy is accepted does not carry over to the original.
            QKeyEvent copy(Event->type(), Event->key(), Event->modifiers(), Event->text(), Event->isAutoRepeat(),
                           ushort(Event->count()));
            QCoreApplication::sendEvent(main, &copy);
        }
    };
    // The overview's hook is read at each call, so it may be set after this registration; until
    // then the name is empty.
    h.UnitTypeToFormClassName = [](int32_t Type) {
        const auto& f = OverviewGridHooks().UnitTypeToFormClassName;
        return f ? f(Type) : QString();
    };
    h.SetupNewProductionUnit = [](TKVBaseData* Item, TKVSubData* Node, int32_t Type) {
        if (const auto& f = OverviewGridHooks().SetupNewProductionUnit) f(Item, Node, Type);
    };
    h.NewTransmission = [](TKVMain& Alt, uint32_t Carrier) -> TKVSubData* {
        // The transmission editor adds the transmission (its AddNew slot: site A, site B,
        // carrier); the new node is the group's last one.
        TKVSubData* group = Alt.SubDataById(375);
        TKVBaseForm* form = group ? GetOrCreateDataForm(Alt, QStringLiteral("TTransmissionBaseForm")) : nullptr;
        if (!form) return nullptr;
        form->FKVSubData = group;
        const int32_t before = group->SubData().Count();
        // The slot is called by name, and the direct connection makes it finish before the next
        // line, so the second count already includes what it added. With 3 entries before and 4
        // after, the new node is Items(3); an unchanged count gives null.
        QMetaObject::invokeMethod(form, "AddNew", Qt::DirectConnection, Q_ARG(uint, 0u), Q_ARG(uint, 0u),
                                  Q_ARG(uint, Carrier));
        const int32_t after = group->SubData().Count();
        return after > before ? &group->SubData().Items(after - 1) : nullptr;
    };
    h.RefreshToolbar = [](TKVMain& Alt, uint32_t SiteId) {
        TGraphicalController* gc = GetGraphicalController(&Alt);
        auto* form = gc ? dynamic_cast<TGraphicalPresenterForm*>(gc->GetPresenterFormBySiteId(SiteId)) : nullptr;
        if (TGraphicalToolbarForm* bar = TGraphicalToolbarForm::ToolbarOf(form)) bar->SyncFromForm();
    };
}

}  // namespace

// Every service set here has its counterpart in UnregisterDiagramWindows, so a new one needs a
// line there as well.
void RegisterDiagramWindows()
{
    SetPresenterFactory([](TGraphicalController& Controller, uint32_t SiteId, bool ShowCompLabels, bool ShowConLabels,
                           int32_t StartZoom) -> std::unique_ptr<TGraphicalPresenter> {
        return std::make_unique<TGraphicalPresenterForm>(&Controller, SiteId, ShowCompLabels, ShowConLabels, StartZoom);
    });
    RegisterSitesForms();
    RegisterSitesOverview();
    TMainFormServices& s = MainFormServices();
    // Goes before a load as ArrangeGraphical goes after it: one calls BeforeLoad on the
    // alternative's controller, the other AfterLoad.
    s.PrepareGraphical = [](TKVMain& Alt) { AddGraphicalController(Alt).BeforeLoad(); };
    s.ArrangeGraphical = [](TKVMain& Alt) {
        TGraphicalController& gc = AddGraphicalController(Alt);
        // A new project is laid out; a loaded one keeps its stored positions. Before
        // anything was made the layout waits for the diagram's creation.
        const bool fresh = gc.OnlyNewComponentsSinceLoad();
        // An earlier wait is dropped first, so the alternative is in the set only if this load
        // brought no components. Both questions about the load are asked before AfterLoad runs.
        ArrangeOnCreate().erase(&Alt);
        if (gc.NoComponentsSinceLoad()) ArrangeOnCreate().insert(&Alt);
        gc.AfterLoad();
        if (fresh) gc.AutoArrangeAllForms();
    };
    // The guard is constructed before the current alternative is switched and lives until the call
    // ends, so it spans the creation and the layout.
    s.CreateDiagram = [](TKVMain& Alt) {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt);
        TGraphicalController& gc = AddGraphicalController(Alt);
        gc.CreateDiagram();
        // The erase both ends the wait and tells whether there was one, so a waiting alternative
        // is laid out at most once. It happens even if the second condition then says no.
        if (ArrangeOnCreate().erase(&Alt) > 0 && gc.OnlyNewComponentsSinceLoad()) gc.AutoArrangeAllForms();
    };
    s.ResetGraphical = [](TKVMain& Alt) {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt);
        AddGraphicalController(Alt).ResetGraphical();
    };
    // The alternative is not used: the setting goes to the shared GraphicData.
    s.SetDiagramFuelBus = [](TKVMain&, bool FuelBus) {
        if (GraphicData()) GraphicData()->SetUseFuelBusInCurrentProject(FuelBus);
    };
    s.ApplyOldUIDiagramLook = [] {
        if (GraphicData()) GraphicData()->SetSilentSettings({true, false, false, clLegacy, true});
    };
    // The diagram shows in the site window: of the only site, or the overview.
    s.ShowMainDiagram = [](bool ForceOverview) {
        // The ribbon's diagram tools arrive with the first showing of the diagram.
        AttachGUIRibbonToMainWindow();
        TKVMain* alt = CurrentKVMain();
        TKVSubData* sites = alt ? alt->SubDataById(350) : nullptr;
        if (!sites) return;
        // Forcing the overview or having no sites opens the group node itself; otherwise the first
        // site is opened, also when there are several.
        TKVSubData* node = ForceOverview || sites->SubData().Count() == 0 ? sites : &sites->SubData().Items(0);
        if (KVMainHooks().SelectTreeEntry) KVMainHooks().SelectTreeEntry(*alt, node, true, false);
        if (KVMainHooks().EditNodeInForm) KVMainHooks().EditNodeInForm(node);
    };
    // Takes the way through the main window's interface rather than calling ShowMainDiagram
    // directly.
    KVMainHooks().ShowGraphical = [](bool ForceOverview) {
        if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(ForceOverview);
    };
    RegisterDiagramCommandHooks();
}

// Goes from the index in the site list to the site's data, then to its tree node, and shows that
// node as ShowMainDiagram does. A negative or too large index, or a site without a node, changes
// nothing.
void ChangeSiteGraphical(int32_t SiteNdx)
{
    TKVMain* alt = CurrentKVMain();
    TSitesDataCalc* calc = GetSitesDataCalc();
    if (!alt || !calc || SiteNdx < 0 || SiteNdx >= calc->SiteListCount()) return;
    TSitedata* site = calc->GetSiteData(SiteNdx);
    TKVSubData* node = site ? alt->GetSubData(site) : nullptr;
    if (!node) return;
    if (KVMainHooks().SelectTreeEntry) KVMainHooks().SelectTreeEntry(*alt, node, true, false);
    if (KVMainHooks().EditNodeInForm) KVMainHooks().EditNodeInForm(node);
}

// The callbacks are emptied before the controllers are cleared, so nothing can start diagram work
// through these tables while the windows go.
void UnregisterDiagramWindows()
{
    SetPresenterFactory(nullptr);
    OverviewFormRegister().UnregisterOverviewFormClass(QStringLiteral("TKXDataOverviewSitesForm"));
    TMainFormServices& s = MainFormServices();
    s.PrepareGraphical = nullptr;
    s.ArrangeGraphical = nullptr;
    s.CreateDiagram = nullptr;
    s.ResetGraphical = nullptr;
    s.SetDiagramFuelBus = nullptr;
    s.ApplyOldUIDiagramLook = nullptr;
    s.ShowMainDiagram = nullptr;
    KVMainHooks().ShowGraphical = nullptr;
    // Assigning an empty value resets the whole table at once, including hooks added to it later.
    DiagramCommandHooks() = {};
    ArrangeOnCreate().clear();
    // The windows go while the widgets can still be freed.
    ClearGraphicalControllers();
}

// Active and Inactive get the same colours, so a window keeps its look when it loses the focus.
// Disabled keeps the same window, base and button fills and changes only the text colours; roles
// not set here stay as the default QPalette has them.
QPalette SkinPalette(const TKXSkinController& Skin)
{
    QPalette pal;
    const QColor content = Named(Skin, "ContentColor");
    const QColor strong = Named(Skin, "OverviewBoldTextColor");  // the strong text of the palette
    const QColor text = Named(Skin, "GeneralText");
    const QColor base = Named(Skin, "GUIBackground");
    int32_t button = 0;
    Skin.GetSkinColor(QStringLiteral("Common"), QStringLiteral("Button"), button);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Window, content);
        pal.setColor(g, QPalette::WindowText, strong);
        pal.setColor(g, QPalette::Base, base);
        pal.setColor(g, QPalette::AlternateBase, Named(Skin, "ContentOddColor"));
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::Button, TColorToQColor(button));
        pal.setColor(g, QPalette::ButtonText, strong);
        pal.setColor(g, QPalette::Highlight, Named(Skin, "SelectionColor"));
        pal.setColor(g, QPalette::HighlightedText, text);
        pal.setColor(g, QPalette::Mid, Named(Skin, "ContainerBorderColor"));
        pal.setColor(g, QPalette::ToolTipBase, base);
        pal.setColor(g, QPalette::ToolTipText, text);
        pal.setColor(g, QPalette::PlaceholderText, Named(Skin, "TimeseriesGridColor"));
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, content);
    pal.setColor(QPalette::Disabled, QPalette::Base, base);
    pal.setColor(QPalette::Disabled, QPalette::Button, TColorToQColor(button));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, Named(Skin, "ContainerBorderColor"));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, Named(Skin, "ContainerBorderColor"));
    pal.setColor(QPalette::Disabled, QPalette::Text, Named(Skin, "TimeseriesGridColor"));
    return pal;
}

// Builds the sheet from one template: %1 is the header colour, %2 the border, %3 the button, %4
// the strong text and %5 the content colour. The order of the arguments at the end has to match.
// In Qt style sheets "kx--" stands for the namespace prefix "kx::".
QString SkinStyleSheet(const TKXSkinController& Skin)
{
    // QColor::name gives the #rrggbb form that style sheets read.
    auto hex = [](int32_t c) { return TColorToQColor(c).name(); };
    // The general colour goes in first and the more specific ribbon entry is then looked up into
    // the same variable; the button colour below is done the same way.
    int32_t header = Skin.GetSkinColor(QStringLiteral("ContainerHighlightBorderColor"));
    Skin.GetSkinColor(QStringLiteral("Ribbon"), QStringLiteral("BackstageContainer"), QStringLiteral("HeaderColor"), header);
    const QString border = hex(Skin.GetSkinColor(QStringLiteral("ContainerBorderColor")));
    int32_t button = Skin.GetSkinColor(QStringLiteral("ContentOddColor"));
    Skin.GetSkinColor(QStringLiteral("Common"), QStringLiteral("Button"), button);
    // Only the ribbon's tabs and the window's splitters: the widgets keep their metrics.
    return QStringLiteral("kx--TKXRibbon > QTabBar::tab { background: %3; color: %4; border: 1px solid %2;"
                          " border-bottom: none; padding: 3px 10px; }\n"
                          "kx--TKXRibbon > QTabBar::tab:selected { background: %5; border-bottom: 3px solid %1; }\n"
                          "kx--TKXRibbon::pane { border-top: 1px solid %2; }\n"
                          "QSplitter::handle { background: %2; }")
        .arg(hex(header), border, hex(button), hex(Skin.GetSkinColor(QStringLiteral("OverviewBoldTextColor"))),
             hex(Skin.GetSkinColor(QStringLiteral("ContentColor"))));
}

void RegisterDiagramUi(TStartup& Startup)
{
    MainFormServices().LoadSkin = [](TKXMainForm& Form, const QString& SkinId) {
        TKXSkinController* skin = KXSkinController();
        if (!skin) return;
        // The hooks are set once per form. They come before LoadSkin, so a notification raised by
        // the load already reaches ApplySkin.
        if (SkinnedForm() != &Form) {
            SkinnedForm() = &Form;
            // The callback can outlive the form. The QPointer is null by then, and ApplySkin sets
            // only the palette.
            QPointer<TKXMainForm> form(&Form);
            skin->SetMainSkinController([form](const QString&, const QString&) { ApplySkin(form); });
            skin->SetRibbonMain(Form.Ribbon());
        }
        skin->LoadSkin(SkinId);
    };
    MainFormServices().SkinColor = [](const QString& Name) {
        int32_t c = 0;
        const TKXSkinController* skin = KXSkinController();
        // An unknown name or a missing skin gives an invalid QColor, which callers can tell by
        // isValid.
        return skin && skin->GetSkinColor(Name, c) ? TColorToQColor(c) : QColor();
    };
    MainFormServices().SkinChanged = [](TKXMainForm& Form, bool UseKXSkin) {
        if (UseKXSkin) {
            const QString id = QELVerReg()->AXReadString(QStringLiteral("UI"), QStringLiteral("KXSkinID"),
                                                         QStringLiteral("Default"), false);
            MainFormServices().LoadSkin(Form, id);
            // Applied here as well and not left to the skin's callback alone. A second run does no
            // harm, as the plain look is already saved.
            ApplySkin(&Form);
        } else if (PlainLook().Saved) {
            // The saved palette is kept, so the skin can be switched on and off any number of
            // times.
            QApplication::setPalette(PlainLook().Palette);
            Form.setStyleSheet(QString());
        }
    };
    RegisterDiagramWindows();
    // Undoes the registration: windows and hooks first, then the skin services and the skin's
    // links to the form and ribbon.
    Startup.UnitList().Add(QStringLiteral("DiagramUi"), [] {
        UnregisterDiagramWindows();
        MainFormServices().LoadSkin = nullptr;
        MainFormServices().SkinColor = nullptr;
        MainFormServices().SkinChanged = nullptr;
        if (TKXSkinController* skin = KXSkinController()) {
            skin->SetMainSkinController(nullptr);
            skin->SetRibbonMain(nullptr);
        }
        SkinnedForm() = nullptr;
        // The palette has to be put back before the next line forgets it.
        if (PlainLook().Saved) QApplication::setPalette(PlainLook().Palette);
        PlainLook() = {};
    });
}

}  // namespace kx
