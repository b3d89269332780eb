/*
 * Shows the error and warning lists in two windows of one class, each found through its own static
 * slot. A show call replaces the window, fills it through the matching refresh and then places it,
 * in that order, because the refresh looks the window up in the slot. A refresh makes each
 * alternative current in turn, has it rebuild its list and joins the entries into one text.
 * Setting that text triggers the handler that sizes the edit for scrolling.
 */
#include "overviews/ui/ErrorListForm.h"

#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

#include <QtCore/QPointer>
#include <algorithm>
#include <QtGui/QCloseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

// A QPointer turns null by itself when the window is destroyed, for instance together with its
// host.
QPointer<TErrorListForm>& ErrorWindowSlot()
{
    static QPointer<TErrorListForm> w;
    return w;
}
QPointer<TErrorListForm>& WarningWindowSlot()
{
    static QPointer<TErrorListForm> w;
    return w;
}
// The flag the open error window was shown with (its refreshes keep the heading).
bool& ErrorWindowMissingData()
{
    static bool missing = false;
    return missing;
}

const QString kErrorsCaption = QStringLiteral("Errors");
const QString kErrorsHeading = QStringLiteral("Errors found in project");
const QString kMissingDataHeading = QStringLiteral("Missing data for calculation.") + QLatin1Char(' ') +
                                    QStringLiteral("Complete the items listed below.");
const QString kWarningsCaption = QStringLiteral("Warnings");
const QString kWarningsHeading = QStringLiteral("Warnings found in project");

// The first entry and every entry that differs from the one before it.
QStringList ErrorListWithoutRepeats(const QStringList& Entries)
{
    QStringList kept;
    // Compares neighbours only: a, a, b, a becomes a, b, a.
    for (qsizetype i = 0; i < Entries.size(); ++i)
        if (i == 0 || Entries[i] != Entries[i - 1]) kept << Entries[i];
    return kept;
}

// A new window of the kind, docked into Host; one shown before is replaced and the
// new one goes to the panel's top-left corner.
TErrorListForm* ReplaceErrorListWindow(QPointer<TErrorListForm>& Slot, QWidget* Host, bool& Replaced)
{
    Replaced = false;
    if (Slot) {
        // Deleted at once rather than closed, since closing with WA_DeleteOnClose defers the
        // deletion to the event loop and both windows would exist for a while.
        delete Slot.data();
        Replaced = true;
    }
    auto* w = new TErrorListForm(Host);
    Slot = w;
    return w;
}

void PlaceErrorListWindow(TErrorListForm& W, QWidget* Host, bool Replaced)
{
    // A first window is centred: in a host of 1000 x 600 a window of 751 x 385 goes to (124, 107).
    // In a smaller host the difference is negative and the position stops at 0, which keeps the
    // top-left corner visible.
    if (Replaced || !Host)
        W.move(0, 0);
    else
        W.move(std::max(0, (Host->width() - W.width()) / 2), std::max(0, (Host->height() - W.height()) / 2));
    W.show();
    W.raise();
}

}  // namespace

