/*
 * Two editor windows for the emission branch of the economy data, built on the payment editor and
 * on the plain site form. The item window fills its controls in GetData and writes them back in
 * SetData; for an emission group this includes the unit of the amounts, held either as a pair of
 * mass units or as free text. The root window seeds an empty branch with standard types, through a
 * queued check that GetData and paintEvent both post. Seeding and the add command share
 * CreateStandardTypes, which in turn relies on the free function CreateStandardEmissionTypes to
 * test that the branch is empty.
 */
#include "ecoforms/ui/EnvironmentForms.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"

#include <QtCore/QMetaObject>
#include <QtGui/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// Index i of the unit lists is the unit i + 1 (mGram .. mMioTon).
const char* const kUnitTexts[] = {"gram", "kg", "tonne", "1000 tonnes", "mil. tonnes"};

// Guards the conversion between unit and list index: a value outside this range has no entry in
// kUnitTexts. It relies on the enum running without gaps from mGram to mMioTon.
bool IsMassUnit(TEmissionUnit U) { return U >= mGram && U <= mMioTon; }

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* l = new QLabel(Text, Parent);
    l->setObjectName(QLatin1String(Name));
    return l;
}

// The entries go in with the order of kUnitTexts, because GetData and SetData convert by position:
// "kg" sits at index 1 and stands for the unit with value 2.
QComboBox* MakeUnitList(QWidget* Parent, const char* Name)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(QLatin1String(Name));
    for (const char* t : kUnitTexts) c->addItem(QLatin1String(t));
    return c;
}

}  // namespace

// --- TEnvironmentfrm -----------------------------------------------------------------------------------------------

