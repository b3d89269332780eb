// The plant-diagram window of one site, or of the site overview (site id 0): a view on
// a diagram scene that shows the components and connections its controller hands it,
// with zoom, grid, labels, a background picture and pictures of the whole diagram.
// It reports its changes to the controller through IGraphicalListener.
#pragma once

#include "diagram/GraphicalController.h"

#include <QtGui/QPicture>
#include <QtWidgets/QGraphicsView>

#include <vector>

class QAction;
class QActionGroup;
class QGraphicsRectItem;
class QGraphicsSceneMouseEvent;
class QMenu;

namespace kx {

class TDiagramScene;
class TDrawObject;
class TSolidWithText;
class TConnector;
class TSolid;
class TGraphicalPropertiesDialog;

class TGraphicalPresenterForm : public QGraphicsView, public TGraphicalPresenter {
    Q_OBJECT
public:
    TGraphicalPresenterForm(IGraphicalListener* Listener, uint32_t SiteId, bool ShowCompLabels, bool ShowConLabels,
                            int32_t StartZoom, QWidget* Parent = nullptr);
    ~TGraphicalPresenterForm() override;

    TDiagramScene& Scene() const { return *fScene; }
    TSolidWithText* ObjectOf(const TGraphicalComponent* Component) const;
    TConnector* ObjectOf(const TGraphicalConnection* Connection) const;

    bool SetZoom(int32_t Percent) override;
    // The zoom at which the drawn objects fill the window (40 to 400).
    void ZoomToFitComponentsInWindow();
    void ClearAllObjectFocuses() override;
    // The symbol and its label as drawn.
    int32_t DrawnHeight(const TGraphicalComponent& Component) const override;
    bool IsFocused(const TGraphicalComponent* Component) const override;
    int32_t GetNumberOfFocusedComponents() const;
    void BeforeSave() override;
    void AfterSave() override;
    // The overview's site symbols fetch their sites' pictures (deferred; Now: at once).
    void UpdatePicConsumers() override;
    void RefreshPicConsumersNow();
    // The canvas colour is always the skin's diagram background colour; the colour
    // written is not used.
    int32_t BackgroundColor() const;
    void SetBackgroundColor(int32_t Ignored);
    // Lines of one colour lie together, the colour met first lowest.
    void ReArrengeConnectionZOrder();

    // The diagram as a picture of its drawn objects: a bitmap with the canvas colour and
    // the background picture at its own size, a vector picture without them (and
    // without labels and icons), and the bitmap as PNG. Null without drawing objects.
    QImage GetAsBitmap() override;
    QPicture GetAsMetaFile();
    QByteArray GetAsPNG() override;

    // --- selection -----------------------------------------------------------------------
    void ClearSelection() { ClearAllObjectFocuses(); }
    QList<TGraphicalComponent*> SelectedComponents() const;
    QList<TGraphicalConnection*> SelectedConnections() const;
    TGraphicalComponent* FirstSelectedComponent() const;
    TGraphicalConnection* FirstSelectedConnection() const;
    bool IsFocused(const TGraphicalConnection* Connection) const;
    // Where the next item added from a menu goes (the diagram's pixels at its zoom).
    QPoint NextPosToAdd() const { return fNextPosToAdd; }
    void SetNextPosToAdd(QPoint Value) { fNextPosToAdd = Value; }

