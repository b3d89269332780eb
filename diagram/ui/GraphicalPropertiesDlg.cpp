/*
 * Two modal dialogs that set how a component of the diagram looks: a picker that lists icons by
 * category, and the visual-properties dialog that opens it. The properties dialog copies the
 * component's look into its widgets and a few working fields, and the edits change only those
 * copies until it closes with a result other than Rejected. It hands the picker its current icon
 * details and, after OK, takes the chosen details back, loads their picture and redraws the
 * preview. Icons, colours and the default shape come from the shared GraphicData(), which may be
 * null, so both dialogs also work with empty lists.
 */
#include "diagram/ui/GraphicalPropertiesDlg.h"

#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DrawObjects.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {
// Pixels of both the list's icon size and the pictures rendered for it.
constexpr int32_t kListIconSize = 48;
constexpr int32_t kGroupRole = Qt::UserRole + 1;  // the item's category
constexpr int32_t kIndexRole = Qt::UserRole + 2;  // its position within the category
constexpr int32_t kFileRole = Qt::UserRole + 3;   // the stored file name of a user icon

// The texts of the shape box. A shape without a case here, the connection bus among them, gets the
// last text.
const char* ShapeName(int32_t Shape)
{
    switch (Shape) {
    case gsKXV5Default: return "Default";
    case gsKXV5Square: return "Square";
    case gsKXV5Circle: return "Circle";
    case gsKXV5Rectangle: return "Rectangle";
    case gsKXV5Ellipse: return "Ellipse";
    default: return "<Not defined>";
    }
}
}  // namespace

// Titles the picker's groups. Item() finds a group by comparing this text, so two categories must
// not share one. A category without a case gives an empty string.
QString IconCategoryHeader(TIconCatagory Category)
{
    switch (Category) {
    case icatFuel: return QStringLiteral("Fuels");
    case icatChemicals: return QStringLiteral("Chemicals");
    case icatConvUnit: return QStringLiteral("Conversion units");
    case icatTechnical: return QStringLiteral("Technical");
    case icatStore: return QStringLiteral("Stores");
    case icatDemand: return QStringLiteral("Demands");
    case icatOther: return QStringLiteral("Other");
    case icatUser: return QStringLiteral("User icons");
    case icatLegacy: return QStringLiteral("Legacy");
    default: return QString();
    }
}

// ---- the icon picker ---------------------------------------------------------------------------------------------

TKXV5PictureDialogForm::TKXV5PictureDialogForm(QWidget* Owner, const TPictureDetails& InputDetails)
    : QDialog(Owner), fSelectedDetails(InputDetails), fInputDetails(InputDetails)
{
    // Both details start as copies of the caller's. fSelectedDetails follows the selection and is
    // what the caller reads after OK; fInputDetails keeps the starting icon, which FillList looks
    // for each time it builds the list.
    setObjectName(QStringLiteral("KXV5PictureDialogForm"));
    setWindowTitle(QStringLiteral("Select Icon"));
    fList = new QTreeWidget(this);
    fList->setObjectName(QStringLiteral("lvIcons"));
    fList->setHeaderHidden(true);
    fList->setIconSize(QSize(kListIconSize, kListIconSize));
    fList->setFrameShape(QFrame::NoFrame);
    QFont f(QStringLiteral("Verdana"));
    fList->setFont(f);
    fPreview = new QLabel(this);
    fPreview->setObjectName(QStringLiteral("imgPreview"));
    fPreview->setMinimumSize(120, 120);
    fPreview->setAlignment(Qt::AlignCenter);
    fNameLabel = new QLabel(this);
    fNameLabel->setObjectName(QStringLiteral("lblName"));
    fGroupLabel = new QLabel(this);
    fGroupLabel->setObjectName(QStringLiteral("lblGroup"));
    auto* add = new QPushButton(QStringLiteral("Add new file"), this);
    fRemove = new QPushButton(QStringLiteral("Remove"), this);
    fRemove->setEnabled(false);
    auto* folder = new QPushButton(QStringLiteral("Open icon folder"), this);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    refresh->setToolTip(QStringLiteral("Refresh Icons"));
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    auto* preview = new QVBoxLayout;
    preview->addWidget(fPreview);
    preview->addWidget(fNameLabel);
    preview->addWidget(fGroupLabel);
    preview->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(fList, 1);
    top->addLayout(preview);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{add, fRemove, folder, refresh}) buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);
    resize(640, 480);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The current item can also be a group header or nothing; ItemSelected ignores both, so the
    // last real icon stays chosen.
    connect(fList, &QTreeWidget::currentItemChanged, this, [this] { ItemSelected(); });
    connect(add, &QPushButton::clicked, this, [this] {
        TGraphicalGlobalDefaultSettings* s = GraphicalGlobalDefaultSettings();
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Add new file"),
                                                          s ? s->OpenPictureDialogPath() : QString(),
                                                          QStringLiteral("Pictures (*.svg *.png *.jpg *.jpeg)"));
        // A cancelled file dialog gives an empty name; the list is then only built again.
        if (file.isEmpty())
            FillList();
        else
            AddIconFile(file);
    });
    connect(fRemove, &QPushButton::clicked, this, [this] { RemoveSelectedUserIcon(); });
    connect(refresh, &QToolButton::clicked, this, [this] { RefreshIcons(); });
    connect(folder, &QPushButton::clicked, this, [] {
        if (!GraphicData()) return;
        const QString dir = GraphicData()->CustomIconFolder();
        // The folder may not exist before the first icon is added, and a folder must exist to be
        // opened.
        QDir().mkpath(dir);
        QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    });
    // Comes after all widgets are made, because selecting an entry writes to the preview, the two
    // labels and the Remove button.
    FillList();
}

