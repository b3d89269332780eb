/*
 * Shows a project's descriptions, language and tags for editing, beside collected facts and site
 * pictures that can only be viewed. GetData fills the widgets from FInfo and SetData writes the
 * user's part back, so FInfo has to be set before either has an effect. Tags appear as chips in a
 * collection that breaks them into rows after a short delay. A leading '#' in a tag's stored text
 * marks it as the user's own, which makes its chip removable; tags without it are read-only.
 */
#include "app/ui/ProjectMetaInformationForm.h"

#include "app/MetaTagsCollector.h"
#include "document/ProjectMetaInformation.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {
// The chips and the form share one translation context, so their texts are found in the same
// place.
QString TrMeta(const char* Text) { return QCoreApplication::translate("ProjectMetaInformationForm", Text); }
// The key under which GetData and SetData read and write the known languages; both must use the
// same one.
const QString LanguagesList = QStringLiteral("RegisteredLanguages");
}  // namespace

// --- chips -----------------------------------------------------------------------------

TTagDisplayItem::TTagDisplayItem(QWidget* Parent) : TLayoutPanel(Parent, 1.0, 1.0, 0, 0, TNoResizeTakeover{})
{
    // Chips size themselves; the collection places them.
    UseAlignment = false;
    AllowResize = false;
    // Stops the aligning of the base class as well, which would otherwise compete with AlignTags
    // for the chip's position.
    AlignmentTimer()->stop();
    RoundCornerSize = 15;
    SetRoundCorners({true, true, true, true});
    tagLabel = new QLabel(this);
    btClose = new QToolButton(this);
    btClose->setAutoRaise(true);
    btClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btClose->setToolTip(TrMeta("Remove tag"));
    connect(btClose, &QToolButton::clicked, this, [this] {
        // The chip does not remove itself; it tells its collection, which set the callback in
        // AddTag.
        if (OnRemoveClick) OnRemoveClick(this);
    });
    Fit();
}

void TTagDisplayItem::SetText(const QString& Value)
{
    // A read-only chip keeps its text. SetTagMetaString therefore clears the flag before it calls
    // this.
    if (FReadOnly) return;
    FText = Value;
    Fit();
}

// The inverse of SetTagMetaString. The mark is not part of FText: "#solar" is held as "solar" and
// given back as "#solar", while a read-only "Wind" passes unchanged.
QString TTagDisplayItem::TagMetaString() const { return FReadOnly ? FText : QLatin1Char('#') + FText; }

// Sets text and kind from the stored form. An empty string says nothing about the kind and leaves
// the chip as it was.
void TTagDisplayItem::SetTagMetaString(const QString& Value)
{
    if (Value.startsWith(QLatin1Char('#'))) {
        SetIsReadOnly(false);
        SetText(Value.mid(1));
    } else if (!Value.isEmpty()) {
        // Written directly because SetText refuses on a chip that is already read-only, and before
        // the flag, whose setter fits the chip to this text.
        FText = Value;
        SetIsReadOnly(true);
    }
}

void TTagDisplayItem::SetIsReadOnly(bool Value)
{
    FReadOnly = Value;
    Fit();
}

// A user chip has a square close button as wide as the label is high. For a label of 60 by 16 that
// gives 16 + 60 + 1 = 77, and 61 for a read-only chip. Fit must have sized the label first, and
// its label positions must agree with this sum.
int TTagDisplayItem::TagWidth() const
{
    const int w = tagLabel->width();
    return FReadOnly ? w + 1 : w + tagLabel->height() + 1;
}

void TTagDisplayItem::Fit()
{
    tagLabel->setText(FText);
    // Must come before the height is read, since button, label position and chip size all derive
    // from the label's fitted size.
    tagLabel->adjustSize();
    const int h = tagLabel->height();
    btClose->setVisible(!FReadOnly);
    btClose->setGeometry(0, 0, h, h);
    tagLabel->move(FReadOnly ? 1 : h + 1, 0);
    resize(TagWidth(), h);
}

void TTagDisplayItem::UpdateColors()
{
    const auto& lookup = TSkinnedLayoutPanel::SkinColorLookup();
    // Falls back to the fixed colour both when no lookup is installed and when the skin does not
    // know the name.
    auto skin = [&lookup](const char* Name, const QColor& Default) {
        const QColor c = lookup ? lookup(QLatin1String(Name)) : QColor();
        return c.isValid() ? c : Default;
    };
    PanelColor = skin(FReadOnly ? "MetaTagReadOnly" : "MetaTagUser",
                      FReadOnly ? QColor(0xd9, 0xd9, 0xd9) : QColor(0xa6, 0xca, 0xf0));
    BackgroundColor = skin("ContentColor", palette().color(QPalette::Window));
}

