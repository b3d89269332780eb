/*
 * Takes pictures of report windows for command-file outputs, and hands mail to the desktop's mail
 * client through xdg-email. RegisterInterchangeUi puts both into hooks for other layers to call. A
 * picture request goes from the hook to TakeXmlOutputPicture, which brings the window to the
 * wanted year and data, and then for most windows to RenderAtPictureSize, which borrows the
 * window, draws it and puts it back. Mail runs as a separate process, whose failure can arrive
 * through a callback after the sending call has returned.
 */
#include "interchange/ui/InterchangeUi.h"

#include "app/ui/MainFormServices.h"
#include "diagram/GraphicalController.h"
#include "document/KVBaseReportForm.h"
#include "formula/ui/KxChartView.h"
#include "foundation/axsDialogs.h"
#include "foundation/QELFileUtils.h"
#include "interchange/ui/KXDataToJsonConversionFrm.h"
#include "reports/economy/GraphicalReportForm.h"
#include "results/ui/DurationCurveForm.h"
#include "results/ui/TimeSeries.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesDataCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QPainter>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kx {
namespace {

constexpr int kPictureWidth = 1000;
constexpr int kPictureHeight = 800;

// The window drawn alone at the picture's size, then given back its place and size.
QImage RenderAtPictureSize(QWidget& W, const std::function<void()>& AfterResize = {})
{
    // Place, visibility and flags are read first, because setParent(nullptr) hides the window and
    // resets its flags. Without a parent, no surrounding layout can hold it to another size.
    QWidget* parent = W.parentWidget();
    const QRect geometry = W.geometry();
    const bool visible = W.isVisible();
    const Qt::WindowFlags flags = W.windowFlags();
    if (parent) W.setParent(nullptr);
    W.resize(kPictureWidth, kPictureHeight);
    if (!W.isVisible()) W.show();
    if (W.layout()) W.layout()->activate();
    // Pending resize and layout events must be handled before the drawing, or the picture could
    // show the old arrangement.
    QCoreApplication::processEvents();
    if (AfterResize) AfterResize();
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        W.render(&p);
    }
    // setParent leaves the window hidden, so geometry and visibility are set after it.
    if (parent) W.setParent(parent, flags);
    W.setGeometry(geometry);
    W.setVisible(visible);
    return image;
}

QImage TimeSeriesPicture(TTimeSeriesForm& F, const TRepDefRec& R)
{
    auto* result = dynamic_cast<TTimeSeriesResultForm*>(&F);
    // Fetching the data shows the window; a batch job leaves it as it found it.
    const bool shown = F.isVisible();
    F.SetYearNdx(R.RepYearNdx);
    F.SetGotData(false);
    F.GetData(true, true);
    // Whole days, at least one. The small addition keeps rounding in the date values from losing a
    // day: 6.9999999999 gives 7, while half a day gives 0 and is raised to 1.
    const int32_t days = std::max(1, int32_t(std::floor(R.RepEnd - R.RepStart + 1e-9)));
    F.daysInWindowSpinEdit->setValue(days);
    F.UpdateSeriesLayOut(days);
    const bool headerShown = result && result->HeaderControl1 && result->HeaderControl1->isVisible();
    if (result && result->HeaderControl1) result->HeaderControl1->hide();
    auto setSpan = [&F, &R] {
        for (int32_t i = 0; i < F.OwnedChartCount(); ++i)
            if (TKxChart* c = F.GetChart(i)) c->SetBottomRange(R.RepStart, R.RepEnd);
    };
    setSpan();
    // The span is set once more after FormResize, so that the picture covers RepStart to RepEnd
    // whatever the resize does to the axes.
    const QImage image = RenderAtPictureSize(F, [&] {
        F.FormResize();
        setSpan();
    });
    if (headerShown) result->HeaderControl1->show();
    // RenderAtPictureSize gives back the visibility it found, which is that after GetData, so a
    // window hidden at the start has to be hidden here.
    if (!shown) F.hide();
    return image;
}

}  // namespace

