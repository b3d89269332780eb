// The diagram symbols and bus bars, the mouse on a scene in a view, and a stored
// diagram built on a scene and saved back unchanged.
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramScene.h"
#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"
#include "tests/diagram/SceneFixture.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsView>

#include <gtest/gtest.h>

namespace kx {
namespace {

using Symbols = test::StartedScene;

// Pins the numbering of a horizontal bus: a bar of 300 pixels carries 2400 points, eight indexes
// for each pixel of length. The candidates asked for here are the first two of each group of
// eight, hence 600 of them, running 0, 1, 8, 9 and so on up to 8 * 299 = 2392 and 2393.
TEST_F(Symbols, BusPointsAndThickness)
{
    auto* bus = Add<TConnectionBus>();
    bus->SetButtonPoints({0, 100}, {300, 100});
    bus->CalcConnectionPoints();
    ASSERT_TRUE(bus->IsHorizontal());
    // The bar lies 5 pixels to either side of the line between its buttons, which makes it 10
    // thick.
    EXPECT_EQ(bus->BarRect(), QRect(bus->GetButtonFromIdx(0) - QPoint(0, 5), QSize(300, 10)));
    ASSERT_EQ(bus->NumberOfConnectionPoints(), 2400);
    std::vector<int32_t> candidates;
    bus->GetCandidateConnectionIndexes(candidates, 0);
    ASSERT_EQ(candidates.size(), 600u);
    EXPECT_EQ(candidates[0], 0);
    EXPECT_EQ(candidates[1], 1);
    EXPECT_EQ(candidates[2], 8);
    EXPECT_EQ(candidates[3], 9);
    EXPECT_EQ(candidates[598], 2392);
    EXPECT_EQ(candidates[599], 2393);
    // Odd points on the top edge, even ones on the bottom, both ends reached.
    EXPECT_EQ(bus->GetConnectionHeading(1), qcTop);
    EXPECT_EQ(bus->GetConnectionHeading(2), qcBottom);
    const QRect r = bus->BarRect();
    EXPECT_EQ(bus->ConnectionPoints()[1], r.topLeft());
    // 2398 is 8 * 299 + 6, so it belongs to the last group. Being even it sits on the bottom edge,
    // 10 below the top, at the last pixel column.
    EXPECT_EQ(bus->ConnectionPoints()[2398], QPoint(r.left() + 299, r.top() + 10));
    bus->SetZoomInPercent(50);
    // Half of the 5 at full size is 2.5, and the whole number expected is 2.
    EXPECT_EQ(bus->BusThickness(), 2);
    EXPECT_EQ(bus->VerticalSideMargin(), 19);
    EXPECT_TRUE(bus->IsContinuousConnectionSurface());
}

// The second button is dropped left of and above the first, negative on both axes. The bar of 200
// then stands vertical with its second button 20 below the first, so it is neither turned upside
// down nor reduced to nothing.
TEST_F(Symbols, ABusDraggedBackwardsTurnsVerticalAndKeepsItsLength)
{
    auto* bus = Add<TConnectionBus>();
    bus->SetButtonPoints({100, 100}, {300, 100});
    const QPoint start = bus->GetButtonFromIdx(0);
    bus->PlaceButton(1, start - QPoint(50, 30));
    EXPECT_FALSE(bus->IsHorizontal());
    EXPECT_EQ(bus->GetButtonFromIdx(1), start + QPoint(0, 20));
}

// Drags the second button of a 60 by 60 symbol to an offset from the first. With (80, 30) the
// square takes 80 for both sides while the rectangle takes the offset as it is. With 5 or -20 on
// one axis the drag is not taken over at all and both keep 60 by 60, even though the other axis
// was large enough.
TEST_F(Symbols, SquaresKeepEqualSides)
{
    const struct {
        bool Rectangle;
        int Dx, Dy;
        QSize Size;
    } cases[] = {{false, 80, 30, {80, 80}}, {true, 80, 30, {80, 30}}, {false, 5, 30, {60, 60}}, {true, -20, 30, {60, 60}}};
    for (const auto& c : cases) {
        // The cast makes the conditional yield the common base pointer for both shapes.
        TV5BaseIcon* s = c.Rectangle ? static_cast<TV5BaseIcon*>(Add<TV5Rectangle>()) : Add<TV5Square>();
        s->SetButtonPoints({100, 100}, {160, 160});
        s->PlaceButton(1, s->GetButtonFromIdx(0) + QPoint(c.Dx, c.Dy));
        s->RecalcBounds();
        // A QRect made from two points counts both corners, so its size is one more than their
        // distance: (100, 100) to (180, 180) gives 81, and taking off 1 leaves the 80 of the
        // table.
        EXPECT_EQ(QRect(s->BtnTopLeft(), s->BtnBottomRight()).size() - QSize(1, 1), c.Size)
            << c.Rectangle << " " << c.Dx;
    }
}

TEST_F(Symbols, ShapesAndTheirPoints)
{
    const struct {
        TGraphicalShapes Shape;
        const char* Class;
    } map[] = {{gsKXV5Square, "TV5Square"}, {gsKXV5Circle, "TV5Circle"}, {gsKXV5Rectangle, "TV5Rectangle"},
               {gsKXV5Ellipse, "TV5Ellipse"}, {gsConnectionBus, "TConnectionBus"}};
    for (const auto& m : map) {
        EXPECT_EQ(ShapeToDrawObjectClass(m.Shape).ClassName, m.Class);
        // Create() hands out a new object that the caller has to delete, hence the unique_ptr.
        std::unique_ptr<TSolidWithText> o(ShapeToDrawObjectClass(m.Shape).Create());
        EXPECT_EQ(o->ClassName(), m.Class);
    }
    // gsKXV5Default has no class of its own to check; it must lead to the same class as the
    // default shape held by the graphic data.
    EXPECT_EQ(ShapeToDrawObjectClass(gsKXV5Default).ClassName,
              ShapeToDrawObjectClass(GraphicData()->DefaultKXV5Shape()).ClassName);
    auto* c = Add<TV5Circle>();
    c->SetButtonPoints({0, 0}, {100, 100});
    c->CalcConnectionPoints();
    const QRect r = c->GetShapeRect();
    // Points 2 and 12 are the top and bottom middle of the circle, half a turn apart.
    EXPECT_EQ(c->ConnectionPoints()[2], QPoint(r.left() + r.width() / 2, r.top()));
    EXPECT_EQ(c->ConnectionPoints()[12], QPoint(r.left() + r.width() / 2, r.top() + r.height()));
    EXPECT_EQ(c->GetConnectionHeading(20), qcTop);
    EXPECT_DOUBLE_EQ(c->IconMargins(), 0.05);
    // Called for its side effect: drawing the circle changes the margins from 0.05 to 0.15, so the
    // two checks cannot swap places with this line.
    c->Bitmap();
    EXPECT_DOUBLE_EQ(c->IconMargins(), 0.15);
    // A square's points run clockwise from its top left.
    auto* s = Add<TV5Square>();
    s->SetButtonPoints({0, 0}, {120, 120});
    s->CalcConnectionPoints();
    const QRect q = s->GetShapeRect();
    EXPECT_EQ(s->ConnectionPoints()[0], QPoint(q.left() + 19, q.top()));
    // The offset comes to 116 - 19 - 77 = 20, so point 19 lies on the left edge a little below the
    // corner, close to where point 0 began the round on the top edge.
    EXPECT_EQ(s->ConnectionPoints()[19], QPoint(q.left(), q.top() + 116 - 19 - 77));
}

// Darkening takes 40 from each channel where all have it to give: 0x69 becomes 0x41 and 0xFF
// becomes 0xD7. Pure red loses 120, from 0xFF to 0x87, which is the share of all three channels
// taken from the only one that has any. Black stays black.
TEST_F(Symbols, DotColours)
{
    const struct {
        int32_t Rgb, Dark;
    } cases[] = {{0x699C36, 0x41740E}, {0xFF0000, 0x870000}, {0x000000, 0x000000}, {0xFFFFFF, 0xD7D7D7}};
    for (const auto& c : cases) EXPECT_EQ(DarkenDotColor(RGBHex(c.Rgb)), RGBHex(c.Dark)) << std::hex << c.Rgb;
}

// The frame lies outside the shape rectangle, so the samples are taken to the left of it. Five
// pixels out tells the two drawings apart: it is inside the wide frame of the drawing without icon
// and transparent beyond the narrow frame of the next one.
TEST_F(Symbols, ASiteFrameAndTheOneDrawingWithoutIcon)
{
    auto* site = Add<TV5Square>();
    site->SetColor(RGBHex(0x0000FF));
    site->SetDrawAsSite(true);
    site->SetButtonPoints({20, 20}, {120, 120});
    const QRect r = site->GetShapeRect();
    // Asks for the bitmap anew on each call, so that the first sample after UpdateNeeded() sees
    // the fresh drawing.
    auto colourAt = [&](int dx) { return site->Bitmap().pixelColor(r.left() - dx, r.center().y()); };
    // Holds for one drawing only. The first sample below uses it up, and the second UpdateNeeded()
    // then brings the ordinary drawing back.
    site->SkipIconNextDraw = true;
    site->UpdateNeeded();
    EXPECT_EQ(colourAt(5), QColor(Qt::blue));  // inside the 7-pixel frame
    site->UpdateNeeded();
    EXPECT_FALSE(site->SkipIconNextDraw);
    EXPECT_EQ(colourAt(5).alpha(), 0);  // beyond the 3-pixel frame
    EXPECT_EQ(colourAt(1), QColor(Qt::blue));
}

// A symbol shows a dot in each awaited input colour at the connection point that a line of that
// colour would take next. Once a red line ends at the symbol, the red dot is gone from that place.
TEST_F(Symbols, InputDotsUntilALineOfTheirColourArrives)
{
    const int32_t red = RGBHex(0xFF0000);
    auto* s = Add<TV5Square>();
    s->SetColor(RGBHex(0x699C36));
    s->SetButtonPoints({200, 0}, {300, 100});
    s->CalcConnectionPoints();
    s->InputDotColors = {red};
    // Looked up before the line exists, because the next free point is the one the dot marks now;
    // the same position is sampled again after connecting.
    const QPoint dot = s->ConnectionPoints()[size_t(s->GetNextAvailableConnectionIndex(qcLeft, red))];
    s->UpdateNeeded();
    EXPECT_EQ(s->Bitmap().pixelColor(dot), QColor(Qt::red));
    auto* from = Add<TV5Circle>();
    from->SetButtonPoints({0, 0}, {100, 100});
    auto* l = Add<TV5StraightLine>();
    // The colour is set before the line is connected, so the symbol meets it as a red line from
    // the start.
    l->SetColor(red);
    l->SetConnection1(from);
    l->SetConnection2(s);
    s->UpdateNeeded();
    EXPECT_NE(s->Bitmap().pixelColor(dot), QColor(Qt::red));
}

// The marker belongs to the symbol at the start of the restricted line. Over the marker the hint
// names the restriction, elsewhere it is the symbol's own text.
TEST_F(Symbols, TheHintOfARestrictionMarker)
{
    auto* s = Add<TV5Square>();
    s->SetStrings({"Boiler"});
    s->SetButtonPoints({0, 0}, {100, 100});
    auto* d = Add<TV5Circle>(300, 0);
    d->SetButtonPoints({300, 0}, {400, 100});
    auto* l = Add<TV5StraightLine>();
    l->ConnectToConnectionPoints = true;
    l->ConnectionConditions.Include(ccNoStorage);
    l->SetConnection1(s);
    l->SetConnection2(d);
    s->UpdateNeeded();
    // Drawing the symbol comes before reading the list of restriction markers, whose positions the
    // checks below depend on.
    s->Bitmap();
    ASSERT_EQ(s->RestrictedConnectionList().size(), 1u);
    const QPoint at = s->RestrictedConnectionList()[0].Position;
    // Nine pixels to the right of the marker's position still hits it, ten no longer does.
    EXPECT_EQ(s->HintAt(at + QPoint(9, 0)), ConnectionConditionHint(ccNoStorage).replace("%s", "Production"));
    EXPECT_EQ(s->HintAt(at + QPoint(10, 0)), "Boiler");
}

// ---- the mouse on a scene in a view --------------------------------------------------

class SceneInView : public test::StartedScene {
protected:
    // Prepares a view in which scene points can be clicked directly. The base class has to run
    // first because it provides the scene. The fixed scene rectangle, the top left alignment and a
    // view slightly larger than the scene keep it from being centred or scrolled.
    void SetUp() override
    {
        StartedScene::SetUp();
        Scene->setSceneRect(0, 0, 800, 600);
        View = std::make_unique<QGraphicsView>(Scene.get());
        View->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        View->resize(820, 620);
        View->show();
        // Mouse events need a window that is really on screen. If it does not appear, this fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View.get()));
    }
    // The view goes before the base class takes down the scene, to which it only holds a plain
    // pointer.
    void TearDown() override
    {
        View.reset();
        StartedScene::TearDown();
    }
    QPoint At(QPoint scenePt) { return View->mapFromScene(scenePt); }
    // A graphics view takes its mouse events through the viewport, so they are sent there and the
    // positions are in viewport coordinates.
    QWidget* Port() { return View->viewport(); }
    void Press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(Port(), Qt::LeftButton, m, At(p)); }
    void Move(QPoint p) { QTest::mouseMove(Port(), At(p)); }
    void Release(QPoint p) { QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(p)); }
    std::unique_ptr<QGraphicsView> View;
};

