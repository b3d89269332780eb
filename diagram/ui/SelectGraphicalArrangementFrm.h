// The small dialog of the automatic arrangement: simple columns, grouped by resource
// (inputs or outputs first), or columns of the user's choice; and the diagram window's
// commands that run it and align the selected symbols.
#pragma once

#include "diagram/GraphicalController.h"

#include <QtWidgets/QDialog>

#include <array>

class QSpinBox;
class QStackedWidget;

namespace kx {

class TGraphicalPresenterForm;

class TSelectGraphicalArrangementForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectGraphicalArrangementForm(QWidget* Parent = nullptr);
    TArrangementType SelectedArrangement = atSimple;
    TArrangementParams ArrangementParams;
    // The result closes with: mrYes for the three kinds, mrOK for the custom page, mrCancel.
    void done(int Result) override;

    QStackedWidget* Pages = nullptr;  // tsMain, tsCustom
    QSpinBox *seSites = nullptr, *seDemands = nullptr, *seMarkets = nullptr, *seRejection = nullptr,
             *seUnits = nullptr, *seStorages = nullptr, *seColumnWidth = nullptr, *seMargX = nullptr,
             *seMargY = nullptr, *sePaddingY = nullptr;
};

// "Auto Arrange": the dialog (modal) and the chosen arrangement; Cancel leaves everything.
void AutoArrangeWithDialog(TGraphicalPresenterForm& Form);
// "Left", "Right", "Top", "Bottom": the selected symbols of the diagram window aligned.
void AlignSelected(TGraphicalPresenterForm& Form, TAlignSide Side);

}  // namespace kx
