/*
 * Checks the message form and the dialog functions built on it: buttons and their results, sizing,
 * placement, remembered answers, shortening and the clipboard. Layout is read from forms that are
 * constructed without being run. The functions that block in a modal loop are driven from inside
 * it: DriveModal is given the user's actions first, and the blocking call after it opens the
 * window they act on. Remembered answers go through the settings under AutoReplies, so a later
 * call in the same test sees what an earlier one stored.
 */
#include "foundation/ui/QELMsgDlgFrm.h"
#include "foundation/ui/QELUiUtils.h"
#include "foundation/ui/SelectFromListDlg.h"
#include "tests/foundation_ui/UiFixture.h"

#include <QtGui/QClipboard>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace kx {
namespace {

using test::ClickButton;
using test::DriveModal;
using test::DriveModals;

class MsgDlgFormTest : public test::UiFixture {
protected:
    static TQELMsgDlgForm* Form(QWidget* modal) { return qobject_cast<TQELMsgDlgForm*>(modal); }
};

TEST_F(MsgDlgFormTest, ButtonsInFixedOrderEachWithItsModalResult)
{
    // The twelve low bits of 0x0FFF select all twelve buttons listed below.
    const TMsgDlgButtons all = TMsgDlgButtons::FromBits(0x0FFF);
    {
        TQELMsgDlgForm form("Which one?", mtConfirmation, all, 0);
        EXPECT_EQ(test::ButtonCaptions(&form),
                  QStringList({"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All",
                               "Yes to &All", "&Help", "&Close"}));
        // Each button takes 75 pixels and 3 on either side, which makes 81; 12 * 81 + 6 = 978.
        EXPECT_EQ(form.ButtonsWidth(), 12 * 81 + 6);
        EXPECT_EQ(form.windowTitle(), "Confirm");
        for (QPushButton* b : form.Buttons())
            EXPECT_FALSE(b->isDefault());
    }
    // The caller's order does not matter.
    TQELMsgDlgForm some("Go on?", mtWarning, {mbCancel, mbNo, mbYes}, 0);
    EXPECT_EQ(test::ButtonCaptions(&some), QStringList({"&Yes", "&No", "Cancel"}));

    // Help is left out because it does not close the form, so it has no result to return.
    const std::vector<std::pair<QString, TModalResult>> cases = {
        {"&Yes", mrYes},         {"&No", mrNo},          {"OK", mrOk},
        {"Cancel", mrCancel},    {"&Abort", mrAbort},    {"&Retry", mrRetry},
        {"&Ignore", mrIgnore},   {"&All", mrAll},        {"N&o to All", mrNoToAll},
        {"Yes to &All", mrYesToAll}, {"&Close", mrClose},
    };
    for (const auto& [caption, result] : cases) {
        // The driver must be set before the call below, which blocks until the form closes. The
        // caption is copied into the lambda under its own name because a structured binding cannot
        // be captured directly in C++17.
        DriveModal([caption = caption](QWidget* w) { ClickButton(w, caption); });
        EXPECT_EQ(axsMessageDlg("Which one?", mtInformation, all, 0), result) << caption.toStdString();
    }
    // Help never closes the form; Escape neither.
    DriveModal([](QWidget* w) {
        ClickButton(w, "&Help");
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        ClickButton(w, "OK");
    });
    EXPECT_EQ(axsMessageDlg("Help?", mtInformation, {mbHelp, mbOK}, 0), mrOk);
}

TEST_F(MsgDlgFormTest, SingleButtonIsCentredSeveralStayLeft)
{
    TQELMsgDlgForm one("Done.", mtInformation, {mbOK}, 0);
    QPushButton* ok = one.Buttons().front();
    // Whole pixels can shift the centre by a half, hence the tolerance of 1.
    EXPECT_NEAR(ok->x() + ok->width() / 2.0, one.gbButtons->width() / 2.0, 1.0);
    TQELMsgDlgForm two("Done?", mtConfirmation, {mbYes, mbNo}, 0);
    EXPECT_EQ(two.Buttons()[0]->x(), 3);
    EXPECT_EQ(two.Buttons()[1]->x(), 3 + 75 + 3 + 3);
}

TEST_F(MsgDlgFormTest, SizesToItsText)
{
    // A short text: at least 300 wide and D + 125 high, the text centred vertically.
    TQELMsgDlgForm small("Saved.", mtInformation, {mbOK}, 0);
    EXPECT_GE(small.width(), 300);
    EXPECT_GE(small.height(), 125);
    EXPECT_GT(small.lMsg->y(), 2);
    auto withBox = TQELMsgDlgForm::CreateShowMessage("Saved.", true, false);
    EXPECT_GE(withBox->height(), 24 + 125);
    EXPECT_TRUE(withBox->gbDontShow->isVisibleTo(withBox.get()));

    // A long paragraph widens the form in steps of 10 until its text is wider
    // than high, or until a step changes nothing while the text fits 0.8 of
    // the screen's height.
    QString para;
    for (int i = 0; i < 60; ++i)
        para += "The calculation of this alternative needs more memory than is free. ";
    TQELMsgDlgForm wide(para, mtWarning, {mbOK}, 0);
    EXPECT_GT(wide.width(), 300);
    // The width is 300 plus whole steps of 10 plus a final 5, for example 300 + 4 * 10 + 5 = 345.
    EXPECT_EQ((wide.width() - 5 - 300) % 10, 0) << wide.width();
    const QFontMetrics fm(wide.lMsg->font());
    // The label loses 87 pixels on both sides. The height of 1 << 20 is far beyond the text, so
    // only the width decides the wrapping.
    const QRect text = fm.boundingRect(QRect(0, 0, wide.width() - 5 - 2 * 87, 1 << 20), Qt::TextWordWrap, para);
    const int limit = int(std::nearbyint(QGuiApplication::primaryScreen()->geometry().height() * 0.8));
    EXPECT_TRUE(double(text.width()) / text.height() > 1.2 || text.height() <= limit)
        << wide.width() << " " << text.width() << "x" << text.height();
    EXPECT_LE(wide.lMsg->geometry().bottom(), wide.gbTop->height());

    // Line formatting of a single line is the ordinary layout.
    TQELMsgDlgForm plain("One line only", mtInformation, {mbOK}, 0);
    TQELMsgDlgForm formatted("One line only", mtInformation, {mbOK}, -1);
    EXPECT_TRUE(formatted.FormatLines());
    EXPECT_EQ(formatted.size(), plain.size());
    // Several lines: the label is 1.1 times the widest line plus the picture.
    const QString lines = "First line\nA clearly longer second line of the message\nThird";
    TQELMsgDlgForm multi(lines, mtInformation, {mbOK}, -1);
    // The 64 is the picture's share. With a widest line of 300 the label is (300 + 64) * 1.1 =
    // 400.4, rounded to 400.
    const int W = QFontMetrics(multi.lMsg->font()).horizontalAdvance("A clearly longer second line of the message") + 64;
    EXPECT_EQ(multi.lMsg->width(), int(std::nearbyint(W * 1.1)));
    EXPECT_EQ(multi.lMsg->x(), 87);

    // Many hard line breaks taller than the screen: the widening stops.
    QString tall;
    for (int i = 0; i < 80; ++i)
        tall += QString("Line %1\n").arg(i);
    TQELMsgDlgForm huge(tall, mtError, {mbOK}, 0);
    EXPECT_LE(huge.width(), QGuiApplication::primaryScreen()->geometry().width() + 100);
}

TEST_F(MsgDlgFormTest, OffTheDesktopTheFormIsCentredInTheWorkArea)
{
    QWidget owner;
    owner.setGeometry(100, 100, 500, 400);
    owner.show();
    // PlaceForm centres on the active window, so the owner must be made active before the form is
    // placed.
    QApplication::setActiveWindow(&owner);
    TQELMsgDlgForm form("Centred?", mtInformation, {mbOK}, 0);
    form.PlaceForm();
    // The owner's centre is 100 + 250 and 100 + 200; a form 300 wide starts at x = 100 + 250 - 150
    // = 200.
    EXPECT_EQ(form.pos(), QPoint(100 + int(std::nearbyint(250 - form.width() / 2.0)),
                                 100 + int(std::nearbyint(200 - form.height() / 2.0))));
    const QRect desktop = DesktopRect();
    // The owner's centre now lies 150 pixels right of the desktop and 100 below it, so a form
    // centred there would be off screen.
    owner.setGeometry(desktop.right() - 100, desktop.bottom() - 100, 500, 400);
    form.PlaceForm();
    const QRect work = PrimaryWorkArea();
    EXPECT_EQ(form.pos(), QPoint(work.left() + work.width() / 2 - form.width() / 2,
                                 work.top() + work.height() / 2 - form.height() / 2));
}

TEST_F(MsgDlgFormTest, DoNotShowAgainIsStoredAndAnswersLaterCalls)
{
    const QString id = "TSImportConfirmValues";
    // Ticked but answered No: nothing stored.
    DriveModal([](QWidget* w) {
        QCheckBox* box = w->findChild<QCheckBox*>("cbRememberAnswer");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Do not show again");
        box->setChecked(true);
        ClickButton(w, "&No");
    });
    EXPECT_EQ(axsConfirmationDlg("Import the values?", id, 0), mrNo);
    // Raw tells a missing entry from a stored false, which AXReadBoolean with its default of false
    // would not.
    EXPECT_FALSE(Raw("AutoReplies", id).has_value());
    // Ticked and Yes: stored, and the next call answers without a window.
    DriveModal([](QWidget* w) {
        w->findChild<QCheckBox*>("cbRememberAnswer")->setChecked(true);
        ClickButton(w, "&Yes");
    });
    EXPECT_EQ(axsConfirmationDlg("Import the values?", id, 0), mrYes);
    EXPECT_TRUE(Reg->AXReadBoolean("AutoReplies", id, false, false));
    {
        // No driver is set in this block, so both calls have to return from the stored answer
        // alone. The message shares the id and is silenced by the same entry.
        test::TNoModalGuard guard;
        EXPECT_EQ(axsConfirmationDlg("Import the values?", id, 0), mrYes);
        axsShowMessage("Imported.", id);
    }
    // Without an id there is no box.
    DriveModal([](QWidget* w) {
        EXPECT_EQ(w->findChild<QCheckBox*>("cbRememberAnswer"), nullptr);
        ClickButton(w, "&Yes");
    });
    EXPECT_EQ(axsConfirmationDlg("Sure?", "", 0), mrYes);
    // An information remembers its box too.
    DriveModal([](QWidget* w) {
        w->findChild<QCheckBox*>("cbRememberAnswer")->setChecked(true);
        ClickButton(w, "OK");
    });
    axsShowMessage("The file was converted.", "ConvertedInfo");
    EXPECT_TRUE(Reg->AXReadBoolean("AutoReplies", "ConvertedInfo", false, false));
}

TEST_F(MsgDlgFormTest, MessagesAreCutAfterTwentyLines)
{
    // A blank line follows each numbered one, so lines(20) has 40 entries. It is still shown
    // whole: the blank ones do not count towards the limit of twenty.
    const auto lines = [](int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i)
            l << QString("Line %1").arg(i) << "";
        return l.join("\r\n");
    };
    QString shown;
    const auto capture = [&shown](QWidget* w) {
        // The text is taken before the click, while the label still exists.
        shown = w->findChild<QLabel*>("lMsg")->text();
        ClickButton(w, "OK");
    };
    DriveModal(capture);
    axsMessageDlg(lines(20), mtError, {mbOK}, 0);
    EXPECT_EQ(shown, lines(20));
    DriveModal(capture);
    axsMessageDlg(lines(21), mtError, {mbOK}, 0);
    EXPECT_TRUE(shown.endsWith("Line 20\r\n..."));
    EXPECT_FALSE(shown.contains("Line 21"));
}