// A press on an unfocused symbol only gives it the focus, so the drag of 10 pixels leaves it in
// place. A click with Shift takes the focus away again, and only a second press on the focused
// symbol can start a move.
TEST_F(SceneInView, ShiftClickAndTheDragThreshold)
{
    auto* s = Add<TV5Square>();
    s->SetColor(RGBHex(0x699C36));
    s->SetButtonPoints({100, 100}, {200, 200});
    s->ApplyPendingResize();
    const QPoint mid(150, 150);
    Press(mid);  // the first click only focuses
    Move(mid + QPoint(10, 10));
    Release(mid + QPoint(10, 10));
    EXPECT_TRUE(s->Focused());
    EXPECT_EQ(s->BtnTopLeft(), QPoint(100, 100));
    Press(mid, Qt::ShiftModifier);
    Release(mid);
    EXPECT_FALSE(s->Focused());
    Press(mid);
    Release(mid);
    ASSERT_TRUE(s->Focused());
    Press(mid);
    Move(mid + QPoint(2, 2));
    EXPECT_EQ(s->BtnTopLeft(), QPoint(100, 100));
    // An offset of 2 on both axes was not enough to move; 3 is. The symbol follows by 3 in x only,
    // and the 1 in y is still ignored.
    Move(mid + QPoint(3, 1));
    EXPECT_EQ(s->BtnTopLeft(), QPoint(103, 100));
    Release(mid + QPoint(3, 1));
    EXPECT_FALSE(s->Moving());
}

