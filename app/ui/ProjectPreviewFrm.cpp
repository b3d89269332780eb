/*
 * Shows the preview of one selected project or folder and draws the thin scroll bar beside its
 * text. SetMETAInformation and SetAsFolderPreview fill the labels, then UpdateScrollRange measures
 * the text and sets up the bar; SetItemPath comes after them, since it may replace the picture. A
 * moved bar reports through OnChange to ScrollTo, which shifts scrollContent inside scrollField.
 * Showing, resizing and new content go through RequestAlignment, whose timer runs AlignForm. The
 * form keeps a plain pointer to the meta information and reads it again when an arrow is clicked.
 */
#include "app/ui/ProjectPreviewFrm.h"

#include "app/MetaTagsCollector.h"
#include "app/ui/LayoutPanel.h"
#include "document/ProjectMetaInformation.h"
#include "foundation/axsDialogs.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
// Without an installed lookup the colour is invalid, so callers have to test isValid() before they
// paint with it.
QColor PreviewSkinColor(const QString& Name)
{
    const auto& lookup = TSkinnedLayoutPanel::SkinColorLookup();
    return lookup ? lookup(Name) : QColor();
}

// Works in double, so the product cannot overflow an int, and rounds halves away from zero: 5, 1,
// 2 gives 3. A zero divisor gives 0.
int MulDivRound(int a, int b, int c)
{
    return c == 0 ? 0 : int(std::lround(double(a) * double(b) / double(c)));
}

// Word wrap makes the label's height depend on its width, which UpdateScrollRange relies on. An
// invalid Color leaves the palette alone, so the label keeps its inherited text colour.
QLabel* MakeLabel(QWidget* Parent, const char* Name, int PixelSize, bool Bold, const QColor& Color)
{
    auto* l = new QLabel(Parent);
    l->setObjectName(QString::fromLatin1(Name));
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(PixelSize);
    f.setBold(Bold);
    l->setFont(f);
    if (Color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Color);
        l->setPalette(p);
    }
    return l;
}
}  // namespace

QString PreviewDateText(TDateTime Value)
{
    if (Value > EncodeDateTime(1900, 1, 1, 0, 0, 0, 0))
        return QLocale().toString(DateTimeToQDateTime(Value), QStringLiteral("MMMM dd, yyyy, hh:mm"));
    return QStringLiteral("No Date Registered");
}

// --- the scroll bar -------------------------------------------------------------------

TCustomVScrollBar::TCustomVScrollBar(QWidget* Owner) : QWidget(Owner)
{
    setFixedWidth(6);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    UpdateThumb();
}

void TCustomVScrollBar::SetMin(int Value)
{
    FMin = Value;
    UpdateThumb();
}

void TCustomVScrollBar::SetMax(int Value)
{
    FMax = Value;
    UpdateThumb();
}

void TCustomVScrollBar::SetPageSize(int Value)
{
    FPageSize = Value;
    UpdateThumb();
}

void TCustomVScrollBar::SetPosition(int Value)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: with Min 10 and Max 5 the position is 10.
    const int v = std::clamp(Value, FMin, std::max(FMin, FMax));
    // An unchanged position does not reach OnChange. UpdateScrollRange therefore moves the content
    // itself after its SetPosition(0).
    if (v == FPosition) return;
    FPosition = v;
    UpdateThumb();
    if (OnChange) OnChange(v);
}

// The way the thumb's top edge can travel. The thumb length uses the same formula as UpdateThumb;
// the two have to change together, or a dragged thumb would drift away from the mouse.
int TCustomVScrollBar::TrackLength() const
{
    const int thumb = std::max(20, int(std::lround(double(height()) * FPageSize / std::max(FMax - FMin, 1))));
    return height() - thumb;
}

// The thumb takes the page's share of the height. With height 200, range 0 to 100 and page 20 it
// is 40 long and the track is 160, so position 50 puts its top at 80. The thumb touches the bottom
// at Max itself, not at Max minus a page.
void TCustomVScrollBar::UpdateThumb()
{
    const int thumb = std::max(20, int(std::lround(double(height()) * FPageSize / std::max(FMax - FMin, 1))));
    const int track = height() - thumb;
    const int top = FMin == FMax ? 0 : MulDivRound(FPosition - FMin, track, FMax - FMin);
    FThumbRect = QRect(0, top, width(), thumb);
    update();
}

// The inverse of UpdateThumb: on a track of 160 with range 0 to 100, a top of 80 gives 50. A thumb
// that fills the height leaves no track, and the result is FMin.
int TCustomVScrollBar::PositionForThumbTop(int Y) const
{
    const int track = TrackLength();
    return track <= 0 ? FMin : FMin + MulDivRound(Y, FMax - FMin, track);
}