// The preview colour is applied here and not in the constructor, because the caller sets
// fPreviewColor between constructing the dialog and running it.
void TKXV5PictureDialogForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    QPalette pal = fPreview->palette();
    pal.setColor(QPalette::Window, ToQColor(fPreviewColor));
    fPreview->setAutoFillBackground(true);
    fPreview->setPalette(pal);
    QPalette lp = fList->palette();
    lp.setColor(QPalette::Base, ToQColor(0x7BC49F));
    fList->setPalette(lp);
}

// Builds the whole list anew: the built-in categories, then the user icons, then the legacy
// pictures. Afterwards it selects the entry that matches the input details, so a selection made
// since the dialog opened is not kept across a refill.
void TKXV5PictureDialogForm::FillList()
{
    fList->clear();
    // clear() deletes the items, so the remembered pointer must go with them. The refill may end
    // without selecting anything, and RemoveSelectedUserIcon would then read a deleted item.
    fLastSelected = nullptr;
    const TKXV5GraphicData* g = GraphicData();
    if (!g) return;
    QTreeWidgetItem* toSelect = nullptr;
    QFont bold(QStringLiteral("Verdana"));
    bold.setBold(true);
    // A header is enabled but not selectable, and it carries no category data; that it has no
    // parent is how ItemSelected tells it from an icon.
    auto group = [&](TIconCatagory Cat) {
        auto* header = new QTreeWidgetItem(fList, {IconCategoryHeader(Cat)});
        header->setFont(0, bold);
        header->setForeground(0, palette().color(QPalette::HighlightedText));
        header->setFlags(Qt::ItemIsEnabled);
        header->setExpanded(true);
        return header;
    };
    // Adds one icon and notes it when it matches the input details. An icon without a name is
    // called by its index, so index 3 becomes "Image 3".
    auto item = [&](QTreeWidgetItem* Header, TIconCatagory Cat, int32_t Index, const QString& Name, const QImage& Img) {
        auto* it = new QTreeWidgetItem(Header, {Name.isEmpty() ? QStringLiteral("Image %1").arg(Index) : Name});
        it->setIcon(0, QIcon(QPixmap::fromImage(Img)));
        it->setData(0, kGroupRole, int32_t(Cat));
        it->setData(0, kIndexRole, Index);
        if (fInputDetails.Group == Cat && fInputDetails.ImageIndex == Index) toSelect = it;
        return it;
    };
    // Walks the enum by number, so each value from icatFuel to icatOther must be a category with
    // its own icon list. User and legacy icons come from other sources and are added below.
    for (int32_t c = icatFuel; c <= icatOther; ++c) {
        const auto cat = TIconCatagory(c);
        const QStringList paths = g->GetIconList(cat);
        const QStringList& names = g->GetIconNames(cat);
        QTreeWidgetItem* header = group(cat);
        // The name list may be shorter than the path list; the icons beyond its end get the
        // numbered name.
        for (int32_t i = 0; i < paths.size(); ++i)
            item(header, cat, i, i < names.size() ? names[i] : QString(), RenderPicture(paths[i], kListIconSize));
    }
    QTreeWidgetItem* users = group(icatUser);
    const std::vector<TCustomIcon>& custom = g->CustomIconList();
    // The entries keep the order of CustomIconList, because RemoveSelectedUserIcon passes an
    // entry's position in the group on as the index in that list. Sorting or skipping entries here
    // would remove the wrong icon.
    for (int32_t i = 0; i < int32_t(custom.size()); ++i) {
        QImage img(kListIconSize, kListIconSize, QImage::Format_ARGB32);
        img.fill(palette().color(QPalette::Base));
        {
            // The painter lives in its own block so that it has finished with the image before the
            // icon is made from it. The picture is stretched to the square: one of 96 by 48 is
            // squeezed to half its width.
            QPainter p(&img);
            p.drawImage(QRect(0, 0, kListIconSize, kListIconSize), custom[size_t(i)].Image);
        }
        QTreeWidgetItem* it = item(users, icatUser, i, custom[size_t(i)].Filename, img);
        // The entry shows the icon's Filename, but the details need its FilePath, so the path
        // travels with the item.
        it->setData(0, kFileRole, custom[size_t(i)].FilePath);
    }
    QTreeWidgetItem* legacy = group(icatLegacy);
    const std::vector<QImage> pictures =
        GraphicalBuildInIconsForm() ? GraphicalBuildInIconsForm()->GetLegacyIconList(kListIconSize) : std::vector<QImage>{};
    const QStringList& legacyNames = g->GetIconNames(icatLegacy);
    for (int32_t i = 0; i < int32_t(pictures.size()); ++i)
        item(legacy, icatLegacy, i, i < legacyNames.size() ? legacyNames[i] : QString(), pictures[size_t(i)]);
    // With the provider group nothing is selected, so fSelectedDetails stays as it was until the
    // user picks an entry.
    if (fInputDetails.Group == icatProvider) return;
    // When no entry matches the input, for instance after that icon was removed, the first icon of
    // the first group is selected and becomes the result of OK.
    if (!toSelect && fList->topLevelItemCount() > 0 && fList->topLevelItem(0)->childCount() > 0)
        toSelect = fList->topLevelItem(0)->child(0);
    if (toSelect) SelectItem(toSelect);
}

