/*
 * Builds a dialog from a content panel above a fixed band and represents a command by two
 * controls: a classic push button that carries visibility, tooltip and handler, and a toolbar
 * action that the user sees. The constructor creates both and stores them as pairs. Handlers sit
 * in a map keyed by the classic button, and both click paths look them up there. The first show
 * event carries the visibility over to the actions, hides the buttons and connects the actions, so
 * both visibility and handlers must be settled before it.
 */
#include "timeseries/ui/OverviewBaseFormDlg.h"

#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QShowEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace kx {

// One function-local instance shared by all callers. ShowHelpContext starts empty, which is why
// helpButtonClick tests it before the call.
TOverviewDialogHooks& OverviewDialogHooks()
{
    static TOverviewDialogHooks hooks;
    return hooks;
}

namespace {
// The button joins no layout and is kept at 1 by 1 pixel, so it takes no room from the band. The
// parent widget owns it.
QPushButton* Classic(QWidget* Parent, const char* Name, const QString& Hint)
{
    auto* b = new QPushButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setToolTip(Hint);
    b->setGeometry(0, 0, 1, 1);
    return b;
}
}  // namespace

TKVOverviewBaseFormDialog::TKVOverviewBaseFormDialog(QWidget* Parent) : QDialog(Parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    cxGroupBox1 = new QGroupBox(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    outer->addWidget(cxGroupBox1);
    auto* box = new QVBoxLayout(cxGroupBox1);
    box->setContentsMargins(4, 4, 4, 4);
    Panel1 = new QWidget(cxGroupBox1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    box->addWidget(Panel1, 1);
    // The band keeps 41 pixels; the content area takes the rest.
    panBottom = new QWidget(cxGroupBox1);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setFixedHeight(41);
    box->addWidget(panBottom);

    auto* band = new QHBoxLayout(panBottom);
    band->setContentsMargins(0, 0, 0, 0);
    barManagerBar1 = new QToolBar(panBottom);
    barManagerBar1->setObjectName(QStringLiteral("barManagerBar1"));
    band->addWidget(barManagerBar1, 1);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), panBottom);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Hidden but already connected to reject, so a descendant that wants Cancel has only to show
    // it.
    CancelBtn->hide();
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    buUpdate = new QPushButton(QStringLiteral("Update"), panBottom);
    buUpdate->setObjectName(QStringLiteral("buUpdate"));
    OKBtn = new QPushButton(QStringLiteral("OK"), panBottom);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    band->addWidget(CancelBtn);
    band->addWidget(buUpdate);
    band->addWidget(OKBtn);

    copyWindowButton = Classic(panBottom, "copyWindowButton", QStringLiteral("Copy as image"));
    helpButton = Classic(panBottom, "helpButton", QStringLiteral("Help"));
    buSingleGraph = Classic(panBottom, "buSingleGraph", QStringLiteral("Show marked time series in one chart"));
    buMultipleGraphs =
        Classic(panBottom, "buMultipleGraphs", QStringLiteral("Show marked time series in separate charts"));
    buCarpet = Classic(panBottom, "buCarpet", QStringLiteral("Show as carpet chart"));
    buDurationCurve = Classic(panBottom, "buDurationCurve", QStringLiteral("Show as duration curve"));
    // Hidden from the start, so its toolbar action stays hidden unless a descendant shows this
    // button before the first showing. btnPrint and buFxTest work the same way.
    buDurationCurve->setVisible(false);
    buExportTSToClipbord =
        Classic(panBottom, "buExportTSToClipbord", QStringLiteral("Copy time series in planning period "));
    btnOpen = Classic(panBottom, "btnOpen", QStringLiteral("Open time series"));
    btnPrint = Classic(panBottom, "btnPrint", QString());
    btnPrint->setVisible(false);
    buFx = Classic(panBottom, "buFx", QStringLiteral("Open editing and list of functions"));
    buFxTest = Classic(panBottom, "buFxTest", QStringLiteral("Check formula"));
    buFxTest->setVisible(false);

    // Creates the action hidden and records the pair for FormShow. The tooltip is copied now, so a
    // later change on the button does not reach the action. btnPrint has an empty tooltip, so its
    // action takes the text "Print".
    auto tool = [this](const char* Name, const QString& Text, QPushButton* From) {
        auto* a = new QAction(Text, this);
        a->setObjectName(QLatin1String(Name));
        a->setToolTip(From->toolTip().isEmpty() ? Text : From->toolTip());
        a->setVisible(false);
        barManagerBar1->addAction(a);
        FPairs.push_back({From, a});
        return a;
    };
    // Left to right on the toolbar.
    bbtHelp = tool("bbtHelp", QStringLiteral("Help"), helpButton);
    // FormShow turns actions on but never off, so Help stays visible even when a descendant hides
    // helpButton.
    bbtHelp->setVisible(true);
    bbtOpen = tool("bbtOpen", QStringLiteral("Open"), btnOpen);
    bbtPrint = tool("bbtPrint", QStringLiteral("Print"), btnPrint);
    bbtClipboard = tool("bbtClipboard", QStringLiteral("Copy series"), buExportTSToClipbord);
    bbtCopy = tool("bbtCopy", QStringLiteral("Copy as image"), copyWindowButton);
    bbtFx = tool("bbtFx", QStringLiteral("Functions"), buFx);
    bbtFxTest = tool("bbtFxTest", QStringLiteral("Check formula"), buFxTest);
    bbtCarpet = tool("bbtCarpet", QStringLiteral("Carpet"), buCarpet);
    bbtCurve = tool("bbtCurve", QStringLiteral("Duration curve"), buDurationCurve);
    bbtGraph = tool("bbtGraph", QStringLiteral("One chart"), buSingleGraph);
    bbtMultiGraph = tool("bbtMultiGraph", QStringLiteral("Separate charts"), buMultipleGraphs);

    // The lambdas make virtual calls at click time, so a descendant's override is reached although
    // the handlers are registered in the base constructor.
    SetClickHandler(copyWindowButton, [this] { copyWindowButtonClick(); });
    SetClickHandler(helpButton, [this] { helpButtonClick(); });
}

