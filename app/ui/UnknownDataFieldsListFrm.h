// The list of data fields that a project file held but this version does not know,
// shown when the user asks for it after a load reported them. Modal, read-only, with
// a button that copies the list.
#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QPlainTextEdit;

namespace kx {

class TUnknownDataFieldsListForm : public QDialog {
    Q_OBJECT
public:
    TUnknownDataFieldsListForm(const QString& Caption, const QStringList& Lines, QWidget* parent = nullptr);
    QString Text() const;

private:
    QPlainTextEdit* FText = nullptr;
};

// Puts the window behind the object streams' OnShowUnknownDataFieldsList.
void RegisterUnknownDataFieldsListWindow();
void UnregisterUnknownDataFieldsListWindow();

}  // namespace kx
