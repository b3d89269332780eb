// kx_make_quickguide <folder>: the quick guide's pictures, taken of the program itself.
// It starts the program offscreen in a home of its own, builds the district-heating
// example in the main window's new project and photographs the main window, the ribbon
// tabs the guide's first steps name and, for the later steps, the side menu and the grid
// of each category, each with the place the step names framed. The pictures follow the
// windows of the build that makes them; the program carries them as resources.
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "examples/Examples.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cstdio>

using namespace kx;

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The picture of W with the rectangles (in W's coordinates) framed as a person circles
// what to click.
QImage Framed(QWidget* W, const QList<QRect>& Marks)
{
    QImage image = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 3));
    // Inside the picture also for a row at its edge.
    for (const QRect& r : Marks)
        p.drawRoundedRect(QRectF(r.adjusted(-3, -3, 3, 3).intersected(image.rect().adjusted(2, 2, -2, -2))), 6, 6);
    return image;
}

// The rectangle of a child in W's coordinates.
QRect RectIn(QWidget* W, const QWidget* Child) { return QRect(Child->mapTo(W, QPoint(0, 0)), Child->size()); }

class TShots {
public:
    TShots(TKXMainForm& Form, const QString& Folder) : FForm(Form), FFolder(Folder) {}

    void Save(const QString& Name, const QImage& Image)
    {
        const QString file = FFolder + QStringLiteral("/QG_EN_") + Name + QStringLiteral(".png");
        if (Image.isNull() || !Image.save(file)) Fail(QStringLiteral("cannot write ") + file);
    }
    void Fail(const QString& Why)
    {
        std::fprintf(stderr, "kx_make_quickguide: %s\n", qPrintable(Why));
        FFailed = true;
    }
    bool Failed() const { return FFailed; }

    // A ribbon tab with the groups (or buttons) of the step framed: the part of the tab's
    // band of groups around them (also where the window is too narrow to show it), so
    // the guide's small picture stays legible.
    void Ribbon(int Step, const char* Tab, std::initializer_list<const char*> Groups,
                std::initializer_list<const char*> Buttons = {})
    {
        TKXRibbon* ribbon = FForm.Ribbon();
        ribbon->ActivateTab(QLatin1String(Tab));
        Settle();
        QList<QWidget*> framed;
        for (const char* g : Groups)
            if (QWidget* group = ribbon->Group(QLatin1String(Tab), QLatin1String(g)); group && !group->isHidden())
                framed << group;
        for (const char* b : Buttons)
            if (auto* button = ribbon->findChild<QToolButton*>(QLatin1String(b)); button && !button->isHidden()) {
                // In a group the tab had no room to lay out, the button sits in the group's
                // drop-down: the person finds it behind the group's own button, so that is
                // what is framed (not the empty place the laid-out button would take).
                QWidget* shown = button;
                if (!button->isVisibleTo(&FForm))
                    for (QWidget* w = button; w; w = w->parentWidget())
                        if (qobject_cast<TKXRibbonGroup*>(w)) {
                            shown = w;
                            break;
                        }
                framed << shown;
            }
        QWidget* band = ribbon->Tab(QLatin1String(Tab));
        for (QWidget* w = framed.isEmpty() ? nullptr : framed.front(); w; w = w->parentWidget())
            if (qobject_cast<TKXRibbonGroup*>(w)) band = w->parentWidget();
        if (framed.isEmpty() || !band) return Fail(QStringLiteral("nothing to frame on the ribbon tab ") + QLatin1String(Tab));
        QList<QRect> marks;
        QRect around;
        for (QWidget* w : framed) {
            marks << RectIn(band, w);
            around |= marks.back();
        }
        const int left = std::max(0, around.left() - 150);
        const int right = std::min(band->width(), std::max(around.right() + 150, left + 700));
        Save(StepName(Step, "TOP"), Framed(band, marks).copy(left, 0, right - left, band->height()));
    }

    // The side menu with the category's row framed, and the category's grid opened from it.
    void SideMenu(int Step, const char* Category)
    {
        auto* data = FForm.findChild<TKXDataMainForm*>();
        TKXLeftSideMainForm* menu = data ? data->LeftSideMenu() : nullptr;
        if (!menu) return Fail(QStringLiteral("no side menu"));
        TKXLeftSideItem* item = nullptr;
        for (const auto& i : menu->Items())
            if (!item && i->Node && !i->Node->parent() && menu->Caption(i.get()).startsWith(QLatin1String(Category), Qt::CaseInsensitive))
                item = i.get();
        if (!item) return Fail(QStringLiteral("no side-menu row ") + QLatin1String(Category));
        menu->tlMainClick(item->Node, false);
        Settle();
        QTreeWidget* list = menu->TreeList();
        QRect row = list->visualItemRect(item->Node);
        row.moveTopLeft(list->viewport()->mapTo(menu, row.topLeft()));
        row.setLeft(2);
        row.setRight(menu->width() - 3);
        Save(StepName(Step, "LEFT"), Framed(menu, {row}));
        QWidget* grid = data->OverviewHost();
        Save(StepName(Step, "TOP"), (grid && grid->isVisible() ? grid : data)->grab().toImage());
    }

private:
    static QString StepName(int Step, const char* Where)
    {
        return QStringLiteral("STEP%1_").arg(Step, 2, 10, QLatin1Char('0')) + QLatin1String(Where);
    }
    TKXMainForm& FForm;
    QString FFolder;
    bool FFailed = false;
};

int TakeShots(const QString& Folder)
{
    QString error;
    const int result = examples::RunWithMainWindow(
        [&](TKXMainForm& Form) {
            Form.resize(1400, 860);
            Settle();
            examples::Examples().front().Build(*KVMainList().Items(0));
            Form.Refreshdata();
            Form.ShowGraphical(false);
            if (MainFormServices().HideBackstage) MainFormServices().HideBackstage(Form);
            Settle();
            TShots shots(Form, Folder);
            shots.Save(QStringLiteral("INTRO"), Form.grab().toImage());
            shots.Ribbon(1, "Project Setup", {}, {"bbProjectIdentification"});
            shots.Ribbon(2, "Project Setup", {}, {"bbtnExternalConditions"});
            shots.Ribbon(3, "Project Setup", {"Calculation Method"});
            shots.Ribbon(4, "Project Setup", {"Time", "Enable advanced features"});
            shots.SideMenu(5, "External");
            shots.SideMenu(6, "Resources");
            shots.SideMenu(7, "Demands");
            shots.SideMenu(8, "Storage");
            shots.SideMenu(9, "Energy conversion");
            shots.SideMenu(10, "Market");
            shots.SideMenu(11, "Economy");
            return shots.Failed() ? 1 : 0;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "kx_make_quickguide: %s\n", qPrintable(error));
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx_make_quickguide <folder>\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kx-quickguide-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "kx_make_quickguide: no temporary folder\n");
        return 1;
    }
    examples::EnterPrivateHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KX_NO_WEB_VIEW", "1");
    examples::QuietenOffscreenNotes();
    QApplication application(argc, argv);
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kx_make_quickguide: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    return TakeShots(folder);
}
