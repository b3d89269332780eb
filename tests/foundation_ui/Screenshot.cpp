// "kx_tests_foundation_ui --kx-child Screenshot <file.png>" shows the message
// form and the status window and saves a picture of the screen, for looking
// at them under a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "foundation/ShowStatus.h"
#include "foundation/ui/QELMsgDlgFrm.h"
#include "foundation/ui/ShowStatusFrm.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

KX_TEST_CHILD(Screenshot)
{
    const QString file = args.value(0, QStringLiteral("/tmp/kx-foundation-windows.png"));
    kx::TQELMsgDlgForm form(QStringLiteral("The project \"District heating Nord\" was changed.\n\n"
                                           "Do you want to save the changes before closing it?"),
                            kx::mtConfirmation, {kx::mbYes, kx::mbNo, kx::mbCancel}, 0);
    form.setModal(false);
    form.move(40, 40);
    form.show();

    kx::SetStatusWindowFactory(kx::CreateStatusMsgForm);
    kx::TStatusMsg* status = kx::GetStatusMsg();
    status->QueueStatus(QStringLiteral("ProjectLoad"), QStringLiteral("Reading the time series of the project"),
                        QStringLiteral("Loading project"));
    status->UpdateStatusProgress(QStringLiteral("ProjectLoad"), 40, QString());
    status->Show();
    auto* window = dynamic_cast<QWidget*>(&status->Window());
    window->move(40, form.y() + form.frameGeometry().height() + 40);
    settle(1500);

    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (shot.isNull() || shot.size().isEmpty()) {
        // A platform without a screen to grab (offscreen): the windows alone.
        shot = QPixmap(600, 500);
        shot.fill(Qt::darkGray);
        QPainter p(&shot);
        p.drawPixmap(form.pos(), form.grab());
        p.drawPixmap(window->pos(), window->grab());
    }
    const bool saved = shot.save(file, "PNG");
    status->Hide();
    kx::FreeStatusMsg();
    std::fprintf(stdout, "%s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved ? 0 : 1;
}
