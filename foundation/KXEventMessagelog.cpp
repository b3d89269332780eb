#include "foundation/KXEventMessagelog.h"

#include "foundation/FoundationPrivate.h"
#include "foundation/KXAppContext.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QtGlobal>

namespace kx {

QString EventTypeWord(TEventType EventType)
{
    switch (EventType) {
    case etInfo:
    case etInfoSilent: return QStringLiteral("Info");
    case etWarning: return QStringLiteral("Warning");
    case etError: return QStringLiteral("Error");
    }
    return QString();
}

QString TKXEventMessagelog::EventText(const QString& Msg)
{
    QString text;
    text.reserve(Msg.size() + 2);
    bool quote = false;
    const qsizetype n = Msg.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Msg[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A pair of different line-break characters is one break.
            if (i + 1 < n && (Msg[i + 1] == QLatin1Char('\r') || Msg[i + 1] == QLatin1Char('\n')) && Msg[i + 1] != c)
                ++i;
            text += QLatin1Char(' ');
        } else if (c == QLatin1Char('\t')) {
            // The file writer would turn a tab into the delimiter.
            text += QLatin1Char(' ');
        } else {
            if (c == QLatin1Char(';') || c == QLatin1Char('"'))
                quote = true;
            text += c;
        }
    }
    if (!quote)
        return text;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void TKXEventMessagelog::AddLineStamped(const QString& line, TEventType EventType)
{
    delim = QLatin1Char(';');
    AddLine(DateTimeToStr(Now()) + QLatin1Char(';') + EventTypeWord(EventType) + QLatin1Char(';') + EventText(line));
    const TKXAppContext& ctx = KXAppContext();
    const TLoggingType lt = ctx.XMLLoggingType();
    if (lt == ltLoggingAndOnScreenMessages || lt == ltOnlyLogging) {
        FLastSaveProblem.clear();
        CopytoTextFile(ctx.LogFileName());
    }
}

void TKXEventMessagelog::ReportFileProblem(const QString& text)
{
    FLastSaveProblem = text;
    if (KXAppContext().XMLLoggingType() != ltOnlyLogging && GetDialogsUIType() != 1) {
        TReportClipBoardData::ReportFileProblem(text);
        return;
    }
    foundation_private::TestLog(QStringLiteral("Event log: ") + text);
    const QString file = KXAppContext().LogFileName();
    if (file != FWarnedFileName) {
        FWarnedFileName = file;
        qWarning("Event log: %s", qUtf8Printable(text));
    }
}

TKXEventMessagelog& KXEventMessagelog()
{
    static TKXEventMessagelog log;
    return log;
}

void AddEventLineFromAnyThread(const QString& Line, TEventType EventType)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        KXEventMessagelog().AddLineStamped(Line, EventType);
        return;
    }
    QMetaObject::invokeMethod(
        app, [Line, EventType] { KXEventMessagelog().AddLineStamped(Line, EventType); }, Qt::QueuedConnection);
}

namespace {

void showEventBox(const QString& Msg, TEventType EventType)
{
    TMsgDlgType type = mtInformation;
    if (EventType == etWarning)
        type = mtWarning;
    else if (EventType == etError)
        type = mtError;
    else if (EventType != etInfo)
        return;
    axsMessageDlg(Msg, type, {mbOK}, 0);
}

}  // namespace

void ReportEventMessage(const QString& Msg, TEventType EventType)
{
    switch (KXAppContext().XMLLoggingType()) {
    case ltNologging:
        showEventBox(Msg, EventType);
        break;
    case ltLoggingAndOnScreenMessages:
        KXEventMessagelog().AddLineStamped(Msg, EventType);
        showEventBox(Msg, EventType);
        break;
    case ltOnlyLogging:
        KXEventMessagelog().AddLineStamped(Msg, EventType);
        break;
    }
}

}  // namespace kx
