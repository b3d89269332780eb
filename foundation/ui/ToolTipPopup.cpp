/*
 * Gives an information image a bubble of text that opens when the image is clicked.
 * AttachToolTipPopup builds the bubble as a child of the image and routes the click to
 * OnPopupClick, by the clicked signal for a button and by an event filter for other widgets. The
 * constructor sets only provisional sizes; OnPopupClick measures both labels again and places the
 * bubble before showing it.
 */
#include "foundation/ui/ToolTipPopup.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace kx {

namespace {

// Opens the bubble on a click of an image that is no button.
class TClickFilter : public QObject {
public:
    TClickFilter(QWidget* image, TToolTipPopup* popup) : QObject(image), FPopup(popup) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            FPopup->OnPopupClick(static_cast<QWidget*>(watched));
            return true;
        }
        // A press of whichever mouse button is swallowed, but only a left release opens the
        // bubble; other releases go on to the image.
        if (event->type() == QEvent::MouseButtonPress)
            return true;  // the image's own click handling is replaced
        return QObject::eventFilter(watched, event);
    }

private:
    TToolTipPopup* FPopup;
};

// The widest line as it stands unwrapped, plus 2 pixels: lines of 80 and 120 pixels give 122, and
// an empty text gives 2.
int naturalWidth(const QLabel* label)
{
    const QFontMetrics fm(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest + 2;
}

}  // namespace

TToolTipPopup::TToolTipPopup(QWidget* Owner, const QString& HeaderText, const QString& BodyText, int MaxWidth)
    : QFrame(Owner, Qt::Popup | Qt::FramelessWindowHint), FMaxWidth(MaxWidth)
{
    // The style rule selects by this name, so the border does not also appear on ContentPanel,
    // which is a QFrame too.
    setObjectName(QStringLiteral("ToolTipPopup"));
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("QFrame#ToolTipPopup { background: #ffffe1; border: 1px solid #767676; }"));
    ContentPanel = new QFrame(this);
    ContentPanel->setObjectName(QStringLiteral("ContentPanel"));
    ContentPanel->setFrameShape(QFrame::NoFrame);
    ContentPanel->resize(MaxWidth, 10);
    const auto makeLabel = [&](const QString& text, bool bold) {
        auto* l = new QLabel(text, ContentPanel);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setAutoFillBackground(false);
        l->setMaximumWidth(MaxWidth);
        QFont f = ContentPanel->font();
        f.setBold(bold);
        l->setFont(f);
        l->resize(std::min(MaxWidth, naturalWidth(l)), 10);
        return l;
    };
    Header = makeLabel(HeaderText, true);
    Body = makeLabel(BodyText, false);
}

int TToolTipPopup::LabelTextHeight(const QLabel* Label)
{
    if (Label->text().isEmpty())
        return 0;
    const QFontMetrics fm(Label->font());
    const QRect r =
        fm.boundingRect(QRect(0, 0, std::max(Label->width(), 1), 1 << 20), Qt::TextWordWrap, Label->text());
    return r.height() + 5;
}

void TToolTipPopup::OnPopupClick(QWidget* Sender)
{
    // Width first, since LabelTextHeight wraps the text at the label's current width.
    for (QLabel* l : {Header, Body}) {
        l->resize(std::min(FMaxWidth, naturalWidth(l)), l->height());
        l->resize(l->width(), LabelTextHeight(l));
    }
    const int width = std::max(Header->width(), Body->width());
    Header->move(0, 0);
    Body->move(0, LabelTextHeight(Header));
    // With a header 21 high, a body 37 high and a width of 200, the panel is 200 by 58 and the
    // bubble, with 4 pixels on each side, 208 by 66.
    ContentPanel->setGeometry(4, 4, width, Body->y() + LabelTextHeight(Body));
    resize(ContentPanel->width() + 8, ContentPanel->height() + 8);
    // To the right of the image, centred on it.
    const QPoint anchor = Sender->mapToGlobal(QPoint(Sender->width() + 6, Sender->height() / 2));
    move(anchor.x(), anchor.y() - height() / 2);
    show();
    raise();
}

TToolTipPopup* AttachToolTipPopup(QWidget* Image, const QString& Header, const QString& Body, int MaxWidth)
{
    auto* popup = new TToolTipPopup(Image, Header, Body, MaxWidth);
    if (auto* button = qobject_cast<QAbstractButton*>(Image)) {
        // Drops every receiver of clicked, so it must come before the connect below.
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(button, &QAbstractButton::clicked, popup, [popup, button] { popup->OnPopupClick(button); });
    } else {
        Image->installEventFilter(new TClickFilter(Image, popup));
    }
    return popup;
}

}  // namespace kx
