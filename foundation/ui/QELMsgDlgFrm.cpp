/*
 * Builds a modal message form, fits it to its text and returns the button pressed. The constructor
 * runs Build, which creates the controls, the buttons and the optional check box, then calls
 * ArrangeControls to find the size. FClientWidth and FClientHeight hold the size all layout works
 * from; SetClientSize changes them and has Realign place the panels again. PlaceForm centres the
 * finished form when it is about to show. The hook functions run exec, then read the check box
 * while they still own the form, and store an automatic reply if asked to.
 */
#include "foundation/ui/QELMsgDlgFrm.h"

#include "foundation/ReportClipBoardData.h"
#include "foundation/axsRememberAnswer.h"
#include "foundation/ui/QELStyleDM.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace kx {

namespace {

// The ampersand in a caption marks the keyboard mnemonic.
struct TButtonInfo {
    TMsgDlgBtn Button;
    const char* Caption;
};
// The order in which the buttons of a set appear.
constexpr TButtonInfo kButtons[] = {
    {mbYes, "&Yes"},     {mbNo, "&No"},          {mbOK, "OK"},           {mbCancel, "Cancel"},
    {mbAbort, "&Abort"}, {mbRetry, "&Retry"},    {mbIgnore, "&Ignore"},  {mbAll, "&All"},
    {mbNoToAll, "N&o to All"}, {mbYesToAll, "Yes to &All"}, {mbHelp, "&Help"}, {mbClose, "&Close"},
};

int roundInt(double v)
{
    return RoundSaturating<int>(v);
}

QPixmap kindPicture(TMsgDlgType AType, const QStyle* style)
{
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
    switch (AType) {
    case mtWarning:
        sp = QStyle::SP_MessageBoxWarning;
        break;
    case mtError:
        sp = QStyle::SP_MessageBoxCritical;
        break;
    case mtInformation:
        sp = QStyle::SP_MessageBoxInformation;
        break;
    default:
        // mtConfirmation has no case of its own and gets the question mark here.
        sp = QStyle::SP_MessageBoxQuestion;
        break;
    }
    // An icon may deliver a pixmap smaller than asked for; drawing it on a transparent 64 x 64
    // canvas gives the label a picture of constant size.
    QPixmap out(64, 64);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, style->standardIcon(sp).pixmap(64, 64));
    return out;
}

QString kindCaption(TMsgDlgType AType)
{
    switch (AType) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    default:
        return QString();
    }
}

const QColor kDarkSkinText(241, 241, 241);

}  // namespace

// The sign of HelpCtx only selects the line layout; the number itself is not kept. This form never
// offers the check box.
TQELMsgDlgForm::TQELMsgDlgForm(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int32_t HelpCtx)
    : TQELMsgDlgForm(Msg, AType, AButtons, false, HelpCtx < 0)
{
}

TQELMsgDlgForm::TQELMsgDlgForm(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons,
                               bool showRememberAnswer, bool formatLines)
    : TAXBaseForm(nullptr), lButtons(AButtons), FFormatLines(formatLines)
{
    Build(Msg, AType, AButtons, showRememberAnswer);
}

std::unique_ptr<TQELMsgDlgForm> TQELMsgDlgForm::CreateConfirmation(const QString& Msg, bool showRememberAnswer,
                                                                   int32_t HelpCtx)
{
    return std::unique_ptr<TQELMsgDlgForm>(
        new TQELMsgDlgForm(Msg, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, showRememberAnswer, HelpCtx < 0));
}

std::unique_ptr<TQELMsgDlgForm> TQELMsgDlgForm::CreateShowMessage(const QString& Msg, bool showRememberAnswer,
                                                                  bool AutoWidth)
{
    return std::unique_ptr<TQELMsgDlgForm>(
        new TQELMsgDlgForm(Msg, mtInformation, TMsgDlgButtons{mbOK}, showRememberAnswer, AutoWidth));
}

