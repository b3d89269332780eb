// The screenshot helper of the bid and production table and the graphical bid editor
// (docs/testing.md): the calculated trading plant of the table's tests, the table of tomorrow's
// calculated day-ahead bids, the editor opened from the amount column's caption with
// hours 14 to 16 selected, and below them the block-bid list of the day with the split
// dialog of its evening block; all in one file.
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/trading_ui/BidTableFixture.h"
#include "trading/ui/BidEditorForm.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/BlockBidForm.h"
#include "trading/DayAheadBlockBids.h"

#include "foundation/axsDialogs.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

KX_TEST_CHILD(BidTableScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-bid-table.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "bidshot") != 0) return 1;
    bool saved = false;
    {
        auto form = std::make_unique<TKXMainForm>();
        form->show();
        const test::TTradingPlant p = test::BuildTradingPlant(*form, *KVMainList().Items(0));
        if (!p.Unit) return 1;
        p.Chp->SetTradePriceIndep(true);
        TkMarktBidProdTableForm table;
        table.resize(1100, 720);
        table.show();
        table.UpdateGridCols();
        test::ProcessEventsFor(400);
        const QPixmap tablePicture = table.grab();
        QPixmap editorPicture;
        QTimer::singleShot(600, [&] {
            auto* f = qobject_cast<TRedigerTilbudGrafiskForm*>(QApplication::activeModalWidget());
            if (!f) return;
            f->resize(900, 720);
            test::ProcessEventsFor(300);
            TBidChartView* a = f->Charts[1];
            QTest::mousePress(a->viewport(), Qt::LeftButton, {}, a->PointOf(14.5, 0.5));
            QTest::mouseMove(a->viewport(), a->PointOf(16.5, 0.5));
            QTest::mouseRelease(a->viewport(), Qt::LeftButton, {}, a->PointOf(16.5, 0.5));
            test::ProcessEventsFor(300);
            editorPicture = f->grab();
            f->reject();
        });
        // "Editing will remove all block bids. Continue?" answered Yes.
        auto question = std::exchange(OnShowMsgDlgForm, nullptr);
        THeadlessDialogs::PushReply(mrYes);
        table.CalcDayAheadHeaderClick(2 + 2);
        OnShowMsgDlgForm = std::move(question);
        // The block-bid list of the day with an evening block and the split dialog over it.
        p.Unit->CalcDayAheadData.BlockBids().Add(250, 4, p.Day + 18 / 24.0, p.Day + 1, 0, false);
        QPixmap listPicture;
        QTimer::singleShot(600, [&] {
            auto* f = qobject_cast<TkMarktBlockBidForm*>(QApplication::activeModalWidget());
            if (!f) return;
            f->resize(700, 300);
            test::ProcessEventsFor(300);
            QTimer::singleShot(400, [&, f] {
                QWidget* split = QApplication::activeModalWidget();
                if (!split || split == f) return;
                test::ProcessEventsFor(200);
                QPixmap dialog = split->grab();
                listPicture = f->grab();
                QPainter over(&listPicture);
                over.drawPixmap(listPicture.width() - dialog.width() - 10, listPicture.height() - dialog.height() - 50, dialog);
                over.end();
                qobject_cast<QDialog*>(split)->reject();
                f->reject();
            });
            auto* b = qobject_cast<QPushButton*>(f->grBlockBids->indexWidget(f->grBlockBids->model()->index(0, TGridBlockBidDataSource::colSplit)));
            if (b) b->click();
        });
        table.SetDate(p.Day);
        table.BlockBidHeaderClick(2 + 4);
        if (!editorPicture.isNull() && !listPicture.isNull()) {
            QImage sheet(tablePicture.width() + editorPicture.width(),
                         std::max(tablePicture.height(), editorPicture.height()) + listPicture.height(), QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter paint(&sheet);
            paint.drawPixmap(0, 0, tablePicture);
            paint.drawPixmap(tablePicture.width(), 0, editorPicture);
            paint.drawPixmap(0, std::max(tablePicture.height(), editorPicture.height()), listPicture);
            paint.end();
            saved = sheet.save(file, "PNG");
        }
        SimulatedTimeTestMode = false;
        form.reset();
    }
    return kx::test::ReportPicture(saved, file);
}
