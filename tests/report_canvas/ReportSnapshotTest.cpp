/*
 * Builds a small two-page report on a canvas, writes it as a snapshot and reads it back, then
 * feeds altered bytes to the reader. The round trip goes through a file in a new temporary folder
 * and compares both the document and its bytes. The refusal test works on byte arrays in memory,
 * where a lambda turns the thrown error into its message, so each kind of damage can be told from
 * the others by its text.
 */
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportSnapshot.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtGui/QPicture>

namespace kx {
namespace {

// Two pages with every kind of drawing operation.
std::unique_ptr<TReportDocument> SampleDocument()
{
    TReportCanvas c;
    c.SetMarginLeft(10);
    c.SetMarginTop(10);
    c.ResetSection();
    c.BeginDocument();
    c.SetFontSize(9.5);
    c.SetItalic(true);
    c.SetFontColor(QColor(10, 20, 30));
    c.SetTab(20, pjRight, 30, 1, BOXLINEALL, 25);
    c.Println("Wärme \u00e6\u00f8\u00e5 \u20ac\t42");
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0, 128));
    c.StretchDraw(QRectF(10, 50, 30, 20), img);
    QPicture pic;
    {
        QPainter p(&pic);
        p.drawLine(0, 0, 10, 10);
    }
    c.DrawPicture(QRectF(50, 50, 20, 20), pic);
    // Set before NewPage, so the second page is the landscape one that the round trip looks for in
    // Pages[1].
    c.SetOrientation(TReportOrientation::Landscape);
    c.NewPage();
    c.SetBrush(Qt::green);
    c.Rectangle(20, 20, 40, 30);
    auto doc = c.TakeDocument();
    doc->Title = "Sample";
    return doc;
}

TEST(ReportSnapshot, SavesAndOpensBackToAnEqualDocument)
{
    const auto doc = SampleDocument();
    const QString file = test::NewTempFolder("ndr") + "/sample.ndr";
    SaveReportSnapshot(*doc, file);
    const auto back = LoadReportSnapshot(file);
    EXPECT_TRUE(*back == *doc);
    EXPECT_EQ(back->Pages[1].Orientation, TReportOrientation::Landscape);
    // Equal bytes show that writing is repeatable: saving a loaded report yields the same snapshot
    // again.
    EXPECT_EQ(ReportSnapshotBytes(*back), ReportSnapshotBytes(*doc));
}

TEST(ReportSnapshot, DamagedOrForeignFilesAreRefusedWithAClearMessage)
{
    const QByteArray good = ReportSnapshotBytes(*SampleDocument());
    auto messageOf = [](const QByteArray& bytes) {
        try {
            ReportFromSnapshotBytes(bytes, "x.ndr");
        } catch (const EReportSnapshotError& e) {
            return e.Message();
        }
        // An empty text means that nothing was thrown, which none of the expectations below
        // accepts.
        return QString();
    };
    EXPECT_EQ(messageOf("%PDF-1.4"), "\"x.ndr\" is not a report snapshot");
    // Input without the header is foreign, not damaged. The cuts further down therefore start at 5
    // bytes, which keeps the header whole.
    EXPECT_EQ(messageOf(QByteArray()), "\"x.ndr\" is not a report snapshot");
    QByteArray newer = good;
    newer[6] = char(9);  // the format version after the five-byte header
    EXPECT_TRUE(messageOf(newer).contains("newer version")) << messageOf(newer).toStdString();
    // Cut anywhere: refused, never read past the end.
    for (int cut = 5; cut < good.size(); cut += 7)
        EXPECT_TRUE(messageOf(good.left(cut)).contains("is damaged")) << cut;
    // A page count far beyond the bytes is found before anything is allocated: the
    // last four bytes of an empty report are its page count.
    QByteArray huge = ReportSnapshotBytes(TReportDocument());
    ASSERT_TRUE(huge.endsWith(QByteArray(4, '\0')));
    huge.replace(huge.size() - 4, 4, QByteArray("\x7f\xff\xff\xff", 4));
    EXPECT_TRUE(messageOf(huge).contains("is damaged")) << messageOf(huge).toStdString();
    EXPECT_TRUE(messageOf(good + "x").contains("data after the last page"));
    EXPECT_THROW(LoadReportSnapshot(test::NewTempFolder("ndr") + "/missing.ndr"), EInOutError);
}

}  // namespace
}  // namespace kx