// Finds an entry by its group's title and its position in the group. An unknown title or an index
// outside the group gives null.
QTreeWidgetItem* TKXV5PictureDialogForm::Item(const QString& Group, int32_t Index) const
{
    for (int32_t g = 0; g < fList->topLevelItemCount(); ++g) {
        QTreeWidgetItem* h = fList->topLevelItem(g);
        if (h->text(0) == Group) return Index >= 0 && Index < h->childCount() ? h->child(Index) : nullptr;
    }
    return nullptr;
}

void TKXV5PictureDialogForm::SelectItem(QTreeWidgetItem* Item)
{
    fList->setCurrentItem(Item);
    // setCurrentItem sends no signal when the item is already current, so the details are taken
    // directly as well. Running twice gives the same result.
    ItemSelected();
}

// Copies the current icon into fSelectedDetails and shows it beside the list. The index is the
// entry's position under its header, counted from 0.
void TKXV5PictureDialogForm::ItemSelected()
{
    QTreeWidgetItem* it = fList->currentItem();
    if (!it || !it->parent()) return;
    fLastSelected = it;
    const auto cat = TIconCatagory(it->data(0, kGroupRole).toInt());
    fSelectedDetails.Group = cat;
    fSelectedDetails.ImageIndex = it->parent()->indexOfChild(it);
    // For a user icon this is the stored file path; for the other groups it is the text shown,
    // which may be a made-up name such as "Image 3".
    fSelectedDetails.Filename = cat == icatUser ? it->data(0, kFileRole).toString() : it->text(0);
    // QIcon does not enlarge a pixmap, so the list's 48 pixel picture appears centred in the
    // larger preview.
    fPreview->setPixmap(it->icon(0).pixmap(120, 120));
    fNameLabel->setText(it->text(0));
    fGroupLabel->setText(it->parent()->text(0));
    fRemove->setEnabled(cat == icatUser);
}

