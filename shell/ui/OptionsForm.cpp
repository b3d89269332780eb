/*
 * Lets the user edit the stored program options in a tabbed window. The constructor builds the
 * pages first, then fills their controls from the registry object, the settings, the diagram data
 * and the solver paths. While the window is open, signals keep two derived parts current: the logo
 * preview and the list of default solvers, which follows the path fields. bbtnAcceptClick() writes
 * the controls back to the same places, and done() refuses to close the window until a default
 * solver is selected. Page indexes, combo box positions and radio button ids double as stored
 * values, so their order matters.
 */
#include "shell/ui/OptionsForm.h"

#include "app/CommandLine.h"
#include "diagram/KXSkinController.h"
#include "diagram/KXV5GraphicData.h"
#include "document/Setting.h"
#include "foundation/QELDialogs.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/DataProtectionPolicyFrm.h"
#include "reports/engine/BaseRPReport.h"
#include "solvers/rOziDSolver.h"

#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {
namespace {

// Section names used both when the constructor reads a value and when bbtnAcceptClick() writes it;
// the two sides must keep the same section and key.
const QString kMisc = QStringLiteral("Misc");
const QString kUI = QStringLiteral("UI");
const QString kSolver = QStringLiteral("Solver");

// Gives each button its caption's position as id, and that id is what gets stored: in Left,
// Center, Right the middle one is 1. Reordering the captions would change the meaning of saved
// values. Box owns the group, the layout and the buttons.
QButtonGroup* RadioGroup(QGroupBox* Box, const QStringList& Captions, bool Columns)
{
    auto* group = new QButtonGroup(Box);
    QBoxLayout* lay = Columns ? static_cast<QBoxLayout*>(new QHBoxLayout(Box)) : new QVBoxLayout(Box);
    for (int i = 0; i < Captions.size(); ++i) {
        auto* b = new QRadioButton(Captions[i], Box);
        group->addButton(b, i);
        lay->addWidget(b);
    }
    return group;
}

// An id that has no button is ignored, so a stored value out of range leaves the group as it was;
// in a fresh group checkedId() then stays -1.
void Check(QButtonGroup* Group, int Id)
{
    if (QAbstractButton* b = Group->button(Id)) b->setChecked(true);
}

// The solvers of the default-solver list: engine tag and display name, in list order.
struct TSolverItem {
    TKxSolverEngine Engine;
    const char* Caption;
};
// UpdateMilpSolverRadioGroup() walks this table and its array of path fields with one index, so
// both must keep the same order: CBC, HiGHS, Gurobi, CPLEX.
constexpr TSolverItem kSolverItems[] = {
    {solvEngCbc, "Open source CBC"},
    {solvEngHiGHS, "Open source HiGHS"},
    {solvEngGurobiLocal, "Gurobi"},
    {solvEngCplex, "CPLEX"},
};

}  // namespace

// One shared instance. The constructor of the form reads CreateClientForm once, so a hook has to
// be set before the window is created.
TOptionsFormHooks& OptionsFormHooks()
{
    static TOptionsFormHooks hooks;
    return hooks;
}

