// The overview grid of the "Environment" node: the category "CO2 and PEF intensity
// calculation" with its emission methods, and the emission types with their emissions.
// Emission types and emissions are edited with the economy grid's columns; a method row
// edits its method in the "Method" column only (and its name).
#pragma once

#include "ecoforms/ui/KXDataOverviewEconomyForm.h"

namespace kx {

class TKXDataOverviewEnvironmentForm : public TKXDataOverviewEconomyForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewEnvironmentForm(QWidget* parent = nullptr);

    int colMethod = -1;
    const QStringList& MethodTexts() const { return erCboEnvMethod.Items; }

    // The commands of the ribbon's add and load groups.
    void AddEmissionType();
    void AddMethod();
    void LoadEmissionType();
    void LoadMethod();
    // The "CO2 and PEF intensity calculation" node below "Environment".
    TKVSubData* MethodsNode() const;

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    bool IncludeChild(int Index) const override
    {
        (void)Index;
        return true;
    }

private:
    TKVSubData* RootNode() const;

    TKXEditorProps erCboEnvMethod{TKXEditorKind::Combo};
};

}  // namespace kx
