/*
 * Builds a step-by-step guide window and drives its paging. QuickGuideTabs delivers the texts and
 * video links, the constructor lays out a start area, a tab widget and a bottom bar, and
 * CreateTabs turns the entries into pages. The disabled filler pages at both ends put step n at
 * tab index n, and the arrows, the counter and PageChanged rely on that. StartButtonClick swaps
 * the start area for the pages; from then on the tab widget's currentChanged signal keeps the bar
 * in step with the page.
 */
#include "shell/ui/QuickGuideForm.h"

#include "foundation/QELVerRegDm.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPixmap>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {
namespace {

// Spaces on both sides belong to the separator, since Nav joins the parts without adding any.
const QString kArrow = QStringLiteral(" \u2192 ");

// Joins the parts of a menu path with kArrow, so {"Ribbon", "Project Setup"} becomes the two words
// with an arrow between them. The parts are not passed through tr, so a path reads the same in any
// language.
QString Nav(std::initializer_list<const char*> Parts)
{
    QStringList l;
    for (const char* p : Parts) l << QString::fromUtf8(p);
    return l.join(kArrow);
}

// A screenshot from the program's resources; none when it is not there.
QPixmap Screenshot(const QString& Name)
{
    // QPixmap gives a null pixmap when the resource cannot be loaded, and callers test isNull
    // before they add a label. "INTRO" leads to ":/quickguide/QG_EN_INTRO.png".
    return QPixmap(QStringLiteral(":/quickguide/QG_EN_") + Name + QStringLiteral(".png"));
}

}  // namespace

// Returns the entries by value; the form keeps its own copy in FTabs. The texts are translated at
// the time of the call, so a form that is already open keeps its language.
std::array<TQuickGuideTabData, 12> QuickGuideTabs()
{
    // Looks the texts up in the translation context "QObject", as this is a free function without
    // a class context of its own.
    auto tr = [](const char* s) { return QObject::tr(s); };
    // Puts title, navigation path and description on separate lines. CreateTabs cuts at the first
    // line break, so a title must not contain one; the break after the path stays in the body.
    auto text = [&](const char* Title, const QString& Navigation, const char* Description) {
        return tr(Title) + QLatin1Char('\n') + Navigation + QLatin1Char('\n') + tr(Description);
    };
    // Entry i describes step i + 1, and the loop below and CreateTabs depend on this order. The
    // first number of an entry also selects its screenshots.
    std::array<TQuickGuideTabData, 12> t = {{
        {1, 0, tr("Meta Information\nand modules"),
         {text("Step 1/11: Meta information and modules", Nav({"Ribbon", "Project Setup", "Project", "Project identification"}),
               "Name the project, describe it and choose the calculation modules it needs."),
          QString()},
         QString()},
        {2, 1, tr("External\nconditions"),
         {text("Step 2/11: Planning period and external conditions", Nav({"Ribbon", "Project Setup", "Project", "External conditions"}),
               "Set the planning period, the time step and the site's location and holidays."),
          QString()},
         QString()},
        {3, 2, tr("MILP Solver\nSetup"),
         {text("Step 3/11: Calculation method", Nav({"Ribbon", "Project Setup", "Calculation Method"}),
               "Choose between the priority dispatch and the optimisation with a MILP solver."),
          tr("Input Tips\nA new project calculates with the MILP solver: the least-cost dispatch (the button shows "
             "\"MILP\", \"Use MILP Solver\" is ticked). The priority dispatch (untick it) calculates faster; it ranks "
             "the units by the payments included in the operation strategy, so enter the energy prices on the units' "
             "inputs, not on a market's import.")},
         QString()},
        {4, 3, tr("Advanced\nSettings"),
         {text("Step 4/11: Advanced Settings", Nav({"Ribbon", "Project Setup", "Time/Enable advanced features"}),
               "Set the length of the optimisation periods and switch on the advanced features."),
          tr("Input Tips\nShorter periods calculate faster; longer ones let storages plan further ahead.")},
         QString()},
        {5, 4, tr("Import time\nseries"),
         {text("Step 5/11: Import time series", Nav({"Side Menu", "External Conditions", "Load online"}),
               "Load weather data and prices as time series, from a file or online."),
          tr("Satellite data\nOnline weather data is available for any location and year.")},
         QString()},
        {6, 5, tr("Resources"),
         {text("Step 6/11: Adding Resources", Nav({"Side Menu", "Resources", "Add new/Load"}),
               "Add the fuels and energy carriers the plant uses and produces."),
          tr("Input Tips\nGive each resource its price and emission factor.")},
         QString()},
        {7, 6, tr("Demands"),
         {text("Step 7/11: Adding Demands", Nav({"Side Menu", "Demands", "Add new/Load"}),
               "Add the heat, power or cooling demands the plant must cover."),
          tr("How do you want to set up your demands?\nFrom a measured time series, or from an annual figure and a profile.")},
         QString()},
        {8, 7, tr("Storages"),
         {text("Step 8/11: Adding storage", Nav({"Side Menu", "Storages", "Add new/Load"}),
               "Add heat, power or fuel storages."),
          tr("Tips for seasonal storage\nA seasonal storage needs periods long enough to plan across the seasons.")},
         QString()},
        {9, 8, tr("Energy\nConv. Units"),
         {text("Step 9/11: Adding energy Units", Nav({"Side Menu", "Energy Conversion Units", "Add new/Load"}),
               "Add boilers, CHP units, heat pumps, solar and wind."),
          tr("Tips on energy units\nStart from the unit types' presets and adjust the capacities.")},
         QString()},
        {10, 9, tr("Market(s)"),
         {text("Step 10/11: Markets", Nav({"Side Menu", "Markets", "Add new/Load"}),
               "Add the electricity markets the plant buys from and sells to."),
          tr("Input Tips: Spot price prognosis\nUse a price series of the planning years, or scale a known year.")},
         QString()},
        {11, 10, tr("Economy"),
         {text("Step 11/11: Economy", Nav({"Side Menu", "Economy", "Add new Revenues/Operation expenditures Payment"}),
               "Add investments, revenues and operating expenditures."),
          tr("Tip: Organizing your payments\nGroup the payments by the unit they belong to.")},
         QString()},
        {12, 999, tr("All Done"), {tr("You are all set up!\nCalculate the project and look at the reports."), QString()}, QString()},
    }};
    // Without the settings object the links stay empty and the pages get no video button. The loop
    // ends before the closing page. The key is the step number padded to two digits: i = 0 and i =
    // 1 both read "Video01", i = 2 reads "Video03" and i = 10 reads "Video11".
    if (TQELVerReg* reg = QELVerRegOrNil())
        for (int i = 0; i < 11; ++i)
            t[size_t(i)].VideoUrl = reg->AXReadString(QStringLiteral("QuickGuide"),
                                                      QStringLiteral("Video%1").arg(i == 1 ? 1 : i + 1, 2, 10, QLatin1Char('0')),
                                                      QString(), false);
    return t;
}

