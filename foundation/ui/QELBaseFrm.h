// Base forms of the program's windows: TQELBaseForm (the data steps),
// TQelWindowForm (a window whose placement is kept under its class name, and
// that can live in the main window's document area) and the OK/Cancel dialog
// TAXBaseOkCancelForm.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <functional>

class QMdiArea;
class QPushButton;
class QFrame;

namespace kx {

class TQELBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TQELBaseForm(QWidget* parent = nullptr);

    virtual void UpdateControls() {}
    virtual void GetData() {}
    virtual void SetData() {}
    // An empty text means valid.
    virtual QString Validate() { return QString(); }
};

class TQelWindowForm : public TQELBaseForm {
    Q_OBJECT
public:
    explicit TQelWindowForm(QWidget* AOwner = nullptr);
    // ForceShowLocal has no effect; kept for the callers that pass it.
    TQelWindowForm(QWidget* AOwner, bool ForceShowLocal);

    // The name under which the window's placement is kept: the class name.
    virtual QString FormstateKey() const;

    // The opposite of visible; writing shows or hides the window.
    bool Hide() const { return !isVisible(); }
    void SetHide(bool Value) { setVisible(!Value); }

    // Makes the window a child window of the main window's document area
    // and shows it (a plain window while there is no such area).
    void ShowMDI();
};

// The main window's multiple-document area (none until the main window sets it).
using TMdiAreaProvider = std::function<QMdiArea*()>;
void SetMdiAreaProvider(TMdiAreaProvider Provider);
bool MdiAreaProviderInstalled();

// An OK/Cancel dialog: the form's content goes into gbBase, the buttons sit
// in paButton below it. OK (default button) gives mrOk, Cancel (also Esc
// and the window's close button) mrCancel.
class TAXBaseOkCancelForm : public TQelWindowForm {
    Q_OBJECT
public:
    explicit TAXBaseOkCancelForm(QWidget* AOwner = nullptr);

    QFrame* gbBase = nullptr;
    QFrame* paButton = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void reject() override;
};

}  // namespace kx