void TKVOverviewBaseFormDialog::SetClickHandler(QPushButton* Button, std::function<void()> Handler)
{
    // The signal is connected at the first registration only. The connected lambda reads the map
    // at each click, so a later call swaps the handler, while a second connection would run it
    // twice per click.
    const bool had = FHandlers.count(Button) > 0;
    FHandlers[Button] = std::move(Handler);
    if (!had)
        connect(Button, &QPushButton::clicked, this, [this, Button] {
            const auto it = FHandlers.find(Button);
            if (it != FHandlers.end() && it->second) it->second();
        });
}

bool TKVOverviewBaseFormDialog::HasClickHandler(const QPushButton* Button) const
{
    const auto it = FHandlers.find(Button);
    // An entry that holds an empty function counts as no handler.
    return it != FHandlers.end() && it->second;
}

// Gives null for a button outside the pairs, such as OKBtn, buUpdate or CancelBtn.
QAction* TKVOverviewBaseFormDialog::ToolButtonOf(const QPushButton* Button) const
{
    for (const TPair& p : FPairs)
        if (p.Classic == Button) return p.Tool;
    return nullptr;
}

// Hidden actions are included, so a caller that wants what the user sees must check their
// visibility.
std::vector<QAction*> TKVOverviewBaseFormDialog::ToolButtons() const
{
    std::vector<QAction*> list;
    for (QAction* a : barManagerBar1->actions()) list.push_back(a);
    return list;
}

void TKVOverviewBaseFormDialog::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TKVOverviewBaseFormDialog::FormShow()
{
    // A second pass would connect the actions again, and each click would then run its handler
    // twice.
    if (FShown) return;
    FShown = true;
    for (const TPair& p : FPairs) {
        // isHidden: what the descendant left, whether or not the dialog is on screen yet.
        if (!p.Classic->isHidden()) p.Tool->setVisible(true);
        // Must follow the isHidden test above, which would otherwise find every button hidden.
        p.Classic->setVisible(false);
        // An action whose button has no handler at this point stays unconnected. Replacing an
        // existing handler later still takes effect, because the lambda looks it up by button.
        if (HasClickHandler(p.Classic)) {
            QPushButton* classic = p.Classic;
            connect(p.Tool, &QAction::triggered, this, [this, classic] {
                const auto it = FHandlers.find(classic);
                if (it != FHandlers.end() && it->second) it->second();
            });
        }
    }
}

void TKVOverviewBaseFormDialog::copyWindowButtonClick()
{
    // Renders the panel and its children into a pixmap, so the band is left out and windows lying
    // over the dialog do not appear.
    const QPixmap picture = Panel1->grab(Panel1->rect());
    if (QClipboard* c = QGuiApplication::clipboard()) c->setPixmap(picture);
}

void TKVOverviewBaseFormDialog::helpButtonClick()
{
    if (HelpContext != 0 && OverviewDialogHooks().ShowHelpContext) OverviewDialogHooks().ShowHelpContext(HelpContext);
}

}  // namespace kx