// The same button rules as in the tests above, this time reached through mouse events. Each object
// is clicked once for the focus before one of its buttons can be dragged.
TEST_F(SceneInView, DraggingButtons)
{
    auto* bus = Add<TConnectionBus>();
    bus->SetColor(RGBHex(0x0000FF));
    bus->SetButtonPoints({400, 300}, {600, 300});
    bus->ApplyPendingResize();
    ASSERT_TRUE(bus->IsHorizontal());
    // Turns a button's position inside its object into a scene point for Press and Move. It is
    // only right once pending sizes have been applied, as the bounds may still change until then.
    auto button = [](TDrawObject* o, int i) { return o->ClientToScreen(o->GetButtonFromIdx(i)); };
    const QPoint end = button(bus, 1);
    Press(end);
    Release(end);
    ASSERT_TRUE(bus->Focused());
    Press(end);
    // This is 100 left of and above the first button, so the bar turns vertical and ends 20 below
    // it, as when the button is placed directly.
    Move(QPoint(300, 200));
    Release(QPoint(300, 200));
    bus->ApplyPendingResize();
    EXPECT_FALSE(bus->IsHorizontal());
    EXPECT_EQ(bus->BtnBottomRight() - bus->BtnTopLeft(), QPoint(0, 20));
    EXPECT_EQ(bus->BarRect().width(), 2 * bus->BusThickness());

    auto* sq = Add<TV5Square>();
    sq->SetColor(RGBHex(0x699C36));
    sq->SetButtonPoints({100, 100}, {160, 160});
    sq->SetStretch(true);  // as the diagram sets up its symbols: the buttons can be grabbed
    sq->ApplyPendingResize();
    Press(QPoint(130, 130));
    Release(QPoint(130, 130));
    ASSERT_TRUE(sq->Focused());
    const QPoint corner = button(sq, 1);
    Press(corner);
    Move(corner + QPoint(30, 10));
    Release(corner + QPoint(30, 10));
    sq->ApplyPendingResize();
    EXPECT_EQ(sq->BtnTopLeft(), QPoint(100, 100));
    // The corner was moved by (30, 10) from 160, and the square takes the 30 for both sides: 60 +
    // 30 = 90, which ends at 190.
    EXPECT_EQ(sq->BtnBottomRight(), QPoint(190, 190));
}

