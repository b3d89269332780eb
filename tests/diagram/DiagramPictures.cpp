// Pictures to look at (docs/testing.md): "kx_tests_diagram --kx-child IconContactSheet <file.png>"
// draws every icon of the diagram by category with its position and name;
// "kx_tests_diagram --kx-child SkinScreenshot <file.png> <palette>" starts the program
// with the palette stored, shows the main window and saves a picture of the screen;
// "kx_tests_diagram --kx-child DiagramShapesPicture <file.png>" draws every symbol
// shape, a bus bar and both line kinds on a diagram scene at 50, 100 and 200 %.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramScene.h"
#include "foundation/QELVerRegDm.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

namespace {

// One titled block of the icon sheet: each cell pairs a picture with its caption. IconContactSheet
// gathers the blocks from the started program's graphic data, ContactSheet lays them out in the
// given order, and the sheet is then saved. A cell's position in Cells is the number printed
// before its caption, so the order in which cells are pushed is part of what the picture shows.
struct TSheetRow {
    QString Title;
    std::vector<std::pair<QImage, QString>> Cells;
};

// Works in two passes over the rows: the first adds up the height, the second draws with the same
// arithmetic. The two must stay in step, or the last blocks fall off the sheet or leave a blank
// strip.
QImage ContactSheet(const std::vector<TSheetRow>& Rows)
{
    const int cell = 120, icon = 64, perLine = 10, title = 28;
    int height = 10;
    // Adding perLine - 1 before dividing rounds up to whole lines: 23 cells take (23 + 9) / 10 = 3
    // lines, so the block is 28 + 3 * 120 = 388 pixels high. A block without cells takes only the
    // 28 of its title.
    for (const TSheetRow& r : Rows) height += title + int((r.Cells.size() + perLine - 1) / perLine) * cell;
    QImage sheet(perLine * cell + 20, height, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    int y = 10;
    for (const TSheetRow& r : Rows) {
        QFont bold = p.font();
        bold.setBold(true);
        bold.setPixelSize(16);
        p.setFont(bold);
        p.setPen(QColor(0x69, 0x9C, 0x36));
        p.drawText(10, y + 20, r.Title);
        y += title;
        // Copied from the painter's current font, which is still the bold title font, so the
        // weight has to be taken back as well as the size.
        QFont small = p.font();
        small.setBold(false);
        small.setPixelSize(10);
        p.setFont(small);
        p.setPen(QColor(0x3B, 0x3B, 0x3A));
        for (size_t i = 0; i < r.Cells.size(); ++i) {
            // Cell 13 lands in column 3 of the second line: x = 10 + 3 * 120 = 370 and top = y +
            // 120.
            const int x = 10 + int(i % perLine) * cell, top = y + int(i / perLine) * cell;
            p.drawImage(x + (cell - icon) / 2, top + 4, r.Cells[i].first);
            // The caption gets the part of the cell below the picture, 116 by 46 pixels starting
            // 72 below the top, and long names wrap inside it.
            p.drawText(QRect(x + 2, top + icon + 8, cell - 4, cell - icon - 10), Qt::AlignHCenter | Qt::TextWordWrap,
                       QStringLiteral("%1 %2").arg(i).arg(r.Cells[i].second));
        }
        y += int((r.Cells.size() + perLine - 1) / perLine) * cell;
    }
    return sheet;
}

}  // namespace

KX_TEST_CHILD(IconContactSheet)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-diagram-icons.png"));
    // Declared first so that the started program outlives the references to its graphic data
    // below, which are taken only once the start has succeeded.
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "sheet") != 0) return 1;
    const TKXV5GraphicData& g = *GraphicData();
    // Indexed by the category value itself, so the titles must stand in the order of the
    // enumeration and cover the values from icatFuel up to, but not including, icatUser.
    const char* titles[] = {"Fuels", "Chemicals", "Conversion units", "Technical", "Stores", "Demands", "Other"};
    std::vector<TSheetRow> rows;
    for (int c = icatFuel; c < icatUser; ++c) {
        TSheetRow row{QString::fromLatin1(titles[c]), {}};
        const QStringList names = g.GetIconNames(TIconCatagory(c));
        for (int i = 0; i < names.size(); ++i)
            row.Cells.push_back({g.GetIconFromDetails({TIconCatagory(c), i, names[i]}, 64), names[i]});
        rows.push_back(row);
    }
    // The captions in this block drop the first three characters of the file name, the length of
    // the "BI:" prefix that the title already shows.
    TSheetRow legacy{QStringLiteral("Built-in pictures (BI:)"), {}};
    const TGraphicalBuildInIconsForm& store = *GraphicalBuildInIconsForm();
    for (int i = 0; i < store.GetPictureCount(); ++i)
        legacy.Cells.push_back({store.GetPicture(i, 64), store.GetBuildInIcon(i).filename.mid(3)});
    rows.push_back(legacy);
    TSheetRow marks{QStringLiteral("Line marks and explorer states"), {}};
    marks.Cells.push_back({ConnectionMarkerFrameIcon(64), QStringLiteral("frame")});
    // Runs over the enumeration values including the last one; a condition placed after
    // ccMultipleRestrictions would not appear on the sheet.
    for (int c = ccNoStorage; c <= ccMultipleRestrictions; ++c)
        marks.Cells.push_back({ConnectionConditionIcon(TConnectionCondition(c), 64), QStringLiteral("restriction")});
    for (int i = 0; i < 6; ++i) marks.Cells.push_back({RenderPicture(ExplorerIconPath(i), 64), QStringLiteral("explorer")});
    rows.push_back(marks);
    const bool saved = ContactSheet(rows).save(file, "PNG");
    return test::ReportPicture(saved, file);
}

