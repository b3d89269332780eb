// Edit items of the ribbon's groups (check box, combo box, spin edit, currency edit,
// date edit, label) and the small framework that ties a tab's items to the project
// data: a tab instance per data area owns control groups, each group finds its items
// by name in one ribbon group, binds their change events and writes a change into
// one, several or all alternatives.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

namespace kx {

class TKVMain;
class TKXRibbonGroup;

enum class TBarEditKind { ekCheckBox, ekCombo, ekSpin, ekCurrency, ekDateTime, ekLabel };

// One edit item of a ribbon group. Its edit value is what the data sees: a Boolean for
// a check box, the text for a combo box, a number for spin and currency edits (the
// typed text when it is no number), a TDateTime for a date edit. Setting a different
// edit value fires OnChange; what the user types is the current edit value until it is
// posted.
class TKXBarEditItem : public QWidget {
    Q_OBJECT
public:
    using TItemEvent = std::function<void(TKXBarEditItem* Sender)>;
    // Asked before a combo box takes a text the user chose; Accept false keeps the old one.
    using TValidateEvent = std::function<void(TKXBarEditItem* Sender, const QString& NewText, bool& Accept)>;

    TKXBarEditItem(TBarEditKind Kind, const QString& Name, const QString& Caption, QWidget* parent = nullptr);

    TBarEditKind Kind() const { return FKind; }
    QString Caption() const;
    void SetCaption(const QString& Text);

    QVariant EditValue() const { return FValue; }
    void SetEditValue(const QVariant& Value);
    // What the editor holds now, typed but perhaps not posted.
    QVariant CurEditValue() const;
    // The current edit value becomes the edit value; the typed text stays as it is.
    void PostTypedValue();
    // The edit value as a number (0 when it is none) and as text.
    double NumberValue() const;
    QString TextValue() const { return FValue.toString(); }

    TItemEvent OnChange, OnCurChange, OnExit, OnEnter;
    TValidateEvent OnValidate;

    // --- combo boxes ---------------------------------------------------------------------
    // The item's own entries (with an id each, 0 when none was given).
    const QStringList& Items() const { return FItems; }
    void ClearItems();
    void AddItem(const QString& Text, uint32_t Id = 0);
    // The whole list at once (an open drop-down is left alone when nothing changed).
    void SetItems(const QStringList& Texts, const std::vector<uint32_t>& Ids = {});
    uint32_t ItemId(int Index) const;
    // Entries shared with other items; used while the own list is empty.
    void SetRepositoryItems(const QStringList* Items) { FRepository = Items; }
    const QStringList* RepositoryItems() const { return FRepository; }
    // Fixed list (the user picks an entry) or a text of the user's own.
    void SetEditable(bool Value);
    bool ImmediateDropDownWhenActivated = false;

    // --- spin, currency and date edits ----------------------------------------------------
    double Increment = 1;
    double MaxValue = 0;  // no limit when MaxValue <= MinValue
    double MinValue = 0;
    // A number format for currency edits ("#,##0.00 EUR"), a date format for date edits
    // ("ddddd", "ddddd hh:nn"); shown while the field has no focus.
    void SetDisplayFormat(const QString& Format);
    QString DisplayFormat() const { return FDisplayFormat; }
    QString DisplayText() const;

    // The width of the editor in pixels.
    void SetEditWidth(int Width);
    int EditWidth() const { return FEditWidth; }

    // The editor widget (tests type and click into it).
    QWidget* Editor() const { return FEditor; }

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void ShowValue();
    void UserChoseText(const QString& Text);
    void Fire(const TItemEvent& Event) { if (Event) Event(this); }
    TBarEditKind FKind;
    QVariant FValue;
    QStringList FItems;
    std::vector<uint32_t> FIds;
    const QStringList* FRepository = nullptr;
    QString FDisplayFormat;
    int FEditWidth = 0;
    bool FShowing = false;
    bool FPostingTyped = false;
    QLabel* FCaption = nullptr;
    QWidget* FEditor = nullptr;
    QCheckBox* FCheck = nullptr;
    QComboBox* FCombo = nullptr;
    QLineEdit* FLine = nullptr;
    QDateTimeEdit* FDate = nullptr;
};

class ERibbonItemMissing : public Exception {
public:
    using Exception::Exception;
};

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TKVMainSyncProcedure = std::function<void(TKVMain& Value)>;
using TDataModInAltFunc = std::function<bool(TKVMain& Value)>;

// The items of one ribbon group that a tab handles.
class TRibbonControlsGroup {
public:
    explicit TRibbonControlsGroup(TKXRibbonGroup* RibbonGroup, TNotifyEvent OnChanged = {});
    virtual ~TRibbonControlsGroup();
    TRibbonControlsGroup(const TRibbonControlsGroup&) = delete;
    TRibbonControlsGroup& operator=(const TRibbonControlsGroup&) = delete;

