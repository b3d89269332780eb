// The period dialog of sending bids and the timed postpone dialog, driven by clicks and
// keys: the bid type moving the period, the hidden type group, the answers, and the
// 30 seconds running out on a hand-moved clock.
#include "trading/ui/SendBidsForms.h"

#include "tests/foundation/FakeClock.h"
#include "tests/support/UiTestSupport.h"
#include "trading/KmarktAutoOperation.h"

#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kx {
namespace {

// The click lands 8 pixels from the left edge at mid-height. A radio button reacts only on its
// indicator and text, so the centre of one stretched wider than its text could miss.
void Click(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(8, W->height() / 2)); }

// Never shown: it only carries the title, so the expected width can be worked out apart from the
// dialog under test.
std::unique_ptr<QWidget> Probe(const char* Title)
{
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(QString::fromLatin1(Title));
    return w;
}

// Matches the whole text exactly. When nothing matches, the test is marked failed but runs on, and
// the caller gets nullptr.
QRadioButton* Radio(QWidget* W, const QString& Text)
{
    for (QRadioButton* r : W->findChildren<QRadioButton*>())
        if (r->text() == Text) return r;
    ADD_FAILURE() << "no " << Text.toStdString();
    return nullptr;
}

TEST(SendPeriodDialog, TheBidTypeMovesThePeriodAndOkGivesTheChoice)
{
    // allDays goes in true and must come back false, which shows that the dialog's choice is
    // written to it.
    bool allDays = true, prog = true;
    QString title;
    bool typeShown = false, allDaysFirst = false, followed = false;
    QSize size;
    // Handed over before SelectSendPeriod, which returns only once a button has closed the dialog.
    // What the checks need is therefore copied into locals while the widgets exist.
    test::DriveModal([&](QWidget* w) {
        title = w->windowTitle();
        size = w->size();
        typeShown = w->findChild<QGroupBox*>("rgTypeOfBid")->isVisible();
        allDaysFirst = Radio(w, "All calculated days")->isChecked();
        Click(Radio(w, "Purchase buy"));
        followed = Radio(w, "Selected day")->isChecked();
        // Choosing a type again and then the period shows that the last click on the period
        // decides the answer.
        Click(Radio(w, "Purchase prognosis"));
        Click(Radio(w, "Selected day"));  // the period may be changed afterwards
        Click(w->findChild<QPushButton*>("btOk"));
    });
    EXPECT_TRUE(SelectSendPeriod(true, allDays, prog));
    EXPECT_EQ(title, "Select period to send");
    // 191 high; wide enough for the whole title, at least 210.
    EXPECT_EQ(size.height(), 191);
    EXPECT_GE(size.width(), 210);
    // The larger of the two widths wins: a title needing 260 gives 260, one needing 150 gives 210.
    EXPECT_EQ(size.width(), std::max(210, TitleFittingWidth(*Probe("Select period to send"))));
    EXPECT_TRUE(typeShown);
    EXPECT_TRUE(allDaysFirst);
    EXPECT_TRUE(followed);
    EXPECT_FALSE(allDays);
    EXPECT_TRUE(prog);
}

TEST(SendPeriodDialog, WithoutTheBidTypeOnlyThePeriodIsAskedAndCancelGivesNothing)
{
    bool allDays = true, prog = true;
    bool typeShown = true, selectedFirst = false;
    QSize size;
    test::DriveModal([&](QWidget* w) {
        size = w->size();
        typeShown = w->findChild<QGroupBox*>("rgTypeOfBid")->isVisible();
        // "Selected day" is ticked although allDays went in as true, so the incoming value does
        // not preselect the period.
        selectedFirst = Radio(w, "Selected day")->isChecked();
        Click(Radio(w, "All calculated days"));
        Click(w->findChild<QPushButton*>("btOk"));
    });
    EXPECT_TRUE(SelectSendPeriod(false, allDays, prog));
    EXPECT_EQ(size.height(), 118);
    EXPECT_EQ(size.width(), std::max(210, TitleFittingWidth(*Probe("Select period to send"))));
    EXPECT_FALSE(typeShown);
    EXPECT_TRUE(selectedFirst);
    EXPECT_TRUE(allDays);
    // With the type group hidden, prog is still written: it went in true and comes back false.
    EXPECT_FALSE(prog);
    // allDays is true from the first round and "All calculated days" is clicked again, yet Cancel
    // must leave false: cancelling clears the answers rather than keeping the old ones.
    test::DriveModal([&](QWidget* w) {
        Click(Radio(w, "All calculated days"));
        Click(w->findChild<QPushButton*>("btCancel"));
    });
    EXPECT_FALSE(SelectSendPeriod(false, allDays, prog));
    EXPECT_FALSE(allDays);
    EXPECT_FALSE(prog);
}

TEST(StartCalcDialog, TextsAndTheAnswersByClickKeyAndWindowButton)
{
    QStringList texts;
    test::DriveModal([&](QWidget* w) {
        // The bar is read before any time has run off, hence the full "30" as the fourth text.
        texts << w->windowTitle() << w->findChild<QLabel*>("Label1")->text() << w->findChild<QLabel*>("Label2")->text()
              << QString::number(w->findChild<QProgressBar*>("cxProgressBar1")->value());
        Click(w->findChild<QPushButton*>("Button1"));
    });
    // Yes means postpone; No lets the start go ahead.
    EXPECT_EQ(ShowStartCalcDialog(false), KmarktAnswerYes);
    EXPECT_EQ(texts, (QStringList{"Calculation", "Calculation will start soon",
                                  "Do you want to postpone calculation start?", "30"}));
    texts.clear();
    test::DriveModal([&](QWidget* w) {
        texts << w->windowTitle() << w->findChild<QLabel*>("Label1")->text() << w->findChild<QLabel*>("Label2")->text();
        Click(w->findChild<QPushButton*>("Button2"));
    });
    EXPECT_EQ(ShowStartCalcDialog(true), KmarktAnswerNo);
    EXPECT_EQ(texts, (QStringList{"Update data providers", "Update data will start soon",
                                  "Do you want to postpone data provider update?"}));
    // Escape counts as No, so it does not postpone.
    test::DriveModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(ShowStartCalcDialog(false), KmarktAnswerNo);
    test::DriveModal([](QWidget* w) { w->close(); });  // the window button: neither answer
    EXPECT_EQ(ShowStartCalcDialog(false), 2);
}

TEST(StartCalcDialog, UnansweredItGoesAheadAfterThirtySeconds)
{
    test::TFakeClock clock;
    int seconds = 0;
    // -1 stays if the dialog closes before the tenth second, and the lower bound below then fails.
    int shownAt10 = -1;
    test::DriveModal([&](QWidget* w) {
        auto* bar = w->findChild<QProgressBar*>("cxProgressBar1");
        // Each pass moves the clock one second. The loop ends when the dialog closes itself, or at
        // 60 if it does not.
        while (w->isVisible() && seconds < 60) {
            clock.Tick(1000);
            ++seconds;
            if (seconds == 10) shownAt10 = bar->value();
        }
    });
    // Running out gives the same answer as clicking No.
    EXPECT_EQ(ShowStartCalcDialog(false), KmarktAnswerNo);
    // 30 less 10 leaves 20; 21 allows for the bar being one step behind.
    EXPECT_GE(shownAt10, 20);
    EXPECT_LE(shownAt10, 21);
    EXPECT_GE(seconds, 29);
    EXPECT_LE(seconds, 31);
}

}  // namespace
}  // namespace kx