TTagDisplayCollection::TTagDisplayCollection(QWidget* Parent) : QWidget(Parent) {}

// Frees the chips parked by RemoveTag. Those still on display are child widgets and go with the
// QWidget base.
TTagDisplayCollection::~TTagDisplayCollection() { qDeleteAll(RemovedTags); }

// The unnamed flag is ignored: the '#' in MetaString alone decides whether the chip is read-only.
// A new chip goes to the front, so the latest tag is shown first.
TTagDisplayItem* TTagDisplayCollection::AddTag(const QString& MetaString, bool)
{
    auto* item = new TTagDisplayItem(this);
    FTags.insert(0, item);
    item->SetTagMetaString(MetaString);
    item->OnRemoveClick = [this](TTagDisplayItem* Item) { RemoveTag(Item); };
    // A child added to a parent that is already visible stays hidden until it is shown.
    item->show();
    RequestTagAlignment();
    return item;
}

// The chip is hidden and parked, not deleted, because this runs inside the click signal of the
// chip's own button; deleting it here would destroy the sender while its signal is still being
// handled. A chip that is not in the list is ignored, so none is parked twice.
void TTagDisplayCollection::RemoveTag(TTagDisplayItem* Tag)
{
    if (!FTags.removeOne(Tag)) return;
    Tag->hide();
    RemovedTags.append(Tag);
    RequestTagAlignment();
}

// Deletes the chips at once, so it must not be called from a chip's own click.
void TTagDisplayCollection::ClearTags()
{
    qDeleteAll(FTags);
    FTags.clear();
    RequestTagAlignment();
}

// Each request starts the 50 ms wait again, so a burst of changes, such as GetData adding ten
// tags, ends in a single AlignTags. The timer is made at the first request and belongs to the
// widget.
void TTagDisplayCollection::RequestTagAlignment()
{
    if (!timeDelayedAlignment) {
        timeDelayedAlignment = new QTimer(this);
        timeDelayedAlignment->setSingleShot(true);
        timeDelayedAlignment->setInterval(50);
        connect(timeDelayedAlignment, &QTimer::timeout, this, &TTagDisplayCollection::AlignTags);
    }
    timeDelayedAlignment->stop();
    timeDelayedAlignment->start();
}

void TTagDisplayCollection::AlignTags()
{
    // A direct call also covers a request that is still waiting.
    if (timeDelayedAlignment) timeDelayedAlignment->stop();
    int x = 5, y = 5, bottom = 0;
    for (TTagDisplayItem* chip : FTags) {
        // At a width of 200 with chips of 77, the first goes to 5 and the second to 87; the third
        // would reach 169 + 77 = 246 and starts a new row. The test for x > 5 lets a chip wider
        // than the collection stay at the start of its row instead of leaving an empty row above
        // it.
        if (x + chip->TagWidth() > width() && x > 5) {
            y += chip->height() + 5;
            x = 5;
        }
        chip->move(x, y);
        x += chip->TagWidth() + 5;
        bottom = y + chip->height();
    }
    // Sized to the chips; with no chips the height stays.
    if (!FTags.isEmpty()) setMinimumHeight(bottom + 5);
}

void TTagDisplayCollection::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A new width moves the row breaks. AlignTags may change the height and so cause another
    // resize, which settles once the height stays the same.
    RequestTagAlignment();
}

// --- the form ------------------------------------------------------------------------------

