// The ribbon tab instance of the diagram tools (id 350) and its controls group. Kept out
// of the headers the diagram's drawing objects share a translation unit with: the ribbon
// framework's TNotifyEvent is another type than theirs.
#pragma once

#include "app/ui/RibbonTabBase.h"

#include <QtCore/QPointer>

class QAction;
class QMenu;
class QSpinBox;

namespace kx {

class TKXRibbon;
class TKXRibbonGroup;

struct TGUIRibbonVars {
    QWidget* toolbar = nullptr;  // the editor's toolbar
    bool isSiteOverview = false;  // the editor shows the overview of all sites
    QMenu* loadPopupMenu = nullptr;
};

// The editor's toolbar items found by name, and the site combo box of the group's own.
class TGUIControlsGroup : public TRibbonControlsGroup {
public:
    explicit TGUIControlsGroup(QWidget* Toolbar);
    ~TGUIControlsGroup() override;
    // Finds the items of Toolbar again (another diagram's toolbar).
    virtual void UpdateControls(QWidget* Toolbar);

    QSpinBox* ZoomField = nullptr;
    QAction *FitScreenButton = nullptr, *AutoArrangeButton = nullptr, *ShowLabelButton = nullptr, *AddButton = nullptr,
            *LoadButton = nullptr, *OpenButton = nullptr, *DeleteButton = nullptr, *SaveButton = nullptr,
            *CopyButton = nullptr, *OverviewButton = nullptr, *BitmapButton = nullptr;
    // The group's own; shown in the ribbon group while linked there.
    QPointer<TKXBarEditItem> SiteListItem;
    QWidget* Toolbar() const { return FToolbar; }

private:
    QPointer<QWidget> FToolbar;
};

class TGUIRibbon : public TRibbonTabInstance {
public:
    int32_t TabID() const override { return 350; }
    // Stores the group; a toolbar waiting for it is fetched now.
    void SetRibbonGroup(TKXRibbonGroup* Value);
    TKXRibbonGroup* RibbonGroup() const { return fRibbonGroup; }
    void SetFetchToolbarCallback(TNotifyEvent Callback) { fFetchToolbarCallback = std::move(Callback); }
    // Places the tools of the toolbar into the group; false while no group is there.
    bool UpdateControls(const TGUIRibbonVars& Vars);
    // The combo box's change: the diagram of the chosen site.
    void SiteListChange();
    void ReleaseControlGroups() override;
    // The items shown in the group now (each tool, the zoom field and the combo box).
    int LinkCount() const;

    TGUIControlsGroup* GUIControls = nullptr;
    QPointer<TKXRibbon> ribbonMain;
    QPointer<QAction> resetGraphicalButton, fuelBusButton;
    bool GroupsInitiated = false;

private:
    void ClearLinks();
    QPointer<TKXRibbonGroup> fRibbonGroup;
    TNotifyEvent fFetchToolbarCallback;
    QPointer<QSpinBox> fZoomLink;
};

TGUIRibbon& GetGUIRibbon();

}  // namespace kx