TEnvironmentfrm::TEnvironmentfrm(QWidget* parent) : TEconomy(parent)
{
    setObjectName(QStringLiteral("Environmentfrm"));
    DefName = QStringLiteral("emission");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TEnvironmentfrm");
    DefDataClassName = QStringLiteral("TEnvironmentdata");
    FNewLevel = true;
    FileExt = QStringLiteral("env");

    // The box stays hidden until GetData finds an emission group; a single emission shows no unit
    // of its own.
    gbEmissiongroup = new QGroupBox(QStringLiteral("Emission type - unit of emission amounts"), gboxBase);
    gbEmissiongroup->setObjectName(QStringLiteral("gbEmissiongroup"));
    gbEmissiongroup->setMinimumSize(305, 150);
    gbEmissiongroup->setMaximumWidth(460);
    auto* grid = new QGridLayout(gbEmissiongroup);
    auto* radios = new QWidget(gbEmissiongroup);
    radios->setObjectName(QStringLiteral("rgEmissionType"));
    auto* rl = new QHBoxLayout(radios);
    rl->setContentsMargins(0, 0, 0, 0);
    // The button ids follow the order of the texts, so 0 is "Mass" and 1 is "User defined".
    // GetData, SetData and rgEmissionTypeClick depend on these numbers, so a new choice belongs at
    // the end.
    rgEmissionType = new QButtonGroup(this);
    int id = 0;
    for (const QString& t : {QStringLiteral("Mass"), QStringLiteral("User defined")}) {
        auto* b = new QRadioButton(t, radios);
        rgEmissionType->addButton(b, id++);
        rl->addWidget(b);
    }
    grid->addWidget(radios, 0, 0, 1, 2);
    lblEmisInput = MakeLabel(gbEmissiongroup, "lblEmisInput", QStringLiteral("Used in input"));
    cboEmisInput = MakeUnitList(gbEmissiongroup, "cboEmisInput");
    lblEmisOutput = MakeLabel(gbEmissiongroup, "lblEmisOutput", QStringLiteral("Used in reports"));
    cboEmisOutput = MakeUnitList(gbEmissiongroup, "cboEmisOutput");
    lblEmisUserdefined = MakeLabel(gbEmissiongroup, "lblEmisUserdefined",
                                   QStringLiteral("Physical unit used for input and reports [Text string]"));
    edEmissionUnitUserdefined = new QLineEdit(gbEmissiongroup);
    edEmissionUnitUserdefined->setObjectName(QStringLiteral("edEmissionUnitUserdefined"));
    grid->addWidget(lblEmisInput, 1, 0);
    grid->addWidget(cboEmisInput, 1, 1);
    grid->addWidget(lblEmisOutput, 2, 0);
    grid->addWidget(cboEmisOutput, 2, 1);
    grid->addWidget(lblEmisUserdefined, 3, 0, 1, 2);
    grid->addWidget(edEmissionUnitUserdefined, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    // The static_cast is unchecked: gboxBase must carry a QVBoxLayout, which the base constructor
    // has to have set before this line runs.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(gbEmissiongroup);
    gbEmissiongroup->hide();
    // idClicked reports clicks by the user and not setChecked, which is why GetData calls
    // rgEmissionTypeClick itself after choosing a button.
    connect(rgEmissionType, &QButtonGroup::idClicked, this, [this] { rgEmissionTypeClick(); });

    EditBtn->setText(QStringLiteral("Add new emission"));
    EditBtn->move(185, EditBtn->y());
    Insertnewpaymentgroup1->setText(QStringLiteral("Add new Emission type"));
    Insertnewpayment1->setText(QString());
    Insertnewpaymentgroup1->setVisible(false);
    Insertnewpayment1->setVisible(false);
}

// The base fills the common payment fields first; then the parts that do not apply to emissions
// are hidden, so the hiding has the last word over what the base has shown.
void TEnvironmentfrm::GetData()
{
    TEconomy::GetData();
    if (TEconomyData* item = Item()) {
        EditBtn->move(185, EditBtn->y());
        const bool type = item->PaymentType() == ptEnvironmentGroup;
        gbEmissiongroup->setVisible(type);
        if (FKVSubData) gbEmissiongroup->setTitle(FKVSubData->GetName() + QStringLiteral("  - Unit of amount"));
        rgrDevelopmentOfUnitPrice->hide();
        gbIndexSpecification->hide();
        lblPaymentConcernsPeriod->hide();
        gbIncludeInStrategy->hide();
        if (type) {
            // An item that is not a TEnvironmentdata gives a null pointer here and is shown as
            // "Mass".
            const auto* env = dynamic_cast<const TEnvironmentdata*>(item);
            const bool user = env && env->EmissionInputTypes() == etUserdefined;
            rgEmissionType->button(user ? 1 : 0)->setChecked(true);
            // The window serves one item after another: what this item does not set
            // shows nothing rather than the item shown before.
            cboEmisInput->setCurrentIndex(-1);
            cboEmisOutput->setCurrentIndex(-1);
            edEmissionUnitUserdefined->clear();
            // The input unit decides which side is filled. With kg as input and tonne for reports,
            // the lists get the indexes 1 and 2 and the text stays empty; an input unit outside
            // the mass range brings up the user's text instead.
            if (IsMassUnit(item->DefEmisUnitInput())) {
                cboEmisInput->setCurrentIndex(int(item->DefEmisUnitInput()) - 1);
                if (IsMassUnit(item->DefEmisUnitOutput()))
                    cboEmisOutput->setCurrentIndex(int(item->DefEmisUnitOutput()) - 1);
            } else {
                edEmissionUnitUserdefined->setText(item->UserdefinedEmissionUnit());
            }
        }
    }
    // Runs for a missing item and for a single emission as well, so the visible controls agree
    // with the checked button whichever path was taken above.
    rgEmissionTypeClick();
}

// The two sets of controls exclude each other. While no button is checked, checkedId gives -1 and
// both sets are hidden.
void TEnvironmentfrm::rgEmissionTypeClick()
{
    const int sel = rgEmissionType->checkedId();
    for (QWidget* w : {static_cast<QWidget*>(lblEmisInput), static_cast<QWidget*>(lblEmisOutput),
                       static_cast<QWidget*>(cboEmisInput), static_cast<QWidget*>(cboEmisOutput)})
        w->setVisible(sel == 0);
    lblEmisUserdefined->setVisible(sel == 1);
    edEmissionUnitUserdefined->setVisible(sel == 1);
}

// Mirrors GetData: the base stores the common fields, then the emission unit is stored for a
// group. The form of unit that was not chosen is cleared, so an item does not keep both a text and
// mass units.
void TEnvironmentfrm::SetData()
{
    TEconomy::SetData();
    // When the base's SetData leaves _Exit set, the unit fields of the item stay untouched.
    if (_Exit) return;
    TEconomyData* item = Item();
    if (!item || item->PaymentType() != ptEnvironmentGroup) return;
    const int sel = rgEmissionType->checkedId();
    if (auto* env = dynamic_cast<TEnvironmentdata*>(item)) env->SetEmissionInputTypes(sel == 1 ? etUserdefined : etMass);
    if (sel != 0) {
        item->SetUserdefinedEmissionUnit(edEmissionUnitUserdefined->text());
        // mDum takes the place of both mass units. GetData looks at the input unit to decide
        // whether to show the text, so leaving an old kg here would bring back the mass list entry
        // and hide the text just stored.
        item->SetDefEmisUnitInput(mDum);
        item->SetDefEmisUnitOutput(mDum);
    } else {
        item->SetUserdefinedEmissionUnit(QString());
        // Index 2, "tonne", is stored as unit value 3. An empty list has index -1, which would
        // give 0, so in that case the item keeps the unit it had.
        if (cboEmisInput->currentIndex() >= 0) item->SetDefEmisUnitInput(TEmissionUnit(cboEmisInput->currentIndex() + 1));
        if (cboEmisOutput->currentIndex() >= 0)
            item->SetDefEmisUnitOutput(TEmissionUnit(cboEmisOutput->currentIndex() + 1));
    }
}

// The two payment entries are hidden again here although the constructor did so, since the base
// has just set up the menu and may have changed what it shows.
void TEnvironmentfrm::SetUpMenuLocal()
{
    TEconomy::SetUpMenuLocal();
    if (QAction* add = MenuItem(QStringLiteral("AddItem"))) add->setVisible(Item() != nullptr);
    Insertnewpayment1->setVisible(false);
    Insertnewpaymentgroup1->setVisible(false);
}

// Uses the payment editor's own insert handler, whose menu entries are hidden in this window; the
// shown "AddItem" entry thus reaches the same code.
void TEnvironmentfrm::AddItemClick() { Insertnewpayment1Click(); }

// --- TEnvironmentBaseFrm -------------------------------------------------------------------------------------------

namespace {

// One row of the standard table. Its address travels through NewData as an untyped pointer and
// comes back in AfterStandardType, so the rows must have static lifetime.
struct TStandardType {
    const char* Name;
    TEmissionUnit Input, Output;
};
const TStandardType kStandardTypes[] = {{"CO2", mKg, mTon}, {"NOx", mGram, mKg}, {"SO2", mGram, mKg}};

// Passed to NewData as a callback, with a table row as Data. It sets the units on the new item; an
// item that is not economy data, or a null row, is left alone.
void AfterStandardType(TKVBaseData* Item, TKVSubData*, void* Data)
{
    // Open edit forms are stopped before the units are written, so that the change to the item
    // comes after they have ended. Both the current document and the hook may be absent.
    if (TKVMain* alt = CurrentKVMain())
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    auto* e = dynamic_cast<TEconomyData*>(Item);
    const auto* t = static_cast<const TStandardType*>(Data);
    if (!e || !t) return;
    e->SetUserdefinedEmissionUnit(QString());
    e->SetDefEmisUnitInput(t->Input);
    e->SetDefEmisUnitOutput(t->Output);
}

}  // namespace

// The button and the menu entry lead to the same handler. The entry's caption is a placeholder
// until SetUpMenuLocal puts DefName into it.
TEnvironmentBaseFrm::TEnvironmentBaseFrm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("EnvironmentBaseFrm"));
    paTopPanel->hide();
    FNewLevel = true;
    DefName = QStringLiteral("Emission type");
    DefNew = QString();
    DefFormClassName = QStringLiteral("TEnvironmentBaseFrm");
    DefDataClassName = QStringLiteral("TEnvironmentdata");
    FileExt = QStringLiteral("env");
    EditBtn->setText(QStringLiteral("Add new emission type"));
    EditBtn->setFixedWidth(200);
    EditBtn->show();
    connect(EditBtn, &QPushButton::clicked, this, [this] { AddPaymentGroupItemClick(); });
    QMenu* menu = PopupMenu();
    auto* add = new QAction(QStringLiteral("Add %s "), menu);
    add->setObjectName(QStringLiteral("AddEnvironmentgroup1"));
    connect(add, &QAction::triggered, this, [this] { AddPaymentGroupItemClick(); });
    // value(0) gives a null action for an empty menu, and insertAction then appends, so the entry
    // comes first in either case.
    menu->insertAction(menu->actions().value(0), add);
}