QImage TakeXmlOutputPicture(TKVBaseReportForm& Form, const TRepDefRec& Rec)
{
    if (auto* series = dynamic_cast<TTimeSeriesForm*>(&Form)) return TimeSeriesPicture(*series, Rec);
    if (Rec.RepBaseID == 20090) {
        // The layout: the diagram of the project's first site, as the site's window shows it.
        const TSitesDataCalc* sites = GetSitesDataCalc();
        const auto& picture = GraphicalReportHooks().SitePicture;
        if (!sites || !picture) return {};
        const uint32_t first = sites->SiteNdxToUID(0);
        // Its diagram is made when it was never shown, as the site's window makes it.
        if (TGraphicalController* gc = GetGraphicalController()) gc->EnsurePresenterForm(first, nullptr);
        return picture(first);
    }
    auto* window = dynamic_cast<QWidget*>(&Form);
    if (!window) return {};
    if (auto* curves = dynamic_cast<TDurationCurveForm*>(&Form)) {
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        // Uid 0 stands for no match. It raises instead of giving a null image, and does so before
        // the window is changed.
        const uint32_t id = fuels ? fuels->DataNameToUid(Rec.RepResource) : 0;
        if (id == 0) throw Exception(QStringLiteral("ReportResource %1 names no energy carrier").arg(Rec.RepResource));
        curves->FFuelId = id;
    }
    Form.SetYearNdx(Rec.RepYearNdx);
    // Data fetched for another year or energy carrier is dropped, so that GetData fills the window
    // for this record.
    if (Form.GotData()) Form.FreeData();
    Form.GetData(true, true);
    return RenderAtPictureSize(*window);
}

bool StartMailClient(const QStringList& Recipients, const QString& Subject, const QString& Body,
                     const QStringList& Attachments, std::function<void(const QString& Reason)> OnFailure)
{
    // An empty list means the message was refused. OnFailure is not called then; the caller learns
    // it from the return value.
    const QStringList args = XdgEmailArguments(Recipients, Subject, Body, Attachments);
    if (args.isEmpty()) return false;
    // The process belongs to the application: the mail client may outlive the window
    // that asked for it. Its end is reported through the event loop.
    auto* p = new QProcess(QCoreApplication::instance());
    // Both handlers below need the callback, so they share one copy that lives as long as either
    // of them.
    auto report = std::make_shared<std::function<void(const QString&)>>(std::move(OnFailure));
    QObject::connect(p, &QProcess::errorOccurred, p, [p, report](QProcess::ProcessError E) {
        // Only a failed start is handled here, since no finished signal follows it. A crash raises
        // errorOccurred and finished, and handling it here too would give the reason twice.
        if (E != QProcess::FailedToStart) return;
        if (*report) (*report)(QStringLiteral("The mail program xdg-email could not be started"));
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, report](int Code, QProcess::ExitStatus Status) {
        if (*report) {
            if (Status == QProcess::CrashExit)
                (*report)(QStringLiteral("The mail program xdg-email ended unexpectedly"));
            else if (Code != 0)
                (*report)(QStringLiteral("xdg-email: ") + XdgEmailExitText(Code));
        }
        p->deleteLater();
    });
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QStringLiteral("xdg-email"), args);
    return true;
}

int32_t SendMailMAPI(const QString& Subject, const QString& Body, const QString& FileName, const QString& SenderName,
                     const QString& SenderEMail, const QString& RecepientName, const QString& RecepientEMail)
{
    // xdg-email knows no sender: the mail client sends from the user's own account.
    (void)SenderName;
    (void)SenderEMail;
    (void)RecepientName;
    auto fail = [](const QString& Reason) { axsShowMessage(QStringLiteral("Not able to send file: ") + Reason); };
    const QStringList to = RecepientEMail.isEmpty() ? QStringList() : QStringList{RecepientEMail};
    const QStringList files = FileName.isEmpty() ? QStringList() : QStringList{FileName};
    // The return value covers the refused message and the callback the later failures, so one
    // attempt shows at most one text.
    if (!StartMailClient(to, Subject, Body, files, fail)) fail(QStringLiteral("the recipient is not a mail address"));
    return 0;
}

void RegisterInterchangeUi()
{
    XmlOutputPictureHook() = [](TKVBaseReportForm& Form, const TRepDefRec& Rec) { return TakeXmlOutputPicture(Form, Rec); };
    // The service answers true even when sending fails; the user learns of that from the message
    // SendMailMAPI shows. No recipient is given, so the user enters one in the mail client.
    MainFormServices().SendMail = [](const QString& Subject, const QString& Body, const QString& Attachment) {
        SendMailMAPI(Subject, Body, Attachment, QString(), QString(), QString(), QString());
        return true;
    };
    RegisterDataToJsonConversion();
}

void UnregisterInterchangeUi()
{
    XmlOutputPictureHook() = {};
    MainFormServices().SendMail = {};
    UnregisterDataToJsonConversion();
}

}  // namespace kx