void TCustomVScrollBar::SetBackgroundSkinColorName(const QString& Str1, const QString& Str2)
{
    fBackgroundSkinColorStr1 = Str1;
    fBackgroundSkinColorStr2 = Str2;
    update();
}

void TCustomVScrollBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!fBackgroundSkinColorStr1.isEmpty()) {
        // The second name wins when both are set; with an empty first name no track is painted.
        const QColor b = PreviewSkinColor(fBackgroundSkinColorStr2.isEmpty() ? fBackgroundSkinColorStr1 : fBackgroundSkinColorStr2);
        if (b.isValid()) p.fillRect(rect(), b);
    }
    QColor thumb = PreviewSkinColor(QStringLiteral("ContainerHighlightBorderColor"));
    if (!thumb.isValid()) thumb = QColor(160, 160, 160);
    p.fillRect(FThumbRect, thumb);
}

void TCustomVScrollBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    UpdateThumb();
}

void TCustomVScrollBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const int y = int(e->position().y());
    if (FThumbRect.contains(e->position().toPoint())) {
        FDragging = true;
        // Remembers where the thumb was grabbed, so that its top does not jump to the mouse on the
        // first move.
        FDragOffset = y - FThumbRect.top();
    } else if (y < FThumbRect.top()) {
        SetPosition(FPosition - FPageSize);
    } else {
        SetPosition(FPosition + FPageSize);
    }
}

void TCustomVScrollBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!FDragging) return;
    // Dragging beyond an end rests there. The inner max keeps the bounds valid when the thumb is
    // longer than the bar.
    const int top = std::clamp(int(e->position().y()) - FDragOffset, 0, std::max(0, TrackLength()));
    SetPosition(PositionForThumbTop(top));
}

void TCustomVScrollBar::mouseReleaseEvent(QMouseEvent*)
{
    FDragging = false;
}

void TCustomVScrollBar::wheelEvent(QWheelEvent* e)
{
    // Turned towards the user (negative delta) scrolls down.
    SetPosition(FPosition + (e->angleDelta().y() < 0 ? 2 : -2));
    // Keeps the event from going on to the form, whose own handler would move the bar by another
    // 8.
    e->accept();
}

// --- the preview ----------------------------------------------------------------------

