// The regulating set-up dialog driven by clicks and keys, through the run's hour choice:
// without debug mode three period items and no hour list, "Rest of day" from 22:00 with
// upward regulation unticked; in debug mode the hour list, enabled by "Specific hours",
// whose ticked hours are calculated; "Cancel" leaves the lists as they were.
#include "formula/KVCUtils.h"
#include "foundation/QELVerRegDm.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/TestSupport.h"
#include "trading/TradeRuns.h"
#include "trading/ui/kMarktRegCalcSetupForm.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <functional>

namespace kx {
namespace {

constexpr double RegHour = 1.0 / 24.0;
const TDateTime RegMonday = EncodeDate(2025, 1, 6);

class RegCalcSetupDialog : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        FSaved = TradeRunHooks().RegSetupDialog;
        TradeRunHooks().RegSetupDialog = RunRegCalcSetupDialog;
        SimulatedTimeTestMode = true;
    }
    void TearDown() override
    {
        SimulatedTimeTestMode = false;
        TradeRunHooks().RegSetupDialog = FSaved;
        SetQELVerReg(nullptr);
    }
    // Acts on the dialog once it shows, then clicks the button.
    static void WhenShown(const char* Button, std::function<void(TkMarktRegCalcSetupForm&)> Act)
    {
        QTimer::singleShot(0, [Button, Act] {
            auto* d = qobject_cast<TkMarktRegCalcSetupForm*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Calculate regulating bids setup");
            if (Act) Act(*d);
            QTest::mouseClick(d->findChild<QPushButton*>(QLatin1String(Button)), Qt::LeftButton);
        });
    }
    // A picture of the dialog for a person to look at, when KX_SHOTS names a folder.
    static void Shot(QWidget& W, const char* Name)
    {
        if (qEnvironmentVariableIsSet("KX_SHOTS"))
            W.grab().save(qEnvironmentVariable("KX_SHOTS") + QLatin1Char('/') + QLatin1String(Name));
    }
    static void Click(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(8, W->height() / 2)); }
    static QStringList PeriodTexts(TkMarktRegCalcSetupForm& D)
    {
        QStringList out;
        for (QRadioButton* b : D.rgPeriodSetup->findChildren<QRadioButton*>()) out << b->text();
        return out;
    }

    TKmarktTradeRuns FRuns;
    std::function<bool(TRegSetupRequest&)> FSaved;
};

TEST_F(RegCalcSetupDialog, WithoutDebugThreePeriodsAndRestOfDayDownwardOnly)
{
    // 21:10 and 45 minutes of deadline: from 22:00; planned up to 23:00 tomorrow.
    SimulatedNow = RegMonday + 21 * RegHour + 10.0 / 1440;
    TRegDateTimes up{1}, down{2};
    bool listShown = true;
    QStringList periods;
    WhenShown("btCancel", nullptr);
    EXPECT_FALSE(FRuns.GetRegSetupConf(RegMonday + 1 + 23 * RegHour, 45, up, down));
    EXPECT_EQ(up, TRegDateTimes{1});
    EXPECT_EQ(down, TRegDateTimes{2});

    WhenShown("btOk", [&](TkMarktRegCalcSetupForm& d) {
        periods = PeriodTexts(d);
        listShown = d.ccbHours->isVisible();
        EXPECT_TRUE(d.PeriodItems[0]->isChecked());
        EXPECT_TRUE(d.cbUpwards->isChecked());
        EXPECT_TRUE(d.cbDownwards->isChecked());
        Shot(d, "dialog.png");
        Click(d.PeriodItems[1]);
        Click(d.cbUpwards);
    });
    ASSERT_TRUE(FRuns.GetRegSetupConf(RegMonday + 1 + 23 * RegHour, 45, up, down));
    EXPECT_EQ(periods, (QStringList{"Next hour", "Rest of day", "All hours with planned production"}));
    EXPECT_FALSE(listShown);
    EXPECT_TRUE(up.empty());
    ASSERT_EQ(down.size(), 2u);
    EXPECT_NEAR(down[0], RegMonday + 22 * RegHour, 1e-9);
    EXPECT_NEAR(down[1], RegMonday + 23 * RegHour, 1e-9);
}

TEST_F(RegCalcSetupDialog, InDebugModeTheTickedHoursAreCalculated)
{
    Reg->AXWriteBoolean(QStringLiteral("kMarkt"), QStringLiteral("RegulatingDebug"), true);
    SimulatedNow = RegMonday + 9.5 * RegHour;
    TRegDateTimes up, down;
    QStringList hours;
    bool enabledBefore = true, enabledAfter = false;
    WhenShown("btOk", [&](TkMarktRegCalcSetupForm& d) {
        EXPECT_EQ(PeriodTexts(d).size(), 4);
        EXPECT_TRUE(d.ccbHours->isVisible());
        for (int i = 0; i < d.ccbHours->count(); ++i) hours << d.ccbHours->item(i)->text();
        enabledBefore = d.ccbHours->isEnabled();
        Click(d.PeriodItems[3]);
        enabledAfter = d.ccbHours->isEnabled();
        // The second and the fourth hour ticked from the keyboard.
        for (int row : {1, 3}) {
            d.ccbHours->setFocus();
            d.ccbHours->setCurrentRow(row);
            QTest::keyClick(d.ccbHours, Qt::Key_Space);
        }
        Shot(d, "debug.png");
    });
    // From 11:00 (9:30 and 45 minutes) to the last planned hour 15:00.
    ASSERT_TRUE(FRuns.GetRegSetupConf(RegMonday + 15 * RegHour, 45, up, down));
    EXPECT_EQ(hours, (QStringList{DateTimeToStr(RegMonday + 11 * RegHour), DateTimeToStr(RegMonday + 12 * RegHour),
                                  DateTimeToStr(RegMonday + 13 * RegHour), DateTimeToStr(RegMonday + 14 * RegHour),
                                  DateTimeToStr(RegMonday + 15 * RegHour)}));
    EXPECT_FALSE(enabledBefore);
    EXPECT_TRUE(enabledAfter);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_NEAR(up[0], RegMonday + 12 * RegHour, 1e-9);
    EXPECT_NEAR(up[1], RegMonday + 14 * RegHour, 1e-9);
    EXPECT_EQ(down, up);
}

}  // namespace
}  // namespace kx