void TQELMsgDlgForm::Build(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, bool showRememberAnswer)
{
    setObjectName(QStringLiteral("QELMsgDlgForm"));
    // CustomizeWindowHint drops the default title bar buttons, so the title shows without a close
    // button and the user has to answer with the form's own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    gbBase = new QFrame(this);
    gbBase->setObjectName(QStringLiteral("gbBase"));
    gbBase->setFrameShape(QFrame::NoFrame);
    gbBase->setStyleSheet(QStringLiteral(
        "QFrame#gbBase { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e3e8ef); }"));
    gbButtons = new QWidget(gbBase);
    gbButtons->setObjectName(QStringLiteral("gbButtons"));
    gbDontShow = new QWidget(gbBase);
    gbDontShow->setObjectName(QStringLiteral("gbDontShow"));
    // Hidden explicitly, because Realign asks isVisibleTo whether to reserve the strip. It is
    // shown again only when the check box is created.
    gbDontShow->hide();
    gbTop = new QWidget(gbBase);
    gbTop->setObjectName(QStringLiteral("gbTop"));
    gbImage = new QWidget(gbTop);
    gbImage->setObjectName(QStringLiteral("gbImage"));
    iMsgDlg = new QLabel(gbImage);
    iMsgDlg->setObjectName(QStringLiteral("iMsgDlg"));
    iMsgDlg->setFocusPolicy(Qt::NoFocus);
    lMsg = new QLabel(gbTop);
    lMsg->setObjectName(QStringLiteral("lMsg"));
    lMsg->setWordWrap(true);
    lMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps markup in a message literal, and lets the font metrics in ArrangeControls
    // measure the same characters the label draws.
    lMsg->setTextFormat(Qt::PlainText);
    lMsg->setContextMenuPolicy(Qt::ActionsContextMenu);

    Copymessagetoclipboard1 = new QAction(QStringLiteral("Copy message to clipboard"), this);
    Copymessagetoclipboard1->setObjectName(QStringLiteral("Copymessagetoclipboard1"));
    Copymessagetoclipboard1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Copymessagetoclipboard1->setShortcutContext(Qt::WindowShortcut);
    connect(Copymessagetoclipboard1, &QAction::triggered, this, [this] { Copymessagetoclipboard1Click(); });
    // The label's copy of the action feeds its context menu; adding it to the form as well makes
    // Ctrl+C work across the window.
    lMsg->addAction(Copymessagetoclipboard1);
    addAction(Copymessagetoclipboard1);

    const bool darkSkin = SkinName().endsWith(QLatin1String("DarkGray"));

    // 1. The text.
    lMsg->setText(Msg);
    if (darkSkin) {
        QPalette pal = lMsg->palette();
        pal.setColor(QPalette::WindowText, kDarkSkinText);
        lMsg->setPalette(pal);
    }
    // 2. The picture of the kind; none for a custom message.
    if (AType <= mtConfirmation) {
        // The comparison relies on the message kinds being declared with mtConfirmation as the
        // last one that has a picture.
        iMsgDlg->setPixmap(kindPicture(AType, style()));
        iMsgDlg->setGeometry(11, 8, 64, 64);
    } else {
        gbImage->hide();
    }
    // 3. The caption.
    setWindowTitle(kindCaption(AType));
    // 4. The buttons, in their fixed order, none default or cancel.
    FWidth = 0;
    // Walking the table rather than the set fixes the order on screen: a set of mbNo and mbYes
    // still shows Yes first.
    for (const TButtonInfo& info : kButtons) {
        if (!AButtons.Contains(info.Button))
            continue;
        auto* b = new QPushButton(QString::fromLatin1(info.Caption), gbButtons);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
        // one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        const TModalResult result = ModalResultOf(info.Button);
        b->setProperty("kxModalResult", int(result));
        // The result is captured by value, since the loop variable is gone when the click arrives.
        // A button that maps to mrNone leaves the form open.
        connect(b, &QPushButton::clicked, this, [this, result] {
            if (result != mrNone)
                done(result);
        });
        FButtons.push_back(b);
        FWidth += kMsgButtonWidth + 2 * kMsgButtonMargin;
    }
    // Yes and No need 2 * (75 + 6) + 6 = 168 pixels. ArrangeControls uses this as a lower bound
    // for the width.
    FWidth += 2 * kMsgFormMargin;
    // 5. "Do not show again".
    if (showRememberAnswer) {
        gbDontShow->show();
        cbRememberAnswer = new QCheckBox(QStringLiteral("Do not show again"), gbDontShow);
        cbRememberAnswer->setObjectName(QStringLiteral("cbRememberAnswer"));
        if (darkSkin) {
            QPalette pal = cbRememberAnswer->palette();
            pal.setColor(QPalette::WindowText, kDarkSkinText);
            cbRememberAnswer->setPalette(pal);
        }
    }
    FormCreate();
    // 6. Size to the text.
    Realign();
    ArrangeControls();
    // 7. A single button is centred.
    if (FButtons.size() == 1) {
        // Must follow ArrangeControls, because every Realign lines the buttons up from the left
        // again. In a form 305 wide the button moves to x = 152.5 - 37.5 = 115.
        QPushButton* b = FButtons.front();
        b->move(roundInt(gbButtons->width() / 2.0 - b->width() / 2.0), b->y());
    }
}