TProjectMetaInformationForm::TProjectMetaInformationForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("ProjectMetaInformationForm"));
    setWindowTitle(TrMeta("Project Information"));
    auto* outer = new QVBoxLayout(this);
    sbScrollBox = new QScrollArea(this);
    sbScrollBox->setWidgetResizable(true);
    sbScrollBox->verticalScrollBar()->setTracking(true);
    outer->addWidget(sbScrollBox);
    auto* content = new QWidget;
    sbScrollBox->setWidget(content);
    auto* col = new QVBoxLayout(content);

    auto* user = new QGroupBox(TrMeta("User defined information"), content);
    auto* ul = new QVBoxLayout(user);
    ul->addWidget(new QLabel(TrMeta("Short description:"), user));
    edShortDesc = new QLineEdit(user);
    ul->addWidget(edShortDesc);
    ul->addWidget(new QLabel(TrMeta("Long description:"), user));
    meLongDesc = new QPlainTextEdit(user);
    meLongDesc->setFixedHeight(82);
    ul->addWidget(meLongDesc);
    auto* langRow = new QHBoxLayout;
    langRow->addWidget(new QLabel(TrMeta("Project Language:"), user));
    cbLanguage = new QComboBox(user);
    cbLanguage->setEditable(true);
    langRow->addWidget(cbLanguage, 1);
    ul->addLayout(langRow);
    ul->addWidget(new QLabel(TrMeta("Tags:"), user));
    auto* tagRow = new QHBoxLayout;
    edTag = new QLineEdit(user);
    // Lets eventFilter catch Enter in the tag box.
    edTag->installEventFilter(this);
    btAddTag = new QPushButton(TrMeta("Add Tag"), user);
    btAddTag->setFixedWidth(59);
    connect(btAddTag, &QPushButton::clicked, this, &TProjectMetaInformationForm::AddTagFromEdit);
    tagRow->addWidget(edTag, 1);
    tagRow->addWidget(btAddTag);
    ul->addLayout(tagRow);
    col->addWidget(user);

    TagDisplayCollection = new TTagDisplayCollection(content);
    TagDisplayCollection->setContentsMargins(5, 5, 5, 5);
    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(6, 0, 6, 0);
    chipRow->addWidget(TagDisplayCollection);
    col->addLayout(chipRow);

    auto* statics = new QGroupBox(TrMeta("Static information"), content);
    auto* sl = new QHBoxLayout(statics);
    auto* left = new QWidget(statics);
    left->setFixedWidth(410);
    auto* ll = new QVBoxLayout(left);
    laImgDescription = new QLabel(left);
    ll->addWidget(laImgDescription);
    imgSite = new QLabel(left);
    imgSite->setFixedSize(400, 200);
    // Pictures are stretched to the fixed 400 by 200, whatever their own proportions.
    imgSite->setScaledContents(true);
    ll->addWidget(imgSite);
    auto* nav = new QHBoxLayout;
    btPrevImg = new QPushButton(QStringLiteral("<-"), left);
    btNextImg = new QPushButton(QStringLiteral("->"), left);
    btPrevImg->setFixedSize(25, 25);
    btNextImg->setFixedSize(25, 25);
    // Only a first text; UpdateSiteImg replaces it.
    laImgPosition = new QLabel(QStringLiteral("1 / 4"), left);
    laImgPosition->setAlignment(Qt::AlignCenter);
    nav->addWidget(btPrevImg);
    nav->addWidget(laImgPosition, 1);
    nav->addWidget(btNextImg);
    ll->addLayout(nav);
    connect(btPrevImg, &QPushButton::clicked, this, [this] { StepImage(-1); });
    connect(btNextImg, &QPushButton::clicked, this, [this] { StepImage(1); });
    sl->addWidget(left);
    auto* line = new QFrame(statics);
    line->setFrameShape(QFrame::VLine);
    sl->addWidget(line);
    laStatics = new QLabel(statics);
    laStatics->setWordWrap(true);
    laStatics->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sl->addWidget(laStatics, 1);
    col->addWidget(statics);
    col->addStretch(1);

    paButtons = new QWidget(this);
    auto* bl = new QHBoxLayout(paButtons);
    bl->addStretch(1);
    bl->addWidget(new QPushButton(TrMeta("Ok"), paButtons));
    bl->addWidget(new QPushButton(TrMeta("Cancel"), paButtons));
    outer->addWidget(paButtons);
    // In a scroll area wheel events arrive at the viewport, so the filter has to sit there and not
    // on the area itself.
    sbScrollBox->viewport()->installEventFilter(this);
}

bool TProjectMetaInformationForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == edTag && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddTagFromEdit();
            // The key is used up here, so Enter adds the tag and does not go on to the edit or its
            // parents.
            return true;
        }
    }
    if (Watched == sbScrollBox->viewport() && e->type() == QEvent::Wheel) {
        QScrollBar* bar = sbScrollBox->verticalScrollBar();
        const int step = bar->singleStep();
        const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
        // One event moves the bar by one single step, however large its angle. With the value at
        // 10 and a step of 20, scrolling up gives -10, which is held at 0.
        bar->setValue(std::clamp(bar->value() + (delta < 0 ? step : -step), 0, bar->maximum()));
        return true;
    }
    return QWidget::eventFilter(Watched, e);
}

void TProjectMetaInformationForm::AddTagFromEdit()
{
    const QString text = edTag->text();
    if (text.isEmpty()) return;
    // The mark makes it a user tag. It is added even if the text starts with one: "#a" becomes
    // "##a" and the chip shows "#a". Equal tags are not filtered out.
    TagDisplayCollection->AddTag(QLatin1Char('#') + text, false);
    edTag->clear();
}