    TKXRibbonGroup* ribbonGroup() const { return FRibbonGroup; }
    // Every item of the group, bound or not.
    void EnableItems(bool Enable);
    // The first item whose object name equals Name without regard to case; nullptr when none.
    QWidget* FindItem(const QString& Name) const;
    // Finds the item as FindItem does and binds its change (postMode 1: each typed change is
    // posted, 2: leaving the field posts, 0: neither). A missing item is a programming error.
    QWidget* BindItem(const QString& Name, bool BindEditEvents, int PostMode);
    TKXBarEditItem* BindEditItem(const QString& Name, bool BindEditEvents, int PostMode);
    // Finds an item that must be there.
    QWidget* NeedItem(const QString& Name) const;
    static void PostCurrentEditValue(TKXBarEditItem* Sender);

    TNotifyEvent onChanged;

private:
    QPointer<TKXRibbonGroup> FRibbonGroup;
};

// A change of any bound item reaches every alternative of the project.
class TSyncRibbonControlsGroup : public TRibbonControlsGroup {
public:
    TSyncRibbonControlsGroup(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure OnChangeProcedure);
    virtual void ItemChanged(QObject* Sender);

    TKVMainSyncProcedure onChangeProcedure;
};

// A change reaches the current alternative alone when its data is modified in it, else
// every alternative whose data is not.
class TOptionalSyncControlsGroup : public TSyncRibbonControlsGroup {
public:
    TOptionalSyncControlsGroup(TKXRibbonGroup* RibbonGroup, TKVMainSyncProcedure OnChangeProcedure,
                               TDataModInAltFunc ModInAlt);
    void ItemChanged(QObject* Sender) override;

    TDataModInAltFunc ModInAltFunc;
};

// One tab's controls and data area; entered in the process-wide list while it lives.
class TRibbonTabInstance {
public:
    TRibbonTabInstance();
    virtual ~TRibbonTabInstance();
    TRibbonTabInstance(const TRibbonTabInstance&) = delete;
    TRibbonTabInstance& operator=(const TRibbonTabInstance&) = delete;

    virtual int32_t TabID() const = 0;
    // The tab takes the group; answers its index.
    int32_t AddControlGroup(std::unique_ptr<TRibbonControlsGroup> Group);
    const std::vector<std::unique_ptr<TRibbonControlsGroup>>& ControlGroups() const { return FControlGroups; }
    // Frees the groups (their ribbon is going away).
    virtual void ReleaseControlGroups();

    // Set while the tab copies data into its items; change handlers return at once then.
    bool currentlyUpdatingValues = false;

private:
    std::vector<std::unique_ptr<TRibbonControlsGroup>> FControlGroups;
};

// Sets currentlyUpdatingValues for a scope and restores the value it had.
class TUpdatingValues {
public:
    explicit TUpdatingValues(TRibbonTabInstance& Tab) : FTab(Tab), FSaved(Tab.currentlyUpdatingValues)
    {
        FTab.currentlyUpdatingValues = true;
    }
    ~TUpdatingValues() { FTab.currentlyUpdatingValues = FSaved; }
    TUpdatingValues(const TUpdatingValues&) = delete;
    TUpdatingValues& operator=(const TUpdatingValues&) = delete;

private:
    TRibbonTabInstance& FTab;
    bool FSaved;
};

// The last instance of the list whose TabID is Id; nullptr when none.
TRibbonTabInstance* FindRibbonTabInstance(int32_t Id);
// Destroys every instance still in the list, last first (the program's end; a main
// window that goes frees the tabs bound to its ribbon).
void FreeRibbonTabInstances();

// The getter of a concrete tab: the instance registered under its id, made on first use.
template <class T>
T& RibbonTabInstanceOf(int32_t Id)
{
    if (TRibbonTabInstance* found = FindRibbonTabInstance(Id)) {
        auto* t = dynamic_cast<T*>(found);
        if (!t) throw Exception(QStringLiteral("Ribbon tab %1 is of another class").arg(Id));
        return *t;
    }
    return *new T();
}

}  // namespace kx
