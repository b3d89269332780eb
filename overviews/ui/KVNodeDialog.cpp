#include "overviews/ui/KVNodeDialog.h"

#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "document/NeighbourServices.h"
#include "overviews/ui/KXDataGroupOverview.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

QString NodeDialogCaption(TKVSubData& SD)
{
    const QString name = SD.GetOwner() ? SD.GetName() : FormDataRegister().GetRootNodeTextByFormClassName(SD.FormClassName);
    const TSettings* settings = Settings();
    if (settings && settings->DebugversionCMD) {
        const uint32_t id = SD.BaseData() ? SD.BaseData()->UniqueID() : 0;
        return name + QStringLiteral(" - ") + QString::number(id);
    }
    return SD.ShowsModified() ? name + QStringLiteral(" (Modified)") : name;
}

bool RunNodeDialog(TKVSubData* SD, QString& EnteredName)
{
    EnteredName.clear();
    if (!SD) return false;
    auto* owner = dynamic_cast<QWidget*>(GetMainWindowIntf());
    QDialog dialog(owner ? owner : QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("KVNodeDialog"));
    dialog.setWindowTitle(NodeDialogCaption(*SD));
    auto* layout = new QVBoxLayout(&dialog);
    auto* overview = new TKXDataGroupOverview(&dialog);
    overview->FIsReadOnly = true;
    overview->UpdateData(SD, true, nullptr);
    // The node itself heads the list, with what lies below it.
    auto* head = new QTreeWidgetItem;
    head->setText(0, SD->GetName());
    while (overview->Rows()->topLevelItemCount() > 0) head->addChild(overview->Rows()->takeTopLevelItem(0));
    overview->Rows()->addTopLevelItem(head);
    overview->Rows()->expandAll();
    layout->addWidget(overview, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(420, std::max(240, overview->GetIdealHeight() + 100));
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kx
