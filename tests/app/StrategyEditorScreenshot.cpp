// "kx_tests_app --kx-child StrategyEditorScreenshot <file.png> [table|charts]" starts the
// program on the district-heating plant, opens the operation strategy from the ribbon and
// saves a picture of its dialog: the unit set-up, with "table" the priority table of the
// user-defined strategy with the units' generated line functions, with "charts" the net
// heat production cost chart of January with the spot series' slider; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/ui/KVBaseFormDialog.h"
#include "examples/DistrictHeatingPlant.h"
#include "strategy/ui/Strategy.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabWidget>

KX_TEST_CHILD(StrategyEditorScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-strategy-editor.png"));
    const bool table = args.value(1) == QLatin1String("table");
    const bool charts = args.value(1) == QLatin1String("charts");
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        QTimer::singleShot(1500, [&] {
            QWidget* w = QApplication::activeModalWidget();
            auto* d = dynamic_cast<TKVBaseFormDialog*>(w);
            auto* f = w ? w->findChild<TStrategy*>() : nullptr;
            if (!d || !f) {
                if (w) w->close();
                return;
            }
            d->resize(1200, 700);
            if (table) {
                f->CalcPriorities(0, false, ectNPO, true, false);
                f->rgOperationStrategy->button(int(smUserDefined))->setChecked(true);
                f->rgOperationStrategyClick();
                f->mainPageControl->setCurrentWidget(f->tsStrategyTable);
            }
            if (charts) {
                f->mainPageControl->setCurrentWidget(f->tsStrategyGraphics);
                f->cbxMonthSelectorClick(true);
                f->cboSelectedMarketClick();
                if (QSlider* s = f->GetTrackbar(0)) s->setValue(60);
            }
            kx::test::ProcessEventsFor(500);
            saved = d->grab().save(file, "PNG");
            d->CancelBtn->click();
        });
        form.bbtnOperationStrategyClick();
    }
    return kx::test::ReportPicture(saved, file);
}