void TProjectMetaInformationForm::GetData()
{
    // Without project data the widgets keep what they show.
    if (!FInfo || FInfo->Data.MainModule.isEmpty()) return;
    edShortDesc->setText(FInfo->Data.ShortDesc);
    meLongDesc->setPlainText(FInfo->Data.LongDesc);
    QStringList languages;
    TQELVerReg* reg = QELVerRegOrNil();
    if (reg) reg->ReadStringList(LanguagesList, languages);
    cbLanguage->clear();
    cbLanguage->addItems(languages);
    QString language = FInfo->Data.Language;
    // A project without a language of its own is shown with the active language from the registry;
    // it reaches the project only through SetData.
    if (language.isEmpty() && reg)
        language = reg->AXReadString(QStringLiteral("Locales"), QStringLiteral("ActiveLanguageName"),
                                     QStringLiteral("English"), true);
    // The box is editable, so a language missing from the list is still shown.
    cbLanguage->setCurrentText(language);
    edTag->clear();
    // Without this a second GetData would show each tag twice.
    TagDisplayCollection->ClearTags();
    // Has to run before the loop below, which makes the chips from the collected lines.
    CollectMetaLines(&FInfo->Tags, &CollectMetaTags, FInfo->Data);
    // An empty line cannot tell a user tag from an automatic one: it gets no chip.
    for (const QString& tag : FInfo->Tags)
        if (!tag.isEmpty()) TagDisplayCollection->AddTag(tag, !tag.startsWith(QLatin1Char('#')));
    CollectMetaLines(&FInfo->Statics, &CollectMetaStatics, FInfo->Data);
    laStatics->setText(FInfo->Statics.join(QLatin1Char('\n')));
    UpdateSiteImg(0);
}

void TProjectMetaInformationForm::SetData()
{
    if (!FInfo) return;
    FInfo->Data.ShortDesc = edShortDesc->text();
    FInfo->Data.LongDesc = meLongDesc->toPlainText();
    const QString language = cbLanguage->currentText();
    FInfo->Data.Language = language;
    // The list is built anew from the chips on display, so a removed tag is dropped simply because
    // its chip has left the collection.
    FInfo->Tags.clear();
    for (TTagDisplayItem* chip : TagDisplayCollection->Tags()) FInfo->Tags << chip->TagMetaString();
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        QStringList languages;
        reg->ReadStringList(LanguagesList, languages);
        // The comparison ignores case, so "german" is not added beside "German".
        if (!languages.contains(language, Qt::CaseInsensitive)) {
            languages << language;
            reg->WriteStringList(LanguagesList, languages);
        }
    }
}

void TProjectMetaInformationForm::UpdateSiteImg(int Ndx)
{
    const int count = FInfo ? int(FInfo->SiteImages.size()) : 0;
    // Stored even when there is no picture at this index; the description and picture then stay as
    // they were.
    FCurImgNdx = Ndx;
    laImgPosition->setText(QStringLiteral("%1 / %2").arg(Ndx + 1).arg(count));
    if (Ndx >= 0 && Ndx < count) {
        const TProjMetaImage& img = FInfo->SiteImages[Ndx];
        laImgDescription->setText(img.Description);
        QPixmap pix;
        // The picture is decoded from its PNG bytes at each display. If that fails the pixmap
        // stays null and the label shows no picture.
        pix.loadFromData(img.PngImage, "PNG");
        imgSite->setPixmap(pix);
    }
}

void TProjectMetaInformationForm::StepImage(int Delta)
{
    const int count = FInfo ? int(FInfo->SiteImages.size()) : 0;
    if (count == 0) return;
    // Wraps at both ends. In C++ the remainder of a negative number is negative: from picture 0 of
    // 4 a step of -1 gives -1, plus 4 is 3, the last one. The test above keeps the division from
    // meeting a count of 0.
    UpdateSiteImg(((FCurImgNdx + Delta) % count + count) % count);
}

// The form keeps the Info pointer without copying what it points to, so Info must live as long as
// the form is used. Taking the edits back is left to the caller, through SetData.
TProjectMetaInformationForm* EmbedProjectMetaInformationForm(QWidget* Parent, TProjMetaInformation* Info)
{
    auto* form = new TProjectMetaInformationForm(Parent);
    if (Parent) {
        auto* l = qobject_cast<QVBoxLayout*>(Parent->layout());
        if (!l) l = new QVBoxLayout(Parent);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(form);
    }
    // Must be set before GetData, which returns at once without it.
    form->FInfo = Info;
    form->paButtons->hide();
    form->GetData();
    form->show();
    return form;
}

}  // namespace kx
