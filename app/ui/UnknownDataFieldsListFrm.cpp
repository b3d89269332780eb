#include "app/ui/UnknownDataFieldsListFrm.h"

#include "document/ObjectStreaming.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

TUnknownDataFieldsListForm::TUnknownDataFieldsListForm(const QString& Caption, const QStringList& Lines,
                                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TUnknownDataFieldsListForm"));
    setWindowTitle(Caption);
    FText = new QPlainTextEdit(this);
    FText->setObjectName(QStringLiteral("mmFields"));
    FText->setReadOnly(true);
    FText->setPlainText(Lines.join(QLatin1Char('\n')));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(Text()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FText);
    layout->addWidget(buttons);
    resize(520, 360);
}

QString TUnknownDataFieldsListForm::Text() const { return FText->toPlainText(); }

void RegisterUnknownDataFieldsListWindow()
{
    OnShowUnknownDataFieldsList = [](const QString& Caption, const QStringList& Lines) {
        TUnknownDataFieldsListForm form(Caption, Lines, QApplication::activeWindow());
        form.exec();
    };
}

void UnregisterUnknownDataFieldsListWindow() { OnShowUnknownDataFieldsList = nullptr; }

}  // namespace kx
