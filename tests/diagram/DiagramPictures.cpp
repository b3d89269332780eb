// Pictures to look at (README): "kx_tests_diagram --kx-child IconContactSheet <file.png>"
// draws every icon of the diagram by category with its position and name;
// "kx_tests_diagram --kx-child SkinScreenshot <file.png> <palette>" starts the program
// with the palette stored, shows the main window and saves a picture of the screen.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "diagram/KXV5GraphicData.h"
#include "foundation/QELVerRegDm.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

namespace {

struct TSheetRow {
    QString Title;
    std::vector<std::pair<QImage, QString>> Cells;
};

QImage ContactSheet(const std::vector<TSheetRow>& Rows)
{
    const int cell = 120, icon = 64, perLine = 10, title = 28;
    int height = 10;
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
        QFont small = p.font();
        small.setBold(false);
        small.setPixelSize(10);
        p.setFont(small);
        p.setPen(QColor(0x3B, 0x3B, 0x3A));
        for (size_t i = 0; i < r.Cells.size(); ++i) {
            const int x = 10 + int(i % perLine) * cell, top = y + int(i / perLine) * cell;
            p.drawImage(x + (cell - icon) / 2, top + 4, r.Cells[i].first);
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
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "sheet") != 0) return 1;
    const TKXV5GraphicData& g = *GraphicData();
    const char* titles[] = {"Fuels", "Chemicals", "Conversion units", "Technical", "Stores", "Demands", "Other"};
    std::vector<TSheetRow> rows;
    for (int c = icatFuel; c < icatUser; ++c) {
        TSheetRow row{QString::fromLatin1(titles[c]), {}};
        const QStringList names = g.GetIconNames(TIconCatagory(c));
        for (int i = 0; i < names.size(); ++i)
            row.Cells.push_back({g.GetIconFromDetails({TIconCatagory(c), i, names[i]}, 64), names[i]});
        rows.push_back(row);
    }
    TSheetRow legacy{QStringLiteral("Built-in pictures (BI:)"), {}};
    const TGraphicalBuildInIconsForm& store = *GraphicalBuildInIconsForm();
    for (int i = 0; i < store.GetPictureCount(); ++i)
        legacy.Cells.push_back({store.GetPicture(i, 64), store.GetBuildInIcon(i).filename.mid(3)});
    rows.push_back(legacy);
    TSheetRow marks{QStringLiteral("Line marks and explorer states"), {}};
    marks.Cells.push_back({ConnectionMarkerFrameIcon(64), QStringLiteral("frame")});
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
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.move(0, 0);
        form.show();
        test::ProcessEventsFor(1200);
        QScreen* screen = QGuiApplication::primaryScreen();
        saved = screen && screen->grabWindow(0, 0, 0, 1280, 800).save(file, "PNG");
    }
    return test::ReportPicture(saved, file);
}