// Returns false when there is no graphic data or the icon could not be added; in the second case
// the message is shown. The list is rebuilt either way and selects the input's entry, not the new
// icon.
bool TKXV5PictureDialogForm::AddIconFile(const QString& File)
{
    TKXV5GraphicData* g = GraphicData();
    if (!g) return false;
    bool ok = true;
    try {
        // This may throw, so the file's folder is remembered for the next file dialog only after
        // the icon was added.
        g->AddCustomIcon(File, false);
        if (TGraphicalGlobalDefaultSettings* s = GraphicalGlobalDefaultSettings())
            s->SetOpenPictureDialogPath(QFileInfo(File).absolutePath());
    } catch (const Exception& e) {
        axsShowMessage(e.Message());
        ok = false;
    }
    FillList();
    return ok;
}

// Does nothing unless the last chosen entry is a user icon. The refill afterwards brings the
// remaining positions back in step with the custom list.
void TKXV5PictureDialogForm::RemoveSelectedUserIcon()
{
    TKXV5GraphicData* g = GraphicData();
    if (!g || !fLastSelected || fLastSelected->data(0, kGroupRole).toInt() != icatUser) return;
    g->RemoveCustomIcon(fLastSelected->parent()->indexOfChild(fLastSelected));
    FillList();
}

void TKXV5PictureDialogForm::RefreshIcons()
{
    // The reload must come before the refill, which reads the custom icons from the graphic data.
    if (TKXV5GraphicData* g = GraphicData()) g->ReloadCustomIcons();
    FillList();
}

// ---- the visual-properties dialog -----------------------------------------------------------------------------------