void TQELMsgDlgForm::SetClientSize(int w, int h)
{
    FClientWidth = w;
    FClientHeight = h;
    Realign();
}

void TQELMsgDlgForm::Realign()
{
    // The panels are stacked from the bottom up: buttons, then the check box strip if present, and
    // the text area takes the rest. At height 158 with the box, the buttons start at 123, the
    // strip at 99, and the text area is 99 high.
    setFixedSize(FClientWidth, FClientHeight);
    gbBase->setGeometry(0, 0, FClientWidth, FClientHeight);
    gbButtons->setGeometry(0, FClientHeight - kMsgButtonsHeight, FClientWidth, kMsgButtonsHeight);
    // isVisibleTo tells whether the strip would show once the form does; isVisible would be false
    // for the whole of Build, as the form is not on screen yet.
    const int D = gbDontShow->isVisibleTo(this) ? kMsgDontShowHeight : 0;
    gbDontShow->setGeometry(0, FClientHeight - kMsgButtonsHeight - D, FClientWidth, kMsgDontShowHeight);
    if (cbRememberAnswer)
        cbRememberAnswer->setGeometry(3, 0, FClientWidth, kMsgDontShowHeight);  // anchored left, top and right
    gbTop->setGeometry(0, 0, FClientWidth, FClientHeight - kMsgButtonsHeight - D);
    gbImage->setGeometry(0, 0, kMsgImageWidth, gbTop->height());
    // The buttons, aligned left with their margins.
    int x = 0;
    for (QPushButton* b : FButtons) {
        x += kMsgButtonMargin;
        // Each button takes 81 pixels with its margins, so the left edges are 3, 84, 165 and so
        // on; (35 - 25) / 2 puts them at y 5.
        b->setGeometry(x, (kMsgButtonsHeight - kMsgButtonHeight) / 2, kMsgButtonWidth, kMsgButtonHeight);
        x += kMsgButtonWidth + kMsgButtonMargin;
    }
}

