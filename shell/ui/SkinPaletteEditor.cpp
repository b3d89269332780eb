/*
 * Shows a skin's palette colours and named colours in two tables and writes edited values straight
 * back to the skin object. The constructor looks the skin up and fills the tables through
 * cbPalletPropertiesChange, which also runs when another palette is chosen. ColorEdited handles
 * typed values. FFilling separates the program's own table changes from the user's, since both
 * raise itemChanged.
 */
#include "shell/ui/SkinPaletteEditor.h"

#include "diagram/KXSkinController.h"
#include "foundation/QELDialogs.h"
#include "foundation/axsDialogs.h"

#include <QtGui/QColor>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {
namespace {

// The skin's colour values are 0x00BBGGRR.
QString ColorText(int32_t V)
{
    // Takes red from the lowest byte and blue from the third: 0x00FF8000 has red 0x00, green 0x80
    // and blue 0xFF and gives "#0080FF".
    return QColor(V & 0xFF, (V >> 8) & 0xFF, (V >> 16) & 0xFF).name().toUpper();
}

QTableWidget* ColorTable(const QString& NameHeader, QWidget* Parent)
{
    auto* t = new QTableWidget(0, 2, Parent);
    t->setHorizontalHeaderLabels({NameHeader, QStringLiteral("Color")});
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    return t;
}

// Setting the items raises itemChanged on a connected table, so callers must hold FFilling true
// meanwhile.
void AddRow(QTableWidget* T, const QString& Name, int32_t Value)
{
    const int r = T->rowCount();
    T->insertRow(r);
    auto* name = new QTableWidgetItem(Name);
    // The name is the key under which ColorEdited stores the colour, so it must not be editable.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    T->setItem(r, 0, name);
    auto* colour = new QTableWidgetItem(ColorText(Value));
    colour->setBackground(QColor(ColorText(Value)));
    T->setItem(r, 1, colour);
}

}  // namespace

TSkinCollorpalletEditForm::TSkinCollorpalletEditForm(QWidget* Parent) : QDialog(Parent), FSkin(FindSkin(QStringLiteral("KXSkin")))
{
    setObjectName(QStringLiteral("SkinCollorpalletEditForm"));
    setWindowTitle(QStringLiteral("Pallet editor"));
    resize(600, 500);
    auto* lay = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Pallet:"), this));
    cbPallet = new QComboBox(this);
    row->addWidget(cbPallet, 1);
    lay->addLayout(row);
    auto* tables = new QHBoxLayout;
    tlColorPallet = ColorTable(QStringLiteral("Pallet color"), this);
    tlColors = ColorTable(QStringLiteral("Skin color"), this);
    tables->addWidget(tlColorPallet);
    tables->addWidget(tlColors);
    lay->addLayout(tables, 1);
    // Without a skin the signals stay unconnected and nothing is filled, so the methods that use
    // FSkin do not run. ShowPaletteEditor then reports the error.
    if (!FSkin) return;
    cbPallet->addItems(FSkin->PaletteNames());
    cbPallet->setCurrentText(FSkin->ActivePalette());
    // Connected after the box has its entries and selection, so the tables are filled once, by the
    // call below.
    connect(cbPallet, &QComboBox::currentIndexChanged, this, [this] { cbPalletPropertiesChange(); });
    connect(tlColorPallet, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) { ColorEdited(i, true); });
    connect(tlColors, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) { ColorEdited(i, false); });
    cbPalletPropertiesChange();
}

void TSkinCollorpalletEditForm::cbPalletPropertiesChange()
{
    FFilling = true;
    const QString palette = cbPallet->currentText();
    tlColorPallet->setRowCount(0);
    for (const QString& name : FSkin->PaletteColorNames(palette)) AddRow(tlColorPallet, name, FSkin->PaletteColor(palette, name));
    tlColors->setRowCount(0);
    for (const QString& name : FSkin->NamedColorNames())
        if (const TSkinColorRef* ref = FSkin->NamedColor(name)) AddRow(tlColors, name, FSkin->Resolve(*ref));
    FFilling = false;
}

void TSkinCollorpalletEditForm::ColorEdited(QTableWidgetItem* Item, bool Palette)
{
    // Skips changes made by the program itself and changes in the name column.
    if (FFilling || Item->column() != 1) return;
    QTableWidget* t = Item->tableWidget();
    const QString name = t->item(Item->row(), 0)->text();
    // QColor also understands colour names, so "red" is accepted and rewritten as "#FF0000" below.
    const QColor c(Item->text().trimmed());
    if (!c.isValid()) {
        // A text that is no colour goes back to the stored value.
        cbPalletPropertiesChange();
        // The refill has cleared the rows and Item with them, so the method must end here.
        return;
    }
    // Reverse of ColorText: "#0080FF" becomes 0x00FF8000.
    const int32_t v = c.red() | (c.green() << 8) | (c.blue() << 16);
    if (Palette)
        FSkin->SetPaletteColor(cbPallet->currentText(), name, v);
    else
        FSkin->SetNamedColor(name, v);
    // Normalising the text and background raises itemChanged again; the flag stops this method
    // from calling itself.
    FFilling = true;
    Item->setText(ColorText(v));
    Item->setBackground(c);
    FFilling = false;
}

void ShowPaletteEditor(QWidget* Parent)
{
    TSkinCollorpalletEditForm form(Parent);
    if (!form.SkinFound()) {
        axsMessageDlg(QStringLiteral("Error loading KXSkin"), mtError, {mbOK}, 0);
        return;
    }
    form.exec();
}

}  // namespace kx
