// The plant-diagram window of one site, or of the site overview (site id 0): a view on
// a diagram scene that shows the components and connections its controller hands it,
// with zoom, grid, labels, a background picture and pictures of the whole diagram.
// It reports its changes to the controller through IGraphicalListener.
#pragma once

#include "diagram/GraphicalController.h"

#include <QtGui/QPicture>
#include <QtWidgets/QGraphicsView>

namespace kx {

class TDiagramScene;
class TSolidWithText;
class TConnector;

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

protected:
    void drawBackground(QPainter* Painter, const QRectF& Rect) override;
    // "Auto Arrange", and the alignment of the selected symbols when there are several.
    void contextMenuEvent(QContextMenuEvent* Event) override;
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
    TDiagramScene* fScene;
    int32_t fOldHorsPos = 0, fOldVertPos = 0;
    int32_t fCanvasColor;
    bool fPicRefreshPending = false;
    // The drawn objects' extent: left, top, right, bottom (NoObjects: none).
    bool ObjectBounds(bool ButtonsOfText, QRect& R);
    void FitSceneRect();
    void SiteMiniature(TGraphicalComponent* Component);
};

// The grid pen's colour of a canvas colour: every channel at fifteen sixteenths.
int32_t GridPenColor(int32_t CanvasColor);

}  // namespace kx