void TQELMsgDlgForm::ArrangeControls()
{
    const QString text = lMsg->text();
    const QFontMetrics fm(lMsg->font());
    // The limits come from the monitor of the form PlaceForm will centre on, with 1024 x 768
    // assumed when there is none.
    QScreen* monitor = MonitorOf(FindVisibleForm(this) ? FindVisibleForm(this) : MainForm());
    const QRect monitorRect = monitor ? monitor->geometry() : QRect(0, 0, 1024, 768);
    const int heightLimit = roundInt(monitorRect.height() * 0.8);
    // A hidden picture panel keeps its width (the text stays where it was).
    const int imageWidth = kMsgImageWidth;
    // The height of 1 << 20 is practically unlimited, so only the width makes the text wrap.
    const auto textSize = [&](int width) {
        return fm.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text)
            .size();
    };
    // Takes the larger of the label's own estimate and the font metrics, so that neither can cut
    // off the last line.
    const auto labelHeight = [&](int width) {
        return std::max(lMsg->heightForWidth(width), textSize(width).height());
    };
    const int D = cbRememberAnswer ? kMsgDontShowHeight : 0;
    bool lineLayout = false;
    int w = 0;
    int h = 0;

    if (FFormatLines) {
        // The pair "\r\n" comes first in the pattern, otherwise such a line end would count as two
        // breaks. Text of a single line falls through to the wrapping layout.
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (lines.size() > 1) {
            lineLayout = true;
            int widest = 0;
            for (const QString& line : lines)
                widest = std::max(widest, fm.horizontalAdvance(line));
            // The longest line plus picture is capped at 80 percent of the monitor, then the label
            // gets a tenth more as reserve. A longest line of 400 with a 64 picture gives 464, and
            // a label 510 wide.
            const int W = std::min(widest + iMsgDlg->width(), roundInt(monitorRect.width() * 0.8));
            const int labelWidth = roundInt(W * 1.1);
            lMsg->setGeometry(imageWidth, 0, labelWidth, labelHeight(labelWidth));
            SetClientSize(496, FClientHeight);
        }
    }
    if (!lineLayout) {
        // Starts narrow and grows. For Yes and No the width is max(168, 300) = 300, which leaves
        // 300 - 2 * 87 = 126 for measuring the text.
        SetClientSize(std::max(FWidth, 300), FClientHeight);
        const auto measure = [&] {
            const QSize s = textSize(gbTop->width() - 2 * imageWidth);
            w = s.width();
            h = s.height();
            // Text without height would divide by zero; 1.2 stands in for its ratio, and the loop
            // then ends after one widening because the ratio does not change.
            return h < 1 ? 1.2 : double(w) / double(h);
        };
        double ratio = measure();
        // Widen until the text is wider than high, or until widening changes
        // nothing any more while the text fits the monitor's height. Text
        // with many hard line breaks never changes its shape: beyond the
        // monitor's width an unchanged shape ends the search as well.
        const int widest = monitorRect.width();
        while (ratio <= 1.2) {
            SetClientSize(FClientWidth + 10, FClientHeight);
            const double next = measure();
            if (next == ratio && (h <= heightLimit || FClientWidth >= widest))
                break;
            ratio = next;
        }
        // The label gets at least all the room right of the picture column: 300 - 87 = 213 for a
        // form 300 wide.
        const int labelWidth = std::max(w, gbTop->width() - imageWidth);
        lMsg->setGeometry(imageWidth + 5, 0, labelWidth, labelHeight(labelWidth));
    }
    // 6. Wide enough for the text and the box.
    int cw = std::max(FClientWidth, gbTop->x() + gbImage->x() + imageWidth + lMsg->width() + 5);
    // With that 213 wide label the form grows to 87 + 213 + 5 = 305. The size must be set before
    // the check box is looked at, since Realign makes the box as wide as the form.
    SetClientSize(cw, FClientHeight);
    if (cbRememberAnswer) {
        // The box starts at x 3 and is 305 wide here, so the form ends at 3 + 305 + 5 = 313.
        cw = std::max(cw, cbRememberAnswer->x() + cbRememberAnswer->width() + 5);
        SetClientSize(cw, FClientHeight);
    }
    // 7. High enough.
    const int ch = std::max(D + 125, gbTop->y() + lMsg->y() + lMsg->height() + D + kMsgButtonsHeight + 10);
    // Comes before the centring below, which reads the new height of gbTop. A 16 pixel text
    // without the box gives height 125 and a text area of 90, so the label moves to y = 45 - 8 =
    // 37.
    SetClientSize(cw, ch);
    // 8. A short text is centred vertically.
    if (!lineLayout && double(ch - lMsg->height() - D - kMsgButtonsHeight) / ch > 0.1)
        lMsg->move(lMsg->x(), std::max(2, roundInt(gbTop->height() / 2.0 - h / 2.0)));
}

