// The base of the library's dialogs (the message form, the consent wizard,
// settings and set-up forms): Arial 13 px, transparent labels and check
// boxes, long-lived tool tips, and the data steps every form follows.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QDialog>

namespace kx {

class TAXBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TAXBaseForm(QWidget* parent = nullptr);

    // The form's steps, run by its owner or by the form itself.
    virtual void FormShow();
    virtual void SetData() {}
    virtual void GetData() {}
    virtual void UpdateControls() {}
    // An empty text means valid.
    virtual QString Validate() { return QString(); }

protected:
    // Run once at the end of the derived form's construction: makes every
    // label without a background colour of its own, every check box and
    // every radio button transparent (children before their parents).
    void FormCreate();
    void showEvent(QShowEvent* event) override;
};

}  // namespace kx
