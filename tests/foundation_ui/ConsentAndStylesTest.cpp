/*
 * Checks the consent wizard and the shared editor and cell styles through their real widgets. The
 * consent tests click through the wizard and then read the stored answers back from the registry
 * of the fixture. Where the wizard runs modally, handlers are queued first, because the call
 * returns only after the dialogs are closed. The style tests work on one shared TQELStylesDM
 * instance and on a global skin name, which is reset after each of them.
 */
#include "foundation/DistributeNamedPointer.h"
#include "foundation/ui/DataProtectionPolicyFrm.h"
#include "foundation/ui/QELMsgDlgFrm.h"
#include "foundation/ui/QELStyleDM.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/rtl/NumFormat.h"
#include "foundation/ui/ToolTipPopup.h"
#include "tests/foundation_ui/UiFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

namespace kx {
namespace {

using test::ClickButton;

class ConsentTest : public test::UiFixture {
protected:
    // The plain bool cannot tell a question never answered from a stored refusal, so tests that
    // care about the difference also look at RawSetting().has_value().
    bool Setting(const char* name) { return Reg->AXReadBoolean("Kalorimax", name, false, false); }
    std::optional<TRegValue> RawSetting(const char* name) { return Raw("Kalorimax", name); }
    // The wizard must already stand on page 1, because box i belongs to page i + 1. Each box is
    // ticked before the click, as Next is disabled until then. The three rounds lead from page 1
    // to page 4, the optional statistics page, whose box stays as it is.
    static void AcceptRequired(TDataProtectionPolicyForm* f)
    {
        for (int i = 0; i < 3; ++i) {
            f->cbAccept[i]->setChecked(true);
            ClickButton(f, "Next");
        }
    }
};

TEST_F(ConsentTest, AcceptancesAreStoredAsTheBoxesChange)
{
    TDataProtectionPolicyForm form;
    EXPECT_EQ(form.windowTitle(), "Kalorimax Data Protection Policy");
    // Index 0 is the introduction, which the numbering in the titles leaves out: widget 2 is
    // therefore "2/4".
    EXPECT_EQ(form.Pages->widget(2)->findChild<QLabel*>("Title")->text(), "2/4 - Bug reports");
    EXPECT_FALSE(RawSetting("DataProtectionOnlineDataAccepted").has_value());  // reading writes nothing
    form.show();
    ClickButton(&form, "Next");
    ASSERT_EQ(form.PageIndex(), 1);
    // Page 2 cannot be reached while page 1's box is unchecked.
    EXPECT_FALSE(form.NextButtons[1]->isEnabled());
    // A disabled button ignores mouse clicks, so the handler is called directly to prove that it
    // refuses to move on by itself.
    form.NextButtonClick(form.NextButtons[1]);
    EXPECT_EQ(form.PageIndex(), 1);
    form.cbAccept[0]->setChecked(true);
    EXPECT_TRUE(Setting("DataProtectionOnlineDataAccepted"));
    EXPECT_TRUE(form.NextButtons[1]->isEnabled());
    form.cbAccept[0]->setChecked(false);
    // Taking the tick away stores false and does not delete the value; a missing entry would fail
    // here.
    ASSERT_TRUE(RawSetting("DataProtectionOnlineDataAccepted").has_value());
    EXPECT_FALSE(Setting("DataProtectionOnlineDataAccepted"));
    EXPECT_FALSE(TDataProtectionPolicyForm::Accepted());
    // Splitting at slashes gives the scheme, an empty part and the host as fields 0 to 2. Field 3
    // onwards is the path with its query, so the host is not checked.
    EXPECT_EQ(PrivacyPolicyUrl().section('/', 3), "redirectUrl.php?category=QEL&id=GDPR");
    form.hide();
}

TEST_F(ConsentTest, TheApplicationDoesNotGoOnWithoutTheRequiredPurposes)
{
    // Closed without accepting, and the question answered Yes: the program ends.
    test::DriveModals({[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
                       [](QWidget* w) {
                           EXPECT_EQ(w->findChild<QLabel*>("lMsg")->text(), "Close Kalorimax?");
                           ClickButton(w, "&Yes");
                       }});
    // The handlers above run inside this call, one for each dialog in turn: Escape on the wizard
    // raises the question, and the second handler answers it while the wizard is still open.
    EXPECT_FALSE(EnsureDataProtectionAccepted());

    // Answered No the wizard stays; accepting everything but the statistics
    // and finishing with Ok lets the program go on.
    test::DriveModals({[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
                       [](QWidget* w) { ClickButton(w, "&No"); },
                       [](QWidget* w) {
                           auto* f = qobject_cast<TDataProtectionPolicyForm*>(w);
                           ASSERT_TRUE(f);
                           // Leaves the introduction, so that AcceptRequired starts on page 1 and
                           // ends on page 4.
                           ClickButton(f, "Next");
                           AcceptRequired(f);
                           EXPECT_EQ(f->PageIndex(), 4);
                           ClickButton(f, "Ok");
                       }});
    EXPECT_TRUE(EnsureDataProtectionAccepted());
    // The statistics box was never ticked, yet the refusal is on record: the value exists and
    // reads false. Declining this purpose did not stop the call above from returning true.
    EXPECT_TRUE(RawSetting("AllowUploadStatistics").has_value());
    EXPECT_FALSE(Setting("AllowUploadStatistics"));
    EXPECT_FALSE(Setting("DataProtectionStatisticsAccepted"));

    // Accepted: no wizard; shown on request it closes without a question.
    {
        // The block ends the guard's life before the next dialog is opened on purpose.
        test::TNoModalGuard guard;
        EXPECT_TRUE(EnsureDataProtectionAccepted());
    }
    test::DriveModal([](QWidget* w) {
        // The next showing starts on the introduction with the stored answers.
        auto* f = qobject_cast<TDataProtectionPolicyForm*>(w);
        EXPECT_EQ(f->PageIndex(), 0);
        EXPECT_TRUE(f->cbAccept[2]->isChecked());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // The argument true brings up the wizard although the consent is already stored, and leaving
    // it with Escape keeps the result true.
    EXPECT_TRUE(EnsureDataProtectionAccepted(true));
}

TEST_F(ConsentTest, TheWizardStaysOverTheWindowThatAsksForIt)
{
    // A window shown while the wizard waits (the trading station's, on a busy machine)
    // must not cover it: the window manager keeps a dialog over its transient parent.
    QMainWindow main;
    // The wizard is given this child widget, not the window itself, so the test also covers
    // finding the top-level window it belongs to.
    auto* inner = new QWidget(&main);
    main.setCentralWidget(inner);
    // Before it is shown, the window has no native handle to compare with.
    main.show();
    QWindow* shownOver = nullptr;
    test::DriveModals({[&](QWidget* w) {
                           // Read while the wizard is open, since the relation cannot be looked up
                           // once the call has returned.
                           shownOver = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
                           QTest::keyClick(w, Qt::Key_Escape);
                       },
                       [](QWidget* w) { ClickButton(w, "&Yes"); }});
    EXPECT_FALSE(EnsureDataProtectionAccepted(true, inner));
    EXPECT_EQ(shownOver, main.windowHandle());
}

class StylesTest : public test::UiFixture {
protected:
    void TearDown() override
    {
        // The skin is global, so it must go back to the default or later tests would see other
        // colours.
        SetSkinName(QString());
        UiFixture::TearDown();
    }
    TQELStylesDM& DM() { return TQELStylesDM::Instance(); }
};

TEST_F(StylesTest, PresetsByNameAndTheirReadOnlyTwins)
{
    // The last three pairs name the same preset twice: without a read-only twin, QELFloatROVersion
    // gives back the preset it was asked about.
    const std::vector<std::pair<QString, QString>> twins = {
        {"QELFloat0Dec", "QELFloat0DecRO"}, {"QELFloat2Dec", "QELFloat2DecRO"}, {"QELFloat4Dec", "QELFloat4DecRO"},
        {"QELFloatMax6Dec", "QELFloatMax6DecRO"}, {"QELFloat5Dec", "QELFloat5Dec"},
        {"QELFloat0DecNT", "QELFloat0DecNT"}, {"QELIntSpin", "QELIntSpin"},
    };
    for (const auto& [name, twin] : twins) {
        // Names are found with the "QELStylesDM." prefix as well as without it, as the lookups
        // below show.
        const TQELEditPreset* p = DM().Preset("QELStylesDM." + name);
        ASSERT_TRUE(p) << name.toStdString();
        EXPECT_EQ(DM().QELFloatROVersion(*p).Name, twin);
    }
    EXPECT_TRUE(DM().Preset("QELFloat3DecRO")->ReadOnly);
    EXPECT_EQ(DM().Preset("QELFloat3Dec")->DisplayFormat, "#,##0.000");
    EXPECT_EQ(DM().Preset("QELFloatMax6DecRO")->Decimals, -1);
    // 2.25 lies exactly between 2.2 and 2.3, so comparing with FormatFloat ties the preset to the
    // same rounding and separators without spelling out the result.
    EXPECT_EQ(DM().Preset("QELFloat1Dec")->FormatValue(2.25), FormatFloat("#,##0.0", 2.25));
    // An unknown name yields a null pointer, so callers with uncertain names must check before
    // using it.
    EXPECT_EQ(DM().Preset("nothing"), nullptr);
    EXPECT_EQ(DM().Style("QELGreenStyle")->Color, QColor(61, 208, 107));
    EXPECT_EQ(DM().Style("QELErrorCellStyle")->Color, QColor(255, 128, 128));
}

TEST_F(StylesTest, EmptyNumberFieldsAndInvalidEntries)
{
    QWidget parent;
    auto* two = qobject_cast<TQELNumberEdit*>(DM().Preset("QELFloat2Dec")->CreateEditor(&parent));
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->alignment() & Qt::AlignRight);
    two->SetValue(3.5);
    // Empty text is a valid entry for this preset and clears the value, whereas "abc" further down
    // is refused and the earlier number returns.
    two->setText("");
    EXPECT_TRUE(two->Validate());
    EXPECT_FALSE(two->Value().has_value());
    // The empty entry has just wiped the value, so a valid one is set again for the refused text
    // to fall back on.
    two->SetValue(3.5);
    two->setText("abc");
    EXPECT_FALSE(two->Validate());
    EXPECT_EQ(two->Value(), 3.5);  // back to the last valid value
    EXPECT_EQ(two->text(), FormatFloat("#,##0.00", 3.5));

    auto* icon = qobject_cast<TQELNumberEdit*>(DM().Preset("QELFloat0DecValidationIcon")->CreateEditor(&parent));
    // The same empty text that passed above is an error for this preset, and the error mark goes
    // away with the next valid entry.
    icon->setText("");
    EXPECT_FALSE(icon->Validate());
    EXPECT_TRUE(icon->HasError());
    icon->setText("12");
    EXPECT_TRUE(icon->Validate());
    EXPECT_FALSE(icon->HasError());
    EXPECT_TRUE(DM().Preset("QELFloat2DecRO")->CreateEditor(&parent)->property("readOnly").toBool());
}

TEST_F(StylesTest, ColoursFollowTheSkin)
{
    SetSkinName(QString());
    EXPECT_EQ(DM().Controller("QELStyleURL")->TextColor, QColor(0, 0, 255));
    EXPECT_EQ(DM().Style("QELBarEditItemStyle")->TextColor, QColor(Qt::black));
    SetSkinName("Office2016Black");
    EXPECT_EQ(DM().Controller("QELStyleURL")->TextColor, QColor(176, 175, 255));
    EXPECT_EQ(DM().Style("QELBarEditItemStyle")->TextColor, QColor(Qt::white));
    EXPECT_EQ(DM().Style("QELDisabledCellStyle")->Color, QColor(211, 211, 211));
    // Another letter case of the notification does nothing.
    SetSkinName("DarkGray");  // broadcasts "SkinChanged"
    EXPECT_EQ(DM().Style("QELDisabledCellStyle")->Color, QColor(160, 160, 164));
    // Red serves as a marker: had the lower-case message refreshed the styles, the colour would be
    // 160, 160, 164 again. That it survives shows that the name is matched by exact case.
    const_cast<TQELTextStyle*>(DM().Style("QELDisabledCellStyle"))->Color = Qt::red;
    DistributeNamedPointer().SendNamedPointer("skinchanged", nullptr);
    EXPECT_EQ(DM().Style("QELDisabledCellStyle")->Color, QColor(Qt::red));
    // The message form's text turns light grey with a "DarkGray" skin.
    TQELMsgDlgForm form("Dark", mtInformation, {mbOK}, 0);
    EXPECT_EQ(form.lMsg->palette().color(QPalette::WindowText), QColor(241, 241, 241));
}

TEST_F(StylesTest, InfoIconHintShowsAtOnceAndStays)
{
    QWidget parent;
    auto* info = new QLabel(&parent);
    DM().SetupInfo(info, "Explains the setting", 0);
    EXPECT_EQ(info->size(), QSize(20, 20));
    EXPECT_EQ(info->toolTip(), "Explains the setting");
    // Taken before the mouse enters, because entering changes this application-wide pause.
    const int32_t hide = HintHidePause();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(info, &enter);
    // This is the largest int32_t, so the hint practically never times out while the mouse stays
    // on the icon.
    EXPECT_EQ(HintHidePause(), 2147483647);
    EXPECT_EQ(HintPause(), 0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(info, &leave);
    // Leaving puts back the pause kept in FHintHidePause, which must equal the one read before
    // entering.
    EXPECT_EQ(HintHidePause(), DM().FHintHidePause);
    EXPECT_EQ(HintHidePause(), hide);
}

TEST_F(StylesTest, ToolTipBubble)
{
    QWidget parent;
    parent.resize(400, 300);
    auto* image = new QLabel(&parent);
    image->setGeometry(10, 10, 16, 16);
    parent.show();
    TToolTipPopup* bubble = AttachToolTipPopup(image, "Header", "", 300);
    QTest::mouseClick(image, Qt::LeftButton);
    ASSERT_TRUE(bubble->isVisible());
    // An empty body takes no room: the panel is exactly as high as the header text.
    EXPECT_EQ(bubble->ContentPanel->height(), TToolTipPopup::LabelTextHeight(bubble->Header));
    EXPECT_EQ(TToolTipPopup::LabelTextHeight(bubble->Body), 0);
    bubble->hide();

    const QString longHeader = "A header that is much longer than the maximum width of the bubble allows";
    // Attached to the same image, this bubble is the one the following clicks open. The header is
    // far wider than 120 pixels and has to wrap.
    TToolTipPopup* wrapped = AttachToolTipPopup(image, longHeader, "Body text", 120);
    QTest::mouseClick(image, Qt::LeftButton);
    const int oneLine = QFontMetrics(wrapped->Header->font()).height();
    EXPECT_LE(wrapped->Header->width(), 120);
    // With a line height of 15, for example, the body must start below 30, which proves that the
    // header takes more than two lines.
    EXPECT_GT(wrapped->Body->y(), 2 * oneLine);
    EXPECT_EQ(wrapped->Body->y(), TToolTipPopup::LabelTextHeight(wrapped->Header));
    wrapped->hide();
    QTest::mouseClick(image, Qt::LeftButton);  // the same bubble, sized anew
    EXPECT_TRUE(wrapped->isVisible());
    wrapped->hide();
}

}  // namespace
}  // namespace kx