void TQELMsgDlgForm::PlaceForm()
{
    QWidget* reference = FindVisibleForm(this);
    if (!reference)
        reference = MainForm();
    // Uses the stored client size, so the window frame is not counted.
    const QSize own(FClientWidth, FClientHeight);
    QRect target;
    if (reference) {
        const QRect r = reference->geometry();
        // A 400 x 158 form over a reference at (100, 100) sized 800 x 600 lands at (300, 321).
        target = QRect(QPoint(r.left() + roundInt(r.width() / 2.0 - own.width() / 2.0),
                              r.top() + roundInt(r.height() / 2.0 - own.height() / 2.0)),
                       own);
    }
    if (!reference || !DesktopRect().contains(target)) {
        const QRect work = PrimaryWorkArea();
        target = QRect(QPoint(work.left() + work.width() / 2 - own.width() / 2,
                              work.top() + work.height() / 2 - own.height() / 2),
                       own);
    }
    move(target.topLeft());
}

void TQELMsgDlgForm::FormShow()
{
    // The base runs first, so the placement here has the last word over any move it makes.
    TAXBaseForm::FormShow();
    PlaceForm();
}

void TQELMsgDlgForm::setVisible(bool visible)
{
    // Only the change from hidden to visible places the form; a repeated show leaves it where the
    // user dragged it.
    if (visible && !isVisible())
        PlaceForm();  // before the window system places it
    TAXBaseForm::setVisible(visible);
}

void TQELMsgDlgForm::reject()
{
    // Escape answers nothing: only the buttons close the form. A form
    // without any button would otherwise never close.
    if (FButtons.empty())
        done(mrNone);
}

void TQELMsgDlgForm::Copymessagetoclipboard1Click()
{
    // Copies the message text alone, without caption or button names.
    SetClipboardText(lMsg->text());
}

bool TQELMsgDlgForm::RememberAnswer() const
{
    return cbRememberAnswer && cbRememberAnswer->isChecked();
}

// --- the hooks -------------------------------------------------------------------

TModalResult ShowMsgDlgForm(const QString& Msg, TMsgDlgType AType, TMsgDlgButtons AButtons, int32_t HelpCtx)
{
    // A stack object suffices, since exec blocks until done is called; done's argument is what
    // exec returns.
    TQELMsgDlgForm form(Msg, AType, AButtons, HelpCtx);
    return static_cast<TModalResult>(form.exec());
}

TModalResult ShowConfirmationForm(const QString& Msg, const QString& autoAnswerId, int32_t HelpCtx)
{
    // An empty id means there is nothing to store the answer under, so the check box is not
    // offered.
    const std::unique_ptr<TQELMsgDlgForm> form =
        TQELMsgDlgForm::CreateConfirmation(Msg, !autoAnswerId.isEmpty(), HelpCtx);
    const auto result = static_cast<TModalResult>(form->exec());
    // A ticked box with No stores nothing, so the question is asked again next time.
    if (!autoAnswerId.isEmpty() && result == mrYes && form->RememberAnswer())
        SetAutoReply(autoAnswerId, true);
    return result;
}

void ShowMessageForm(const QString& Msg, const QString& autoAnswerId, bool AutoWidth)
{
    const std::unique_ptr<TQELMsgDlgForm> form =
        TQELMsgDlgForm::CreateShowMessage(Msg, !autoAnswerId.isEmpty(), AutoWidth);
    // The modal result is ignored, because a ticked box counts however the form was closed.
    form->exec();
    if (!autoAnswerId.isEmpty() && form->RememberAnswer())
        SetAutoReply(autoAnswerId, true);
}

}  // namespace kx
