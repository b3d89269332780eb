// The overview grid of a data category, as far as its host window and the data main
// window use it, and the program-wide register of the grid objects: one grid per
// category base id, created on first request and handed to every alternative's host
// from then on (the grids move between the hosts). The grids of the categories derive
// from TKXDataOverviewBaseForm and register their factories by class name; a category
// whose grid class has no factory gets the data group overview (TKXDataGroupOverview).
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>

class QTreeView;

namespace kx {

class TKVSubData;
class TKXRibbon;

class TKXDataOverviewBaseForm : public QWidget {
    Q_OBJECT
public:
    explicit TKXDataOverviewBaseForm(QWidget* parent = nullptr);

    // Width and height the grid asks for (client pixels of its host).
    virtual int GetMinWidth() const { return 200; }
    virtual int GetIdealWidth() const { return 600; }
    virtual int GetIdealHeight() const { return 400; }
    // Expanded: all columns; collapsed: the narrow form.
    bool FExpanded = false;
    virtual void SetExpanded(bool Value) { FExpanded = Value; }
    int MaxHeight = 0;
    int FPreviousWidth = 0;  // the host's client width when it was last closed
    bool FIsReadOnly = false;
    int BaseID = 0;          // the category base id the grid was requested for

    // The grid's ribbon tab (caption), shown while the grid is; empty: none.
    QString FRibbonTab;
    virtual void PrepareRibbon(TKXRibbon* Ribbon, TKVSubData* Node);
    // Loads the rows below Node.
    virtual void UpdateData(TKVSubData* Node, bool Full, void* ExtraData);
    // Reloads and focuses the row of DataToFocus (nullptr: keeps the focus).
    virtual void RefreshData(TKVSubData* DataToFocus);
    // False when it holds unapplied edits that the user keeps.
    virtual bool OkToClose() { return true; }
    // Its tree list: cleared and unsorted when the host closes.
    virtual QTreeView* tlMain() const { return nullptr; }
    virtual void ClearRows() {}

    TKVSubData* Node() const { return FNode; }
    // Its node is about to be freed: no row or node pointer stays behind.
    void ForgetNode()
    {
        FNode = nullptr;
        ClearRows();
    }

    std::function<void(TKXDataOverviewBaseForm* Sender)> FOnIdealWidthChanged;
    std::function<void(TKXDataOverviewBaseForm* Sender)> FOnExpandButtonClicked;
    std::function<void(TKXDataOverviewBaseForm* Sender)> FOnNodeAmountChanged;
    std::function<void()> FOnCloseOverview;

protected:
    TKVSubData* FNode = nullptr;
};

using TOverviewFormFactory = std::function<TKXDataOverviewBaseForm*()>;

// The grid objects of the program: the windows side of the form/data register.
class TOverviewFormRegister {
public:
    // The factory of a grid class named in the form/data register's entries.
    void RegisterOverviewFormClass(const QString& ClassName, TOverviewFormFactory Factory);
    void UnregisterOverviewFormClass(const QString& ClassName) { FFactories.remove(ClassName); }
    bool OverviewFormClassRegistered(const QString& ClassName) const { return FFactories.contains(ClassName); }
    // The single grid of a category base id, created on first request (its BaseID then
    // set); nullptr when the register has no entry of that base id.
    TKXDataOverviewBaseForm* GetOverviewForm(int BaseID);
    // Frees the grids made so far (a project is closed, the program ends).
    void ClearOverviewForms();
    int CreatedCount() const;

private:
    QHash<QString, TOverviewFormFactory> FFactories;
    QHash<int, TKXDataOverviewBaseForm*> FForms;
};
TOverviewFormRegister& OverviewFormRegister();

}  // namespace kx
