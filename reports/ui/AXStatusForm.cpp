/*
 * Shows the progress of a run and carries the user's wish to cancel back to it. Cancelling only
 * sets a flag, which the run learns from the result of SetStatusLine. WaitForOk later reuses the
 * button as "Ok" and blocks in a nested event loop; FWaiting decides which meaning the button, Esc
 * and closing have.
 */
#include "reports/ui/AXStatusForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TAXStatusForm::TAXStatusForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AXStatusForm"));
    QFont f(QStringLiteral("Arial"));
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setMinimumSize(300, 81);
    StatusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(StatusLabel);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    connect(CancelButton, &QPushButton::clicked, this, [this] { ButtonClick(); });
}

bool TAXStatusForm::SetStatusLine(const QString& Line)
{
    StatusLabel->setText(Line);
    // Lets the window draw itself and its Cancel button answer during the run.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !FCancelRequested;
}

void TAXStatusForm::WaitForOk()
{
    CancelButton->setText(QStringLiteral("Ok"));
    FWaiting = true;
    FClosed = false;
    if (!isVisible())
        show();
    // The loop starts only while the window is open, as nothing else here would end it.
    if (!FClosed && isVisible()) {
        QEventLoop loop;
        FWaitLoop = &loop;
        loop.exec();
        FWaitLoop = nullptr;
    }
    FWaiting = false;
}

void TAXStatusForm::ButtonClick()
{
    if (FWaiting) {
        FClosed = true;
        hide();
        if (FWaitLoop) FWaitLoop->quit();
    } else {
        FCancelRequested = true;
    }
}

void TAXStatusForm::reject()
{
    // Esc acts as the button does.
    ButtonClick();
}

void TAXStatusForm::closeEvent(QCloseEvent* Event)
{
    if (FWaiting) {
        FClosed = true;
        // QDialog's handler calls reject(), which hides the window through ButtonClick.
        QDialog::closeEvent(Event);
        if (FWaitLoop) FWaitLoop->quit();
        return;
    }
    // Closing the window during a run cancels it.
    FCancelRequested = true;
    // Keeps the window up until the run reacts to the flag.
    Event->ignore();
}

}  // namespace kx