// The pages must be built before any value is loaded, since the Build methods create the controls
// that the loading code fills.
TOptionsForm::TOptionsForm(QWidget* Parent, QMenu* Language) : QDialog(Parent), Language1(Language)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    resize(645, 512);
    setMinimumSize(553, 268);
    auto* lay = new QVBoxLayout(this);
    OptionsTabsheet = new QTabWidget(this);
    OptionsTabsheet->setObjectName(QStringLiteral("OptionsTabsheet"));
    lay->addWidget(OptionsTabsheet);
    OptionsTabsheet->addTab(BuildUserInterfacePage(), QStringLiteral("User Interface"));
    OptionsTabsheet->addTab(BuildReportLogoPage(), QStringLiteral("Report Logo"));
    // The page keeps its place (callers open pages by index); it is hidden when no
    // online-data client fills it.
    if (OptionsFormHooks().CreateClientForm) FClientForm = OptionsFormHooks().CreateClientForm(OptionsTabsheet);
    OptionsTabsheet->addTab(FClientForm ? FClientForm : new QWidget(OptionsTabsheet), QStringLiteral("Online Data"));
    OptionsTabsheet->setTabVisible(2, FClientForm != nullptr);
    OptionsTabsheet->addTab(BuildSolverPage(), QStringLiteral("MILP Solver"));
    OptionsTabsheet->addTab(BuildDataProtectionPage(), QStringLiteral("Data Protection Policy"));
    auto* acceptButton = new QPushButton(QStringLiteral("Accept"), this);
    acceptButton->setObjectName(QStringLiteral("bbtnAccept"));
    acceptButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(acceptButton);
    lay->addLayout(row);
    // Stores first and closes second: accept() ends in done(), which may keep the window open, and
    // by then the other values are already written.
    connect(acceptButton, &QPushButton::clicked, this, [this] {
        bbtnAcceptClick();
        accept();
    });

    TQELVerReg* reg = QELVerReg();
    TKXV5GraphicData* gd = GraphicData();
    // 1. Status quantities.
    if (gd) Check(rbgStatusQuantity, int(gd->StatusQuantity()));
    // 2. The report logo.
    stretchCheckBox->setChecked(reg->AXReadBoolean(kMisc, QStringLiteral("RepLogoStretch"), true, true));
    // Alignment 1, the default when nothing is stored, is Center in both groups.
    Check(horizontalRadioGroup, reg->AXReadInteger(kMisc, QStringLiteral("RepLogoHorzAl"), 1, true));
    Check(verticalRadioGroup, reg->AXReadInteger(kMisc, QStringLiteral("RepLogoVertAl"), 1, true));
    repLogoTextEdit->setText(reg->AXReadString(kMisc, QStringLiteral("RepLogoPath"), QString(), true));
    logoEnabledCheckBox->setChecked(reg->AXReadBoolean(kMisc, QStringLiteral("RepLogoEnabled"), true, true));
    // 3. The default units template (a user template is read before the list shows).
    const QString templ = reg->AXReadString(QStringLiteral("PhysUnits"), QStringLiteral("TemplateName"),
                                            QStringLiteral("tutMW"), true);
    // Position of the template in the list as reported by PopulatecbSelectTemplate(). Above 2 it
    // counts as a user template, whose values are read from file before the names are copied into
    // the combo box. Without settings the box stays empty. The first showEvent() sets the index
    // again.
    int templNdx = 0;
    if (TSettings* s = Settings()) {
        templNdx = s->PopulatecbSelectTemplate(QString());
        if (templNdx > 2) s->ReadPhysSettingsFromFile(templ);
        for (const TTemplateItem& item : SelectTemplateItems()) cbFysUnitTemplate->addItem(item.Text);
    }
    cbFysUnitTemplate->setCurrentIndex(templNdx);
    // 4. and 5. The solver programs and the default-solver list.
    edCbcPath->setText(GetCbcLocalPath());
    edGurobiPath->setText(GetGurobiLocalPath());
    edCplexPath->setText(GetCplexLocalPath());
    edHiGHSPath->setText(GetHiGHSLocalPath());
    // Called once after all four paths are filled in; the connections below come later on purpose
    // of order, so loading does not rebuild the list for each path. From then on an edit of any
    // path rebuilds it.
    UpdateMilpSolverRadioGroup();
    for (QLineEdit* e : {edCbcPath, edHiGHSPath, edGurobiPath, edCplexPath})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateMilpSolverRadioGroup(); });
    // 7. The skin: the stored id "Default" is the light one, "Dark" the gray one.
    const QString skin = reg->AXReadString(kUI, QStringLiteral("KXSkinID"), QStringLiteral("Default"), true);
    if (skin == QLatin1String("Default"))
        cbKXSkins->setCurrentIndex(0);
    else if (skin == QLatin1String("Dark"))
        cbKXSkins->setCurrentIndex(1);
    else
        cbKXSkins->setEditText(skin);
    // 8. The diagram's settings.
    if (gd) {
        chbUseToolbar->setChecked(gd->UseGUIToolbar());
        chbUseFuelBus->setChecked(gd->UseFuelBusDefault());
        cbColorPallet->setCurrentIndex(gd->ActiveColorList());
        // The shape values start at 1 and the combo box at 0: value 1 selects Square, value 2
        // Circle. bbtnAcceptClick() adds the 1 back.
        cbDefaultShape->setCurrentIndex(int(gd->DefaultKXV5Shape()) - 1);
    }
    chbBackwardJSON->setChecked(reg->AXReadBoolean(kUI, QStringLiteral("IncludeBackwardsJSON"), false, true));

    if (TSettings* s = Settings()) modalReportsCheckBox->setChecked(s->ModalReports());
    if (Language1 && !Language1->actions().isEmpty())
        addLangSubItem();
    else
        gbLanguage->hide();
    // A setter that does not change its control emits no signal, so the preview is drawn here
    // rather than left to the connections.
    UpdateLogoPreview();
}

