/*
 * Builds a rounded panel that, inside another layout panel, splits into a header row and a body,
 * and otherwise stays a plain coloured box. SetTitle creates or deletes the title label; both it
 * and resizeEvent end in PlaceParts, which sizes the two parts by what the header shows.
 * UpdateColors takes the panel, background and title colours from the skin lookup. In the plain
 * box the header, body and layout pointers stay null, so code using them has to test them first.
 */
#include "app/ui/BackstageContainer.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace kx {

namespace {
// Gives an invalid colour while no lookup is set; callers test isValid() and then use a fallback
// or keep what they have.
QColor ContainerSkinColor(const char* Name)
{
    const auto& lookup = TSkinnedLayoutPanel::SkinColorLookup();
    return lookup ? lookup(QString::fromLatin1(Name)) : QColor();
}
}  // namespace

TBackStageContainer::TBackStageContainer(QWidget* Parent, double rWidth, double rHeight, double rLeft, double rTop)
    : TLayoutPanel(Parent, rWidth, rHeight, rLeft, rTop)
{
    if (qobject_cast<TLayoutPanel*>(Parent)) {
        // Header and body are placed by the container itself: the header keeps the height
        // of its contents and the body takes the rest.
        FHeader = new TLayoutPanel(this, 1.0, 0.2, 0, 0);
        FHeader->setObjectName(QStringLiteral("Header"));
        FHeader->UseAlignment = false;
        FHeader->ShowParentBackground = true;
        FHeaderLayout = new QHBoxLayout(FHeader);
        FHeaderLayout->setContentsMargins(0, 0, 0, 0);
        FHeaderLayout->addStretch(1);
        FBody = new TLayoutPanel(this, 1.0, 0.8, 0, 0.2);
        FBody->setObjectName(QStringLiteral("Body"));
        FBody->UseAlignment = false;
        FBody->ShowParentBackground = true;
    }
    ShowParentBackground = false;
    SetRoundCorners({true, true, true, true});
}

void TBackStageContainer::SetTitle(const QString& Value)
{
    FTitle = Value;
    // Deleting the label also clears the QPointer FTitleLabel, so the tests below see no label and
    // a later title makes a new one.
    if (Value.isEmpty() && FTitleLabel) delete FTitleLabel.data();
    if (!Value.isEmpty() && !FTitleLabel && FHeaderLayout) {
        auto* label = new QLabel(FHeader);
        label->setObjectName(QStringLiteral("TitleLabel"));
        QFont f = label->font();
        // Integer arithmetic from left to right: 15 * 4 = 60, then 60 / 3 = 20 pixels. Bracketing
        // 4 / 3 would give 15.
        f.setPixelSize(15 * 4 / 3);
        f.setBold(true);
        label->setFont(f);
        label->setContentsMargins(20, 5, 20, 5);
        const QColor c = ContainerSkinColor("HeaderColor");
        if (c.isValid()) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, c);
            label->setPalette(pal);
        }
        // Index 0 keeps the title ahead of the constructor's stretch and of controls that callers
        // have added to the row.
        FHeaderLayout->insertWidget(0, label);
        FTitleLabel = label;
    }
    if (FTitleLabel) FTitleLabel->setText(Value);
    PlaceParts();
}

void TBackStageContainer::SetUseOnlineInfoColor(bool Value)
{
    FUseOnlineInfoColor = Value;
    update();
}

void TBackStageContainer::PlaceParts()
{
    if (!FHeader || !FBody) return;
    // The header is as high as what it shows: nothing visible, no header.
    bool anyShown = false;
    for (int i = 0; i < FHeaderLayout->count(); ++i)
        if (QWidget* w = FHeaderLayout->itemAt(i)->widget(); w && !w->isHidden()) anyShown = true;
    const int h = (anyShown && !FHeader->isHidden()) ? FHeaderLayout->sizeHint().height() : 0;
    FHeader->setGeometry(0, 0, width(), h);
    // With a container 30 high and a header 40 high the body gets height 0, not -10.
    FBody->setGeometry(0, h, width(), std::max(0, height() - h));
}

void TBackStageContainer::resizeEvent(QResizeEvent* e)
{
    TLayoutPanel::resizeEvent(e);
    PlaceParts();
}

void TBackStageContainer::UpdateColors()
{
    const QColor panel = ContainerSkinColor(FUseOnlineInfoColor ? "OnlineInformation" : "BackstageContainer");
    PanelColor = panel.isValid() ? panel : (FUseOnlineInfoColor ? QColor(232, 240, 250) : QColor(Qt::white));
    const QColor back = ContainerSkinColor("BackstageViewBackground");
    if (back.isValid()) BackgroundColor = back;
    if (FTitleLabel) {
        const QColor c = ContainerSkinColor("HeaderColor");
        if (c.isValid()) {
            QPalette pal = FTitleLabel->palette();
            pal.setColor(QPalette::WindowText, c);
            FTitleLabel->setPalette(pal);
        }
    }
}

}  // namespace kx