TProjectPreviewForm::TProjectPreviewForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("ProjectPreviewForm"));
    timeDelayedAlignment = new QTimer(this);
    timeDelayedAlignment->setSingleShot(true);
    timeDelayedAlignment->setInterval(50);
    connect(timeDelayedAlignment, &QTimer::timeout, this, &TProjectPreviewForm::AlignForm);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panPicture = new QWidget(this);
    panPicture->setObjectName(QStringLiteral("panPicture"));
    auto* pic = new QVBoxLayout(panPicture);
    imPicture = new QLabel(panPicture);
    imPicture->setObjectName(QStringLiteral("imPicture"));
    imPicture->setAlignment(Qt::AlignCenter);
    imPicture->setMinimumHeight(40);
    // The pixmap's size must not count in the layout: ShowImage scales it to the label, and a
    // label that grew with its pixmap would feed back into that size.
    imPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lbPictureCaption = MakeLabel(panPicture, "lbPictureCaption", 10, false, QColor());
    auto* carousel = new QHBoxLayout;
    btLeft = new QToolButton(panPicture);
    btLeft->setObjectName(QStringLiteral("btLeft"));
    btLeft->setArrowType(Qt::LeftArrow);
    btMiddle = new QToolButton(panPicture);
    btMiddle->setObjectName(QStringLiteral("btMiddle"));
    btMiddle->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    btRight = new QToolButton(panPicture);
    btRight->setObjectName(QStringLiteral("btRight"));
    btRight->setArrowType(Qt::RightArrow);
    for (QToolButton* b : {btLeft, btMiddle, btRight}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoRaise(true);
    }
    carousel->addStretch(1);
    carousel->addWidget(btLeft);
    carousel->addWidget(btMiddle);
    carousel->addWidget(btRight);
    carousel->addStretch(1);
    pic->addWidget(imPicture, 1);
    pic->addWidget(lbPictureCaption);
    pic->addLayout(carousel);
    outer->addWidget(panPicture, 45);

    panText = new QWidget(this);
    panText->setObjectName(QStringLiteral("panText"));
    auto* text = new QVBoxLayout(panText);
    lbTitle = MakeLabel(panText, "lbTitle", 15, true, QColor());
    lbTitle->setText(QStringLiteral("Project title"));
    lbDate = MakeLabel(panText, "lbDate", 11, false, QColor(Qt::darkGray));
    text->addWidget(lbTitle);
    text->addWidget(lbDate);
    auto* fieldRow = new QHBoxLayout;
    scrollField = new QWidget(panText);
    scrollField->setObjectName(QStringLiteral("scrollField"));
    // scrollField gets no layout, because UpdateScrollRange sizes this child and ScrollTo moves it
    // by hand; a layout would put it back.
    scrollContent = new QWidget(scrollField);
    scrollContent->setObjectName(QStringLiteral("scrollContent"));
    auto* content = new QVBoxLayout(scrollContent);
    content->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* topText = new QVBoxLayout;
    lbShort = MakeLabel(scrollContent, "lbShort", 13, false, QColor(Qt::darkGray));
    lbShort->setContentsMargins(0, 0, 20, 0);
    lbModule = MakeLabel(scrollContent, "lbModule", 11, false, QColor());
    lbModule->setVisible(false);
    tagLabel = MakeLabel(scrollContent, "tagLabel", 10, false, QColor());
    topText->addWidget(lbShort);
    topText->addWidget(lbModule);
    topText->addWidget(tagLabel);
    imWarning = new QLabel(scrollContent);
    imWarning->setObjectName(QStringLiteral("imWarning"));
    imWarning->setFixedSize(20, 20);
    imWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    imWarning->setVisible(false);
    top->addLayout(topText, 1);
    top->addWidget(imWarning, 0, Qt::AlignTop);
    content->addLayout(top);
    lbLong = MakeLabel(scrollContent, "lbLong", 13, false, QColor(Qt::gray));
    content->addWidget(lbLong);
    content->addStretch(1);
    fPreviewVScrollBar = new TCustomVScrollBar(panText);
    fPreviewVScrollBar->setObjectName(QStringLiteral("fPreviewVScrollBar"));
    fPreviewVScrollBar->SetBackgroundSkinColorName(QStringLiteral("Ribbon"), QStringLiteral("ProjectPreview"));
    fPreviewVScrollBar->SetMin(0);
    fPreviewVScrollBar->OnChange = [this](int Pos) { ScrollTo(Pos); };
    fieldRow->addWidget(scrollField, 1);
    fieldRow->addWidget(fPreviewVScrollBar);
    text->addLayout(fieldRow, 1);
    outer->addWidget(panText, 55);

    btOpen = new QPushButton(QStringLiteral("Open"), this);
    btOpen->setObjectName(QStringLiteral("btOpen"));
    QFont bf = btOpen->font();
    bf.setBold(true);
    btOpen->setFont(bf);
    outer->addWidget(btOpen);

    connect(btOpen, &QPushButton::clicked, this, &TProjectPreviewForm::OpenClick);
    connect(btMiddle, &QToolButton::clicked, this, &TProjectPreviewForm::OpenClick);
    connect(btLeft, &QToolButton::clicked, this, [this] {
        if (DisplayedImageIndex > 0) --DisplayedImageIndex;
        ShowImage();
    });
    connect(btRight, &QToolButton::clicked, this, [this] {
        if (!FMETAInformation) return;
        if (DisplayedImageIndex < int(FMETAInformation->SiteImages.size()) - 1) ++DisplayedImageIndex;
        ShowImage();
    });
    SetDate(0);
}

void TProjectPreviewForm::SetDate(TDateTime Value)
{
    FDate = Value;
    lbDate->setText(PreviewDateText(Value));
}

void TProjectPreviewForm::SetProjectTitle(const QString& Value)
{
    FProjectTitle = Value;
    lbTitle->setText(Value);
}

// The suffix runs from the last dot, so "Plan.v2.kxp" gives ".kxp", while a name without a dot
// gives an empty suffix that matches nothing. The panel is shown again because a folder preview
// may have hidden it.
void TProjectPreviewForm::SetItemPath(const QString& Value)
{
    FItemPath = Value;
    // Older formats carry no pictures of their own: the product's picture stands in.
    const QString suffix = QFileInfo(Value).fileName().contains(QLatin1Char('.'))
                               ? QFileInfo(Value).fileName().mid(QFileInfo(Value).fileName().lastIndexOf(QLatin1Char('.')))
                               : QString();
    if (suffix == QLatin1String(".kxp") || suffix == QLatin1String(".kmp")) {
        imPicture->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(64, 64));
        lbPictureCaption->setText(suffix == QLatin1String(".kxp") ? QStringLiteral("Kalorimax project")
                                                                  : QStringLiteral("KaloriMARKT project"));
        panPicture->setVisible(true);
    }
    imPicture->update();
}