// Builds the page inside a scroll area, so the window can be made smaller than its content. It
// creates controls and connections but loads no stored option; the constructor does that
// afterwards.
QWidget* TOptionsForm::BuildUserInterfacePage()
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* gfx = new QGroupBox(QStringLiteral("Graphical Interface Settings"), page);
    auto* grid = new QGridLayout(gfx);
    cbKXSkins = new QComboBox(gfx);
    cbKXSkins->setEditable(true);
    // The positions matter twice: the constructor selects 0 for "Default" and 1 for "Dark", and
    // bbtnAcceptClick() turns positions 0 to 2 into skin names through kByIndex.
    cbKXSkins->addItems({QStringLiteral("Light"), QStringLiteral("Gray"), QStringLiteral("Black")});
    cbDefaultShape = new QComboBox(gfx);
    cbDefaultShape->addItems({QStringLiteral("Square"), QStringLiteral("Circle")});
    cbColorPallet = new QComboBox(gfx);
    // The position is passed unchanged to and from ActiveColorList, so new entries belong at the
    // end.
    cbColorPallet->addItems({QStringLiteral("Green"), QStringLiteral("Colorful"), QStringLiteral("Legacy")});
    chbUseFuelBus = new QCheckBox(gfx);
    chbUseToolbar = new QCheckBox(gfx);
    chbBackwardJSON = new QCheckBox(gfx);
    int r = 0;
    // Adds one label and control pair per call and moves r on by one. The six calls fill rows 0 to
    // 5, which leaves row 6 for the status group that spans both columns.
    auto add = [&](const QString& Label, QWidget* W) {
        grid->addWidget(new QLabel(Label, gfx), r, 0);
        grid->addWidget(W, r++, 1);
    };
    add(QStringLiteral("Theme"), cbKXSkins);
    add(QStringLiteral("Default shape"), cbDefaultShape);
    add(QStringLiteral("Color pallet"), cbColorPallet);
    add(QStringLiteral("Use distribution bar by default"), chbUseFuelBus);
    add(QStringLiteral("Use GUI Toolbar"), chbUseToolbar);
    add(QStringLiteral("Include backwards compatible\nJSON options for timeseries"), chbBackwardJSON);
    auto* status = new QGroupBox(QStringLiteral("Status Quantity"), gfx);
    auto* statusLay = new QVBoxLayout(status);
    pcStatusQuantity = new QStackedWidget(status);
    statusLay->addWidget(pcStatusQuantity);
    auto* first = new QWidget;
    auto* firstLay = new QHBoxLayout(first);
    auto* radios = new QWidget(first);
    auto* radiosLay = new QVBoxLayout(radios);
    rbgStatusQuantity = new QButtonGroup(this);
    // The id is the numeric value of TStatusQuantity; loading and accepting cast between the two
    // without a table.
    for (int q = 0; q < 3; ++q) {
        auto* b = new QRadioButton(StatusQuantityName(q), radios);
        rbgStatusQuantity->addButton(b, q);
        radiosLay->addWidget(b);
    }
    firstLay->addWidget(radios);
    auto* info = new QPushButton(QStringLiteral("?"), first);
    info->setObjectName(QStringLiteral("imStatusQuantityInfo"));
    info->setCursor(Qt::PointingHandCursor);
    firstLay->addWidget(info);
    auto* second = new QWidget;
    auto* secondLay = new QHBoxLayout(second);
    auto* text = new QLabel(
        QStringLiteral("Status messages are used to inform of current processing in Kalorimax, these settings let you "
                       "adjust the number of statuses that are posted when performing actions. Note a higher number "
                       "of status messages may slow performance, as such it may be beneficial to use a smaller number "
                       "of status messages for smaller projects"),
        second);
    text->setWordWrap(true);
    secondLay->addWidget(text, 1);
    auto* back = new QPushButton(QStringLiteral("<"), second);
    back->setObjectName(QStringLiteral("imQuantityInfoBack"));
    back->setCursor(Qt::PointingHandCursor);
    secondLay->addWidget(back);
    // The order fixes the indexes used by the two buttons below: 0 shows the choices, 1 the
    // explanation.
    pcStatusQuantity->addWidget(first);
    pcStatusQuantity->addWidget(second);
    connect(info, &QPushButton::clicked, this, [this] { pcStatusQuantity->setCurrentIndex(1); });
    connect(back, &QPushButton::clicked, this, [this] { pcStatusQuantity->setCurrentIndex(0); });
    grid->addWidget(status, r++, 0, 1, 2);
    lay->addWidget(gfx);

    auto* templ = new QGroupBox(QStringLiteral("Default units template"), page);
    cbFysUnitTemplate = new QComboBox(templ);
    (new QVBoxLayout(templ))->addWidget(cbFysUnitTemplate);
    lay->addWidget(templ);
    gbLanguage = new QGroupBox(QStringLiteral("Language"), page);
    cbLanguage = new QComboBox(gbLanguage);
    (new QVBoxLayout(gbLanguage))->addWidget(cbLanguage);
    // Connected before the list is filled, so addLangSubItem() has to suppress the changes it
    // causes itself.
    connect(cbLanguage, &QComboBox::currentIndexChanged, this, [this](int i) { LanguageSelected(i); });
    lay->addWidget(gbLanguage);
    auto* reports = new QGroupBox(QStringLiteral("Reports"), page);
    modalReportsCheckBox = new QCheckBox(QStringLiteral("Lock report preview window"), reports);
    (new QVBoxLayout(reports))->addWidget(modalReportsCheckBox);
    lay->addWidget(reports);
    lay->addStretch();
    // The scroll area takes ownership of the page. Qt wants the page's layout in place before this
    // call, otherwise the page would not show properly.
    scroll->setWidget(page);
    return scroll;
}

