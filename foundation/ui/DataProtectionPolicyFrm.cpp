/*
 * Runs a five-page consent wizard and keeps its answers in the settings. The constructor builds an
 * introduction and four purpose pages in a stack, where the stack index is the page number and
 * page n uses entry n - 1 of the settings, titles and boxes. A changed box goes through
 * AcceptChange straight into the settings, so closing the window does not undo it. Next and Back
 * only move through the stack, while Ok and closing both pass FormCloseQuery. Whether the program
 * may go on is judged by Accepted(), which reads the settings again, and not by the dialog's
 * result.
 */
#include "foundation/ui/DataProtectionPolicyFrm.h"

#include "foundation/QELVerRegDm.h"
#include "foundation/QELFileUtils.h"
#include "foundation/axsDialogs.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

const QString kSection = QStringLiteral("Kalorimax");
// The maker's web site (a reserved example domain until the real one is known).
const QString kMakerWebSite = QStringLiteral("https://www.qel.example");

// The index ties this table to kTitles and cbAccept: entry 1, the bug reports, belongs to the box
// on page 2. The required purposes must stand first, because Accepted() checks only the entries
// below kRequired.
const char* const kSettings[4] = {"DataProtectionOnlineDataAccepted", "DataProtectionBugsAccepted",
                                  "DataProtectionExportsAccepted", "DataProtectionStatisticsAccepted"};
// Leaves out entry 3, the statistics. UpdateControls and NextButtonClick state the same limit as
// pages 1 to 3, so all three places change together.
constexpr int kRequired = 3;

const char* const kTitles[4] = {"Online data requests", "Bug reports", "Sending project exports to support team",
                                "Make Kalorimax better"};

QString pageText(int page)
{
    switch (page) {
    case 0:
        return QStringLiteral(
            "QEL collects only the data that is needed to provide the services you request.\n\n"
            "You must read and accept the following data protection policy before you can use Kalorimax.\n\n"
            "Our general data protection policy can be found at the link below.");
    case 1:
        return QStringLiteral(
            "When you request online data (for example climate, terrain or market data), Kalorimax sends "
            "identification data with the request: the program version, your login, the computer name, your user "
            "name and e-mail. For location-bound data such as climate and terrain data, the geographical "
            "coordinates of the requested location are sent as well.\n\n"
            "This information is used to deliver the requested data, to check your licence and to keep the "
            "service running. It is kept for up to five years.\n\n"
            "No personal data is shared with third parties.");
    case 2:
        return QStringLiteral(
            "When submitting a bug-report we collect information about Kalorimax and your system such as:\n\n"
            "Operating system, system language, system hardware, username, e-mail, Kalorimax version, computer "
            "name, background processes and more.\n\n"
            "The exact content of the bug report is readable before submitting your bug-report.\n\n"
            "This information is only sent to us when you submit a bug-report and is only used to diagnose "
            "errors. The bug-reports will be anonymized one month after the bug has been fixed, maximum five "
            "years after submission.\n\n"
            "No personal data is shared with third parties.");
    case 3:
        return QStringLiteral(
            "When you voluntarily send a project to QELs Support team either by e-mail or by using the built-in "
            "send functionality, the files will be stored one month after the support has been solved, or "
            "maximum five years if unsolved.\n\n"
            "No personal data is shared with third parties.");
    default:
        return QStringLiteral(
            "Kalorimax collects statistics about the features you use most frequently. This information is sent "
            "to QEL help us improve the features in Kalorimax. The information is stored for up to five years.\n\n"
            "No personal data is shared with third parties.");
    }
}

QString pageTitle(int page)
{
    if (page == 0)
        return QStringLiteral("Kalorimax Data Protection Policy");
    // Page 2 gives "2/4 - Bug reports", taken from kTitles[1]. Page 0 has to return before this,
    // since it would index entry -1.
    return QStringLiteral("%1/4 - %2").arg(page).arg(QString::fromLatin1(kTitles[page - 1]));
}

}  // namespace

QString PrivacyPolicyUrl()
{
    return kMakerWebSite + QStringLiteral("/redirectUrl.php?category=QEL&id=GDPR");
}

