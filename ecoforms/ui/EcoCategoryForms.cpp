/*
 * Sets up the heading windows under which payments, payment groups and investments are added. The
 * constructors fill in the defaults for new items and the text of the add button, and
 * SetUpMenuLocal then adjusts the item menu after the base class has set it up. The payment window
 * brings its own two menu entries, which create items through the alternative's NewData; the
 * investment window relies on the base's entry.
 */
#include "ecoforms/ui/EcoCategoryForms.h"

#include "document/KVMain.h"
#include "economy/EconomyData.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace kx {

namespace {

// Names the menu does not contain are skipped.
void HideCategoryEntries(TKVBaseForm& Form, std::initializer_list<const char*> Names)
{
    for (const char* name : Names)
        if (QAction* a = Form.MenuItem(QLatin1String(name))) a->setVisible(false);
}

}  // namespace

TEcoPaymentCategoryForm::TEcoPaymentCategoryForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("EcoPaymentCategoryForm"));
    paTopPanel->show();
    FNewLevel = true;
    DefName = QStringLiteral("Payment/PaymentGroup");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TEconomy");
    DefDataClassName = QStringLiteral("TEconomyData");
    FileExt = QStringLiteral("eco");
    EditBtn->setText(QStringLiteral("Add new payment/payment group"));
    EditBtn->setFixedWidth(250);
    EditBtn->show();

    // Both entries come first in the item menu.
    QMenu* menu = PopupMenu();
    // Both entries are inserted before the same action, so payment ends up above group. In an
    // empty menu this is null, and insertAction then appends.
    QAction* first = menu->actions().value(0);
    auto* payment = new QAction(QStringLiteral("Add payment"), menu);
    // SetUpMenuLocal looks the entries up by these object names, so both places must change
    // together.
    payment->setObjectName(QStringLiteral("AddPaymentItem"));
    connect(payment, &QAction::triggered, this, [this] { AddPaymentItemClick(); });
    auto* group = new QAction(QStringLiteral("Add payment group"), menu);
    group->setObjectName(QStringLiteral("AddPaymentGroupItem"));
    connect(group, &QAction::triggered, this, [this] { AddPaymentGroupItemClick(); });
    menu->insertAction(first, payment);
    menu->insertAction(first, group);
}

void TEcoPaymentCategoryForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TopPanelUpDate(0, false, true);
}

// The base runs first, so the visibility set here has the last word. "AddItem" is hidden because
// the two payment entries take its place.
void TEcoPaymentCategoryForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    HideCategoryEntries(*this, {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "SaveItem"});
    for (const char* shown : {"AddPaymentItem", "AddPaymentGroupItem"})
        if (QAction* a = MenuItem(QLatin1String(shown))) a->setVisible(true);
}

// Returns null when there is no alternative or no node to add to. A created payment is returned
// even if its node is not found; only the dialog is skipped then.
TKVBaseData* TEcoPaymentCategoryForm::AddPaymentItemClick()
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return nullptr;
    TKVBaseData* made = alt->NewData(FKVSubData, static_cast<int32_t>(ptPayment), true, QString(),
                                     QStringLiteral("Payment"), QStringLiteral("TEconomyData"),
                                     QStringLiteral("TEconomy"));
    if (made)
        if (TKVSubData* n = alt->GetSubData(made)) alt->StartEditInDlg(n);
    return made;
}

// Differs from a payment in its type and name, and in that no edit dialog follows.
TKVBaseData* TEcoPaymentCategoryForm::AddPaymentGroupItemClick()
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return nullptr;
    return alt->NewData(FKVSubData, static_cast<int32_t>(ptPaymentGroup), true, QString(),
                        QStringLiteral("Payment group"), QStringLiteral("TEconomyData"), QStringLiteral("TEconomy"));
}

TEcoInvestBaseForm::TEcoInvestBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("EcoInvestBaseForm"));
    paTopPanel->show();
    FNewLevel = true;
    DefName = QStringLiteral("Investments");
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TEconomyInvestmentform");
    DefDataClassName = QStringLiteral("TInvestmentData");
    FileExt = QStringLiteral("eiv");
    EditBtn->setText(QStringLiteral("Add new investment"));
    EditBtn->show();
}

void TEcoInvestBaseForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TopPanelUpDate(0, false, true);
}

void TEcoInvestBaseForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // "AddItem" is not in this list, unlike in the payment window, because no entry of its own
    // replaces it here.
    HideCategoryEntries(*this, {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"});
}

}  // namespace kx