QWidget* TOptionsForm::BuildReportLogoPage()
{
    auto* page = new QWidget;
    auto* lay = new QGridLayout(page);
    logoEnabledCheckBox = new QCheckBox(QStringLiteral("Enable report logo"), page);
    stretchCheckBox = new QCheckBox(QStringLiteral("Stretch"), page);
    repLogoImage = new QLabel(page);
    repLogoImage->setObjectName(QStringLiteral("repLogoImage"));
    // UpdateLogoPreview() scales the picture to exactly this size.
    repLogoImage->setFixedSize(150, 150);
    repLogoImage->setFrameShape(QFrame::Box);
    auto* fileLabel = new QLabel(QStringLiteral("Filename:"), page);
    repLogoTextEdit = new QLineEdit(page);
    // Typing is blocked, so within the window the path changes through the Load button.
    repLogoTextEdit->setReadOnly(true);
    btLoadLogo = new QPushButton(QStringLiteral("Load"), page);
    auto* horz = new QGroupBox(QStringLiteral("Horizontal Allignment"), page);
    horizontalRadioGroup = RadioGroup(horz, {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")}, true);
    auto* vert = new QGroupBox(QStringLiteral("Vertical Allignment"), page);
    verticalRadioGroup = RadioGroup(vert, {QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")}, false);
    lay->addWidget(logoEnabledCheckBox, 0, 0);
    lay->addWidget(stretchCheckBox, 1, 0);
    lay->addWidget(repLogoImage, 0, 1, 3, 1);
    lay->addWidget(fileLabel, 3, 0);
    lay->addWidget(repLogoTextEdit, 3, 1);
    lay->addWidget(btLoadLogo, 3, 2);
    lay->addWidget(horz, 4, 0, 1, 3);
    lay->addWidget(vert, 5, 0, 1, 3);
    lay->setRowStretch(6, 1);
    connect(logoEnabledCheckBox, &QCheckBox::toggled, this, [this] { UpdateLogoPreview(); });
    connect(stretchCheckBox, &QCheckBox::toggled, this, [this] { UpdateLogoPreview(); });
    connect(repLogoTextEdit, &QLineEdit::textChanged, this, [this] { UpdateLogoPreview(); });
    // Changing the choice toggles both the old and the new button, so one click redraws the
    // preview twice.
    connect(horizontalRadioGroup, &QButtonGroup::idToggled, this, [this] { UpdateLogoPreview(); });
    connect(verticalRadioGroup, &QButtonGroup::idToggled, this, [this] { UpdateLogoPreview(); });
    // The controls that the check box enables, besides the preview.
    for (QWidget* w : std::initializer_list<QWidget*>{btLoadLogo, fileLabel, repLogoTextEdit, stretchCheckBox, horz, vert})
        connect(logoEnabledCheckBox, &QCheckBox::toggled, w, &QWidget::setEnabled);
    connect(btLoadLogo, &QPushButton::clicked, this, [this] {
        const QString current = repLogoTextEdit->text();
        // Starts at the current logo if that file still exists, otherwise without a suggested
        // location.
        const QString file = QFileDialog::getOpenFileName(this, QString(), QFileInfo(current).isFile() ? current : QString(),
                                                          QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.svg)"));
        // An empty name means the dialog was cancelled; the old logo and the check box stay as
        // they are.
        if (file.isEmpty()) return;
        // Picking a file also turns the logo on, since the preview stays blank while the box is
        // unchecked.
        logoEnabledCheckBox->setChecked(true);
        repLogoTextEdit->setText(file);
    });
    return page;
}

QWidget* TOptionsForm::BuildSolverPage()
{
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("Solver settings"), page);
    auto* grid = new QGridLayout(box);
    int r = 0;
    // Builds the controls of one solver and returns its path field. A solver takes two grid rows,
    // the label above and the field with its buttons below, so labels land in rows 0, 2, 4 and 6.
    // The lambda captures edit by value because each handler outlives the call.
    auto row = [&](const QString& Label, TKxSolverEngine BuiltIn) {
        grid->addWidget(new QLabel(Label, box), r++, 0, 1, 3);
        auto* edit = new QLineEdit(box);
        grid->addWidget(edit, r, 0);
        // solvEngGurobiLocal serves as the mark for "no built-in program": the row then gets no
        // Use Built-In button, and column 1 stays empty.
        if (BuiltIn != solvEngGurobiLocal) {
            auto* use = new QPushButton(QStringLiteral("Use Built-In"), box);
            grid->addWidget(use, r, 1);
            // The program installed with Kalorimax, not a file name of another platform.
            connect(use, &QPushButton::clicked, edit, [edit, BuiltIn] { edit->setText(BuiltInMilpSolverProgram(BuiltIn)); });
        }
        auto* browse = new QPushButton(QStringLiteral("..."), box);
        grid->addWidget(browse, r++, 2);
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            const QString file = QFileDialog::getOpenFileName(this, QString(), edit->text(), QStringLiteral("Executable (*)"));
            if (!file.isEmpty()) edit->setText(file);
        });
        return edit;
    };
    edCbcPath = row(QStringLiteral("Path to CBC solver exectuable:"), solvEngCbc);
    edHiGHSPath = row(QStringLiteral("Path to HiGHS solver exectuable:"), solvEngHiGHS);
    edGurobiPath = row(QStringLiteral("Path to Gurobi solver exectuable:"), solvEngGurobiLocal);
    // The Gurobi tag is passed here just to leave out the built-in button. It does not tie this
    // field to Gurobi; the engine stored for CPLEX comes from kSolverItems.
    edCplexPath = row(QStringLiteral("Path to CPLEX solver exectuable:"), solvEngGurobiLocal);
    lay->addWidget(box);
    btExternalSetup = new QPushButton(QStringLiteral("External solvers setup"), page);
    lay->addWidget(btExternalSetup);
    rgSolverType = new QGroupBox(QStringLiteral("Default solver for new projects"), page);
    FSolverItems = new QVBoxLayout(rgSolverType);
    // Starts empty. UpdateMilpSolverRadioGroup() adds the buttons once the paths are known, with
    // the engine tag as id.
    FSolverButtons = new QButtonGroup(this);
    lay->addWidget(rgSolverType);
    lay->addStretch();
    return page;
}

QWidget* TOptionsForm::BuildDataProtectionPage()
{
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    auto* view = new QPushButton(QStringLiteral("View Data Protection Policy"), page);
    lay->addWidget(view);
    lay->addStretch();
    connect(view, &QPushButton::clicked, this, [this] {
        // Withdrawn consent ends the program, as at start-up.
        if (!EnsureDataProtectionAccepted(true, this)) QApplication::exit(0);
    });
    return page;
}

// Rebuilds the list from the path fields as they stand, including paths not yet accepted. The
// selection comes from the stored default, not from the button that was checked before. If HiGHS
// is the stored default and its path is cleared, its button disappears, nothing is checked and
// done() keeps the window open until another solver is picked.
void TOptionsForm::UpdateMilpSolverRadioGroup()
{
    // buttons() returns a list of its own, so removing buttons from the group does not disturb the
    // loop. Deleting a button also takes it out of the layout.
    for (QAbstractButton* b : FSolverButtons->buttons()) {
        FSolverButtons->removeButton(b);
        delete b;
    }
    const QLineEdit* edits[] = {edCbcPath, edHiGHSPath, edGurobiPath, edCplexPath};
    for (int i = 0; i < 4; ++i) {
        // An empty path, a folder or a missing file offers no choice. The check covers existence
        // alone; the program is not started.
        if (!QFileInfo(edits[i]->text()).isFile()) continue;
        auto* b = new QRadioButton(QString::fromLatin1(kSolverItems[i].Caption), rgSolverType);
        // The id is the engine tag rather than the row, so skipped solvers do not shift the stored
        // value.
        FSolverButtons->addButton(b, int(kSolverItems[i].Engine));
        FSolverItems->addWidget(b);
    }
    const int def = QELVerReg()->AXReadInteger(kSolver, QStringLiteral("DefaultSolver"), int(solvEngHiGHS), true);
    if (QAbstractButton* b = FSolverButtons->button(def)) b->setChecked(true);
}

int TOptionsForm::SelectedSolverTag() const
{
    return FSolverButtons->checkedId();
}

// Shows the logo as the current controls describe it, before anything is stored. With the logo
// switched off or the path not naming a file, the label is cleared and disabled.
void TOptionsForm::UpdateLogoPreview()
{
    const bool on = logoEnabledCheckBox->isChecked();
    const QString path = repLogoTextEdit->text();
    if (on && QFileInfo(path).isFile()) {
        repLogoImage->setEnabled(true);
        const QImage logo = BuildReportLogoBitmap(path, stretchCheckBox->isChecked(), horizontalRadioGroup->checkedId(),
                                                  verticalRadioGroup->checkedId());
        // scaled() ignores the aspect ratio by default, so the bitmap always fills the label: one
        // of 300 by 150 is squeezed to the label's square.
        repLogoImage->setPixmap(QPixmap::fromImage(logo.scaled(repLogoImage->size())));
    } else {
        repLogoImage->clear();
        repLogoImage->setEnabled(false);
    }
}

// Copies the menu's actions into the combo box in menu order. LanguageSelected() uses the combo
// box index directly as an action index, so no entry may be skipped or sorted.
void TOptionsForm::addLangSubItem()
{
    // The first item added to an empty combo box becomes current and emits a change. Without this
    // flag, opening the window would trigger the first language in the menu.
    fLoadingLanguages = true;
    cbLanguage->clear();
    int checked = -1;
    const QList<QAction*> items = Language1->actions();
    for (int i = 0; i < items.size(); ++i) {
        cbLanguage->addItem(items[i]->text());
        if (items[i]->isChecked()) checked = i;
    }
    // With no checked action this is -1, and the combo box shows no selection.
    cbLanguage->setCurrentIndex(checked);
    fLoadingLanguages = false;
}

void TOptionsForm::LanguageSelected(int Index)
{
    // The index is -1 when the combo box has no selection; the upper bound guards against a menu
    // that has become shorter since the list was filled.
    if (fLoadingLanguages || !Language1 || Index < 0 || Index >= Language1->actions().size()) return;
    QAction* item = Language1->actions()[Index];
    // Switching is left to the menu's own action, so the combo box and the menu take the same
    // path. The choice is saved at once and does not wait for Accept.
    item->trigger();
    QELVerReg()->AXWriteString(QStringLiteral("Locales"), QStringLiteral("ActiveLanguageName"), item->text());
}

void TOptionsForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can receive several show events, for example after being minimized. Setting the
    // template again then would discard a choice the user has not accepted yet.
    if (fShownOnce) return;
    fShownOnce = true;
    if (TSettings* s = Settings()) cbFysUnitTemplate->setCurrentIndex(s->GetApplicationTemplateIndex());
    // The external setup button stays hidden unless EnableExternal is stored as true.
    if (!QELVerReg()->AXReadBoolean(kSolver, QStringLiteral("EnableExternal"), false, true)) btExternalSetup->hide();
}