class TPreviewBox : public QWidget {
public:
    // The preview keeps no state of its own: it paints from the dialog's boxes and icon, so
    // whoever changes those must call update() on it.
    explicit TPreviewBox(TGraphicalPropertiesDialog* D) : QWidget(D), fDlg(D)
    {
        setObjectName(QStringLiteral("pbPreview"));
        setMinimumSize(120, 100);
        setMouseTracking(true);
    }
    // Takes the painter and size from outside, so that the widget and PreviewImage draw exactly
    // the same thing.
    void Paint(QPainter& P, int32_t W, int32_t H)
    {
        P.setRenderHint(QPainter::Antialiasing);
        P.fillRect(0, 0, W, H, ToQColor(GraphicData() ? GraphicData()->GUIBackgroundColor() : 0xFEFEFE));
        const QColor colour = ToQColor(fDlg->SelectedColor());
        TGraphicalShapes shape = fDlg->SelectedShape();
        // The default shape is resolved for drawing only; the shape box still says default, and
        // that is what Apply stores.
        if (shape == gsKXV5Default && GraphicData()) shape = GraphicData()->DefaultKXV5Shape();
        // The symbol's square is as high as the box and centred: at 200 by 100 it starts at x = 50
        // and is 100 wide.
        const QRect square(std::abs(W - H) / 2, 0, H, H);
        P.setPen(Qt::NoPen);
        switch (shape) {
        case gsKXV5Circle:
        case gsKXV5Ellipse:
            P.setBrush(colour);
            P.drawEllipse(square);
            break;
        case gsConnectionBus: {
            // A bus is a bar 10 pixels wide and 95 percent of the height. At 120 by 200 it is 190
            // high and starts at x = 55, y = 5.
            const int32_t h = int32_t(std::floor(0.95 * H));
            FillRoundedRectangle(P, colour, QRect((W - 10) / 2, (H - h) / 2, 10, h), colour, 3);
            break;
        }
        default: FillRoundedRectangle(P, colour, square, colour, 10); break;
        }
        if (shape != gsConnectionBus && !fDlg->fIconGraphic.isNull()) {
            // The icon leaves a margin of 5 percent on each side and is stretched to what remains.
            // At 200 by 100 the corners are (10, 5) and (190, 95).
            const int32_t mx = int32_t(Round(0.05 * W)), my = int32_t(Round(0.05 * H));
            P.drawImage(QRect(QPoint(mx, my), QPoint(W - mx, H - my)), fDlg->fIconGraphic);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Paint(p, width(), height());
    }
    void mousePressEvent(QMouseEvent*) override
    {
        // A bus has no icon to choose. The component's own shape decides here, not the shape box.
        if (fDlg->fComponent->Shape() != gsConnectionBus) fDlg->ChooseIcon();
    }
    void enterEvent(QEnterEvent*) override
    {
        if (fDlg->fComponent->Shape() != gsConnectionBus) fDlg->fSelectIcon->show();
    }
    void leaveEvent(QEvent*) override
    {
        // The button lies on the preview, so it must stay visible while the pointer is on it, or
        // it could not be clicked.
        if (!fDlg->fSelectIcon->underMouse()) fDlg->fSelectIcon->hide();
    }

private:
    TGraphicalPropertiesDialog* fDlg;
};

TGraphicalPropertiesDialog::TGraphicalPropertiesDialog(QWidget* Owner, TGraphicalComponent* comp)
    : QDialog(Owner), fComponent(comp)
{
    setObjectName(QStringLiteral("GraphicalPropertiesDialog"));
    setWindowTitle(QStringLiteral("Visual Properties"));
    // These flags leave a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const bool bus = comp->Shape() == gsConnectionBus;
    fName = new QLineEdit(comp->Name(), this);
    fName->setReadOnly(true);
    fColor = new QComboBox(this);
    fColor->setObjectName(QStringLiteral("cbColor"));
    const std::vector<int32_t> colours = GraphicData() ? GraphicData()->GetColors() : std::vector<int32_t>{};
    for (size_t n = 0; n < colours.size(); ++n) {
        QPixmap sw(16, 16);
        sw.fill(ToQColor(colours[n]));
        fColor->addItem(QIcon(sw), QStringLiteral("Color %1").arg(n + 1), colours[n]);
    }
    // The last entry opens the colour dialog for a colour outside the list.
    fColor->addItem(QStringLiteral("More colors..."));
    // Needs the "More colors..." entry in place, because SetColorEntry takes the last entry for it
    // and inserts a custom colour before it.
    SetColorEntry(comp->Color());
    fLastColorIndex = fColor->currentIndex();
    fShape = new QComboBox(this);
    fShape->setObjectName(QStringLiteral("cbShape"));
    // Each entry stores its shape as data, so the box is read and set by shape and not by
    // position. The bus is offered only to a component that already is one.
    for (int32_t s = gsKXV5Default; s <= gsConnectionBus; ++s)
        if (s != gsConnectionBus || bus) fShape->addItem(QString::fromLatin1(ShapeName(s)), s);
    // findData gives -1 for a shape that is not in the box; the first entry, Default, is then
    // shown.
    fShape->setCurrentIndex(std::max(0, fShape->findData(int32_t(comp->Shape()))));
    fPreview = new TPreviewBox(this);
    fSelectIcon = new QToolButton(fPreview);
    fSelectIcon->setObjectName(QStringLiteral("btnSelectIcon"));
    fSelectIcon->setToolTip(QStringLiteral("Select Icon"));
    fSelectIcon->setText(QStringLiteral("..."));
    fSelectIcon->hide();
    fShowLabel = new QCheckBox(QStringLiteral("Show label"), this);
    fShowLabel->setChecked(comp->TextLabelVisible());
    fDefaults = new QPushButton(QStringLiteral("Defaults"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), fName);
    form->addRow(QStringLiteral("Color:"), fColor);
    form->addRow(QStringLiteral("Shape:"), fShape);
    form->addRow(QStringLiteral("Picture:"), fPreview);
    form->addRow(QString(), fShowLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fDefaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(fDefaults, &QPushButton::clicked, this, [this] { SetDefaults(); });
    connect(fSelectIcon, &QToolButton::clicked, this, [this] { ChooseIcon(); });
    // Connected after the boxes are filled, since adding the first entry and setting the current
    // one would already call the handler. The last entry is a command, not a colour, so its index
    // is never remembered in fLastColorIndex.
    connect(fColor, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (fChoosingColor) return;
        if (Index == fColor->count() - 1)
            ChooseCustomColor();
        else
            fLastColorIndex = Index;
        fPreview->update();
    });
    connect(fShape, &QComboBox::currentIndexChanged, fPreview, qOverload<>(&QWidget::update));
    // The picture shown: the component's own, or the one its icon details name.
    if (comp->IconDetails().Filename.isEmpty() || comp->OwnsPicture() || !GraphicData())
        fIconGraphic = QImage();
    else
        fIconGraphic = GraphicData()->GetIconFromDetails(comp->IconDetails(), 120);
    // Working copies: choosing an icon or the defaults changes these, and the component receives
    // them in Apply.
    fFilename = comp->FileName();
    fIconDetails = comp->IconDetails();
    if (bus) {
        fShape->setEnabled(false);
        fPreview->setCursor(Qt::ArrowCursor);
        fDefaults->hide();
    } else
        fPreview->setCursor(Qt::PointingHandCursor);
}

TGraphicalPropertiesDialog::~TGraphicalPropertiesDialog() = default;

// Changes the preview's picture only; Apply does not write it to the component.
void TGraphicalPropertiesDialog::SetComponentPicture(const QImage& Picture)
{
    fIconGraphic = Picture;
    fPreview->update();
}

// Shows a colour as the current entry, adding it when the list lacks it. With 8 listed colours
// "More colors..." is at index 8; a foreign colour becomes "Custom" at 8 and pushes it to 9. The
// next foreign colour overwrites that same entry.
void TGraphicalPropertiesDialog::SetColorEntry(int32_t Color)
{
    // Inserting an entry and moving the index would otherwise run the change handler, although the
    // user picked nothing.
    const QSignalBlocker quiet(fColor);
    const int more = fColor->count() - 1;
    int at = fColor->findData(Color);
    if (at < 0) {
        // A colour of its own: one "Custom" entry before the dialog's, kept while the
        // dialog is open.
        QPixmap sw(16, 16);
        sw.fill(ToQColor(Color));
        at = fColor->findText(QStringLiteral("Custom"));
        if (at < 0) {
            fColor->insertItem(more, QStringLiteral("Custom"));
            at = more;
        }
        fColor->setItemIcon(at, QIcon(sw));
        fColor->setItemData(at, Color);
    }
    fColor->setCurrentIndex(at);
}

namespace {
// As the items store colours: 0x00BBGGRR.
int32_t ColorValue(const QColor& C) { return C.red() | (C.green() << 8) | (C.blue() << 16); }
}  // namespace

void TGraphicalPropertiesDialog::ChooseCustomColor()
{
    fChoosingColor = true;
    // Clears the flag on every way out, an exception included; left set, it would make the handler
    // ignore all later colour changes.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{fChoosingColor};
    // The current entry is now "More colors...", which holds no colour, so the colour dialog
    // starts from the last real one.
    const int32_t was = fColor->itemData(fLastColorIndex).toInt();
    QColorDialog dlg(ToQColor(was), this);
    dlg.setObjectName(QStringLiteral("ColorDialog"));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() == QDialog::Accepted && dlg.selectedColor().isValid())
        SetColorEntry(ColorValue(dlg.selectedColor()));
    else {
        const QSignalBlocker quiet(fColor);
        // A cancelled dialog returns to the previous entry, so that the box does not rest on "More
        // colors...".
        fColor->setCurrentIndex(fLastColorIndex);
    }
    // Read back from the box, because the chosen colour may be a listed one or the "Custom" entry.
    fLastColorIndex = fColor->currentIndex();
    fPreview->update();
}