// ---- a stored diagram ----------------------------------------------------------------

QString FixturePath() { return test::DataFile(QStringLiteral("diagram/scene_fixture.kxo")); }

// The components first, then the connections, each as a root object; a connection's
// name holds the positions of its two components.
struct TStoredDiagram {
    // The position in this vector is a component's identity in the stored form. The components are
    // declared before the connections so that they are destroyed after them, since the connections
    // point at them without owning them.
    std::vector<std::unique_ptr<TGraphicalComponent>> Components;
    std::vector<std::unique_ptr<TGraphicalConnection>> Connections;

    // Writes both counts, the components as C0, C1 and so on, then the connections. A line from
    // component 4 to component 2 is named L4_2, which is all that Load has to join it up again.
    QByteArray Save()
    {
        TMemoryStream s;
        TWriter w(s);
        w.WriteInteger(int64_t(Components.size()));
        w.WriteInteger(int64_t(Connections.size()));
        for (size_t i = 0; i < Components.size(); ++i) w.WriteRootComponent(*Components[i], QStringLiteral("C%1").arg(i));
        for (const auto& c : Connections) {
            auto index = [&](const TGraphicalComponent* g) {
                for (size_t i = 0; i < Components.size(); ++i)
                    if (Components[i].get() == g) return int(i);
                // An end that is not among the components is written as -1. Load cannot resolve
                // such a name: the range check in at() throws.
                return -1;
            };
            w.WriteRootComponent(*c, QStringLiteral("L%1_%2").arg(index(c->StartComponent())).arg(index(c->EndComponent())));
        }
        // This copies the bytes out, as the stream's memory ends with this function.
        return QByteArray(static_cast<const char*>(s.Memory()), qsizetype(s.Size()));
    }
    // Appends to both vectors, while the positions in the names count from the start of
    // Components, so it is meant for an empty diagram.
    void Load(const QByteArray& Bytes)
    {
        TMemoryStream s;
        s.WriteBuffer(Bytes.constData(), Bytes.size());
        // Writing left the position at the end of the stream; reading has to begin at the front.
        s.SetPosition(0);
        TReader r(s);
        const int32_t nc = r.ReadInteger(), nl = r.ReadInteger();
        for (int32_t i = 0; i < nc; ++i) {
            Components.push_back(std::make_unique<TGraphicalComponent>());
            r.ReadRootComponent(*Components.back());
        }
        for (int32_t i = 0; i < nl; ++i) {
            auto c = std::make_unique<TGraphicalConnection>();
            // The name comes back from the reader. Without its leading letter, L4_2 splits into 4
            // and 2, the start and the end component.
            const QStringList ends = r.ReadRootComponent(*c).mid(1).split('_');
            c->SetStartComponent(Components.at(size_t(ends.at(0).toInt())).get());
            c->SetEndComponent(Components.at(size_t(ends.at(1).toInt())).get());
            Connections.push_back(std::move(c));
        }
    }
    // Components go in first so that the drawing objects a connection has to attach to are there
    // when it is added. The scene gets plain pointers, so the diagram has to outlive it.
    void Show(TDiagramScene& Scene)
    {
        for (auto& c : Components) Scene.AddComponent(c.get());
        for (auto& c : Connections) Scene.AddConnection(c.get());
        Scene.ApplyPendingResizes();
    }
};

