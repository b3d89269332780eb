// "kx_tests_app --kx-child ProjectIDFormScreenshot <file.png>" starts the program with its
// main window, opens the project identification window from the ribbon and saves one
// picture of its five pages side by side, for looking at them under a real (or virtual,
// Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/ProjectIDForm.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "tests/app/StartedProgram.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTabWidget>

// The picture is taken from inside the modal window: the timer is armed first, then the ribbon
// action opens the window and returns only once it is closed. The timer fires in the window's own
// event loop, grabs the pages and closes it, and hands the result out through `saved`.
KX_TEST_CHILD(ProjectIDFormScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-project-id.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    // Stays false when no window or no form is found, so that case is reported as a failed
    // picture.
    bool saved = false;
    {
        // The inner block destroys the main form before the result is reported and before
        // `startup`, which was declared earlier, goes away.
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->ProjMetaInfo().Data.ShortDesc = QStringLiteral("District heating of the harbour quarter");
        pid->ProjMetaInfo().Tags = {QStringLiteral("#harbour"), QStringLiteral("#wind")};
        QTimer::singleShot(800, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* f = dialog ? dialog->findChild<TProjectIDForm*>() : nullptr;
            if (!f) {
                if (dialog) dialog->close();
                return;
            }
            dialog->resize(900, 720);
            QList<QPixmap> pages;
            for (int i = 0; i < f->pcPages->count(); ++i) {
                f->pcPages->setCurrentIndex(i);
                kx::test::ProcessEventsFor(300);
                pages << dialog->grab();
            }
            const int w = pages[0].width(), h = pages[0].height();
            // Three columns by two rows: page index 4 lands at (w, h), and with five pages the
            // sixth cell stays white. The cell size is that of the first page.
            QImage sheet(w * 3, h * 2, QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter p(&sheet);
            for (int i = 0; i < pages.size(); ++i) p.drawPixmap((i % 3) * w, (i / 3) * h, pages[i]);
            // Painting must have ended before the sheet is saved.
            p.end();
            saved = sheet.save(file, "PNG");
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
            else dialog->close();
        });
        form.Ribbon()->Action(QStringLiteral("bbProjectIdentification"))->trigger();
    }
    return kx::test::ReportPicture(saved, file);
}
