/*
 * Gives derived dialogs a common font, see-through labels and boxes, and long tool tips;
 * FormCreate must run after the child widgets exist, while showEvent calls FormShow.
 */
#include "foundation/ui/AXBaseFrm.h"

#include "foundation/ui/QELUiUtils.h"

#include <QtGui/QFont>
#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

namespace kx {

namespace {

void makeTransparent(QWidget* w)
{
    const auto children = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* c : children)
        makeTransparent(c);
    const bool label = qobject_cast<QLabel*>(w) != nullptr;
    // Both conditions are needed: a label with its own palette but no background fill still turns
    // transparent. Check boxes and radio buttons get no such exemption.
    const bool ownColour = w->testAttribute(Qt::WA_SetPalette) && w->autoFillBackground();
    if ((label && !ownColour) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        w->setAutoFillBackground(false);
        w->setAttribute(Qt::WA_TranslucentBackground, false);
        w->setAttribute(Qt::WA_NoSystemBackground, true);
    }
}

}  // namespace

TAXBaseForm::TAXBaseForm(QWidget* parent) : QDialog(parent)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
}

void TAXBaseForm::FormCreate()
{
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* c : children)
        makeTransparent(c);
}

void TAXBaseForm::FormShow()
{
    // Explanations in the library's forms are long: let their tool tips stay.
    SetHintHidePause(60000);
}

void TAXBaseForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not run FormShow again.
    if (!event->spontaneous())
        FormShow();
}

}  // namespace kx