    // --- the commands (the toolbar and the ribbon run them too) ---------------------------
    QAction *actDelete, *actProperties, *actAutoArrange, *actLoadNewDemand, *actLoadStore, *actLoadEnergyUnit,
        *actCopyComponent, *actSaveComponent, *actVisProperties, *actCopyAsBitmap, *actConTypeStraight,
        *actConTypeEdgesLine, *actAddConnectorPoint, *actRemoveConnectorPoint, *actBringToFront, *actSendToBack,
        *actAllignLeft, *actAllignTop, *actAllignRight, *actAllignBottom, *actFormProperties, *actShowGrid,
        *actSnapToGrid, *actShowLabels, *actSetDefaultShapePicture, *actAddNewSite, *actRename, *actLoadElmarket,
        *actLoadSite, *actSyncToRef, *actDesynchronizeFromRef, *actNewDemand, *actNewTransmission, *actResetConnector;
    // The context menu and the drop-downs of the toolbar: add and load, of a site diagram
    // and of the overview.
    QMenu* PopupMenuActivatedFromHeader() const { return fContextMenu; }
    QMenu* addNewBarPopupMenu() const { return fAddSiteMenu; }
    QMenu* addSiteOverviewBarPopupMenu() const { return fAddOverviewMenu; }
    QMenu* siteLoadPopup() const { return fSiteLoadMenu; }
    QMenu* overviewLoadPopup() const { return fOverviewLoadMenu; }
    // The add and load menu of this diagram (site or overview).
    QMenu* AddMenu() const { return IsSiteOverView() ? fAddOverviewMenu : fAddSiteMenu; }
    QMenu* LoadMenu() const { return IsSiteOverView() ? fOverviewLoadMenu : fSiteLoadMenu; }
    // The context menu's entries shown, enabled and checked for what is selected, the
    // point (viewport pixels) becoming the place of the next new item.
    void PrepareContextMenu(QPoint ViewportPos);

public slots:
    void DeleteSelected();
    void OpenSelected();
    void VisualPropertiesOfSelected();
    void CopySelected();
    void SaveSelected();
    void RenameSelected();
    void SyncSelectedToReference();
    void DesyncSelectedFromReference();
    void AddNewItem(int UnitType, int SubKind);
    void LoadItem(int UnitType);
    void NewTransmission();
    void CopyAsBitmap();
    void SetSelectedConnectionType(int Type);
    void AddConnectorEdge();
    void RemoveConnectorEdge();
    void ResetConnector();
    void BringSelectedToFront();
    void SendSelectedToBack();
    void UseDefaultVisualProperties();
    void AutoArrange();
    void AlignSelectedSide(int Side);
    void SetShowGrid(bool Value);
    // The background picture from a file the user picks; LoadBackgroundImage keeps the
    // picture shown when the file cannot be read and tells why (false).
    void SelectBackgroundImage();
    bool LoadBackgroundImage(const QString& File);
    void ClearBackgroundImage();

public:
    // The visual-properties dialog of a component on this diagram.
    TGraphicalPropertiesDialog* NewPropertiesDialog(TGraphicalComponent* Component);

protected:
    void drawBackground(QPainter* Painter, const QRectF& Rect) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void DrawComponent(TGraphicalComponent* Component) override;
    void EraseComponent(TGraphicalComponent* Component) override;
    void RedrawDrawnComponent(TGraphicalComponent* Component, bool FullRedraw) override;
    void ReadBackDrawnComponent(TGraphicalComponent* Component) override;
    void DrawConnection(TGraphicalConnection* Connection) override;
    void EraseConnection(TGraphicalConnection* Connection) override;
    void RedrawDrawnConnection(TGraphicalConnection* Connection) override;
    void ReadBackDrawnConnection(TGraphicalConnection* Connection) override;
    void LabelsChanged() override;
    void BackgroundImageChanged() override;

private:
    // Drag records of a multiple drag: the object and its place at the press.
    struct TDragRecord {
        TDrawObject* Object;
        int32_t Left, Top;
    };
    void BuildActions();
    void BuildMenus();
    void HookComponentObject(TGraphicalComponent* Component, TSolidWithText* Object);
    void HookConnectionObject(TGraphicalConnection* Connection, TConnector* Line);
    bool SymbolMouseDown(TGraphicalComponent* Component, TDrawObject* Object, QGraphicsSceneMouseEvent* Event);
    bool SymbolMouseMove(QGraphicsSceneMouseEvent* Event);
    bool LineMouseDown(TGraphicalConnection* Connection, TConnector* Line, QGraphicsSceneMouseEvent* Event);
    void LineMouseMove(TGraphicalConnection* Connection, TConnector* Line, QGraphicsSceneMouseEvent* Event);
    void LineMouseUp(TGraphicalConnection* Connection, TConnector* Line, QGraphicsSceneMouseEvent* Event);
    void TakeFocus();
    void FillColorMenu(TGraphicalComponent* Component);
    void FillEcoMenu(QMenu* Menu, const std::vector<TEcoMenuEntry>& Entries, TGraphicalComponent* Component);

    QMenu* fContextMenu = nullptr;
    QMenu* fAddSiteMenu = nullptr;
    QMenu* fAddOverviewMenu = nullptr;
    QMenu* fSiteLoadMenu = nullptr;
    QMenu* fOverviewLoadMenu = nullptr;
    QMenu* fFormPopup = nullptr;
    QMenu* fUnitKindsMenu = nullptr;
    QMenu* fColorMenu = nullptr;
    QMenu* fConnectionTypeMenu = nullptr;
    QMenu* fEconomyMenu = nullptr;
    QMenu* fEnvironmentMenu = nullptr;
    QMenu* fAlignMenu = nullptr;
    QMenu* fContextAddSite = nullptr;
    QMenu* fContextAddOverview = nullptr;
    QMenu* fBackgroundColorMenu = nullptr;
    QActionGroup* fLineTypes = nullptr;
    QPoint fNextPosToAdd{0, 0};
    bool fisUpdatingColor = false;
    // Mouse state: rubber band, multiple drag, a line end being moved.
    QGraphicsRectItem* fShapeFocusRect = nullptr;
    QRect fFocusRect;
    bool fIsDrawingFocusRect = false;
    bool fInMultiSelect = false;
    std::vector<TDragRecord> fDragList;
    QPoint fStartDragPt;
    TSolid* fConCurSolidOver = nullptr;
    TGraphicalComponent* fConMoveOldComp = nullptr;
    int32_t fConMoveOldIndex = -1;
    bool fIsMovingConStartPoint = false, fIsMovingConEndPoint = false;

    TDiagramScene* fScene;
    int32_t fOldHorsPos = 0, fOldVertPos = 0;
    int32_t fCanvasColor;
    bool fPicRefreshPending = false;
    // The last bitmap made into a PNG and its bytes: every backup asks for the diagram,
    // which mostly has not changed, and the encoding is the cost.
    QImage fPngOf;
    QByteArray fPng;
    // The drawn objects' extent: left, top, right, bottom (NoObjects: none).
    bool ObjectBounds(bool ButtonsOfText, QRect& R);
    void FitSceneRect();
    void SiteMiniature(TGraphicalComponent* Component);
};

// The grid pen's colour of a canvas colour: every channel at fifteen sixteenths.
int32_t GridPenColor(int32_t CanvasColor);

}  // namespace kx
