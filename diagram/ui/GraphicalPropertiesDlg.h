// The two dialogs that change how a diagram component looks: the visual-properties
// dialog (colour, shape, icon, label with a live preview, applied on OK) and the icon
// picker it opens (the built-in icons by category, the user's own icons, the legacy
// icons; the user icons are managed there).
#pragma once

#include "document/GraphicalComponent.h"

#include <QtWidgets/QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx {

// The group header of an icon category ("" for the picture provider).
QString IconCategoryHeader(TIconCatagory Category);

class TKXV5PictureDialogForm : public QDialog {
    Q_OBJECT
public:
    TKXV5PictureDialogForm(QWidget* Owner, const TPictureDetails& InputDetails);
    int32_t fPreviewColor = 0xFFFFFF;
    TPictureDetails fSelectedDetails;
    TPictureDetails fInputDetails;

    // Empties and refills the list from the graphics data (built-in, user, legacy).
    void FillList();
    QTreeWidget* IconList() const { return fList; }
    // The item of a group header and position (nullptr when none).
    QTreeWidgetItem* Item(const QString& Group, int32_t Index) const;
    void SelectItem(QTreeWidgetItem* Item);
    QPushButton* RemoveButton() const { return fRemove; }
    // "Add new file" with a chosen file; the list is refilled (false: not added, why
    // is shown).
    bool AddIconFile(const QString& File);
    void RemoveSelectedUserIcon();
    void RefreshIcons();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void ItemSelected();
    QTreeWidget* fList;
    QLabel* fPreview;
    QLabel* fNameLabel;
    QLabel* fGroupLabel;
    QPushButton* fRemove;
    QTreeWidgetItem* fLastSelected = nullptr;
};

class TPreviewBox;

class TGraphicalPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    TGraphicalPropertiesDialog(QWidget* Owner, TGraphicalComponent* comp);
    ~TGraphicalPropertiesDialog() override;
    void SetComponentPicture(const QImage& Picture);

    TGraphicalComponent* fComponent;
    QString fFilename;
    TPictureDetails fIconDetails;
    QImage fIconGraphic;

    QComboBox* ColorBox() const { return fColor; }
    QComboBox* ShapeBox() const { return fShape; }
    QCheckBox* ShowLabelBox() const { return fShowLabel; }
    QPushButton* DefaultsButton() const { return fDefaults; }
    QToolButton* SelectIconButton() const { return fSelectIcon; }
    // The icon picker opened on the dialog's icon; on OK its choice is taken.
    void ChooseIcon();
    // What the picker chose, taken as the picker's OK does.
    void TakeChosenIcon(const TPictureDetails& Details);
    void SetDefaults();
    // The colour dialog for a colour outside the list: the chosen one is shown as
    // "Custom" (or as its list entry); cancelled, the colour before stays.
    void ChooseCustomColor();
    int32_t SelectedColor() const;
    TGraphicalShapes SelectedShape() const;
    // The preview as painted now.
    QImage PreviewImage();

    void done(int Result) override;

private:
    void Apply();
    // Shows Color: its entry of the list, else the "Custom" entry.
    void SetColorEntry(int32_t Color);
    int fLastColorIndex = 0;
    bool fChoosingColor = false;
    QLineEdit* fName;
    QComboBox* fColor;
    QComboBox* fShape;
    TPreviewBox* fPreview;
    QToolButton* fSelectIcon;
    QCheckBox* fShowLabel;
    QPushButton* fDefaults;
    friend class TPreviewBox;
};

}  // namespace kx