// An entry without data would read as 0, which is why ChooseCustomColor always leaves the box on
// an entry with a colour.
int32_t TGraphicalPropertiesDialog::SelectedColor() const { return fColor->currentData().toInt(); }

TGraphicalShapes TGraphicalPropertiesDialog::SelectedShape() const
{
    return TGraphicalShapes(fShape->currentData().toInt());
}

QImage TGraphicalPropertiesDialog::PreviewImage()
{
    QImage img(fPreview->width(), fPreview->height(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    fPreview->Paint(p, img.width(), img.height());
    return img;
}

void TGraphicalPropertiesDialog::ChooseIcon()
{
    if (fComponent->Shape() == gsConnectionBus) return;
    TKXV5PictureDialogForm picker(this, fIconDetails);
    // Must be set before exec, since the picker applies it when it is shown.
    picker.fPreviewColor = SelectedColor();
    if (picker.exec() == QDialog::Accepted) TakeChosenIcon(picker.fSelectedDetails);
}

// Takes the icon into the working copies. A user icon brings its own file name; any other gets the
// unit type's default picture name, which Apply may still replace.
void TGraphicalPropertiesDialog::TakeChosenIcon(const TPictureDetails& Details)
{
    if (Details.Group != icatUser)
        fFilename = TGraphicalGlobalDefaultSettings::GetShapeSettings(fComponent->UnitType()).picFilename;
    fIconDetails = Details;
    if (Details.Group == icatUser) fFilename = Details.Filename;
    fIconGraphic = GraphicData() ? GraphicData()->GetIconFromDetails(Details, 120) : QImage();
    fPreview->update();
}

// Resets the icon, shape and label choice in the dialog only, so Cancel still discards it. The
// colour is left alone, and without a data interface the icon stays too.
void TGraphicalPropertiesDialog::SetDefaults()
{
    fFilename = TGraphicalGlobalDefaultSettings::GetShapeSettings(fComponent->UnitType()).picFilename;
    // The icon the mapping gives the component by its item.
    if (IDataToGraphicalInterface* g = fComponent->DataGraphicalInterface()) {
        fIconDetails = g->ComponentToIconDetails(*fComponent);
        if (GraphicData()) fIconGraphic = GraphicData()->GetIconFromDetails(fIconDetails, 120);
    }
    fShape->setCurrentIndex(std::max(0, fShape->findData(int32_t(gsKXV5Default))));
    fShowLabel->setChecked(fComponent->Shape() != gsConnectionBus);
    fPreview->update();
}

// OK, Cancel and Escape all end here. The changes are written before the base class closes the
// dialog and sends its signals, so receivers already find the component updated.
void TGraphicalPropertiesDialog::done(int Result)
{
    if (Result != QDialog::Rejected) Apply();
    QDialog::done(Result);
}

void TGraphicalPropertiesDialog::Apply()
{
    TGraphicalComponent* c = fComponent;
    // The colour belongs to the component's data item and is written through the interface; a
    // component without data or interface gets no new colour.
    if (c->Data())
        if (IDataToGraphicalInterface* g = c->DataGraphicalInterface()) g->SetColorOfData(c->Data(), SelectedColor());
    // Icons outside the user and provider groups are identified by their details, so the file name
    // becomes this fixed text, even when the icon was not changed in the dialog.
    if (fIconDetails.Group != icatUser && fIconDetails.Group != icatProvider) fFilename = QStringLiteral("BI:");
    if (fFilename != c->FileName()) c->SetFileName(fFilename);
    c->SetIconDetails(fIconDetails);
    c->SetTextLabelVisible(fShowLabel->isChecked());
    // Another shape is another drawing object: the scene makes it at the diagram's zoom
    // and at the stored place, so the symbol stays where it was.
    c->SetShape(SelectedShape());
    // Comes last, so that the redraw sees all the values set above.
    c->RedrawObject(true);
}

}  // namespace kx
