#pragma once

#include <QtWidgets/QDialog>

class QComboBox;
class QTableWidget;
class QTableWidgetItem;

namespace kx {

class TKXSkin;

// Edits the colours of the loaded skin "KXSkin" in memory: those of a chosen palette and
// the skin's named colours. Values are typed as "#RRGGBB".
class TSkinCollorpalletEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TSkinCollorpalletEditForm(QWidget* Parent = nullptr);

    QComboBox* cbPallet = nullptr;
    QTableWidget* tlColorPallet = nullptr;
    QTableWidget* tlColors = nullptr;
    bool SkinFound() const { return FSkin != nullptr; }

private:
    TKXSkin* FSkin = nullptr;
    bool FFilling = false;
    void cbPalletPropertiesChange();
    void ColorEdited(QTableWidgetItem* Item, bool Palette);
};

// Shows the editor modally; "Error loading KXSkin" when the skin is not loaded.
void ShowPaletteEditor(QWidget* Parent);

}  // namespace kx
