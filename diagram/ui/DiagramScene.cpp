/*
 * Keeps one drawing object for each registered component and connection, and moves geometry both
 * ways between the stored data, which is in unzoomed canvas coordinates, and the drawn items,
 * which are in zoomed scene coordinates. Registering builds the object, redrawing pushes data into
 * it, and the read-back methods write the drawn positions into the data again. Connectors attach
 * to the objects of their end components, so components are handled before connections wherever
 * both take part. The two maps and the zoom are shared by all of this, and pending resizes are
 * flushed before positions are read, zoomed or rendered.
 */
#include "diagram/ui/DiagramScene.h"

#include "diagram/KXV5GraphicData.h"

#include <QtGui/QPainter>

#include <cmath>

namespace kx {

namespace {
// Set while the scene hands positions back, so that the component's own change
// notification does not place the object again from the half-written values.
bool readingBack = false;

std::vector<int32_t> ColoursOf(const std::vector<TFuelColorPair>& Pairs)
{
    std::vector<int32_t> out;
    for (const TFuelColorPair& p : Pairs) out.push_back(p.Color);
    return out;
}
}  // namespace

TDiagramScene::TDiagramScene(QObject* Parent) : QGraphicsScene(Parent) {}

TDiagramScene::~TDiagramScene()
{
    // Connections go first because their lines refer to the objects of the components. Erasing by
    // key does nothing if the entry has already gone, and it guarantees that the loop advances.
    while (!fConnections.empty()) {
        auto* con = const_cast<TGraphicalConnection*>(fConnections.begin()->first);
        con->SetRegistrator(nullptr);
        fConnections.erase(con);
    }
    while (!fComponents.empty()) {
        auto* c = const_cast<TGraphicalComponent*>(fComponents.begin()->first);
        // A component that has meanwhile been given another registrator keeps it; only its drawing
        // here is removed.
        if (c->Registrator() == this) c->SetRegistrator(nullptr);
        UnRegisterComponent(c, false);
    }
}

QPoint TDiagramScene::FromCanvas(QPoint p) const
{
    // Rounding to whole pixels makes the conversion lossy below 100 percent: at zoom 40, x = 101
    // becomes 40.4 and so 40, and ToCanvas turns that into 100.
    return QPoint(RoundEven(p.x() * fZoom / 100.0), RoundEven(p.y() * fZoom / 100.0));
}

QPoint TDiagramScene::ToCanvas(QPoint p) const
{
    return QPoint(RoundEven(p.x() * 100.0 / fZoom), RoundEven(p.y() * 100.0 / fZoom));
}

void TDiagramScene::AddComponent(TGraphicalComponent* Component)
{
    Component->SetRegistrator(this);
    // Does nothing if setting the registrator has already registered the component, so no second
    // object can arise.
    RegisterComponent(Component);
}

void TDiagramScene::AddConnection(TGraphicalConnection* Connection)
{
    // A connection that already names this scene as its registrator is registered directly; for
    // any other, only the registrator is set here.
    if (Connection->Registrator() == this)
        RegisterConnection(Connection);
    else
        Connection->SetRegistrator(this);
}

TSolidWithText* TDiagramScene::ObjectOf(const TGraphicalComponent* Component) const
{
    // Null means not registered here; callers use that to skip the work or to leave a line end
    // unattached.
    const auto it = fComponents.find(Component);
    return it == fComponents.end() ? nullptr : it->second.Object;
}

TConnector* TDiagramScene::ObjectOf(const TGraphicalConnection* Connection) const
{
    const auto it = fConnections.find(Connection);
    return it == fConnections.end() ? nullptr : it->second;
}

void TDiagramScene::BuildObject(TGraphicalComponent* Component, TComponentEntry& Entry)
{
    // The shape is remembered so that RedrawComponent can tell when the existing object no longer
    // fits and must be replaced.
    Entry.Shape = Component->Shape();
    Entry.Object = ShapeToDrawObjectClass(Component->Shape()).Create();
    addItem(Entry.Object);
    SetUpObject(Component, Entry);
    Entry.Object->AssignDefaultName();
    PlaceObject(Component, Entry.Object);
    // Called last, so the handler gets an object that is set up and placed, and ObjectOf already
    // finds it.
    if (OnComponentObjectMade) OnComponentObjectMade(Component, Entry.Object);
}

void TDiagramScene::SetUpObject(TGraphicalComponent* Component, TComponentEntry& Entry)
{
    TSolidWithText* obj = Entry.Object;
    // Holds back resizing while the texts and attributes change one after the other.
    TBlockResizeGuard hold(*obj);
    obj->SetColor(Component->Color());
    obj->SetStrings({Component->Name()});
    obj->SetAttributeString(Component->AttributeString());
    obj->SetAttributeStringVisible(Component->AttributeStringVisible());
    obj->SetTextLabelVisible(Component->TextLabelVisible());
    if (IDataToGraphicalInterface* g = Component->DataGraphicalInterface(); g && Component->Data()) {
        TPenEx pen = obj->Pen();
        pen.Color = g->DataToFontColor(Component->Data());
        obj->SetPen(pen);
    }
    if (auto* icon = dynamic_cast<TV5BaseIcon*>(obj)) {
        icon->SetDrawAsSite(Component->UnitType() == gutSite);
        QImage pic;
        // The component's own bitmap wins. If it is empty or cannot be decoded, the image stays
        // null and the picture is taken from the icon details instead.
        if (!Component->BitmapData().isEmpty()) pic = QImage::fromData(Component->BitmapData());
        if (pic.isNull() && KXV5GraphicData()) pic = KXV5GraphicData()->GetIconFromDetails(Component->IconDetails(), 120);
        // The symbol still points at the picture of its last drawing: that one lives
        // until the new one is set.
        auto picture = std::make_unique<QImage>(pic);
        icon->SetStretch(false);
        icon->SetPicture(picture.get());
        icon->SetStretch(true);
        // The entry takes ownership of the image, since the icon is only given a raw pointer to
        // it. Assigning here frees the previous image, which the icon no longer uses.
        Entry.Picture = std::move(picture);
        if (IDataToGraphicalInterface* g = Component->DataGraphicalInterface(); g && Component->Data()) {
            icon->InputDotColors = ColoursOf(g->GetFuelInputColors(Component->Data(), Component->CanvasID()));
            icon->OutputDotColors = ColoursOf(g->GetFuelOutColors(Component->Data(), Component->CanvasID()));
        }
    }
    // The direction follows from the stored extent: 200 wide and 10 high is horizontal, while
    // equal sides count as vertical.
    if (auto* bus = dynamic_cast<TConnectionBus*>(obj)) bus->SetIsHorizontal(Component->Height() < Component->Width());
}

void TDiagramScene::PlaceObject(TGraphicalComponent* Component, TSolidWithText* Object)
{
    // The corners are scaled here already; the zoom percentage is passed on separately, and the
    // connection points are computed last, from the final placement.
    Object->SetButtonPoints(FromCanvas(Component->ButtonData().TopLeft), FromCanvas(Component->ButtonData().BottomRight));
    if (fZoom != 100) Object->SetZoomInPercent(fZoom);
    Object->CalcConnectionPoints();
}

void TDiagramScene::RegisterComponent(TGraphicalComponent* Component)
{
    if (fComponents.count(Component)) return;
    BuildObject(Component, fComponents[Component]);
}

void TDiagramScene::UnRegisterComponent(TGraphicalComponent* Component, bool)
{
    const auto it = fComponents.find(Component);
    if (it == fComponents.end()) return;
    // Deleting a graphics item also takes it out of the scene, so no removeItem is needed.
    delete it->second.Object;
    fComponents.erase(it);
}

void TDiagramScene::RedrawComponent(TGraphicalComponent* Component, bool FullRedraw)
{
    if (readingBack) return;
    const auto it = fComponents.find(Component);
    if (it == fComponents.end()) return;
    TComponentEntry& e = it->second;
    // A changed shape needs another class of object. The old one is destroyed, and each connection
    // is redrawn so that its line attaches to the new object. Without FullRedraw only the position
    // is refreshed, even if the shape differs.
    if (FullRedraw && e.Shape != Component->Shape()) {
        delete e.Object;
        BuildObject(Component, e);
        for (TGraphicalConnection* con : Component->Connections()) RedrawConnection(con);
        return;
    }
    if (FullRedraw) SetUpObject(Component, e);
    PlaceObject(Component, e.Object);
}

void TDiagramScene::ReadBackComponent(TGraphicalComponent* Component)
{
    TSolidWithText* obj = ObjectOf(Component);
    if (!obj) return;
    // A resize still waiting would leave the corners at their old values, so it is applied before
    // they are read.
    obj->ApplyPendingResize();
    TComponentButtonData bd;
    bd.TopLeft = ToCanvas(obj->BtnTopLeft());
    bd.BottomRight = ToCanvas(obj->BtnBottomRight());
    // A bus bar is drawn as a line between its two buttons: its extent across the bar
    // is the stored one, not the line's nothing.
    if (const auto* bus = dynamic_cast<const TConnectionBus*>(obj)) {
        // Example: a horizontal bar with its top at y = 40 and a stored height of 10 gets its
        // bottom at 50, whatever the drawn line reports.
        if (bus->IsHorizontal())
            bd.BottomRight.setY(bd.TopLeft.y() + Component->Height());
        else
            bd.BottomRight.setX(bd.TopLeft.x() + Component->Width());
    }
    readingBack = true;
    Component->SetButtonData(bd);
    readingBack = false;
}

void TDiagramScene::BuildConnector(TGraphicalConnection* Connection)
{
    TConnector* line;
    if (Connection->ConnectionType() == gctStraightLine)
        line = new TV5StraightLine;
    else
        line = new TV5CornerLine;
    addItem(line);
    // Entered before the line is configured, so a lookup made during the steps below already finds
    // it.
    fConnections[Connection] = line;
    line->SetArrow2(Connection->EndArrow());
    line->SetArrow1(Connection->StartArrow());
    line->SetColor(Connection->Color());
    TPenEx pen = line->Pen();
    pen.Color = Connection->Color();
    line->SetPen(pen);
    line->ConnectToConnectionPoints = true;
    IDataToGraphicalInterface* g = Connection->DataGraphicalInterface();
    TGraphicalComponent* start = Connection->StartComponent();
    TGraphicalComponent* end = Connection->EndComponent();
    if (g) {
        line->SetStartText(g->GetOutputStringOfColorID(start, end, Connection->ColorUID(), false));
        line->SetEndText(g->GetInputStringOfColorID(start, end, Connection->ColorUID(), false));
        line->setToolTip(g->UIDToHintStr(Connection->ColorUID()));
        // The conditions need the data of both ends; with one end missing the line keeps its
        // defaults.
        if (start && end)
            line->ConnectionConditions = g->GetConnectionConditions(start->Data(), end->Data(), Connection->ColorUID());
    }
    {
        // Indexes, ends and points are applied as one block, with resizing held back until all of
        // them are set.
        TBlockResizeGuard hold(*line);
        line->SetUserConnectionIndex1(Connection->UserStartConnectionIndex());
        line->SetUserConnectionIndex2(Connection->UserEndConnectionIndex());
        line->SetConnectionIndex1(Connection->StartConnectionIndex());
        // An end whose component is not registered stays unattached; a later RedrawConnection
        // attaches it once the object exists.
        line->SetConnection1(start ? ObjectOf(start) : nullptr);
        line->SetConnectionIndex2(Connection->EndConnectionIndex());
        line->SetConnection2(end ? ObjectOf(end) : nullptr);
        // Installed after the stored indexes are applied, so applying them does not write back.
        // Later changes are copied into the connection, which must therefore outlive the line.
        line->OnConnectionIndexChange = [Connection](TDrawObject* Sender) {
            auto* l = static_cast<TConnector*>(Sender);
            Connection->SetStartConnectionIndex(l->RawConnectionIndex1());
            Connection->SetEndConnectionIndex(l->RawConnectionIndex2());
        };
        line->AssignDefaultName();
        const std::vector<QPoint>& stored = Connection->InternalButtons();
        if (!stored.empty()) {
            line->SetButtonCount(int32_t(stored.size()));
            // Every stored point at once: point by point, each bounds recalculation would
            // shift the client origin under the points still to come.
            std::vector<QPoint> pts;
            // Stored points are canvas coordinates: they are zoomed first, then made relative to
            // the line's own origin.
            for (const QPoint& p : stored) pts.push_back(line->ScreenToClient(FromCanvas(p)));
            line->SetBoundsWithPoints(pts);
        }
    }
    // The corner handle's share of the way is taken against the sides the ends really
    // leave from, so open indexes are settled first.
    line->ResolveOpenIndexes();
    line->CaptureCornerState();
    line->UpdateConnectionPoints();
    if (OnConnectionObjectMade) OnConnectionObjectMade(Connection, line);
}

void TDiagramScene::RegisterConnection(TGraphicalConnection* Connection)
{
    if (fConnections.count(Connection)) return;
    BuildConnector(Connection);
}

void TDiagramScene::UnRegisterConnection(TGraphicalConnection* Connection, bool)
{
    const auto it = fConnections.find(Connection);
    if (it == fConnections.end()) return;
    delete it->second;
    fConnections.erase(it);
}

void TDiagramScene::RedrawConnection(TGraphicalConnection* Connection)
{
    TConnector* line = ObjectOf(Connection);
    if (!line) return;
    // Another line type is another drawing object.
    if ((Connection->ConnectionType() == gctStraightLine) != (dynamic_cast<TV5StraightLine*>(line) != nullptr)) {
        // The focus belongs to the object being deleted, so it is carried over to its replacement.
        const bool focused = line->Focused();
        delete line;
        fConnections.erase(Connection);
        BuildConnector(Connection);
        if (TConnector* made = ObjectOf(Connection)) made->SetFocused(focused);
        return;
    }
    // Looked up anew each time, because a component's object may have been replaced since the line
    // was attached.
    TSolid* s = Connection->StartComponent() ? ObjectOf(Connection->StartComponent()) : nullptr;
    TSolid* e = Connection->EndComponent() ? ObjectOf(Connection->EndComponent()) : nullptr;
    if (line->Connection1() != s) line->SetConnection1(s);
    if (line->Connection2() != e) line->SetConnection2(e);
    line->SetColor(Connection->Color());
    line->SetArrow1(Connection->StartArrow());
    line->SetArrow2(Connection->EndArrow());
    line->UpdateConnectionPoints();
    line->UpdateNeeded();
}

void TDiagramScene::ReadBackConnection(TGraphicalConnection* Connection)
{
    TConnector* line = ObjectOf(Connection);
    if (!line) return;
    // The whole scene is flushed, not just this line, because its route depends on where the
    // components at its ends finally are.
    ApplyPendingResizes();
    // The points as drawn: a corner line places its handle when it builds its route.
    line->RecalcBounds();
    std::vector<QPoint> pts;
    // Undoes the conversion in BuildConnector: from the line's origin to the scene, then out of
    // the zoom.
    for (int32_t i = 0; i < line->ButtonCount(); ++i) pts.push_back(ToCanvas(line->ClientToScreen(line->BtnPoints()[size_t(i)])));
    Connection->SetInternalButtons(std::move(pts));
}

void TDiagramScene::SetZoom(int32_t Percent)
{
    // Limits come before the comparison: a request for 500 while at 400 changes nothing.
    Percent = std::clamp(Percent, 40, 400);
    if (Percent == fZoom) return;
    // Resizes still waiting belong to the old zoom and must be finished before the sizes are
    // rescaled.
    ApplyPendingResizes();
    const int32_t old = fZoom;
    fZoom = Percent;
    for (auto& [c, e] : fComponents) e.Object->RelativeZoom(old, Percent, true);
    for (auto& [c, line] : fConnections) {
        line->DuringZoom = true;
        line->RelativeZoom(old, Percent, true);
        line->DuringZoom = false;
        // The components have all been rescaled by now, so the line ends land on their new
        // connection points.
        line->UpdateConnectionPoints();
    }
    ApplyPendingResizes();
}

void TDiagramScene::ApplyPendingResizes()
{
    // Solids first: the lines follow their connection points.
    for (int32_t pass = 0; pass < 4; ++pass) {
        // Applying one resize can make another object wait for one, hence the repeated passes. The
        // loop stops at the first pass that finds nothing, and after four at the latest, so
        // objects that keep triggering each other cannot hang it.
        bool any = false;
        for (auto& [c, e] : fComponents)
            if (e.Object->AwaitingResize()) {
                e.Object->ApplyPendingResize();
                any = true;
            }
        for (auto& [c, line] : fConnections)
            if (line->AwaitingResize()) {
                line->ApplyPendingResize();
                any = true;
            }
        if (!any) break;
    }
}

QImage TDiagramScene::Render(int32_t Border)
{
    ApplyPendingResizes();
    // Source and target have the same size, so the drawing is not scaled. An empty scene with a
    // border of 10 gives a 20 by 20 image.
    const QRectF r = itemsBoundingRect().adjusted(-Border, -Border, Border, Border);
    QImage img(r.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so it is filled first. The background is held as the
    // colour value plus one, hence the subtraction.
    img.fill(ToQColor(BackgroundPlusOne() - 1));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    render(&p, QRectF(QPointF(0, 0), r.size()), r);
    return img;
}

}  // namespace kx
