/*
 * Builds the row with name, colour and site at the top of an editor and moves their values between
 * the widgets and the edited item. GetData fills the row and records the item's name in
 * FShownName; the later steps compare the field with that record to tell a typed name from an
 * untouched one. SetData writes the colour to the item but only trims the name, which the form's
 * host fetches with TakeTypedName. The colour shown is kept as a property of the paColor frame,
 * where FormShow looks it up to select the matching palette entry.
 */
#include "document/ui/KVBaseSiteForm.h"

#include "document/KVBaseData.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace kx {

namespace {

// Item colours are stored as blue-green-red integers.
QColor ToQColor(int32_t C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }
// Red goes to the low byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, which
// ToQColor takes apart into the same three values. Alpha is dropped.
int32_t FromQColor(const QColor& C) { return C.red() | (C.green() << 8) | (C.blue() << 16); }

// The colour is stored beside the style sheet so that FormShow and the double-click handler can
// read it back as a QColor instead of parsing the style text.
void Swatch(QFrame* F, const QColor& C)
{
    F->setProperty("kxColor", C);
    F->setStyleSheet(QStringLiteral("background-color: %1").arg(C.name()));
}

}  // namespace

TKVBaseSiteForm::TKVBaseSiteForm(QWidget* parent) : TKVBaseForm(parent)
{
    setMinimumSize(0, 0);
    paTopPanel = new QWidget(this);
    paTopPanel->setObjectName(QStringLiteral("paTopPanel"));
    paTopPanel->setFixedHeight(30);
    auto* row = new QHBoxLayout(paTopPanel);
    row->setContentsMargins(4, 2, 4, 2);
    paColorBase = new QWidget(paTopPanel);
    paColorBase->setObjectName(QStringLiteral("paColorBase"));
    auto* colorRow = new QHBoxLayout(paColorBase);
    colorRow->setContentsMargins(0, 0, 0, 0);
    ccbColor = new QComboBox(paColorBase);
    ccbColor->setObjectName(QStringLiteral("ccbColor"));
    paColor = new QFrame(paColorBase);
    paColor->setObjectName(QStringLiteral("paColor"));
    paColor->setFixedSize(22, 22);
    paColor->hide();
    // A plain frame has no signal for a double click, so the filter is what opens the colour
    // dialog.
    paColor->installEventFilter(this);
    colorRow->addWidget(ccbColor);
    colorRow->addWidget(paColor);
    // While this part stays hidden SetData leaves the item's colour alone; a descendant that edits
    // the colour has to show it.
    paColorBase->hide();
    paNamesLabels = new QWidget(paTopPanel);
    paNamesLabels->setObjectName(QStringLiteral("paNamesLabels"));
    auto* names = new QHBoxLayout(paNamesLabels);
    names->setContentsMargins(0, 0, 0, 0);
    lDataName = new QLabel(paNamesLabels);
    lDataName->setObjectName(QStringLiteral("lDataName"));
    nameLabel = new QLabel(QStringLiteral("Name:"), paNamesLabels);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->hide();
    names->addWidget(lDataName);
    names->addWidget(nameLabel);
    lDataNameEdit = new QLineEdit(paTopPanel);
    lDataNameEdit->setObjectName(QStringLiteral("lDataNameEdit"));
    lDataNameEdit->installEventFilter(this);
    panSite = new QWidget(paTopPanel);
    panSite->setObjectName(QStringLiteral("panSite"));
    auto* site = new QHBoxLayout(panSite);
    site->setContentsMargins(0, 0, 0, 0);
    lSite = new QLabel(QStringLiteral("Connected to Site:"), panSite);
    lSite->setObjectName(QStringLiteral("lSite"));
    cboSites = new QComboBox(panSite);
    cboSites->setObjectName(QStringLiteral("cboSites"));
    site->addWidget(lSite);
    site->addWidget(cboSites);
    row->addWidget(paColorBase);
    row->addWidget(paNamesLabels);
    row->addWidget(lDataNameEdit, 1);
    row->addWidget(panSite);
    paTopPanel->hide();
    // The cast is unchecked: the base constructor must already have installed a box layout. Index
    // 0 puts the panel above whatever that layout holds.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, paTopPanel);
    auto colourChosen = [this](int) {
        const QColor c = ccbColor->currentData().value<QColor>();
        if (!c.isValid()) return;
        Swatch(paColor, c);
        if (BaseFormHooks().SetTempComponentColor) BaseFormHooks().SetTempComponentColor(FromQColor(c));
    };
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the list in FormShow neither repaints the swatch nor calls the colour hook.
    connect(ccbColor, &QComboBox::activated, this, colourChosen);
}

void TKVBaseSiteForm::TopPanelUpDate(uint32_t ID, bool SiteVisible, bool EditableName)
{
    lDataName->setVisible(!EditableName);
    lDataNameEdit->setVisible(EditableName);
    nameLabel->setVisible(EditableName);
    if (TKVBaseData* item = Data()) {
        try {
            const QString name = item->GetDataName();
            lDataName->setText(name + QStringLiteral("  "));
            lDataNameEdit->setText(name);
            FShownName = name;
        } catch (...) {
            // The name stays as shown; the rest of the panel is still brought up to date.
        }
    }
    if (SiteVisible) {
        TProjectIDCalc* calc = GetProjectIDCalc();
        const bool network = calc && calc->GetData() && calc->NetWorkModuleSelected();
        lSite->setVisible(network);
        cboSites->setVisible(network);
        // Emptied before each fill, or repeated updates would pile up the same sites. Without a
        // SiteNames hook the list stays empty and the count test below hides it.
        cboSites->clear();
        if (BaseFormHooks().SiteNames)
            for (const auto& [name, id] : BaseFormHooks().SiteNames()) cboSites->addItem(name, id);
        // An ID that is not in the list gives index -1: the box shows no selection and SetSiteID
        // returns 0.
        cboSites->setCurrentIndex(cboSites->findData(ID));
    } else {
        lSite->setVisible(false);
        cboSites->setVisible(false);
    }
    // Comes after both branches so that it overrides the network test: with a single site there is
    // nothing to choose, and the box is hidden even in a network.
    if (cboSites->count() < 2) {
        lSite->setVisible(false);
        cboSites->setVisible(false);
    }
}

