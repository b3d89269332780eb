// The engineering mode window in the started program: Ctrl+Alt+F8 on the main window
// shows it, its switches act on the next calculation, "Dump BaseIDs" lists the report of
// the calculation log, and the forced error ends in a message, not in the event loop.
#include "calcrun/ui/EngDebugForm.h"
#include "calcrun/ui/EngineeringModeFrm.h"
#include "document/Setting.h"
#include "foundation/ReportClipBoardData.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace kx {
namespace {

class EngineeringMode : public test::TStartedPlantTest {
protected:
    EngineeringMode() : TStartedPlantTest(QStringLiteral("engmode")) {}
    void TearDown() override
    {
        SetClipboardTextHook({});
        if (Settings()) {
            Settings()->DebugversionCMD = false;
            Settings()->Threading = true;
            Settings()->NumExtraDaysInMonthCalc = 1;
        }
        TStartedPlantTest::TearDown();
    }
};

TEST_F(EngineeringMode, CtrlAltF8ShowsItsSwitchesWhichTheNextRunFollows)
{
    TKVMain& alt = StartWithPlant();
    QTest::keyClick(FForm.get(), Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    TEngineeringModeForm* f = GetEngineeringModeForm();
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Engineering Mode"));
    EXPECT_TRUE(f->cbThreaded->isChecked());
    EXPECT_FALSE(f->debugCheckBox->isChecked());
    EXPECT_EQ(f->seExtraDays->value(), 1);
    // The trade-log tab is not among the tabs.
    EXPECT_EQ(f->pcMain->indexOf(f->tsTradeLog), -1);

    f->cbThreaded->setChecked(false);
    f->debugCheckBox->setChecked(true);
    f->seExtraDays->setValue(3);
    EXPECT_FALSE(Settings()->Threading);
    EXPECT_TRUE(Settings()->DebugversionCMD);
    EXPECT_EQ(Settings()->NumExtraDaysInMonthCalc, 3);
    Settings()->NumExtraDaysInMonthCalc = 1;

    // The next run is in turn on the main thread, with the debug window shown; the test
    // lets it run on without steps.
    int shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TeEngDebugWindow*>(w); d && d->isVisible()) {
                ++shown;
                d->waitForStepCheckBox->setChecked(false);
                if (d->Waiting()) d->stepButton->click();
            }
    });
    watch.start(5);
    {
        test::TNoModalGuard noWindow;
        ASSERT_TRUE(alt.Calculate());
    }
    watch.stop();
    EXPECT_GE(shown, 1);

    // Shown again, the window reads the switches as they are now.
    f->hide();
    Settings()->DebugversionCMD = false;
    f->show();
    EXPECT_FALSE(f->debugCheckBox->isChecked());
    EXPECT_FALSE(f->cbThreaded->isChecked());
    f->hide();
}

TEST_F(EngineeringMode, DumpBaseIDsPutsTheCalculationLogsLineOnTheClipboard)
{
    StartWithPlant();
    QString clip;
    SetClipboardTextHook([&](const QString& T) { clip = T; });
    TEngineeringModeForm* f = GetEngineeringModeForm();
    f->buDumpBaseIDs->click();
    const QStringList lines = clip.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Reports ;BaseID: ;20500;NodeText: ;CalculationLog"))) << clip.toStdString();
    EXPECT_FALSE(lines.filter(QStringLiteral("InputData ;BaseID: ;")).isEmpty());
    for (const QString& l : lines)
        EXPECT_TRUE(l.startsWith(QStringLiteral("InputData ;BaseID: ;")) || l.startsWith(QStringLiteral("Reports ;BaseID: ;")))
            << l.toStdString();

    // The forced error is shown as a message.
    QString message;
    test::DriveModals({[&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text().contains(QStringLiteral("forced"))) message = l->text();
        test::ClickButton(w, QStringLiteral("OK"));
    }});
    f->Button1->click();
    EXPECT_TRUE(message.contains(QStringLiteral("forced exeption"))) << message.toStdString();
}

}  // namespace
}  // namespace kx
