// Small widget makers the provider windows share: their fields and buttons carry object
// names, which the windows' tests and journeys find them by.
#pragma once

#include <QtCore/QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace kx {

QLineEdit* NewProviderEdit(QWidget* Parent, const char* Name);
QPushButton* NewProviderButton(QWidget* Parent, const char* Name, const QString& Text);

}  // namespace kx
