// The diagram canvas: a QGraphicsScene on which the stored components and connections
// of the data items draw themselves. It is their registrator: it creates the drawing
// object of each, sets it up from the stored values and hands the drawn positions back
// before they are written.
#pragma once

#include "diagram/ui/DiagramSymbols.h"
#include "document/GraphicalComponent.h"

#include <QtWidgets/QGraphicsScene>

#include <functional>
#include <map>
#include <memory>

namespace kx {

class TDiagramScene : public QGraphicsScene, public IGraphicalComponentRegistrator, public IGraphicalConnectionRegistrator {
    Q_OBJECT
public:
    explicit TDiagramScene(QObject* Parent = nullptr);
    ~TDiagramScene() override;

    // Registers the component here (it then draws on this scene).
    void AddComponent(TGraphicalComponent* Component);
    void AddConnection(TGraphicalConnection* Connection);

    TSolidWithText* ObjectOf(const TGraphicalComponent* Component) const;
    TConnector* ObjectOf(const TGraphicalConnection* Connection) const;

    // Scales every object to a new zoom (40 to 400 percent) in place.
    void SetZoom(int32_t Percent);
    // Told of every drawing object made for a component or connection (also when a
    // changed shape or line type makes a new one), so that the window hooks its events.
    std::function<void(TGraphicalComponent*, TSolidWithText*)> OnComponentObjectMade;
    std::function<void(TGraphicalConnection*, TConnector*)> OnConnectionObjectMade;

    // Runs the pending bounds recalculations now (before painting or reading positions).
    void ApplyPendingResizes();
    // The scene drawn into an image of its items' extent plus a border.
    QImage Render(int32_t Border = 10);

    // ---- registrators ---------------------------------------------------------------
    void RegisterComponent(TGraphicalComponent* Component) override;
    void UnRegisterComponent(TGraphicalComponent* Component, bool BeingDeleted) override;
    int32_t ZoomInPercent() override { return fZoom; }
    void RedrawComponent(TGraphicalComponent* Component, bool FullRedraw) override;
    void ReadBackComponent(TGraphicalComponent* Component) override;
    void RegisterConnection(TGraphicalConnection* Connection) override;
    void UnRegisterConnection(TGraphicalConnection* Connection, bool BeingDeleted) override;
    void RedrawConnection(TGraphicalConnection* Connection) override;
    void ReadBackConnection(TGraphicalConnection* Connection) override;

private:
    struct TComponentEntry {
        TSolidWithText* Object = nullptr;
        TGraphicalShapes Shape = gsKXV5Default;
        std::unique_ptr<QImage> Picture;
    };
    void BuildObject(TGraphicalComponent* Component, TComponentEntry& Entry);
    void SetUpObject(TGraphicalComponent* Component, TComponentEntry& Entry);
    void PlaceObject(TGraphicalComponent* Component, TSolidWithText* Object);
    void BuildConnector(TGraphicalConnection* Connection);
    QPoint ToCanvas(QPoint p) const;
    QPoint FromCanvas(QPoint p) const;

    std::map<const TGraphicalComponent*, TComponentEntry> fComponents;
    std::map<const TGraphicalConnection*, TConnector*> fConnections;
    int32_t fZoom = 100;
};

}  // namespace kx