KX_TEST_CHILD(SkinScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-skin.png"));
    const QString palette = args.value(1, QStringLiteral("Default"));
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "skin") != 0) return 1;
    // The palette as the options window stores it; the main window loads it.
    QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("KXSkinID"), palette);
    // Kept outside the block so that the result survives the main window, which is destroyed
    // before the report and before the started program.
    bool saved = false;
    {
        TKXMainForm form;
        // Size and position match the rectangle grabbed from the screen below; changing one
        // without the other cuts the window off or takes in what lies beside it.
        form.resize(1280, 800);
        form.move(0, 0);
        form.show();
        // The window is only painted while events are processed, so grabbing straight after show()
        // could catch an unfinished window.
        test::ProcessEventsFor(1200);
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window id 0 stands for the screen as a whole, so the picture holds whatever is visible
        // in that rectangle. Without a primary screen nothing is written and saved stays false.
        saved = screen && screen->grabWindow(0, 0, 0, 1280, 800).save(file, "PNG");
    }
    return test::ReportPicture(saved, file);
}

KX_TEST_CHILD(DiagramShapesPicture)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-diagram-shapes.png"));
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "shapes") != 0) return 1;
    const TKXV5GraphicData& g = *GraphicData();
    // The bus has a width of 0 and a height of 360, which makes it a vertical bar from (260, 20)
    // to (260, 380), between the two columns of symbols.
    const struct {
        TGraphicalShapes Shape;
        QRect Rect;
        int Colour;
        int Icon;
        const char* Name;
    } parts[] = {{gsKXV5Square, {40, 40, 100, 100}, 2, 1, "Gas boiler house"},
                 {gsKXV5Circle, {40, 240, 100, 100}, 5, 3, "Heat pump"},
                 {gsKXV5Rectangle, {420, 50, 140, 80}, 9, 5, "Storage"},
                 {gsKXV5Ellipse, {420, 260, 140, 70}, 12, 2, "District heating"},
                 {gsConnectionBus, {260, 20, 0, 360}, 7, 0, "Bus"}};
    std::vector<QImage> shots;
    for (int zoom : {50, 100, 200}) {
        // The scene is declared last and therefore destroyed first, while the components and
        // connections it was given by plain pointer still exist. The lines go next, before the
        // components they join.
        std::vector<std::unique_ptr<TGraphicalComponent>> comps;
        std::vector<std::unique_ptr<TGraphicalConnection>> lines;
        TDiagramScene scene;
        for (const auto& p : parts) {
            comps.push_back(std::make_unique<TGraphicalComponent>());
            TGraphicalComponent& c = *comps.back();
            c.SetShape(p.Shape);
            c.SetIconDetails({p.Shape == gsKXV5Ellipse ? icatDemand : icatConvUnit, p.Icon, QString()});
            TComponentButtonData b;
            b.TopLeft = p.Rect.topLeft();
            // Built from width and height because QRect::bottomRight() lies one pixel short: for
            // the square at (40, 40) with sides of 100 it gives (139, 139), not the (140, 140)
            // wanted here.
            b.BottomRight = p.Rect.topLeft() + QPoint(p.Rect.width(), p.Rect.height());
            c.SetButtonData(b);
            scene.AddComponent(&c);
            TSolidWithText* o = scene.ObjectOf(&c);
            o->SetColor(g.GetColor(p.Colour));
            o->SetStrings({QString::fromLatin1(p.Name)});
        }
        // From and To are positions in parts, so {0, 4} runs from the boiler house to the bus.
        // Reordering parts rewires the lines.
        const struct {
            int From, To;
            TGraphicalConnectionTypes Type;
            int Colour;
        } links[] = {{0, 4, gctStraightLine, 7}, {4, 2, gctKXV5CornerLine, 7}, {1, 3, gctKXV5CornerLine, 3},
                     {1, 0, gctStraightLine, 14}};
        for (const auto& l : links) {
            lines.push_back(std::make_unique<TGraphicalConnection>());
            TGraphicalConnection& c = *lines.back();
            c.SetConnectionType(l.Type);
            c.SetStartComponent(comps[size_t(l.From)].get());
            c.SetEndComponent(comps[size_t(l.To)].get());
            scene.AddConnection(&c);
            TConnector* line = scene.ObjectOf(&c);
            line->SetColor(g.GetColor(l.Colour));
            // Taken as a copy, changed and set back, so that the pen's other settings stay as the
            // line kind chose them.
            TPenEx pen = line->Pen();
            pen.Color = g.GetColor(l.Colour);
            line->SetPen(pen);
        }
        // Sizes left pending by the set-up are applied before zooming and rendering.
        scene.ApplyPendingResizes();
        scene.SetZoom(zoom);
        QImage shot = scene.Render(20);
        QPainter p(&shot);
        p.setPen(Qt::black);
        p.drawText(8, 16, QStringLiteral("%1 %").arg(zoom));
        p.end();
        shots.push_back(shot);
        // Detaches the connections while the scene, the lines and the components are all still
        // there.
        for (auto& c : lines) c->SetRegistrator(nullptr);
    }
    int w = 0, h = 0;
    for (const QImage& s : shots) {
        // Each picture brings its own 10-pixel gap, the last one too. Widths of 300, 500 and 900
        // give a sheet of 1730, with the pictures at 0, 310 and 820.
        w += s.width() + 10;
        h = std::max(h, s.height());
    }
    QImage sheet(w, h, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    int x = 0;
    for (const QImage& s : shots) {
        p.drawImage(x, 0, s);
        x += s.width() + 10;
    }
    // The painter has to let go of the sheet before it is saved.
    p.end();
    return test::ReportPicture(sheet.save(file, "PNG"), file);
}
