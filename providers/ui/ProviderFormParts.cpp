#include "providers/ui/ProviderFormParts.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace kx {

QLineEdit* NewProviderEdit(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    return e;
}

QPushButton* NewProviderButton(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(QLatin1String(Name));
    return b;
}

}  // namespace kx
