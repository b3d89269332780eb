// The window of the "Resources" category node: it adds resources (asking whether a
// matching market is to come with a new one) and loads them from ".fut" files.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <functional>

namespace kx {

// The text shown when a loaded file holds an item of another kind.
inline constexpr const char* LoadedDataMismatchText = "The loaded data does not match the type you selected to load";

class TFuelBase : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TFuelBase(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TFuelBase"); }
    void SetUpMenuLocal() override;
    void LoadItemClick() override;
    TKVBaseData* AddData() override;
};

// Loads a single-item file through Form and keeps the loaded node only when its form
// class is FormClass; otherwise the mismatch is reported and the node deleted again.
TKVSubData* LoadMatchingItem(TKVBaseForm& Form, const QString& FormClass);

// Loads a single-item file through Form; a file whose node Accept refuses is reported
// as a mismatch before anything of it enters the tree (an item of another class below
// a category node would, for as long as it stood there, be read as one of the
// category's items by the calculation objects and the views that refresh meanwhile).
// The loaded node, or null.
TKVSubData* LoadCheckedItem(TKVBaseForm& Form, const std::function<bool(const TKVSubData& Node)>& Accept);

// Registers the resource editor, the resources category window and their entries.
void RegisterEditorsUi();

}  // namespace kx
