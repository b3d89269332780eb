// The units-of-measure template editor: the project's unit of every quantity as a grid,
// the built-in and saved templates to pick from, single units to change by hand, the
// current units saved as a named template file and a template made the default.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kx {

class TUnitTemplateform : public QWidget {
    Q_OBJECT
public:
    enum TColumn {
        colRecType, colRecGroup, colUnitOwner, colNameOfUnit, colAbbreviation, colConversionFactor,
        colConversionUnit, colFamily, colBaseUnit, colCount
    };
    explicit TUnitTemplateform(QWidget* Parent = nullptr);

    // Selects template I (-1: none) and fills the grid; hand-changed units stay unless
    // AInitialize.
    void AddConversionUnitsToTable(int I, bool AInitialize);
    // Applies the grid's units to the settings; with SL, also appends the template
    // file's lines ("key;value").
    void SetUnitSettings(QStringList* SL = nullptr);
    // Lets go of the unit lists.
    void Close();
    // "Save as  template": true when a file was written.
    bool SaveAsTemplate();
    void SetAsDefaultTemplate();
    // A new abbreviation chosen in the unit row Row.
    void AbbreviationChanged(int Row, const QString& Abbreviation);
    void TemplateChosen();
    // The row of a quantity key ("euHeat"), -1 when none.
    int RowOfKey(const QString& Key) const;
    QComboBox* AbbreviationBox(int Row) const;
    void ShowDefaultTemplate();

    bool UnitsChanged = false;
    QHash<QString, QStringList> OldConversionUnits;
    QString TemplateInitialDir;
    QTableWidget* tvUnitTemplate = nullptr;
    QComboBox* cbProjectSpecificTemplate = nullptr;
    QLabel* laDefaultTemplate = nullptr;
    QPushButton* btSetDefault = nullptr;
    QPushButton* btSaveTemplate = nullptr;
    QPushButton* btTemplate = nullptr;
    QWidget* gbSettings = nullptr;

private:
    void FillTemplateCombo(int Index);
    bool FFilling = false;
};

// The template file's bytes for a set of lines: Windows-1252, each line ended by CR LF.
QByteArray TemplateFileBytes(const QStringList& Lines);

}  // namespace kx