TEST_F(MsgDlgFormTest, CopiesTheMessageToTheClipboard)
{
    TQELMsgDlgForm form("Text to copy\nsecond line", mtCustom, {mbOK}, 0);
    EXPECT_EQ(form.windowTitle(), "");
    EXPECT_FALSE(form.gbImage->isVisibleTo(&form));
    EXPECT_EQ(form.Copymessagetoclipboard1->text(), "Copy message to clipboard");
    EXPECT_EQ(form.Copymessagetoclipboard1->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_TRUE(form.lMsg->actions().contains(form.Copymessagetoclipboard1));
    form.Copymessagetoclipboard1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Text to copy\nsecond line");
}

TEST_F(MsgDlgFormTest, SelectFromListDialog)
{
    DriveModal([](QWidget* w) {
        auto* combo = w->findChild<QComboBox*>("Items");
        EXPECT_EQ(combo->currentText(), "Alpha");
        EXPECT_TRUE(w->findChild<QLabel*>("Hint"));
        combo->setCurrentIndex(1);
        ClickButton(w, "OK");
    });
    EXPECT_EQ(SelectFromListDialog("Pick one", {"Alpha", "Beta"}, "A hint"), "Beta");
    DriveModal([](QWidget* w) { ClickButton(w, "Cancel"); });
    // Cancel gives an empty text, although "Alpha" was preselected.
    EXPECT_EQ(SelectFromListDialog("Pick one", {"Alpha", "Beta"}), "");
    DriveModal([](QWidget* w) {
        EXPECT_EQ(w->findChild<QLabel*>("Hint"), nullptr);
        // With no items the box starts empty and the typed text is the result, so it has to be
        // editable.
        auto* combo = w->findChild<QComboBox*>("Items");
        EXPECT_EQ(combo->currentText(), "");
        combo->setEditText("Typed");
        ClickButton(w, "OK");
    });
    EXPECT_EQ(SelectFromListDialog("Name?", {}), "Typed");
}

}  // namespace
}  // namespace kx
