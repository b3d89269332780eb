/*
 * Supplies the common base of windows: a form can embed itself in the document area handed out by
 * a provider, and the OK/Cancel dialog stacks a content frame above a button row. The provider
 * sits in one process-wide function object, so it must be set before ShowMDI can embed anything.
 * Both buttons and reject end the dialog through done, which makes exec return the mr codes.
 */
#include "foundation/ui/QELBaseFrm.h"

#include "foundation/QELDialogs.h"
#include "foundation/ui/QELUiUtils.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

TMdiAreaProvider& mdiProvider()
{
    static TMdiAreaProvider p;
    return p;
}

}  // namespace

void SetMdiAreaProvider(TMdiAreaProvider Provider)
{
    mdiProvider() = std::move(Provider);
}

bool MdiAreaProviderInstalled() { return bool(mdiProvider()); }

TQELBaseForm::TQELBaseForm(QWidget* parent) : QDialog(parent) {}

TQelWindowForm::TQelWindowForm(QWidget* AOwner) : TQELBaseForm(AOwner) {}

TQelWindowForm::TQelWindowForm(QWidget* AOwner, bool) : TQELBaseForm(AOwner) {}

QString TQelWindowForm::FormstateKey() const
{
    return FormClassName(this);
}

void TQelWindowForm::ShowMDI()
{
    // An unset provider and one that returns null both end in the plain window. The area is asked
    // for on each call and never cached.
    QMdiArea* area = mdiProvider() ? mdiProvider()() : nullptr;
    if (area) {
        // addSubWindow wraps the form in a frame of its own, so the frame is shown here and the
        // form itself below.
        QMdiSubWindow* sub = area->addSubWindow(this);
        sub->show();
    }
    show();
}

TAXBaseOkCancelForm::TAXBaseOkCancelForm(QWidget* AOwner) : TQelWindowForm(AOwner)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    gbBase = new QFrame(this);
    gbBase->setObjectName(QStringLiteral("gbBase"));
    // Stretch 1 gives all spare height to the content; the button row keeps its natural height.
    outer->addWidget(gbBase, 1);
    paButton = new QFrame(this);
    paButton->setObjectName(QStringLiteral("paButton"));
    auto* buttons = new QHBoxLayout(paButton);
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("&Ok"), paButton);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), paButton);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    outer->addWidget(paButton);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TAXBaseOkCancelForm::reject()
{
    // QDialog routes Esc and closing through reject; without this override exec would give Qt's
    // own Rejected code.
    done(mrCancel);
}

}  // namespace kx