TErrorListForm::TErrorListForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ErrorListForm"));
    // The object goes away after close(), so callers should fetch it through ErrorListWindow or
    // WarningListWindow rather than keep a pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Docked as a child widget, it would otherwise let the host show through.
    setAutoFillBackground(true);
    resize(751, 385);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);

    cxGroupBox1 = new QWidget(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setFixedHeight(41);
    auto* header = new QHBoxLayout(cxGroupBox1);
    cxLabel1 = new QLabel(cxGroupBox1);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    QFont bold = cxLabel1->font();
    bold.setBold(true);
    cxLabel1->setFont(bold);
    header->addWidget(cxLabel1);
    layout->addWidget(cxGroupBox1);

    cxScrollBox1 = new QScrollArea(this);
    cxScrollBox1->setObjectName(QStringLiteral("cxScrollBox1"));
    cxScrollBox1->setFixedHeight(282);
    // The edit keeps its own size instead of following the scroll box; when it is taller than the
    // box, the box scrolls it. The edit's own scroll bars are off, which leaves a single bar.
    cxScrollBox1->setWidgetResizable(false);
    cxScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxRichEdit1 = new QTextEdit;
    cxRichEdit1->setObjectName(QStringLiteral("cxRichEdit1"));
    cxRichEdit1->setReadOnly(true);
    cxRichEdit1->setAcceptRichText(false);
    cxRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxRichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 24 pixels less than the window's width leave room for the scroll box's bar.
    cxRichEdit1->setFixedSize(751 - 24, 282);
    cxScrollBox1->setWidget(cxRichEdit1);
    // The wheel event goes to the viewport under the pointer, so both are watched.
    cxScrollBox1->viewport()->installEventFilter(this);
    cxRichEdit1->viewport()->installEventFilter(this);
    layout->addWidget(cxScrollBox1);
    connect(cxRichEdit1, &QTextEdit::textChanged, this, &TErrorListForm::cxRichEdit1PropertiesChange);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btClear = new QPushButton(QStringLiteral("Clear"), this);
    btClear->setObjectName(QStringLiteral("btClear"));
    // Stays hidden until ShowWarningList finds lines to clear.
    btClear->setVisible(false);
    buttons->addWidget(btClear);
    cxButton1 = new QPushButton(QStringLiteral("OK"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    buttons->addWidget(cxButton1);
    buttons->addSpacing(8);
    layout->addLayout(buttons);
    connect(cxButton1, &QPushButton::clicked, this, &TErrorListForm::cxButton1Click);
    connect(btClear, &QPushButton::clicked, this, &TErrorListForm::btClearClick);
}

TErrorListForm::~TErrorListForm()
{
    // Covers a deletion without a close, by a replacement or by the host.
    if (ErrorWindowSlot() == this) ErrorWindowSlot() = nullptr;
    if (WarningWindowSlot() == this) WarningWindowSlot() = nullptr;
}

QString TErrorListForm::Heading() const { return cxLabel1->text(); }
QString TErrorListForm::Text() const { return cxRichEdit1->toPlainText(); }

int TErrorListForm::LineCount() const
{
    const QString text = Text();
    // Counts line breaks, not wrapped lines: "a\nb" is 2, and so is "a\n".
    return text.isEmpty() ? 0 : int(text.count(QLatin1Char('\n'))) + 1;
}

void TErrorListForm::SetHeading(const QString& Caption, const QString& Heading)
{
    setWindowTitle(Caption);
    cxLabel1->setText(Heading);
}

void TErrorListForm::SetText(const QString& Text) { cxRichEdit1->setPlainText(Text); }

void TErrorListForm::cxButton1Click() { close(); }

void TErrorListForm::closeEvent(QCloseEvent* Event)
{
    // The slot is emptied on closing already, because the object lives on until the event loop
    // deletes it and a refresh in between must not find it.
    if (ErrorWindowSlot() == this) ErrorWindowSlot() = nullptr;
    if (WarningWindowSlot() == this) WarningWindowSlot() = nullptr;
    QWidget::closeEvent(Event);
}

void TErrorListForm::btClearClick()
{
    cxRichEdit1->clear();
    // Done after clear(), because the text-change handler only lets the edit grow; this brings it
    // back to the height of the box.
    cxRichEdit1->setFixedHeight(cxScrollBox1->height());
    {
        // The loop switches the current alternative, so the guard's scope ends before the main
        // form updates its button.
        TCurrentKVMainGuard guard;
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            SetCurrentKVMain(list.Items(i));
            list.Items(i)->ClearWarningList();
        }
    }
    if (auto* form = dynamic_cast<TKXMainForm*>(GetMainWindowIntf())) form->UpdateErrButton();
}

// The edit grows with its text so that the scroll box scrolls the whole list.
void TErrorListForm::cxRichEdit1PropertiesChange()
{
    // pointSize() is -1 for a font set in pixels; 9 is used then.
    const int fontSize = cxRichEdit1->font().pointSize() > 0 ? cxRichEdit1->font().pointSize() : 9;
    // At 9 points a line takes 16 pixels: 10 lines want 179 and the edit keeps its 282, while 30
    // lines want 499 and the box can scroll the rest.
    const int wanted = LineCount() * (fontSize + 7) + 19;
    cxRichEdit1->setFixedHeight(std::max(cxRichEdit1->height(), wanted));
}

bool TErrorListForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Wheel &&
        (Watched == cxScrollBox1->viewport() || Watched == cxRichEdit1->viewport())) {
        QScrollBar* bar = cxScrollBox1->verticalScrollBar();
        const int delta = static_cast<QWheelEvent*>(Event)->angleDelta().y();
        // Only the direction counts: each event moves the bar one single step, kept between 0 and
        // its maximum.
        if (delta < 0)
            bar->setValue(std::min(bar->value() + bar->singleStep(), bar->maximum()));
        else if (delta > 0)
            bar->setValue(std::max(bar->value() - bar->singleStep(), 0));
        // Consumed even at the ends of the bar, so neither viewport handles the wheel a second
        // time.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

TErrorListForm* ErrorListWindow() { return ErrorWindowSlot().data(); }
TErrorListForm* WarningListWindow() { return WarningWindowSlot().data(); }

void RefreshErrorList(bool MissingData)
{
    TErrorListForm* w = ErrorListWindow();
    if (!w) return;
    // Remembered for RefreshOpenErrorLists, which has no flag of its own to pass.
    ErrorWindowMissingData() = MissingData;
    w->SetHeading(kErrorsCaption, MissingData ? kMissingDataHeading : kErrorsHeading);
    w->SetText(QString());
    QStringList lines;
    {
        TCurrentKVMainGuard guard;
        TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain* alt = list.Items(i);
            // Made current before its list is rebuilt, so that the rebuild runs with its own
            // alternative as the current one.
            SetCurrentKVMain(alt);
            alt->PopulateErrorlist();
            // Repeats are dropped within one alternative; the same error in two alternatives stays
            // twice, each with its own name. The two-argument arg() fills both places in one pass,
            // so a "%1" inside a name or entry is not replaced again.
            for (const QString& entry : ErrorListWithoutRepeats(alt->ErrorList()))
                lines << QStringLiteral("[%1]: %2").arg(alt->GetAltName(), entry);
        }
    }
    w->SetText(lines.join(QLatin1Char('\n')));
}