int TProjectPreviewForm::LeftArrowIcon() const
{
    return DisplayedImageIndex > 0 ? 1 : 0;
}

// With three pictures the arrow is bright at index 0 and 1 and dim at 2. Without meta information
// the count is 0 and it is dim.
int TProjectPreviewForm::RightArrowIcon() const
{
    const int count = FMETAInformation ? int(FMETAInformation->SiteImages.size()) : 0;
    return DisplayedImageIndex < count - 1 ? 3 : 2;
}

void TProjectPreviewForm::ShowImage()
{
    if (FMETAInformation && !FMETAInformation->SiteImages.isEmpty()) {
        // DisplayedImageIndex is public and may be out of range, so the access uses a limited
        // copy.
        const int i = std::clamp(DisplayedImageIndex, 0, int(FMETAInformation->SiteImages.size()) - 1);
        const TProjMetaImage& img = FMETAInformation->SiteImages[i];
        QPixmap pm;
        pm.loadFromData(img.PngImage, "PNG");
        // Data that does not decode as PNG clears the picture. The target size is at least 1 by 1,
        // because scaling to an empty size gives a null pixmap.
        imPicture->setPixmap(pm.isNull() ? QPixmap()
                                         : pm.scaled(imPicture->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
        lbPictureCaption->setText(img.Description);
    }
    // Bright arrows where there is a picture to step to.
    btLeft->setEnabled(LeftArrowIcon() == 1);
    btRight->setEnabled(RightArrowIcon() == 3);
    imPicture->update();
}

void TProjectPreviewForm::SetMETAInformation(TProjMetaInformation* Value)
{
    // Holds back painting so that no half-filled preview is seen. Updates are switched on again
    // near the end, so no early return may come in between.
    setUpdatesEnabled(false);
    FMETAInformation = Value;
    tagLabel->clear();
    btOpen->setEnabled(true);
    // Set for nullptr too; SetAsFolderPreview, which goes through here, sets it back afterwards.
    isMETAPreview = true;
    RequestAlignment();
    if (!Value) {
        lbShort->setText(QStringLiteral(
            "No META data was detected for this project, if it is a .kxp file you should consider upgrading to our new "
            "and improved .kxpx format"));
        lbModule->clear();
        lbLong->clear();
        lbDate->setText(QStringLiteral("No Date Registered"));
        btLeft->setVisible(false);
        btRight->setVisible(false);
        imWarning->setVisible(false);
    } else {
        panPicture->setVisible(true);
        // The index may still belong to the project shown before, so it is reset before ShowImage
        // reads it.
        DisplayedImageIndex = 0;
        ShowImage();
        SetDate(Value->Data.SaveDate);
        imWarning->setVisible(IsMetaVersionOutdated(Value->Data));
        imWarning->setToolTip(QStringLiteral("Meta data out of date!\nThe data saved in this project is \n"
                                             "from an older version, some in-\nformation may be incorrect!"));
        lbShort->setText(Value->Data.ShortDesc.trimmed());
        lbModule->setText(Value->Data.MainModule);
        // Collects the fact lines into the passed object itself; tagLabel reads them from there,
        // so this has to come first.
        CollectMetaLines(&Value->Statics, &CollectMetaStatics, Value->Data);
        tagLabel->setText(QStringLiteral("Tags:\n") + Value->Tags.join(QStringLiteral("   ")) +
                          QStringLiteral("\n\nStatic information:\n") + Value->Statics.join(QLatin1Char('\n')));
        lbLong->setText(Value->Data.LongDesc);
        const bool several = Value->SiteImages.size() > 1;
        btLeft->setVisible(several);
        btRight->setVisible(several);
    }
    setUpdatesEnabled(true);
    // The new texts change the content's height, so the range is measured at once and not left to
    // the timer.
    UpdateScrollRange();
}

void TProjectPreviewForm::SetAsFolderPreview(const QString& FolderPath)
{
    if (FolderPath.isEmpty()) return;
    QStringList files;
    const QDir dir(FolderPath);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) files << dir.filePath(name);
    SetAsFolderPreview(files);
}

void TProjectPreviewForm::SetAsFolderPreview(const QStringList& Files)
{
    // Also enables the button, writes the text for missing meta information and sets
    // isMETAPreview, so the folder's own settings have to follow this call.
    SetMETAInformation(nullptr);
    btOpen->setEnabled(false);
    QString text = QStringLiteral("This is a folder containing files:\n");
    for (const QString& f : Files) {
        const QString name = QFileInfo(f).fileName();
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        const QString ext = dot >= 0 ? name.mid(dot) : QString();
        // The comparison is case-sensitive, as the program writes these extensions.
        if (ext == QLatin1String(".kxp") || ext == QLatin1String(".kmp") || ext == QLatin1String(".kxpx") ||
            ext == QLatin1String(".kmpx"))
            text += QLatin1Char('\n') + name + QLatin1Char('\n');
    }
    panPicture->setVisible(false);
    lbShort->setText(text);
    // Makes AlignForm leave 3 % of the height above the text, as no picture stands over it here.
    isMETAPreview = false;
    imWarning->setVisible(false);
    RequestAlignment();
    UpdateScrollRange();
}

void TProjectPreviewForm::OpenClick()
{
    // OnOpenFile takes a reference, so it gets a copy that stays the same even if the handler sets
    // another item path.
    const QString file = FItemPath;
    if (OnOpenFile)
        OnOpenFile(file);
    else
        axsShowMessage(QStringLiteral(
            "This button has not been assigned, please contact a developer if it was supposed to do something"));
}

// Starting a running timer begins its 50 ms again, so a burst of resize events ends in one
// AlignForm after the last of them.
void TProjectPreviewForm::RequestAlignment()
{
    timeDelayedAlignment->start();
}

// Margins are shares of the form's size, cut to whole pixels. At 400 by 600 the picture panel gets
// 4 at the sides, 6 above and 18 below, the text panel 40 at the sides, and the button is 160
// wide.
void TProjectPreviewForm::AlignForm()
{
    timeDelayedAlignment->stop();
    const int w = width(), h = height();
    panPicture->setContentsMargins(int(0.01 * w), int(0.01 * h), int(0.01 * w), int(0.03 * h));
    btOpen->parentWidget()->layout()->setAlignment(btOpen, Qt::AlignHCenter);
    btOpen->setFixedWidth(std::max(60, int(0.4 * w)));
    panText->setContentsMargins(int(0.1 * w), isMETAPreview ? 0 : int(0.03 * h), int(0.1 * w), int(0.03 * h));
    UpdateScrollRange();
}

void TProjectPreviewForm::UpdateScrollRange()
{
    // The width comes first, as the wrapped labels need it to tell their height.
    scrollContent->setFixedWidth(std::max(1, scrollField->width()));
    scrollContent->adjustSize();
    const int contentH = scrollContent->heightForWidth(scrollContent->width()) > 0
                             ? scrollContent->heightForWidth(scrollContent->width())
                             : scrollContent->sizeHint().height();
    // Content shorter than the field is stretched to fill it, while the bar still gets the real
    // height as Max.
    scrollContent->resize(scrollContent->width(), std::max(contentH, scrollField->height()));
    fPreviewVScrollBar->SetMax(contentH);
    fPreviewVScrollBar->SetPageSize(scrollField->height());
    fPreviewVScrollBar->SetPosition(0);
    scrollContent->move(0, 0);
    // Content of 500 in a field of 200 shows the bar; content of 150 hides it.
    fPreviewVScrollBar->setVisible(fPreviewVScrollBar->PageSize() < fPreviewVScrollBar->Max());
}

// The bar runs to the full content height, but the content may move only by the part that does not
// fit, so Pos is scaled. With content 500 and field 200, Pos 250 gives a top of -150, and Pos 500
// gives -300, where the content's end meets the field's.
void TProjectPreviewForm::ScrollTo(int Pos)
{
    const int maxV = fPreviewVScrollBar->Max();
    if (maxV <= 0) {
        scrollContent->move(0, 0);
        return;
    }
    const int contentH = fPreviewVScrollBar->Max();
    // The form's wheel handler moves the bar even while it is hidden. With content 150, field 200
    // and Pos 8 the formula gives 3, and std::min holds the content at 0.
    const int top = std::min(0, int(std::lround(-double(contentH - scrollField->height()) * Pos / maxV)));
    scrollContent->move(0, top);
}

void TProjectPreviewForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    RequestAlignment();
}

void TProjectPreviewForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RequestAlignment();
}

void TProjectPreviewForm::wheelEvent(QWheelEvent* e)
{
    TCustomVScrollBar* bar = fPreviewVScrollBar;
    if (e->angleDelta().y() < 0)
        bar->SetPosition(std::min(bar->Max(), bar->Position() + 8));
    else
        bar->SetPosition(std::max(0, bar->Position() - 8));
    e->accept();
}

}  // namespace kx