// Adds pages 0 to 4 in order, because the other methods look a page up by its index in the stack.
// FormCreate comes last: it fills and adjusts labels, boxes and buttons that must all exist by
// then.
TDataProtectionPolicyForm::TDataProtectionPolicyForm(QWidget* parent) : TAXBaseForm(parent)
{
    setObjectName(QStringLiteral("DataProtectionPolicyForm"));
    setWindowTitle(QStringLiteral("Kalorimax Data Protection Policy"));
    setModal(true);
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);  // no tabs: only the buttons move between pages
    layout->addWidget(Pages);
    for (int page = 0; page <= 4; ++page) {
        auto* w = new QWidget(Pages);
        w->setObjectName(QStringLiteral("Page%1").arg(page));
        auto* v = new QVBoxLayout(w);
        auto* title = new QLabel(w);
        // The names "Title" and "Text" repeat on each page; SetPageTexts stays unambiguous because
        // it searches below one page at a time.
        title->setObjectName(QStringLiteral("Title"));
        QFont f = title->font();
        f.setBold(true);
        f.setPixelSize(16);
        title->setFont(f);
        v->addWidget(title);
        auto* text = new QLabel(w);
        text->setObjectName(QStringLiteral("Text"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        v->addWidget(text, 1);
        if (page == 0) {
            // The href is only a marker. The label does not open links itself, so a click emits
            // linkActivated and cxLabel3Click supplies the real address.
            cxLabel3 = new QLabel(QStringLiteral("<a href=\"policy\">QEL GDPR Privacy Policy</a>"), w);
            cxLabel3->setObjectName(QStringLiteral("cxLabel3"));
            cxLabel3->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            connect(cxLabel3, &QLabel::linkActivated, this, [this] { cxLabel3Click(); });
            v->addWidget(cxLabel3);
        } else {
            auto* box = new QCheckBox(QStringLiteral("I Accept"), w);
            box->setObjectName(QStringLiteral("cbAccept%1").arg(page));
            cbAccept[page - 1] = box;
            // Connected before the boxes get their stored state, which is why ReadCheckBoxes has
            // to silence AcceptChange through FReading.
            connect(box, &QCheckBox::toggled, this, [this, box] { AcceptChange(box); });
            v->addWidget(box);
        }
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        if (page > 0) {
            auto* back = new QPushButton(QStringLiteral("Back"), w);
            back->setObjectName(QStringLiteral("BackButton%1").arg(page));
            BackButtons[page - 1] = back;
            connect(back, &QPushButton::clicked, this, [this] { BackButtonClick(); });
            buttons->addWidget(back);
        }
        auto* next = new QPushButton(page < 4 ? QStringLiteral("Next") : QStringLiteral("Ok"), w);
        next->setObjectName(page < 4 ? QStringLiteral("NextButton%1").arg(page) : QStringLiteral("OkButton"));
        next->setAutoDefault(false);
        if (page < 4)
            NextButtons[page] = next;
        else
            OkButton = next;
        // One handler serves all forward buttons; the captured pointer lets it tell Ok from Next.
        connect(next, &QPushButton::clicked, this, [this, next] { NextButtonClick(next); });
        buttons->addWidget(next);
        v->addLayout(buttons);
        Pages->addWidget(w);
    }
    FormCreate();
}

// Static, so it can be asked before any form exists. One missing acceptance is enough for false;
// the statistics answer has no influence.
bool TDataProtectionPolicyForm::Accepted()
{
    for (int i = 0; i < kRequired; ++i)
        if (!QELVerReg()->AXReadBoolean(kSection, QString::fromLatin1(kSettings[i]), false, false))
            return false;
    return true;
}

// Hides the base's non-virtual FormCreate, so it has to call that one itself. It also resets
// FCloseWhenNotAccepted, so an owner sets the flag after construction, as
// EnsureDataProtectionAccepted does.
void TDataProtectionPolicyForm::FormCreate()
{
    TAXBaseForm::FormCreate();
    FCloseWhenNotAccepted = false;
    SetPageTexts();
    ReadCheckBoxes();
    UpdateControls();
}

void TDataProtectionPolicyForm::FormShow()
{
    TAXBaseForm::FormShow();
    // A form that is shown again starts at the introduction, with the boxes as the settings hold
    // them now.
    Pages->setCurrentIndex(0);
    SetPageTexts();
    ReadCheckBoxes();
    // Needed after ReadCheckBoxes, because the silenced AcceptChange does not refresh the Next
    // buttons.
    UpdateControls();
}

void TDataProtectionPolicyForm::SetPageTexts()
{
    for (int page = 0; page <= 4; ++page) {
        QWidget* w = Pages->widget(page);
        w->findChild<QLabel*>(QStringLiteral("Title"))->setText(pageTitle(page));
        w->findChild<QLabel*>(QStringLiteral("Text"))->setText(pageText(page));
    }
}

void TDataProtectionPolicyForm::ReadCheckBoxes()
{
    // Setting the boxes from the settings must not write them back.
    FReading = true;
    for (int i = 0; i < 4; ++i)
        cbAccept[i]->setChecked(QELVerReg()->AXReadBoolean(kSection, QString::fromLatin1(kSettings[i]), false, false));
    FReading = false;
}

void TDataProtectionPolicyForm::AcceptChange(QCheckBox* Sender)
{
    if (FReading)
        return;
    // Clearing a box writes false, which withdraws an earlier acceptance; on pages 1 to 3 that
    // also turns Accepted() false.
    for (int i = 0; i < 4; ++i)
        if (cbAccept[i] == Sender)
            QELVerReg()->AXWriteBoolean(kSection, QString::fromLatin1(kSettings[i]), Sender->isChecked());
    UpdateControls();
}

void TDataProtectionPolicyForm::UpdateControls()
{
    TAXBaseForm::UpdateControls();
    // The Next button of page n follows box n - 1. The introduction has no box, so its button is
    // left enabled.
    for (int page = 1; page <= 3; ++page)
        NextButtons[page]->setEnabled(cbAccept[page - 1]->isChecked());
    OkButton->setEnabled(true);  // the statistics may be declined
}

void TDataProtectionPolicyForm::NextButtonClick(QPushButton* Sender)
{
    if (Sender == OkButton) {
        // A second setting for the statistics answer. It is written only on Ok, whereas the one in
        // kSettings follows each change of the box.
        QELVerReg()->AXWriteBoolean(kSection, QStringLiteral("AllowUploadStatistics"), cbAccept[3]->isChecked());
        if (FormCloseQuery())
            done(QDialog::Accepted);
        return;
    }
    // A page's Next is enabled only with its box checked; a click that
    // arrives otherwise does not move on.
    const int page = Pages->currentIndex();
    // On page 2 with cbAccept[1] clear the wizard stays where it is; page 0 passes because it has
    // no box to check.
    if (page >= 1 && page <= 3 && !cbAccept[page - 1]->isChecked())
        return;
    Pages->setCurrentIndex(std::min(page + 1, Pages->count() - 1));
}

void TDataProtectionPolicyForm::BackButtonClick()
{
    Pages->setCurrentIndex(std::max(Pages->currentIndex() - 1, 0));
}

void TDataProtectionPolicyForm::cxLabel3Click()
{
    ExecuteFile(PrivacyPolicyUrl());
}

// Asks only when a required purpose is open and the owner has set the flag; otherwise closing is
// free. Any reply but mrYes keeps the wizard open.
bool TDataProtectionPolicyForm::FormCloseQuery()
{
    if (Accepted() || !FCloseWhenNotAccepted)
        return true;
    return axsMessageDlg(QStringLiteral("Close Kalorimax?"), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) ==
           mrYes;
}

int TDataProtectionPolicyForm::PageIndex() const
{
    return Pages->currentIndex();
}

// QDialog's close event also ends in reject(), so this one override covers both ways out. Skipping
// the base call leaves the window open. Ok uses done() instead and therefore does not ask a second
// time.
void TDataProtectionPolicyForm::reject()
{
    // Escape and the window's close button.
    if (FormCloseQuery())
        TAXBaseForm::reject();
}

// With ShowAlways the wizard appears even if everything is accepted, so that answers can be
// changed or withdrawn.
bool EnsureDataProtectionAccepted(bool ShowAlways, QWidget* Parent)
{
    if (!ShowAlways && TDataProtectionPolicyForm::Accepted())
        return true;
    TDataProtectionPolicyForm form(Parent ? Parent->window() : nullptr);
    form.SetCloseWhenNotAccepted(true);
    form.exec();
    // Read afresh, since the boxes write at once: a user who accepts all three purposes and then
    // presses Escape may still go on.
    return TDataProtectionPolicyForm::Accepted();
}

}  // namespace kx