// Qt::Window makes the form a window of its own even with a parent, which still owns it. FTabs is
// filled in the initializer list because CreateTabs reads it further down.
TQuickGuideForm::TQuickGuideForm(QWidget* Parent) : QWidget(Parent, Qt::Window), FTabs(QuickGuideTabs())
{
    setObjectName(QStringLiteral("QuickGuideForm"));
    setWindowTitle(QStringLiteral("Quick Guide"));
    // Closing the form deletes it, so it has to be created with new, as ShowQuickGuide does, and
    // no pointer to it may be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1305, 650);
    setMinimumSize(800, 550);
    setMaximumSize(1800, 1000);
    auto* lay = new QVBoxLayout(this);
    StartArea = new QWidget(this);
    auto* startLay = new QVBoxLayout(StartArea);
    startLay->setContentsMargins(50, 50, 50, 10);
    auto* header = new QLabel(QStringLiteral("Kalorimax Quick Guide"), StartArea);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(10);
    header->setFont(bold);
    startLay->addWidget(header);
    auto* intro = new QLabel(
        tr("Welcome to Kalorimax. This guide walks you through the steps of setting up a project.\n"
           "The Ribbon is the band of commands at the top of the window. The Side menu is the tree of the "
           "project's data at the left. The GUI is the graphical plant diagram."),
        StartArea);
    intro->setWordWrap(true);
    startLay->addWidget(intro);
    const QPixmap introPicture = Screenshot(QStringLiteral("INTRO"));
    // A missing picture is left out altogether, so no empty label takes up the stretch.
    if (!introPicture.isNull()) {
        auto* pic = new QLabel(StartArea);
        // Fits the picture into 800 x 300 without distortion: one of 1600 x 300 becomes 800 x 150.
        pic->setPixmap(introPicture.scaled(800, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        startLay->addWidget(pic, 1, Qt::AlignCenter);
    }
    startLay->addStretch();
    btnStart = new QPushButton(QStringLiteral("Start Quick Guide"), StartArea);
    btnStart->setCursor(Qt::PointingHandCursor);
    startLay->addWidget(btnStart, 0, Qt::AlignHCenter);
    connect(btnStart, &QPushButton::clicked, this, &TQuickGuideForm::StartButtonClick);
    // The start area and the tab widget have the same stretch in this layout. Hidden widgets take
    // no room there, so whichever of the two is visible fills the window above the bar.
    lay->addWidget(StartArea, 1);

    PageControl = new QTabWidget(this);
    // Hidden explicitly, so showing the form does not show it as well; StartButtonClick does that.
    // The same holds for BottomBar.
    PageControl->hide();
    lay->addWidget(PageControl, 1);
    BottomBar = new QWidget(this);
    BottomBar->setFixedHeight(55);
    auto* bar = new QHBoxLayout(BottomBar);
    btnLeftArrow = new QPushButton(QStringLiteral("\u2190"), BottomBar);
    btnLeftArrow->setObjectName(QStringLiteral("btnLeftArrow"));
    btnRightArrow = new QPushButton(QStringLiteral("\u2192"), BottomBar);
    btnRightArrow->setObjectName(QStringLiteral("btnRightArrow"));
    for (QPushButton* b : {btnLeftArrow, btnRightArrow}) b->setFixedSize(50, 50);
    lbCounter = new QLabel(QStringLiteral("Page"), BottomBar);
    lbCounter->setAlignment(Qt::AlignCenter);
    lbCounter->setFixedWidth(80);
    btnFinish = new QPushButton(QStringLiteral("Finish"), BottomBar);
    btnFinish->setFixedWidth(75);
    // PageChanged shows this button on the closing page and hides it elsewhere.
    btnFinish->hide();
    bar->addStretch();
    bar->addWidget(btnLeftArrow);
    bar->addWidget(lbCounter);
    bar->addWidget(btnRightArrow);
    bar->addWidget(btnFinish);
    bar->addStretch();
    BottomBar->hide();
    lay->addWidget(BottomBar);
    connect(btnLeftArrow, &QPushButton::clicked, this, [this] {
        // Index 1 is the first step; going further back would land on the filler at index 0.
        if (PageControl->currentIndex() != 1) PageControl->setCurrentIndex(PageControl->currentIndex() - 1);
    });
    connect(btnRightArrow, &QPushButton::clicked, this, [this] {
        // With 12 entries and two fillers the count is 14, so paging stops at 12, the closing
        // page, and does not reach the filler at 13.
        if (PageControl->currentIndex() != PageControl->count() - 2)
            PageControl->setCurrentIndex(PageControl->currentIndex() + 1);
    });
    connect(btnFinish, &QPushButton::clicked, this, &QWidget::close);
    // The pages come before the connection below. Adding the first tab already changes the current
    // index, which would otherwise run PageChanged while the form is still being built.
    CreateTabs();
    connect(PageControl, &QTabWidget::currentChanged, this, &TQuickGuideForm::PageChanged);
}

// Makes one page per entry of FTabs: the left picture if there is one, then a column with top
// picture, title and body, then a side column with tip box and video button. Meant to run once, as
// a second call would append all pages again.
void TQuickGuideForm::CreateTabs()
{
    // This filler shifts the steps so that tab index and step number agree. Disabled, it cannot be
    // chosen with a click.
    PageControl->addTab(new QWidget, QString());
    PageControl->setTabEnabled(0, false);
    for (const TQuickGuideTabData& d : FTabs) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        // Two digits with a leading zero, as the resource names need: 3 becomes "03" and the top
        // picture is looked up as "STEP03_TOP".
        const QString number = QStringLiteral("%1").arg(d.TabIndex, 2, 10, QLatin1Char('0'));
        const QPixmap top = Screenshot(QStringLiteral("STEP") + number + QStringLiteral("_TOP"));
        // The left picture is looked up only when the top one exists, so a page has both, just the
        // top one or none.
        const QPixmap left = top.isNull() ? QPixmap() : Screenshot(QStringLiteral("STEP") + number + QStringLiteral("_LEFT"));
        if (!left.isNull()) {
            auto* l = new QLabel(page);
            l->setPixmap(left.scaled(160, 450, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            row->addWidget(l, 0, Qt::AlignTop);
        }
        auto* column = new QVBoxLayout;
        if (!top.isNull()) {
            auto* l = new QLabel(page);
            l->setPixmap(top.scaled(600, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            column->addWidget(l);
        }
        // Divides the text at its first line break. "You are all set up!" becomes the title of the
        // closing page and the rest its body; a text without a break is all title.
        const int br = d.Texts[0].indexOf(QLatin1Char('\n'));
        auto* title = new QLabel(br < 0 ? d.Texts[0] : d.Texts[0].left(br), page);
        title->setObjectName(QStringLiteral("title"));
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        column->addWidget(title);
        auto* body = new QLabel(br < 0 ? QString() : d.Texts[0].mid(br + 1), page);
        body->setObjectName(QStringLiteral("body"));
        body->setWordWrap(true);
        column->addWidget(body);
        column->addStretch();
        // The stretch gives the spare width to the text column, while the side column keeps the
        // width its content needs.
        row->addLayout(column, 1);
        auto* side = new QVBoxLayout;
        // Steps 1 and 2 and the closing page have no tip text and so get no box.
        if (!d.Texts[1].isEmpty()) {
            // Same division as for the page title: the first line captions the box, the remainder
            // is its text.
            const int tb = d.Texts[1].indexOf(QLatin1Char('\n'));
            auto* tip = new QGroupBox(tb < 0 ? d.Texts[1] : d.Texts[1].left(tb), page);
            tip->setObjectName(QStringLiteral("tip"));
            tip->setFixedWidth(350);
            auto* tipText = new QLabel(tb < 0 ? QString() : d.Texts[1].mid(tb + 1), tip);
            tipText->setWordWrap(true);
            tipText->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51)"));
            (new QVBoxLayout(tip))->addWidget(tipText);
            side->addWidget(tip);
        }
        // Empty when no link was read from the settings, and for the closing page, which the loop
        // in QuickGuideTabs leaves out.
        if (!d.VideoUrl.isEmpty()) {
            auto* video = new QPushButton(QStringLiteral("Watch the video for this step"), page);
            video->setObjectName(QStringLiteral("video"));
            video->setFlat(true);
            video->setCursor(Qt::PointingHandCursor);
            video->setToolTip(d.VideoUrl);
            video->setProperty("tag", d.TabIndex);
            // The link is captured by value, so the handler does not depend on the loop's
            // reference.
            connect(video, &QPushButton::clicked, this, [url = d.VideoUrl] { QDesktopServices::openUrl(QUrl(url)); });
            side->addWidget(video);
        }
        side->addStretch();
        row->addLayout(side);
        PageControl->addTab(page, d.Name);
    }
    // The closing filler brings the count to 14; the right arrow's limit of count - 2 relies on
    // it.
    PageControl->addTab(new QWidget, QString());
    PageControl->setTabEnabled(PageControl->count() - 1, false);
}

// Leaves the start page for good: nothing in the form shows the start area again.
void TQuickGuideForm::StartButtonClick()
{
    PageControl->show();
    BottomBar->show();
    StartArea->hide();
    StartArea->setEnabled(false);
    PageControl->setCurrentIndex(1);
    // setCurrentIndex emits currentChanged only when the index really changes. If page 1 is
    // current already there is no signal, so the bar is set up by this direct call; running it
    // twice does no harm.
    PageChanged(1);
}

// Sets counter and buttons for tab index p, which equals the step number. Step 3 shows "3/11" with
// both arrows, step 1 lacks the left arrow, and the closing page 12 has the left arrow and
// "Finish" but no counter.
void TQuickGuideForm::PageChanged(int p)
{
    lbCounter->setVisible(p < 12);
    lbCounter->setText(QStringLiteral("%1/%2").arg(p).arg(11));
    // Hidden first for all pages, so that paging back from the closing page removes it; the branch
    // for 12 shows it again.
    btnFinish->hide();
    if (p == 1) {
        btnLeftArrow->hide();
        btnRightArrow->show();
    } else if (p == 12) {
        btnLeftArrow->show();
        btnRightArrow->hide();
        btnFinish->show();
    } else {
        btnLeftArrow->show();
        btnRightArrow->show();
    }
}

// Opens a new window on each call and returns at once. The form is released when it is closed or
// when Owner is destroyed.
void ShowQuickGuide(QWidget* Owner)
{
    // Not modal: the guide stays open beside the main window.
    auto* form = new TQuickGuideForm(Owner);
    form->show();
}

}  // namespace kx