// Writes the controls back where the constructor read them, without closing the window. Settings,
// diagram data and the skin controller may each be absent; their values are then skipped while the
// registry values are still written.
void TOptionsForm::bbtnAcceptClick()
{
    TQELVerReg* reg = QELVerReg();
    if (TSettings* s = Settings()) s->SetModalReports(modalReportsCheckBox->isChecked());
    reg->AXWriteBoolean(kMisc, QStringLiteral("RepLogoStretch"), stretchCheckBox->isChecked());
    reg->AXWriteInteger(kMisc, QStringLiteral("RepLogoHorzAl"), horizontalRadioGroup->checkedId());
    reg->AXWriteInteger(kMisc, QStringLiteral("RepLogoVertAl"), verticalRadioGroup->checkedId());
    reg->AXWriteString(kMisc, QStringLiteral("RepLogoPath"), repLogoTextEdit->text());
    reg->AXWriteBoolean(kMisc, QStringLiteral("RepLogoEnabled"), logoEnabledCheckBox->isChecked());
    if (TSettings* s = Settings()) s->UpdateDefaultPhysTemplate(cbFysUnitTemplate->currentIndex(), cbFysUnitTemplate->currentText());
    SetCbcLocalPath(edCbcPath->text());
    SetGurobiLocalPath(edGurobiPath->text());
    SetCplexLocalPath(edCplexPath->text());
    SetHiGHSLocalPath(edHiGHSPath->text());
    // With no solver selected the tag is -1; skipping the write keeps the earlier default.
    if (SelectedSolverTag() >= 0) reg->AXWriteInteger(kSolver, QStringLiteral("DefaultSolver"), SelectedSolverTag());
    if (TKXV5GraphicData* gd = GraphicData()) {
        gd->SetUseGUIToolbar(chbUseToolbar->isChecked());
        gd->SetUseFuelBusDefault(chbUseFuelBus->isChecked());
        // Combo boxes and groups report -1 when nothing is selected, and such a value must not be
        // cast to an enumerator or stored.
        if (cbColorPallet->currentIndex() >= 0) gd->SetActiveColorList(cbColorPallet->currentIndex());
        if (cbDefaultShape->currentIndex() >= 0) gd->SetDefaultKXV5Shape(TGraphicalShapes(cbDefaultShape->currentIndex() + 1));
        if (rbgStatusQuantity->checkedId() >= 0) gd->SetStatusQuantity(TStatusQuantity(rbgStatusQuantity->checkedId()));
    }
    reg->AXWriteBoolean(kUI, QStringLiteral("IncludeBackwardsJSON"), chbBackwardJSON->isChecked());
    if (!ReadCommandLineFlags().OldUI)
        if (TKXSkinController* skins = KXSkinController()) {
            // The text is first tried as a pallet name. Failing that, its position in the list
            // picks the name: "Light" is at 0 and loads "Default".
            if (skins->AvailablePallet(cbKXSkins->currentText()))
                skins->LoadSkin(cbKXSkins->currentText());
            else {
                static const char* const kByIndex[] = {"Default", "Gray", "Black"};
                const int i = cbKXSkins->findText(cbKXSkins->currentText());
                // Unknown text gives -1, and an entry the user added to the editable list comes at
                // 3 or later. In both cases the skin stays as it is.
                if (i >= 0 && i < 3) skins->LoadSkin(QString::fromLatin1(kByIndex[i]));
            }
        }
}

// accept(), reject() and closing by the frame all lead here in QDialog, so this one check covers
// them. Returning without the base call leaves the window visible and exec() running.
void TOptionsForm::done(int r)
{
    // Every way of closing, the frame included, needs a default solver.
    if (SelectedSolverTag() < 0) {
        axsMessageDlg(QStringLiteral("You must select a valid default MILP solver"), mtInformation, {mbOK}, 0);
        return;
    }
    QDialog::done(r);
}

void ShowOptionsForm(QWidget* Parent, int Page, QMenu* Language)
{
    TOptionsForm form(Parent, Language);
    // A page outside the range leaves the first tab open. count() includes the hidden Online Data
    // tab, so the indexes do not depend on whether it is shown.
    if (Page >= 0 && Page < form.OptionsTabsheet->count()) form.OptionsTabsheet->setCurrentIndex(Page);
    form.exec();
}

}  // namespace kx
