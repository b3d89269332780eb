/*
 * Shows a site's diagram, or the overview of sites when the site id is 0, in a scrollable Qt view.
 * Requests to draw, erase, redraw or read back components and connections pass to a TDiagramScene,
 * which links each model element to its drawn object; ObjectOf follows that link and can yield
 * null. Zoom, scroll range and scene size depend on one another, so they change in a fixed order.
 * The same scene is also rendered to a bitmap, a vector picture and PNG bytes. In the overview,
 * site symbols carry miniatures fetched from the listener and kept in a map outside the view.
 */
#include "diagram/ui/GraphicalPresenterFrm.h"

#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramScene.h"
#include "diagram/ui/DiagramSymbols.h"
#include "diagram/ui/DrawLines.h"
#include "diagram/ui/SelectGraphicalArrangementFrm.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QBuffer>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>

namespace kx {

namespace {
// Falls back to a near-white canvas while no graphic data object exists.
int32_t CanvasColour() { return GraphicData() ? GraphicData()->GUIBackgroundColor() : RGBHex(0xFEFEFE); }
// Without a settings object the grid counts as shown.
bool GridShown() { return !GraphicalGlobalDefaultSettings() || GraphicalGlobalDefaultSettings()->ShowGrid(); }

// The site miniatures of the overview's symbols, by component (the scene keeps a
// pointer to the picture it draws).
std::map<const TGraphicalComponent*, std::unique_ptr<QImage>>& Miniatures()
{
    // One map serves every presenter. An entry has to outlive the icon that points to its image,
    // so erase it only once that icon has left the scene.
    static std::map<const TGraphicalComponent*, std::unique_ptr<QImage>> m;
    return m;
}
}  // namespace

// Darkens each colour channel to 30/32 of its value in integer arithmetic, with red in the lowest
// byte. A canvas of 0xFEFEFE gives 254 * 30 / 32 = 238 per channel, so the grid is 0xEEEEEE.
int32_t GridPenColor(int32_t CanvasColor)
{
    const int32_t r = CanvasColor & 0xFF, g = (CanvasColor >> 8) & 0xFF, b = (CanvasColor >> 16) & 0xFF;
    return (r * 30 / 32) | ((g * 30 / 32) << 8) | ((b * 30 / 32) << 16);
}

TGraphicalPresenterForm::TGraphicalPresenterForm(IGraphicalListener* Listener, uint32_t SiteId, bool ShowCompLabels,
                                                 bool ShowConLabels, int32_t StartZoom, QWidget* Parent)
    : QGraphicsView(Parent), TGraphicalPresenter(Listener, SiteId, ShowCompLabels, ShowConLabels, StartZoom),
      fScene(new TDiagramScene(this)), fCanvasColor(CanvasColour())
{
    setObjectName(SiteId == 0 ? QStringLiteral("GraphicalPresenterOverview")
                              : QStringLiteral("GraphicalPresenter%1").arg(SiteId));
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    setScene(fScene);
    setFocusPolicy(Qt::StrongFocus);
    // The hooks are set before any component or connection is registered here, so the first
    // objects made already pass through them.
    fScene->OnComponentObjectMade = [this](TGraphicalComponent* C, TSolidWithText* O) { HookComponentObject(C, O); };
    fScene->OnConnectionObjectMade = [this](TGraphicalConnection* C, TConnector* L) { HookConnectionObject(C, L); };
    fScene->SetZoom(fCurZoomInPercent);
    FitSceneRect();
    BuildActions();
    BuildMenus();
}

TGraphicalPresenterForm::~TGraphicalPresenterForm()
{
    // The components leave the scene while it still exists.
    DetachAll();
}

TSolidWithText* TGraphicalPresenterForm::ObjectOf(const TGraphicalComponent* Component) const
{
    return fScene->ObjectOf(Component);
}
TConnector* TGraphicalPresenterForm::ObjectOf(const TGraphicalConnection* Connection) const
{
    return fScene->ObjectOf(Connection);
}

// Sets the scrollable area with a margin of 100 and a minimum of 800 x 600. Objects reaching to x
// = 1200 give a width of 1300; objects ending at 500 still give 800. Pending resizes come first,
// otherwise outdated bounds would be measured.
void TGraphicalPresenterForm::FitSceneRect()
{
    fScene->ApplyPendingResizes();
    // The canvas starts at the origin and reaches past the drawn objects.
    const QRectF items = fScene->itemsBoundingRect();
    fScene->setSceneRect(QRectF(0, 0, std::max(items.right() + 100, 800.0), std::max(items.bottom() + 100, 600.0)));
}

void TGraphicalPresenterForm::DrawComponent(TGraphicalComponent* Component)
{
    // Registering comes first: the label setting and the miniature both need the drawn object, and
    // the scene size has to include it.
    fScene->RegisterComponent(Component);
    if (TSolidWithText* o = ObjectOf(Component)) o->SetAttributeStringVisible(fShowComponentLabels);
    SiteMiniature(Component);
    FitSceneRect();
}

void TGraphicalPresenterForm::EraseComponent(TGraphicalComponent* Component)
{
    // The symbol leaves the scene before its miniature is freed, because the icon draws through a
    // plain pointer to that image.
    fScene->UnRegisterComponent(Component, false);
    Miniatures().erase(Component);
}

void TGraphicalPresenterForm::RedrawDrawnComponent(TGraphicalComponent* Component, bool FullRedraw)
{
    fScene->RedrawComponent(Component, FullRedraw);
    // A partial redraw keeps the present miniature; asking the listener for a new picture is left
    // to full redraws.
    if (FullRedraw) SiteMiniature(Component);
    viewport()->update();
}

void TGraphicalPresenterForm::ReadBackDrawnComponent(TGraphicalComponent* Component)
{
    fScene->ReadBackComponent(Component);
}

void TGraphicalPresenterForm::DrawConnection(TGraphicalConnection* Connection)
{
    fScene->RegisterConnection(Connection);
    if (TConnector* l = ObjectOf(Connection)) {
        l->SetStartTextVisible(fShowConnectionLabels);
        l->SetEndTextVisible(fShowConnectionLabels);
        // Lines lie behind every symbol.
        l->setZValue(-1);
    }
}

void TGraphicalPresenterForm::EraseConnection(TGraphicalConnection* Connection)
{
    fScene->UnRegisterConnection(Connection, false);
}

void TGraphicalPresenterForm::RedrawDrawnConnection(TGraphicalConnection* Connection)
{
    fScene->RedrawConnection(Connection);
    viewport()->update();
}

void TGraphicalPresenterForm::ReadBackDrawnConnection(TGraphicalConnection* Connection)
{
    fScene->ReadBackConnection(Connection);
}

// Passes both label flags on to the objects already drawn. Objects drawn later pick the flags up
// in DrawComponent and DrawConnection.
void TGraphicalPresenterForm::LabelsChanged()
{
    for (TGraphicalConnection* c : fConnectionList)
        if (TConnector* l = ObjectOf(c)) {
            l->SetStartTextVisible(fShowConnectionLabels);
            l->SetEndTextVisible(fShowConnectionLabels);
        }
    for (TGraphicalComponent* c : fComponentList)
        if (TSolidWithText* o = ObjectOf(c)) o->SetAttributeStringVisible(fShowComponentLabels);
    viewport()->update();
}

void TGraphicalPresenterForm::BackgroundImageChanged() { viewport()->update(); }

// Accepts 40 to 400 percent; outside that range it returns false and changes nothing. The scroll
// position is scaled with the zoom: going from 100 to 150, a scroll value of 200 becomes 300.
bool TGraphicalPresenterForm::SetZoom(int32_t Percent)
{
    const int32_t old = fCurZoomInPercent;
    if (Percent < 40 || Percent > 400) return false;
    const double ratio = double(Percent) / old;
    // Both targets are worked out before the scene changes, since a new scene size can move the
    // scroll bars.
    const int32_t h = int32_t(Round(ratio * horizontalScrollBar()->value()));
    const int32_t v = int32_t(Round(ratio * verticalScrollBar()->value()));
    setUpdatesEnabled(false);
    TGraphicalPresenter::SetZoom(Percent);
    fScene->SetZoom(Percent);
    // The symbols stand where their stored places (at 100 %) put them at this zoom, so
    // that rounding at one zoom does not carry over to the next.
    for (TGraphicalComponent* c : fComponentList) fScene->RedrawComponent(c, false);
    FitSceneRect();
    setUpdatesEnabled(true);
    // Only now do the scroll bars have the range of the new scene size. Set earlier, a larger
    // value would be cut to the old maximum.
    verticalScrollBar()->setValue(v);
    horizontalScrollBar()->setValue(h);
    viewport()->update();
    return true;
}

// Fits the area from the canvas origin to the farthest right and bottom edges, so empty space at
// the left and top counts too. With a viewport of 800 x 600 and objects reaching 1000 x 500, the
// factors are 0.8 and 1.2; the smaller wins and a zoom of 100 becomes 80.
void TGraphicalPresenterForm::ZoomToFitComponentsInWindow()
{
    fScene->ApplyPendingResizes();
    int32_t right = -100000, bottom = -100000;
    bool any = false;
    for (QGraphicsItem* i : fScene->items())
        if (auto* o = dynamic_cast<TDrawObject*>(i)) {
            any = true;
            // QRect::right() is the last pixel inside the rectangle, hence the 1 added to get the
            // edge.
            right = std::max(right, o->BoundsRect().right() + 1);
            bottom = std::max(bottom, o->BoundsRect().bottom() + 1);
        }
    if (!any || right <= 0 || bottom <= 0) return;
    const double factor = std::min(double(viewport()->width()) / right, double(viewport()->height()) / bottom);
    // Clamped because SetZoom refuses values out of range: a result of 30 zooms to 40 instead of
    // doing nothing.
    SetZoom(std::clamp(int32_t(Round(fCurZoomInPercent * factor)), 40, 400));
}

void TGraphicalPresenterForm::ClearAllObjectFocuses()
{
    for (QGraphicsItem* i : fScene->items())
        if (auto* o = dynamic_cast<TDrawObject*>(i)) o->SetFocused(false);
}

// Measures from the top of the button down to the lowest point of the object's bounds, and never
// returns less than the base class's height. With bounds starting at 90 and 80 high and a button
// top at 100, the object needs 70; a base height of 50 is raised to that.
int32_t TGraphicalPresenterForm::DrawnHeight(const TGraphicalComponent& Component) const
{
    const int32_t symbol = TGraphicalPresenter::DrawnHeight(Component);
    TSolidWithText* o = ObjectOf(&Component);
    if (!o) return symbol;
    o->ApplyPendingResize();
    const QRect bounds = o->BoundsRect();
    return std::max(symbol, bounds.top() + bounds.height() - o->BtnTopLeft().y());
}

bool TGraphicalPresenterForm::IsFocused(const TGraphicalComponent* Component) const
{
    const TSolidWithText* o = ObjectOf(Component);
    return o && o->Focused();
}

int32_t TGraphicalPresenterForm::GetNumberOfFocusedComponents() const
{
    return int32_t(std::count_if(fComponentList.begin(), fComponentList.end(),
                                 [this](const TGraphicalComponent* c) { return IsFocused(c); }));
}

// Scrolls to the origin and remembers the position for AfterSave. There is room for one position
// only, so the calls must come in pairs: a second BeforeSave in a row would store the zeros set
// here.
void TGraphicalPresenterForm::BeforeSave()
{
    fOldHorsPos = horizontalScrollBar()->value();
    fOldVertPos = verticalScrollBar()->value();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TGraphicalPresenterForm::AfterSave()
{
    horizontalScrollBar()->setValue(fOldHorsPos);
    verticalScrollBar()->setValue(fOldVertPos);
}

int32_t TGraphicalPresenterForm::BackgroundColor() const { return fCanvasColor; }

// The argument is ignored; the colour is read afresh from CanvasColour. The listener is told on
// each call, even if the colour stayed the same.
void TGraphicalPresenterForm::SetBackgroundColor(int32_t)
{
    fCanvasColor = CanvasColour();
    viewport()->update();
    if (fListener) fListener->BackgroundColorChanged(fSiteId, fCanvasColor);
}

void TGraphicalPresenterForm::drawBackground(QPainter* P, const QRectF& Rect)
{
    // A changed skin reaches the diagram at its next paint.
    if (CanvasColour() != fCanvasColor) SetBackgroundColor(CanvasColour());
    P->fillRect(Rect, ToQColor(fCanvasColor));
    // The grid covers the canvas and whatever of the window lies beyond it: a window
    // larger than the drawn objects' area shows grid up to its edges.
    const QRectF area = sceneRect().united(QRectF(QPointF(0, 0), Rect.bottomRight()));
    // The size test also protects the divisions below from a grid size of zero.
    if (GridShown() && fGridSize > 0) {
        P->save();
        P->setRenderHint(QPainter::Antialiasing, false);
        // Pen width 0 is Qt's cosmetic pen, one pixel wide under any transform.
        P->setPen(QPen(ToQColor(GridPenColor(fCanvasColor)), 0));
        // The upper bound is included: a width of 800 with a grid of 50 draws 17 lines, from 0 to
        // 800.
        for (int32_t k = 0; k <= int32_t(area.width()) / fGridSize; ++k)
            P->drawLine(QLineF(k * fGridSize, 0, k * fGridSize, area.height()));
        for (int32_t k = 0; k <= int32_t(area.height()) / fGridSize; ++k)
            P->drawLine(QLineF(0, k * fGridSize, area.width(), k * fGridSize));
        P->restore();
    }
    if (!fBackgroundImage.isNull())
        P->drawImage(QRectF(0, 0, std::floor(fBackgroundImage.width() * fCurZoomInPercent / 100.0),
                            std::floor(fBackgroundImage.height() * fCurZoomInPercent / 100.0)),
                     fBackgroundImage);
}

// Stacks connections by colour so that lines of one colour lie together, in the order in which the
// colours first appear in the list. Heights climb from -1000 in steps of 0.001, which keeps them
// below the -1 that DrawConnection gives; a line drawn afterwards lies above these until the next
// call.
void TGraphicalPresenterForm::ReArrengeConnectionZOrder()
{
    std::vector<int32_t> colours;
    for (TGraphicalConnection* c : fConnectionList)
        if (std::find(colours.begin(), colours.end(), c->Color()) == colours.end()) colours.push_back(c->Color());
    double z = -1000;
    for (int32_t colour : colours)
        for (TGraphicalConnection* c : fConnectionList)
            if (c->Color() == colour)
                if (TConnector* l = ObjectOf(c)) l->setZValue(z += 0.001);
}

// Encloses all top-level drawn objects and returns false, leaving R untouched, when there are
// none. With ButtonsOfText, a symbol counts with its button rectangle alone, without the rest of
// its bounds.
bool TGraphicalPresenterForm::ObjectBounds(bool ButtonsOfText, QRect& R)
{
    fScene->ApplyPendingResizes();
    int32_t left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
    for (QGraphicsItem* i : fScene->items()) {
        auto* o = dynamic_cast<TDrawObject*>(i);
        // Child items are left out; only objects standing directly in the scene set the bounds.
        if (!o || i->parentItem()) continue;
        QRect b = o->BoundsRect();
        if (ButtonsOfText)
            if (auto* t = dynamic_cast<TSolidWithText*>(o)) b = QRect(t->BtnTopLeft(), t->BtnBottomRight());
        left = std::min(left, b.left());
        top = std::min(top, b.top());
        right = std::max(right, b.left() + b.width());
        bottom = std::max(bottom, b.top() + b.height());
    }
    if (right == 0 || bottom == 0) return false;
    // The sums above are exclusive edges while QRect corners are inclusive. An object at 10 with a
    // width of 50 gives right = 60 and a corner at 59, which is 50 wide again.
    R = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return true;
}

// Renders the scene at one pixel per scene unit, cropped to the objects; a null image means
// nothing is drawn. Rendering a scene does not call the view's drawBackground, so canvas colour
// and background picture are painted here first.
QImage TGraphicalPresenterForm::GetAsBitmap()
{
    QRect r;
    if (!ObjectBounds(false, r)) return QImage();
    QImage img(r.width(), r.height(), QImage::Format_ARGB32_Premultiplied);
    img.fill(ToQColor(fCanvasColor));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The background picture at its own size, not at the zoom.
    if (!fBackgroundImage.isNull())
        p.drawImage(QRect(-r.left(), -r.top(), fBackgroundImage.width(), fBackgroundImage.height()), fBackgroundImage);
    const QBrush keep = fScene->backgroundBrush();
    // A scene brush would be painted over the colour and picture just laid down, so it is taken
    // off for the render and put back afterwards.
    fScene->setBackgroundBrush(Qt::NoBrush);
    fScene->render(&p, QRectF(0, 0, r.width(), r.height()), QRectF(r));
    fScene->setBackgroundBrush(keep);
    return img;
}

QPicture TGraphicalPresenterForm::GetAsMetaFile()
{
    QPicture pic;
    QRect r;
    if (!ObjectBounds(true, r)) return pic;
    // Without labels and icons: the vector picture carries the shapes and lines.
    std::vector<std::pair<TConnector*, std::pair<bool, bool>>> texts;
    for (QGraphicsItem* i : fScene->items()) {
        if (auto* t = dynamic_cast<TSolidWithText*>(i)) t->SkipStringsNextDraw = true;
        if (auto* icon = dynamic_cast<TV5BaseIcon*>(i)) icon->SkipIconNextDraw = true;
        if (auto* l = dynamic_cast<TConnector*>(i)) {
            texts.push_back({l, {l->StartTextVisible(), l->EndTextVisible()}});
            l->SetStartTextVisible(false);
            l->SetEndTextVisible(false);
        }
        if (auto* o = dynamic_cast<TDrawObject*>(i)) o->UpdateNeeded();
    }
    {
        // The inner block ends the painter, and with it the recording, before the picture is used
        // further.
        QPainter p(&pic);
        p.setRenderHint(QPainter::Antialiasing);
        fScene->render(&p, QRectF(0, 0, r.width(), r.height()), QRectF(r));
    }
    // Set explicitly so that the picture has the size of the measured area, not of whatever was
    // recorded.
    pic.setBoundingRect(QRect(0, 0, r.width(), r.height()));
    for (auto& [l, vis] : texts) {
        l->SetStartTextVisible(vis.first);
        l->SetEndTextVisible(vis.first);
    }
    // Clears the skip flags on every object, including any the render did not reach, so that the
    // next paint on screen shows texts and icons.
    for (QGraphicsItem* i : fScene->items()) {
        if (auto* t = dynamic_cast<TSolidWithText*>(i)) t->SkipStringsNextDraw = false;
        if (auto* icon = dynamic_cast<TV5BaseIcon*>(i)) icon->SkipIconNextDraw = false;
        if (auto* o = dynamic_cast<TDrawObject*>(i)) o->UpdateNeeded();
    }
    return pic;
}

QByteArray TGraphicalPresenterForm::GetAsPNG()
{
    const QImage img = GetAsBitmap();
    QByteArray out;
    if (img.isNull()) return out;
    // The same pixels give the same bytes (a null last bitmap equals no drawn one).
    if (img == fPngOf) return fPng;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "PNG")) {
        axsShowMessage(QStringLiteral("System ran out of resources and could not create site image for site, please "
                                      "limit number of components used in project, or instances of Kalorimax opened"));
        return out;
    }
    // Image and bytes change together and only after a successful save, so a failure leaves the
    // previous pair valid.
    fPngOf = img;
    fPng = out;
    return out;
}