void TKVBaseSiteForm::GetData()
{
    TKVBaseForm::GetData();
    lDataName->hide();
    lDataNameEdit->show();
    nameLabel->show();
    if (TKVBaseData* item = Data()) {
        lDataName->setText(item->GetDataName() + QStringLiteral("  "));
        lDataNameEdit->setText(item->GetDataName());
        // Must follow each fill of the field. The form may be pointed at another node, and a
        // record left from the previous item would make the new item's name look typed.
        FShownName = item->GetDataName();
        Swatch(paColor, ToQColor(item->Color()));
    }
}

void TKVBaseSiteForm::SetData()
{
    TKVBaseForm::SetData();
    if (_Exit || !Data()) return;
    lDataNameEdit->setText(lDataNameEdit->text().trimmed());
    if (paColorBase->isVisible()) {
        const QColor c = ccbColor->currentData().value<QColor>();
        // With nothing selected currentData is an empty variant, the colour is invalid and the
        // item keeps the one it has.
        if (c.isValid()) {
            Swatch(paColor, c);
            Data()->SetColor(FromQColor(c));
        }
    }
}

// The result is the base class's alone: a name that needs correcting is corrected in the field and
// does not keep the window open.
bool TKVBaseSiteForm::CheckDataBeforeClose()
{
    bool ok = TKVBaseForm::CheckDataBeforeClose();
    // Only a typed name is checked: an item's own name (a provider's default "New
    // Plant-data service") stays as it is when the window merely closes.
    if (ok && Data() && paTopPanel->isVisible() && lDataNameEdit->text().trimmed() != FShownName.trimmed())
        lDataNameEdit->setText(ValidateDataName(lDataNameEdit->text(),
                                                Data()->ClassName() == QLatin1String("TEconomyData")));
    return ok;
}

void TKVBaseSiteForm::FormShow()
{
    TKVBaseForm::FormShow();
    SetTabOrderByPosition(this);
    ccbColor->clear();
    const std::vector<int32_t> palette = BaseFormHooks().DiagramPalette ? BaseFormHooks().DiagramPalette()
                                                                        : std::vector<int32_t>{};
    for (size_t i = 0; i < palette.size(); ++i)
        ccbColor->addItem(QStringLiteral("Color %1").arg(i + 1), ToQColor(palette[i]));
    const QColor shown = paColor->property("kxColor").value<QColor>();
    int at = ccbColor->findData(shown);
    // With a palette of 8 colours the extra entry is labelled "Color 9" and sits at index 8.
    if (at < 0 && Data()) {
        // A colour outside the palette is still offered, taken from the item.
        ccbColor->addItem(QStringLiteral("Color %1").arg(ccbColor->count() + 1), ToQColor(Data()->Color()));
        at = ccbColor->count() - 1;
    }
    ccbColor->setCurrentIndex(at);
}

// Both sides are compared trimmed. With "Plant A" shown and " Plant B " typed the first call
// returns "Plant B" and a second one an empty string, so the caller must use the result at once. A
// cleared field also gives an empty string.
QString TKVBaseSiteForm::TakeTypedName()
{
    const QString typed = lDataNameEdit->text().trimmed();
    if (typed == FShownName.trimmed()) return QString();
    FShownName = typed;
    return typed;
}

uint32_t TKVBaseSiteForm::SetSiteID() const
{
    return cboSites->currentIndex() < 0 ? 0u : cboSites->currentData().toUInt();
}

void TKVBaseSiteForm::SetPanelColor(const QColor& C) { Swatch(paColor, C); }

bool TKVBaseSiteForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == lDataNameEdit) {
        // Done on release because the press places the cursor and would drop a selection made
        // earlier.
        if (e->type() == QEvent::MouseButtonRelease && FSelectAllOnClick) {
            // The first click selects the whole name, until the field is left.
            lDataNameEdit->selectAll();
            FSelectAllOnClick = false;
        } else if (e->type() == QEvent::FocusOut) {
            FSelectAllOnClick = true;
            // During a close the check is left to CheckDataBeforeClose, so the user is not told
            // twice about the same name.
            if (!DialogClosing && Data() && lDataNameEdit->text().trimmed() != FShownName.trimmed()) {
                // Tells the user about illegal characters and shows the name as it will be
                // kept, as the message says.
                const QString valid =
                    ValidateDataName(lDataNameEdit->text(), Data()->ClassName() == QLatin1String("TEconomyData"));
                if (valid != lDataNameEdit->text().trimmed()) lDataNameEdit->setText(valid);
            }
        }
    }
    if (Watched == paColor && e->type() == QEvent::MouseButtonDblClick) {
        const QColor c = QColorDialog::getColor(paColor->property("kxColor").value<QColor>(), this);
        if (c.isValid()) Swatch(paColor, c);
    }
    return TKVBaseForm::eventFilter(Watched, e);
}

}  // namespace kx