// Writes the fixture anew from the diagram below ("KX_WRITE_SCENE_FIXTURE=1").
TEST_F(Symbols, MakeSceneFixtureWhenAsked)
{
    // An unset and an empty variable both count as not asked, so an ordinary run leaves the stored
    // file alone.
    if (qEnvironmentVariableIsEmpty("KX_WRITE_SCENE_FIXTURE")) GTEST_SKIP() << "only on demand";
    TStoredDiagram d;
    const struct {
        TGraphicalShapes Shape;
        QRect Rect;
    } parts[] = {{gsKXV5Square, {40, 40, 100, 100}},   {gsKXV5Circle, {40, 260, 100, 100}},
                 {gsKXV5Rectangle, {420, 60, 140, 80}}, {gsKXV5Ellipse, {420, 280, 140, 70}},
                 {gsConnectionBus, {260, 20, 0, 380}}};
    for (const auto& p : parts) {
        d.Components.push_back(std::make_unique<TGraphicalComponent>());
        TGraphicalComponent& c = *d.Components.back();
        c.SetShape(p.Shape);
        c.SetIconDetails({icatConvUnit, 1, QString()});
        TComponentButtonData b;
        b.TopLeft = p.Rect.topLeft();
        b.BottomRight = p.Rect.topLeft() + QPoint(p.Rect.width(), p.Rect.height());
        c.SetButtonData(b);
    }
    auto connect = [&](int from, int to, TGraphicalConnectionTypes type, int n) {
        auto c = std::make_unique<TGraphicalConnection>();
        c->SetConnectionType(type);
        c->SetStartComponent(d.Components[size_t(from)].get());
        c->SetEndComponent(d.Components[size_t(to)].get());
        // The inner points of a new line all start at the same placeholder position.
        c->SetInternalButtons(std::vector<QPoint>(size_t(n), QPoint(300, 200)));
        d.Connections.push_back(std::move(c));
    };
    // The tests below pick items by these positions: connection 0 is a straight line ending at the
    // bus, connection 1 a corner line, component 0 the square and component 2 the rectangle.
    connect(0, 4, gctStraightLine, 3);
    connect(4, 2, gctKXV5CornerLine, 3);
    connect(1, 3, gctKXV5CornerLine, 3);
    connect(1, 0, gctStraightLine, 2);
    QByteArray bytes;
    {
        TDiagramScene scene;
        d.Show(scene);
        // Saved while the scene still exists, so that the positions come from the drawn objects.
        bytes = d.Save();
    }
    // Written once more from a scene built of the stored form: the lines of the first
    // scene started from placeholder points.
    TStoredDiagram again;
    again.Load(bytes);
    TDiagramScene scene;
    again.Show(scene);
    QFile f(FixturePath());
    // Opening for writing empties the old fixture, which is why it happens only after the new
    // diagram has been built.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(again.Save());
}