void TEnvironmentBaseFrm::GetData()
{
    TKVBaseSiteForm::GetData();
    TopPanelUpDate(0, false, true);
    // The root node has no page of its own in the data view, so the window may never
    // paint: it checks for an empty node when it takes the node up as well.
    QMetaObject::invokeMethod(this, [this] { CreateStandardTypes(); }, Qt::QueuedConnection);
}

void TEnvironmentBaseFrm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // The root node is fixed: the commands for copying, renaming, deleting and saving are hidden,
    // and the general add command gives way to this window's own.
    for (const char* name : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        if (QAction* a = MenuItem(QLatin1String(name))) a->setVisible(false);
    if (QAction* a = MenuItem(QStringLiteral("AddEnvironmentgroup1"))) {
        a->setText(QStringLiteral("Add %1 ").arg(DefName));
        a->setVisible(true);
    }
}

// Node has to be the tree node of the root with base id 750: emptiness is tested on the root, but
// the children are created below Node. A root that already has children is left unchanged and
// gives false, which makes repeated calls harmless.
bool CreateStandardEmissionTypes(TKVMain& Alt, TKVSubData* Node)
{
    if (!Node) return false;
    try {
        auto* root = dynamic_cast<TEconomyData*>(Alt.GetDataLevel0(750));
        if (!root || Alt.GetDataCount(root) != 0) return false;
        root->SetPaymentType(ptEnvironmentGroup);
        for (const TStandardType& t : kStandardTypes) {
            // The const_cast merely fits the callback's untyped parameter; AfterStandardType casts
            // back to const and does not write to the table.
            TKVBaseData* made = Alt.NewData(Node, 3, true, QString(), QLatin1String(t.Name),
                                            QStringLiteral("TEnvironmentdata"), QStringLiteral("TEnvironmentfrm"),
                                            &AfterStandardType, const_cast<TStandardType*>(&t));
            // A type that NewData did not create is skipped without ending the loop, so true means
            // that the loop ran to its end and not that three items exist.
            if (TKVSubData* n = made ? Alt.GetSubData(made) : nullptr) n->SetBaseID(751);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// FCreating stops a second run from starting inside the first, should creating items lead back
// here. The flag is cleared again even after a failure, because the function called catches its
// exceptions.
void TEnvironmentBaseFrm::CreateStandardTypes()
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData || FCreating) return;
    FCreating = true;
    CreateStandardEmissionTypes(*alt, FKVSubData);
    FCreating = false;
}

// On an empty node one click adds the three standard types instead of a single item; with children
// present it adds one item named "Emission type", without a callback and so without preset units.
void TEnvironmentBaseFrm::AddPaymentGroupItemClick()
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return;
    TKVBaseData* root = alt->GetDataLevel0(750);
    if (!root) return;
    if (alt->GetDataCount(root) > 0)
        alt->NewData(FKVSubData, 3, true, QString(), QStringLiteral("Emission type"), QStringLiteral("TEnvironmentdata"),
                     QStringLiteral("TEnvironmentfrm"), nullptr, nullptr);
    else
        CreateStandardTypes();
}

// Posts a check with each paint. That stays cheap, since the check ends as soon as the root has
// children, and a posted call is dropped if the window is destroyed first.
void TEnvironmentBaseFrm::paintEvent(QPaintEvent* Event)
{
    TKVBaseSiteForm::paintEvent(Event);
    // The tree is not changed while painting: the check runs right after.
    QMetaObject::invokeMethod(this, [this] { CreateStandardTypes(); }, Qt::QueuedConnection);
}

}  // namespace kx