// Gives a site symbol of the overview its picture. Every other view, component type or missing
// link returns early, and a null picture from the listener leaves the earlier miniature in place.
void TGraphicalPresenterForm::SiteMiniature(TGraphicalComponent* Component)
{
    if (fSiteId != 0 || Component->UnitType() != gutSite || !Component->Data() || !fListener) return;
    auto* icon = dynamic_cast<TV5BaseIcon*>(ObjectOf(Component));
    if (!icon) return;
    QImage pic = fListener->SitePicture(Component->Data()->UniqueID());
    if (pic.isNull()) return;
    auto& slot = Miniatures()[Component];
    // The assignment frees the old image, which the icon still points to until SetPicture runs.
    // Keep the two steps together, with nothing that paints in between.
    slot = std::make_unique<QImage>(std::move(pic));
    icon->SetPicture(slot.get());
    icon->UpdateNeeded();
}

void TGraphicalPresenterForm::UpdatePicConsumers()
{
    // Many changes in a row ask once: the miniatures are drawn when the events run.
    if (fPicRefreshPending) return;
    fPicRefreshPending = true;
    // With this view as the timer's context, Qt drops the call if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { RefreshPicConsumersNow(); });
}

void TGraphicalPresenterForm::RefreshPicConsumersNow()
{
    // Cleared before the work starts, so a request arriving while pictures are fetched schedules
    // another round and is not lost.
    fPicRefreshPending = false;
    for (TGraphicalComponent* c : fComponentList) SiteMiniature(c);
    viewport()->update();
}

}  // namespace kx