// Guards the stored format: loading, showing on a scene and saving must not change a single byte.
// Afterwards one symbol is moved to show that positions come from the drawing while a scene is
// attached, and from the component itself once it is detached.
TEST_F(Symbols, AStoredDiagramIsSavedBackByteForByte)
{
    QFile f(FixturePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(FixturePath());
    const QByteArray stored = f.readAll();
    TStoredDiagram d;
    d.Load(stored);
    // Fatal checks, because the fixed indexes below would run past the vectors if the fixture held
    // fewer items.
    ASSERT_EQ(d.Components.size(), 5u);
    ASSERT_EQ(d.Connections.size(), 4u);
    TDiagramScene scene;
    d.Show(scene);
    // One drawing object per stored item, of the stored shape and line kind.
    EXPECT_EQ(scene.ObjectOf(d.Components[0].get())->ClassName(), "TV5Square");
    EXPECT_EQ(scene.ObjectOf(d.Components[4].get())->ClassName(), "TConnectionBus");
    EXPECT_EQ(scene.ObjectOf(d.Connections[0].get())->ClassName(), "TV5StraightLine");
    EXPECT_EQ(scene.ObjectOf(d.Connections[1].get())->ClassName(), "TV5CornerLine");
    EXPECT_EQ(scene.ObjectOf(d.Components[2].get())->BtnTopLeft(), d.Components[2]->ButtonData().TopLeft);
    EXPECT_EQ(scene.ObjectOf(d.Connections[0].get())->Connection2(), scene.ObjectOf(d.Components[4].get()));
    EXPECT_EQ(d.Save(), stored);
    // A moved symbol is written where it now is.
    TSolidWithText* sq = scene.ObjectOf(d.Components[0].get());
    sq->SetBounds(sq->Left() + 30, sq->Top(), sq->Width(), sq->Height());
    // The returned bytes are not used; the position is read from the component after a save, where
    // 40 has become 40 + 30 = 70.
    d.Save();
    EXPECT_EQ(d.Components[0]->ButtonData().TopLeft, QPoint(70, 40));
    // Without the scene the held positions are written again.
    for (auto& c : d.Connections) c->SetRegistrator(nullptr);
    for (auto& c : d.Components) {
        // The connections have been detached already; each component then leaves the scene and
        // loses its registrator, so the last check can only see the position the component holds
        // itself.
        scene.UnRegisterComponent(c.get(), false);
        c->SetRegistrator(nullptr);
    }
    EXPECT_EQ(d.Components[0]->ButtonData().TopLeft, QPoint(70, 40));
}

// Zoom changes what the drawing objects show, not what is stored: their buttons scale with it,
// while a save at 200 % still yields the positions of 100 %.
TEST_F(Symbols, ZoomingRescalesTheButtonsAndKeepsTheStoredPositions)
{
    QFile f(FixturePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    TStoredDiagram d;
    d.Load(stored);
    TDiagramScene scene;
    d.Show(scene);
    TSolidWithText* rect = scene.ObjectOf(d.Components[2].get());
    const QPoint tl = rect->BtnTopLeft(), br = rect->BtnBottomRight();
    scene.SetZoom(200);
    EXPECT_EQ(rect->BtnTopLeft(), 2 * tl);
    EXPECT_EQ(rect->BtnBottomRight(), 2 * br);
    EXPECT_EQ(rect->ZoomInPercent(), 200);
    EXPECT_EQ(rect->FontHeight(), -22);
    // The cast is unchecked and relies on connection 1 of the fixture being a corner line.
    auto* line = static_cast<TV5CornerLine*>(scene.ObjectOf(d.Connections[1].get()));
    EXPECT_EQ(line->StubLength(), 52);
    // A symbol's position is written at 100 %, whatever the zoom shows.
    d.Save();
    EXPECT_EQ(d.Components[2]->ButtonData().TopLeft, tl);
    scene.SetZoom(50);
    // Halves are rounded to the even neighbour, so 61 would be shown as 30, just as 60 is.
    EXPECT_EQ(rect->BtnTopLeft(), QPoint(RoundEven(tl.x() / 2.0), RoundEven(tl.y() / 2.0)));
    scene.SetZoom(100);
    // Going back must restore the exact start. Scaling up the rounded positions of 50 % would not
    // do for odd values: 61 shown as 30 would return as 60.
    EXPECT_EQ(rect->BtnTopLeft(), tl);
    EXPECT_EQ(rect->BtnBottomRight(), br);
}

}  // namespace
}  // namespace kx
