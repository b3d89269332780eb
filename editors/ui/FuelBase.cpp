/*
 * Runs the resources category window and the start-up registration of the editor windows. The
 * loaders go through the form's own Load, which gives back the node it made; a node of the wrong
 * kind is reported, deleted and turned into null. LoadMatchingItem checks after the load, while
 * LoadCheckedItem also steps into the file-choosing hook that BaseFormHooks shares process-wide,
 * and puts it back afterwards. RegisterEditorsUi ties the class names the forms carry as strings
 * to the code that creates them.
 */
#include "editors/ui/FuelBase.h"
#include "editors/ui/UnitEditorsRegister.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "editors/ui/DemandBaseForm.h"
#include "editors/ui/FuelsForm.h"
#include "editors/ui/TransmissionForm.h"
#include "editors/ui/KXDataOverviewDemandsForm.h"
#include "editors/ui/KXDataOverviewFuelsForm.h"
#include "editors/ui/KXDataOverviewStoragesForm.h"
#include "document/ObjectStreaming.h"
#include "editors/ui/StStorageBaseForm.h"
#include "foundation/axsDialogs.h"

#include <QtGui/QAction>
#include <QtWidgets/QFileDialog>

namespace kx {

TFuelBase::TFuelBase(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("FuelBase"));
    DefName = QStringLiteral("Resource");
    // Handed on to Load together with FileExt and the two class names below; the editor of a
    // single resource sets it to false.
    FNewLevel = true;
    DefNew = QStringLiteral("New");
    DefFormClassName = QStringLiteral("TFuelsForm");
    DefDataClassName = QStringLiteral("TFuels");
    FileExt = QStringLiteral("fut");
}

void TFuelBase::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    if (DefName.isEmpty()) return;
    // The base has to build the menu first, because the result of MenuItem is used unchecked. With
    // an empty DefName all four entries stay as the base left them.
    for (const char* name : {"CopyItem", "RenameItem", "DeleteItem", "SaveItem"})
        MenuItem(QLatin1String(name))->setVisible(false);
}

TKVSubData* LoadMatchingItem(TKVBaseForm& Form, const QString& FormClass)
{
    TKVSubData* node = Form.Load(Form.CategoryFilter(), Form.FileExt, QStringLiteral("Save") + Form.FileExt,
                                 Form.FNewLevel, true, Form.DefDataClassName, Form.DefFormClassName, nullptr);
    if (!node || node->FormClassName == FormClass) return node;
    axsMessageDlg(QLatin1String(LoadedDataMismatchText), mtError, {mbOK}, 0);
    if (TKVMain* alt = Form.Alternative()) alt->DelData(node, false);
    return nullptr;
}

// Swaps the hook for one that asks for the file as before, then reads it into a scratch item and
// lets Accept judge that. A refusal is returned to Load as "no file chosen", and the message
// follows once Load is back.
TKVSubData* LoadCheckedItem(TKVBaseForm& Form, const std::function<bool(const TKVSubData& Node)>& Accept)
{
    TBaseFormHooks& hooks = BaseFormHooks();
    const auto ask = hooks.OpenFileName;
    bool refused = false;
    hooks.OpenFileName = [&](const QString& Filter, const QString& Ext, const QString& Dir, QString& File) {
        bool chosen = false;
        if (ask) {
            chosen = ask(Filter, Ext, Dir, File);
        } else {
            QFileDialog d(nullptr, QString(), Dir, QStringLiteral("%1 (*.%2)").arg(Form.DefName, Ext));
            d.setFileMode(QFileDialog::ExistingFile);
            d.setDefaultSuffix(Ext);
            d.setOption(QFileDialog::DontUseNativeDialog);
            chosen = d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty();
            if (chosen) File = d.selectedFiles().first();
        }
        if (!chosen) return false;
        try {
            TKVSubData scratch;
            ReadObjectFromFile(File, scratch, true);
            refused = !Accept(scratch);
        } catch (...) {
            // Unreadable: the load itself reports it.
        }
        return !refused;
    };
    // Puts the former hook back on every way out, an exception from Load included. The replacement
    // holds references to locals of this function, so it must not outlive the call.
    struct TRestore {
        TBaseFormHooks& H;
        std::function<bool(const QString&, const QString&, const QString&, QString&)> Ask;
        ~TRestore() { H.OpenFileName = Ask; }
    } restore{hooks, ask};
    TKVSubData* node = Form.Load(Form.CategoryFilter(), Form.FileExt, QStringLiteral("Save") + Form.FileExt,
                                 Form.FNewLevel, true, Form.DefDataClassName, Form.DefFormClassName, nullptr);
    // Accept is asked again about the loaded node, since a trial read that threw left refused at
    // false and judged nothing.
    if (refused || (node && !Accept(*node))) {
        axsMessageDlg(QLatin1String(LoadedDataMismatchText), mtError, {mbOK}, 0);
        if (node)
            if (TKVMain* alt = Form.Alternative()) alt->DelData(node, false);
        return nullptr;
    }
    return node;
}

void TFuelBase::LoadItemClick() { LoadMatchingItem(*this, QStringLiteral("TFuelsForm")); }

TKVBaseData* TFuelBase::AddData()
{
    TKVBaseData* made = TKVBaseSiteForm::AddData();
    if (made) AskAddMatchingMarket(made);
    return made;
}

void RegisterEditorsUi()
{
    RegisterDataFormClass(QStringLiteral("TFuelsForm"), [] { return new TFuelsForm(); });
    RegisterDataFormClass(QStringLiteral("TFuelBase"), [] { return new TFuelBase(); });
    TFormDataRegister& reg = FormDataRegister();
    // The guard keeps a repeated call from adding a second entry for TFuelsForm.
    if (reg.NdxFromClassName(QStringLiteral("TFuelsForm")) < 0)
        reg.RegisterDataForm(QStringLiteral("TFuelBase"), QStringLiteral("TFuelsForm"), QStringLiteral("TFuels"),
                             QString(), -1, kdFuel);
    RegisterUnitEditors();
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewFuelsForm"),
                                                     [] { return new TKXDataOverviewFuelsForm(); });
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewDemandsForm"),
                                                     [] { return new TKXDataOverviewDemandsForm(); });
    OverviewFormRegister().RegisterOverviewFormClass(QStringLiteral("TKXDataOverviewStoragesForm"),
                                                     [] { return new TKXDataOverviewStoragesForm(); });
    RegisterDemandEditorsUi();
    RegisterStorageEditorsUi();
    RegisterTransmissionEditorsUi();
}

}  // namespace kx