void ShowErrorList(QWidget* Host, bool MissingData)
{
    TKXAppContext& app = KXAppContext();
    // In this mode ltOnlyLogging writes to the log and opens no window, while
    // ltLoggingAndOnScreenMessages does both. The log takes the current alternative's list as it
    // stands, whereas the window rebuilds the lists of all alternatives.
    if (app.XMLModCMD() &&
        (app.XMLLoggingType() == ltLoggingAndOnScreenMessages || app.XMLLoggingType() == ltOnlyLogging)) {
        if (TKVMain* cur = CurrentKVMain())
            for (const QString& entry : ErrorListWithoutRepeats(cur->ErrorList())) ReportEventMessage(entry, etError);
        if (app.XMLLoggingType() == ltOnlyLogging) return;
    }
    bool replaced = false;
    TErrorListForm* w = ReplaceErrorListWindow(ErrorWindowSlot(), Host, replaced);
    RefreshErrorList(MissingData);
    PlaceErrorListWindow(*w, Host, replaced);
}

void RefreshWarningList()
{
    TErrorListForm* w = WarningListWindow();
    if (!w) return;
    w->SetHeading(kWarningsCaption, kWarningsHeading);
    w->SetText(QString());
    QStringList lines;
    {
        TCurrentKVMainGuard guard;
        TKVMainList& list = KVMainList();
        // The alternative's name is added only when there is more than one to tell apart.
        const bool several = list.Count() > 1;
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain* alt = list.Items(i);
            SetCurrentKVMain(alt);
            alt->PopulateWarningList();
            const QStringList& entries = alt->WarningList();
            for (qsizetype k = 0; k < entries.size(); ++k) {
                // Repeats are skipped here rather than with ErrorListWithoutRepeats, because k
                // must stay the index into the full list for WarningItem. In a, a, b the entry b
                // has index 2, but would have 1 in a shortened list.
                if (k > 0 && entries[k] == entries[k - 1]) continue;
                const std::shared_ptr<TWarningItem> item = alt->WarningItem(int32_t(k));
                if (!item) {
                    lines << entries[k];
                    continue;
                }
                const QString time = FormatDateTime(FormatSettings().LongTimeFormat, item->WarningTime);
                // The line break at the end, together with the one from join(), puts an empty line
                // between warnings.
                lines << (several ? QStringLiteral("[%1] %2: %3\n").arg(time, item->AltName, item->WarningStr)
                                  : QStringLiteral("[%1]: %2\n").arg(time, item->WarningStr));
            }
        }
    }
    w->SetText(lines.join(QLatin1Char('\n')));
}

void ShowWarningList(QWidget* Host)
{
    TKXAppContext& app = KXAppContext();
    if (app.XMLModCMD() && app.XMLLoggingType() == ltNologging) return;
    bool replaced = false;
    TErrorListForm* w = ReplaceErrorListWindow(WarningWindowSlot(), Host, replaced);
    RefreshWarningList();
    // Must follow the refresh, since it depends on the text just filled in.
    w->ClearButton()->setVisible(w->LineCount() > 0);
    PlaceErrorListWindow(*w, Host, replaced);
}

// The main window's error-button update refreshes whichever list is open.
void RefreshOpenErrorLists()
{
    // Passes the last flag again so the heading stays the same. Each refresh returns at once if
    // its window is not open.
    RefreshErrorList(ErrorWindowMissingData());
    RefreshWarningList();
}

}  // namespace kx
