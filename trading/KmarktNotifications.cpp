/*
 * Keeps the list of notifications raised around bidding, the table of their types with alert flags
 * and thresholds, and the texts shown and logged for them. Most of the list's Add methods build an
 * object of their class, fill its fields and pass it to TKmarktNotifications::Add, which looks its
 * TypeGuid up in FTypes, acknowledges older entries of that type, stamps it, stores it and logs
 * it. The type table must therefore be filled and attached before the first notification is added.
 * GetDetails supplies the text of a notification, and LogLine joins it with the type's name and
 * severity into one line of the log file. Properties declared in DeclareProperties are also what
 * assignment copies between notifications.
 */
#include "trading/KmarktNotifications.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/NumFormat.h"
#include "trading/KaloriMarktDataCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>

#include <cmath>

namespace kx {

// Each line pairs a class with its parent, parents first. A new kind of notification needs a line
// here, an entry in InitNotificationTypes so that the list accepts it, and an entry in
// NotificationClasses to be registered.
KX_DEFINE_PERSISTENT_CLASS(TKmarktNotificationConfItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TKmarktNotificationConfs, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TKmarktNotificationType, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TKmarktNotificationTypes, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TKmarktNotification, TVirtualPersistent)
KX_DEFINE_PERSISTENT_CLASS(TKmarktSimpleNotification, TKmarktNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktDayAheadNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktStartedNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktSavedNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktClosedNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktNOTSendYetNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktDayAheadNOTSendYetNotification, TKmarktNOTSendYetNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktRegulatingNOTSendYetNotification, TKmarktNOTSendYetNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktPrimaryNOTSendYetNotification, TKmarktNOTSendYetNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktStorageContentNotUpdatedNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktUserdefinedChangesPerformedNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktUserdefinedBiddingNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktProdPlanNotRealizedNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktInAccessibleDataProviderNotiFication, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktDemandNotMetNotiFication, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktErrorNotification, TKmarktSimpleNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktCalcNotPossibleNotification, TKmarktErrorNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktSendingFailedNotification, TKmarktErrorNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktBidSendNotification, TKmarktNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktDayAheadSendNotification, TKmarktBidSendNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktRegulatingSendNotification, TKmarktBidSendNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktPrimarySendNotification, TKmarktBidSendNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktRegulatingNotification, TKmarktNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktChangedProdPlanValueNotification, TKmarktNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktFailPlanProdNotification, TKmarktNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktFailPlanProdDailyNotification, TKmarktFailPlanProdNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktChangedProdPlanNotification, TKmarktNotification)
KX_DEFINE_PERSISTENT_CLASS(TKmarktNotifications, TPersistentObjectList)

namespace {

// One translation context serves all texts here. The lookup happens at the call, so a text that is
// stored, such as a type's DispName, keeps the language of that moment until it is set again.
QString NoteTr(const char* S)
{
    return QCoreApplication::translate("KmarktNotifications", S);
}

// Same class on both sides: every declared property (string lists by content).
bool CopySameClass(const TPersistent& Source, TPersistent& Dest)
{
    // The class descriptors are compared by address, so a parent or derived class does not count
    // as the same. False means nothing was copied and lets the caller fall back to the inherited
    // assignment.
    if (&Source.ClassType() != &Dest.ClassType()) return false;
    CopyProperties(Source, Dest);
    return true;
}

// Amounts of the findings: thousands separators, one decimal, six significant digits.
QString FindingAmount(double V)
{
    return FloatToStrF(V, ffNumber, 6, 1);
}

// Builds one finding as finished text, for example "[<stamp> - Boiler 1] : Planned: 12.0 Realized:
// 10.5". The labels must arrive translated, since only the amounts and the stamp are formatted
// here.
QString FindingLine(TDateTime DateTime, const QString& UnitName, const QString& FirstLabel, double First,
                    const QString& SecondLabel, double Second)
{
    return QStringLiteral("[") + NotificationStamp(DateTime) + QStringLiteral(" - ") + UnitName + QStringLiteral("] : ") +
           FirstLabel + QStringLiteral(": ") + FindingAmount(First) + QLatin1Char(' ') + SecondLabel +
           QStringLiteral(": ") + FindingAmount(Second);
}

}  // namespace

// The format is the locale's short date followed by its long time, so the text is for reading and
// not for parsing back.
QString NotificationStamp(TDateTime DateTime)
{
    return FormatDateTime(QStringLiteral("ddddd tt"), DateTime);
}

// Names a span of hours by the starts of its first and last hour, both included. A single hour
// gives "hour 10:00 of <date>", a span within one day "hours 10:00 to 13:00 of <date>", and a span
// over midnight puts the date at both ends.
QString HoursText(TDateTime FirstHour, TDateTime LastHour)
{
    // Hour starts may carry a millisecond of rounding: the minute decides.
    const auto minuteOf = [](TDateTime T) { return std::llround(T * 1440.0); };
    // Both times are snapped to whole minutes, 1440 to the day. A start held as 09:59:59.999
    // becomes 10:00, where formatting it directly would show 09:59. As both ends are a whole
    // number divided by the same 1440, equal minutes also give exactly equal doubles, which the
    // comparison below relies on.
    const TDateTime a = double(minuteOf(FirstHour)) / 1440.0, b = double(minuteOf(LastHour)) / 1440.0;
    const QString hh = QStringLiteral("hh:nn");
    const QString sp = QStringLiteral(" ");
    if (a == b) return NoteTr("hour") + sp + FormatDateTime(hh, a) + sp + NoteTr("of") + sp + DateToStr(a);
    // The whole part of a TDateTime is the day, so equal floors mean that one date is enough for
    // both hours.
    if (std::floor(a) == std::floor(b))
        return NoteTr("hours") + sp + FormatDateTime(hh, a) + sp + NoteTr("to") + sp + FormatDateTime(hh, b) + sp +
               NoteTr("of") + sp + DateToStr(a);
    const QString dayAndHour = QStringLiteral("ddddd hh:nn");
    return NoteTr("hours") + sp + FormatDateTime(dayAndHour, a) + sp + NoteTr("to") + sp + FormatDateTime(dayAndHour, b);
}

// --- configuration values -------------------------------------------------------------

void TKmarktNotificationConfItem::DeclareProperties(TPropertyDecl<TKmarktNotificationConfItem>& p)
{
    using T = TKmarktNotificationConfItem;
    // The first three setters write straight into FData, while Value goes through SetValue like
    // any other change of the value.
    p.Prop("DispName", &T::DispName, [](T& o, const QString& v) { o.FData.DispName = v; });
    p.Prop("Guid", &T::Guid, [](T& o, const QString& v) { o.FData.Guid = v; });
    p.Prop("ConfType", &T::ConfType, [](T& o, TKmarktNotificationConfType v) { o.FData.ConfType = v; });
    p.Prop("Value", &T::Value, &T::SetValue);
}

void TKmarktNotificationConfItem::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TKmarktNotificationConfItem*>(&Dest)) {
        // Everything an item holds is in FData, so this one assignment copies it whole, and a new
        // field in that struct is carried along. Any other destination class is left to the
        // inherited method.
        d->FData = FData;
        return;
    }
    TPersistent::AssignTo(Dest);
}

// Adds a value or finds the one with this Guid. For a known Guid only the display name is renewed:
// its value and kind stay as they are, so a threshold that was changed survives a repeated set-up
// with the defaults.
TKmarktNotificationConfItem& TKmarktNotificationConfs::Add(const QString& DispName, const QString& Guid,
                                                          TKmarktNotificationConfType ConfType, double Value)
{
    if (TKmarktNotificationConfItem* known = GetItem(Guid)) {
        known->FData.DispName = DispName;
        return *known;
    }
    TKmarktNotificationConfItem& item = TCollectionOf::Add();
    // The order here is that of the data struct, Guid before DispName and Value before ConfType,
    // and differs from the order of the parameters. Swapping the two strings would still compile.
    item.FData = {Guid, DispName, Value, ConfType};
    return item;
}

TKmarktNotificationConfItem& TKmarktNotificationConfs::Add(const TKmarktNotificationConfData& Data)
{
    return Add(Data.DispName, Data.Guid, Data.ConfType, Data.Value);
}

// Returns the first item with this Guid, or null when there is none. The pointer refers to an item
// owned by the collection and must not be kept beyond it.
TKmarktNotificationConfItem* TKmarktNotificationConfs::GetItem(const QString& Guid)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).Guid() == Guid) return &Items(i);
    return nullptr;
}

// --- types ------------------------------------------------------------------------------

void TKmarktNotificationType::DeclareProperties(TPropertyDecl<TKmarktNotificationType>& p)
{
    using T = TKmarktNotificationType;
    // These properties are bound directly to the fields. AssignTo below lists the same seven by
    // hand, so a new field has to be added in both places.
    p.Prop("DispName", &T::DispName);
    p.Prop("Guid", &T::Guid);
    p.Prop("SubType", &T::SubType);
    p.Prop("ShowInList", &T::ShowInList);
    p.Prop("BlinkAlert", &T::BlinkAlert);
    p.Prop("SoundAlert", &T::SoundAlert);
    p.Prop("Confs", &T::Confs);
}

void TKmarktNotificationType::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TKmarktNotificationType*>(&Dest)) {
        d->DispName = DispName;
        d->Guid = Guid;
        d->SubType = SubType;
        d->ShowInList = ShowInList;
        d->BlinkAlert = BlinkAlert;
        d->SoundAlert = SoundAlert;
        d->Confs.Assign(Confs);
        return;
    }
    TPersistent::AssignTo(Dest);
}

// Adds a type or refreshes the one with this Guid, which makes the set-up repeatable. A known type
// gets only its display name renewed; its severity, list, blink and sound settings are kept. A new
// type is shown in the list from the start.
TKmarktNotificationType& TKmarktNotificationTypes::Add(const QString& DispName, const QString& Guid,
                                                       TKmarktNotificationSubType SubType, bool BlinkAlert,
                                                       bool SoundAlert, const QString& ConfDispName,
                                                       const QString& ConfGuid, TKmarktNotificationConfType ConfType,
                                                       double ConfValue)
{
    TKmarktNotificationType* type = GetItem(Guid);
    if (type) {
        type->DispName = DispName;
    } else {
        type = &TCollectionOf::Add();
        type->DispName = DispName;
        type->Guid = Guid;
        type->SubType = SubType;
        type->BlinkAlert = BlinkAlert;
        type->SoundAlert = SoundAlert;
        type->ShowInList = true;
    }
    // The default value goes in only while the type has none, so an existing threshold is not
    // overwritten. An empty ConfGuid means that the type has no value to configure.
    if (!ConfGuid.isEmpty() && type->Confs.Count() == 0) type->Confs.Add(ConfDispName, ConfGuid, ConfType, ConfValue);
    // The label of the first value is renewed on each call, so that it follows the language just
    // as the type's own name does.
    if (type->Confs.Count() > 0) type->Confs.Items(0).FData.DispName = ConfDispName;
    return *type;
}

TKmarktNotificationType* TKmarktNotificationTypes::GetItem(const QString& Guid)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).Guid == Guid) return &Items(i);
    return nullptr;
}

const TKmarktNotificationType* TKmarktNotificationTypes::GetItem(const QString& Guid) const
{
    // Casting the const away only reuses the search above, which changes nothing; the result is
    // const again for the caller.
    return const_cast<TKmarktNotificationTypes*>(this)->GetItem(Guid);
}

// Reads the first configuration value of a type. An unknown type and a type without values both
// give 0.0, which a caller cannot tell from a configured zero.
double TKmarktNotificationTypes::FirstConfValue(const char* TypeGuid) const
{
    const TKmarktNotificationType* type = GetItem(QString::fromLatin1(TypeGuid));
    return type && type->Confs.Count() > 0 ? type->Confs.Items(0).Value() : 0.0;
}

// This and the following getters differ only in the type they ask for. The unit depends on the
// type: MW or MWh for the deviations, and a fraction of a day for the three "not sent" times.
double TKmarktNotificationTypes::GetPlanChangedConfValue() const { return FirstConfValue(KmarktTypeGuids::PlanChanged); }
double TKmarktNotificationTypes::GetProdNotRealizedConfValue() const
{
    return FirstConfValue(KmarktTypeGuids::ProdNotRealized);
}
double TKmarktNotificationTypes::GetDailyPlanConfValue() const
{
    // The threshold for the daily plan is an amount of energy in MWh, unlike the hourly one of
    // PlanNotPossible, which is in MW.
    return FirstConfValue(KmarktTypeGuids::DailyPlanNotPossible);
}
double TKmarktNotificationTypes::GetPlanValueChangedConfValue() const
{
    return FirstConfValue(KmarktTypeGuids::PlanValueChanged);
}
double TKmarktNotificationTypes::GetPlanNotPossibleConfValue() const
{
    return FirstConfValue(KmarktTypeGuids::PlanNotPossible);
}
double TKmarktNotificationTypes::GetDayAheadNotSentTime() const
{
    // The result is a time of day without a date: the default 10.0 / 24.0 stands for 10:00.
    return FirstConfValue(KmarktTypeGuids::DayAheadNotSent);
}
double TKmarktNotificationTypes::GetRegulatingNotSentTime() const
{
    return FirstConfValue(KmarktTypeGuids::RegulatingNotSent);
}
double TKmarktNotificationTypes::GetPrimaryNotSentTime() const
{
    return FirstConfValue(KmarktTypeGuids::PrimaryNotSent);
}

// Fills the table with the built-in types and their defaults. It can run over a table that already
// has entries: Add finds them by Guid, keeps their settings and renews the names in the current
// language.
void InitNotificationTypes(TKmarktNotificationTypes& Types)
{
    namespace G = KmarktTypeGuids;
    // These identify a value within its own type, so several types may share the same one. They
    // are keys and must stay untranslated, unlike the labels below.
    const QString deviation = QStringLiteral("CONF_MIN_DEVIATION");
    const QString timeStamp = QStringLiteral("CONF_TIME_STAMP");
    const QString minMW = NoteTr("Min. deviation [MW]");
    const QString minMWh = NoteTr("Min. deviation [MWh]");
    const QString time = NoteTr("Time [hh:mm]");
    // Information types neither blink nor sound and have no value to configure.
    auto info = [&](const char* Name, const char* Guid) {
        Types.Add(NoteTr(Name), QString::fromLatin1(Guid), enstInformation, false, false);
    };
    // Without the last four arguments the ConfGuid stays empty, and Add then creates no
    // configuration value. Sound is off for every warning by default.
    auto warn = [&](const char* Name, const char* Guid, bool Blink, const QString& Conf = QString(),
                    const QString& ConfGuid = QString(), TKmarktNotificationConfType Kind = enctDouble,
                    double Value = 0) {
        Types.Add(NoteTr(Name), QString::fromLatin1(Guid), enstWarning, Blink, false, Conf, ConfGuid, Kind, Value);
    };
    info("Day-ahead calculation", G::DayAheadCalc);
    info("KaloriMARKT Started", G::Started);
    info("Project saved", G::Saved);
    warn("Planned production is not possible", G::PlanNotPossible, true, minMW, deviation, enctDouble, 0.1);
    info("Regulating calculation", G::RegulatingCalc);
    info("Day-ahead bids sent", G::DayAheadSent);
    info("Regulating bids sent", G::RegulatingSent);
    info("Primary reserve bids sent", G::PrimarySent);
    info("KaloriMARKT Closed", G::Closed);
    // Times are fractions of a day: 10.0 / 24.0 is 10:00, and 13.5 / 24.0 in the next two lines is
    // 13:30.
    warn("Day-ahead bids not sent yet", G::DayAheadNotSent, true, time, timeStamp, enctTime, 10.0 / 24.0);
    warn("Regulation bids not sent yet", G::RegulatingNotSent, true, time, timeStamp, enctTime, 13.5 / 24.0);
    warn("Primary bids not sent yet", G::PrimaryNotSent, true, time, timeStamp, enctTime, 13.5 / 24.0);
    warn("Thermal storage content not updated", G::StorageNotUpdated, true);
    warn("Production plans has been changed", G::PlanChanged, true, minMW, deviation, enctDouble, 0.1);
    info("User defined changes performed", G::UserChanges);
    info("User defined bidding", G::UserBidding);
    warn("Actual Produced differ from production plan", G::ProdNotRealized, true, minMW, deviation, enctDouble, 0.1);
    warn("Dataprovider Update error", G::ProviderError, true);
    warn("Production plan value changed", G::PlanValueChanged, true, minMW, deviation, enctDouble, 0.1);
    // This type and the next compare energy, so their label says MWh although the default is the
    // same 0.1 as for the MW types.
    warn("Daily planned production is not possible", G::DailyPlanNotPossible, true, minMWh, deviation, enctDouble,
         0.1);
    warn("Demand not met", G::DemandNotMet, true, minMWh, deviation, enctDouble, 0.1);
    // Errors blink but have no threshold, as there is nothing to measure them against.
    Types.Add(NoteTr("Calculation not possible"), QString::fromLatin1(G::CalcNotPossible), enstError, true, false);
    Types.Add(NoteTr("Sending of bids failed"), QString::fromLatin1(G::SendingFailed), enstError, true, false);
}

QString NotificationSubTypeText(TKmarktNotificationSubType SubType)
{
    switch (SubType) {
    case enstWarning: return NoteTr("Warning");
    case enstError: return NoteTr("Error");
    // Any value other than warning and error reads as information, so a new severity needs its own
    // case here.
    default: return NoteTr("Information");
    }
}

// --- notifications ------------------------------------------------------------------------

void TKmarktNotification::DeclareProperties(TPropertyDecl<TKmarktNotification>& p)
{
    using T = TKmarktNotification;
    // UID, TypeGuid and DateTime are written straight into FData here; in normal use
    // TKmarktNotifications::Add sets the UID and the time. Subclasses declare only what they add.
    p.Prop("UID", &T::UID, [](T& o, uint32_t v) { o.FData.UID = v; });
    p.Prop("TypeGuid", &T::TypeGuid, [](T& o, const QString& v) { o.FData.TypeGuid = v; });
    p.Prop("DateTime", &T::DateTime, [](T& o, TDateTime v) { o.FData.DateTime = v; });
    p.Prop("AcknowledgeDateTime", &T::AcknowledgeDateTime, &T::SetAcknowledgeDateTime);
}

// The base adds no lines, so a kind that does not override this is logged with an empty detail
// text.
void TKmarktNotification::GetDetails(QStringList&) const {}

// The name is looked up at each call in the current type table and not stored in the notification,
// so it follows a renamed type. Without a table or a matching type it is empty.
QString TKmarktNotification::TypeDispName() const
{
    const TKmarktNotificationTypes* types = CurrentKmarktNotificationTypes();
    const TKmarktNotificationType* type = types ? types->GetItem(FData.TypeGuid) : nullptr;
    return type ? type->DispName : QString();
}

void TKmarktNotification::AssignTo(TPersistent& Dest) const
{
    // One method serves the derived kinds too, because the copy works from the declared
    // properties. A field that a subclass does not declare is left out of the copy without any
    // error.
    if (!CopySameClass(*this, Dest)) TVirtualPersistent::AssignTo(Dest);
}

void TKmarktSimpleNotification::GetDetails(QStringList& Lines) const
{
    Lines << NotificationStamp(DateTime()) + QStringLiteral(": ") + TypeDispName();
}

void TKmarktInAccessibleDataProviderNotiFication::DeclareProperties(
    TPropertyDecl<TKmarktInAccessibleDataProviderNotiFication>& p)
{
    p.Prop("DataProviderName", &TKmarktInAccessibleDataProviderNotiFication::DataProviderName);
    p.Prop("ErrorMsg", &TKmarktInAccessibleDataProviderNotiFication::ErrorMsg);
}

void TKmarktInAccessibleDataProviderNotiFication::GetDetails(QStringList& Lines) const
{
    // Only the provider and its message are given here, without a time; in the log the time comes
    // from LogLine.
    Lines << DataProviderName + QStringLiteral(" : ") + ErrorMsg;
}

void TKmarktDemandNotMetNotiFication::DeclareProperties(TPropertyDecl<TKmarktDemandNotMetNotiFication>& p)
{
    p.Prop("ErrorMsg", &TKmarktDemandNotMetNotiFication::ErrorMsg);
}

void TKmarktDemandNotMetNotiFication::GetDetails(QStringList& Lines) const { Lines << ErrorMsg; }

void TKmarktErrorNotification::DeclareProperties(TPropertyDecl<TKmarktErrorNotification>& p)
{
    p.Prop("ErrorMsg", &TKmarktErrorNotification::ErrorMsg);
}

void TKmarktErrorNotification::GetDetails(QStringList& Lines) const
{
    // The inherited line with time and type name comes first and the message second, so an error
    // always gives two lines, even when the message is empty.
    TKmarktSimpleNotification::GetDetails(Lines);
    Lines << ErrorMsg;
}

void TKmarktBidSendNotification::DeclareProperties(TPropertyDecl<TKmarktBidSendNotification>& p)
{
    p.Prop("StartTime", &TKmarktBidSendNotification::StartTime);
    p.Prop("EndTime", &TKmarktBidSendNotification::EndTime);
}

void TKmarktBidSendNotification::GetDetails(QStringList& Lines) const
{
    // The period is printed as dates only. The time of day in StartTime and EndTime is dropped,
    // and EndTime is shown as given, not as the day before it.
    Lines << NotificationStamp(DateTime()) + QStringLiteral(": ") + TypeDispName() + QLatin1Char(' ') + NoteTr("for period") +
                 QStringLiteral(": ") + DateToStr(StartTime) + QStringLiteral(" - ") + DateToStr(EndTime);
}

void TKmarktRegulatingNotification::DeclareProperties(TPropertyDecl<TKmarktRegulatingNotification>& p)
{
    // Both are starts of hours and both belong to the calculated span, as HoursText expects them.
    p.Prop("StartCalc", &TKmarktRegulatingNotification::StartCalc);
    p.Prop("EndCalc", &TKmarktRegulatingNotification::EndCalc);
}

void TKmarktRegulatingNotification::GetDetails(QStringList& Lines) const
{
    Lines << NotificationStamp(DateTime()) + QStringLiteral(": ") + TypeDispName();
    // A line of its own, and a sentence of its own where the log joins the lines.
    Lines << NoteTr("For") + QLatin1Char(' ') + HoursText(StartCalc, EndCalc);
}

void TKmarktChangedProdPlanValueNotification::DeclareProperties(
    TPropertyDecl<TKmarktChangedProdPlanValueNotification>& p)
{
    using T = TKmarktChangedProdPlanValueNotification;
    p.Prop("OldVal", &T::OldVal);
    p.Prop("NewVal", &T::NewVal);
    p.Prop("OldDate", &T::OldDate);
    p.Prop("NewDate", &T::NewDate);
}

void TKmarktChangedProdPlanValueNotification::GetDetails(QStringList& Lines) const
{
    // The two lines carry the times of the old and the new value, not the time at which the
    // notification was raised.
    Lines << NotificationStamp(OldDate) + QStringLiteral(": ") + NoteTr("Present value") + QLatin1Char('=') +
                 Format(QStringLiteral("%.1f"), {OldVal});
    Lines << NotificationStamp(NewDate) + QStringLiteral(": ") + NoteTr("New value") + QLatin1Char('=') +
                 Format(QStringLiteral("%.1f"), {NewVal});
}

void TKmarktFailPlanProdNotification::DeclareProperties(TPropertyDecl<TKmarktFailPlanProdNotification>& p)
{
    p.Prop("Fails", &TKmarktFailPlanProdNotification::Fails);
}

// The finding is turned into text at once. Its language, number format and time format are thereby
// fixed, and the amounts cannot be recovered from Fails later.
void TKmarktFailPlanProdNotification::AddFail(TDateTime DateTime, const QString& UnitName, double PlanAmount,
                                              double RealAmount)
{
    Fails << FindingLine(DateTime, UnitName, NoteTr("Planned"), PlanAmount, NoteTr("Realized"), RealAmount);
}

// Appends the collected findings one per line; with no findings it adds nothing.
void TKmarktFailPlanProdNotification::GetDetails(QStringList& Lines) const { Lines << Fails; }

void TKmarktChangedProdPlanNotification::DeclareProperties(TPropertyDecl<TKmarktChangedProdPlanNotification>& p)
{
    p.Prop("Changes", &TKmarktChangedProdPlanNotification::Changes);
}

// Stores finished text in the same way as AddFail, with the old plan before the new one.
void TKmarktChangedProdPlanNotification::AddChanges(TDateTime DateTime, const QString& UnitName, double OldAmount,
                                                    double NewAmount)
{
    Changes << FindingLine(DateTime, UnitName, NoteTr("Old plan"), OldAmount, NoteTr("New plan"), NewAmount);
}

void TKmarktChangedProdPlanNotification::GetDetails(QStringList& Lines) const { Lines << Changes; }

// --- the list -------------------------------------------------------------------------------

TKmarktNotification* TKmarktNotifications::Items(int32_t Index) const
{
    // An entry of another class gives null, so callers have to test the result before they use it.
    return dynamic_cast<TKmarktNotification*>(GetItem(Index));
}

// Builds four fields separated by tabs: time, severity in brackets, type name and details. Each
// detail line is closed with ". ", so a failed sending with the message "No answer" ends in
// "<stamp>: Sending of bids failed. No answer. ". An unknown type is logged as information with an
// empty name.
QString TKmarktNotifications::LogLine(const TKmarktNotification& Item) const
{
    const TKmarktNotificationType* type = FTypes ? FTypes->GetItem(Item.TypeGuid()) : nullptr;
    QStringList details;
    Item.GetDetails(details);
    QString text;
    for (const QString& line : details) text += line + QStringLiteral(". ");
    return NotificationStamp(Item.DateTime()) + QStringLiteral("\t[") +
           NotificationSubTypeText(type ? type->SubType : enstInformation) + QStringLiteral("]\t") +
           (type ? type->DispName : QString()) + QLatin1Char('\t') + text;
}

// Takes ownership of the item and returns a plain pointer to it that is valid as long as the list
// keeps it. Null comes back, and the item is destroyed, when there is no item, no type table or no
// type with its Guid.
TKmarktNotification* TKmarktNotifications::Add(std::unique_ptr<TKmarktNotification> Item, bool Log)
{
    if (!Item || !FTypes || !FTypes->GetItem(Item->TypeGuid())) return nullptr;
    const TDateTime now = Now();
    // The newest notification of a type replaces the older ones, so these are acknowledged now.
    // The new item is not in the list yet and is therefore not touched by this loop.
    for (int32_t i = 0; i < Count(); ++i)
        if (TKmarktNotification* older = Items(i); older && older->TypeGuid() == Item->TypeGuid())
            older->SetAcknowledgeDateTime(now);
    // The stamp must be set before the logging below, because LogLine prints it. The loop above
    // used the same moment, so the old entries end exactly when the new one begins.
    Item->FData.DateTime = now;
    // The number is random from 0 to 2147483646 and also fits a signed 32-bit integer. It says
    // nothing about the order of the notifications.
    Item->FData.UID = QRandomGenerator::global()->bounded(2147483647u);
    // The pointer has to be taken before the move, which leaves Item empty.
    TKmarktNotification* added = Item.get();
    TPersistentObjectList::Add(std::move(Item));
    // The parameter hides the method of the same name, hence the explicit this.
    if (Log) this->Log(*added);
    return added;
}

// Returns the writing of the log line as a function that the caller can run at a later time.
// During an automatic calculation test it returns one that does nothing, so the caller can call
// the result without testing it.
std::function<void()> TKmarktNotifications::LogLater(const TKmarktNotification& Item) const
{
    const TSettings* settings = Settings();
    if (settings && settings->IsCalcAutoTest()) return [] {};
    // The line and the file name are worked out now and captured by value. The function thus needs
    // neither the item nor the list when it runs, and still writes to the log of the project that
    // was open at this point.
    return [line = LogLine(Item), file = KmarktNotificationLogFileName()] { AddStringToFile(line, file, false); };
}

void TKmarktNotifications::DeleteOlderThan(TDateTime Time)
{
    // The loop runs backwards because a deletion moves the later entries down by one; going
    // forwards would skip the entry after each deleted one. An entry stamped exactly at Time
    // stays.
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (const TKmarktNotification* n = Items(i); n && n->DateTime() < Time) Delete(i);
}

namespace {
// Nothing here sets a TypeGuid, so the class itself has to supply it on construction; Add refuses
// an object whose Guid is not in the type table.
template <class C>
std::unique_ptr<C> Make()
{
    return std::make_unique<C>();
}
}  // namespace

TKmarktNotification* TKmarktNotifications::AddStarted() { return Add(Make<TKmarktStartedNotification>()); }
// With Log false the entry still goes into the list and only the log line is left out.
TKmarktNotification* TKmarktNotifications::AddClosed(bool Log) { return Add(Make<TKmarktClosedNotification>(), Log); }
TKmarktNotification* TKmarktNotifications::AddSaved() { return Add(Make<TKmarktSavedNotification>()); }
TKmarktNotification* TKmarktNotifications::AddDayAHeadPerformed() { return Add(Make<TKmarktDayAheadNotification>()); }

TKmarktNotification* TKmarktNotifications::AddRegulatingPerformed(TDateTime Start, TDateTime End)
{
    auto n = Make<TKmarktRegulatingNotification>();
    n->StartCalc = Start;
    n->EndCalc = End;
    return Add(std::move(n));
}

namespace {
// Works for classes with StartTime and EndTime, that is those derived from
// TKmarktBidSendNotification.
template <class C>
std::unique_ptr<C> BidsSent(TDateTime Start, TDateTime End)
{
    auto n = std::make_unique<C>();
    n->StartTime = Start;
    n->EndTime = End;
    return n;
}
}  // namespace

// Acknowledges the open entries of a type without adding a new one. An acknowledge time of 0 means
// still open; entries that already have a time keep it.
void TKmarktNotifications::Settle(const char* Guid)
{
    const TDateTime now = Now();
    for (int32_t i = 0; i < Count(); ++i)
        if (TKmarktNotification* n = Items(i); n && n->TypeGuid() == QLatin1String(Guid) && n->AcknowledgeDateTime() == 0)
            n->SetAcknowledgeDateTime(now);
}

// A sending ends the "not sent yet" warning of its kind: it no longer waits or blinks.
TKmarktNotification* TKmarktNotifications::AddDayAHeadSend(TDateTime Start, TDateTime End)
{
    // Add only acknowledges entries of the type being added, and a sending has a different type
    // from its warning, so the warning has to be settled separately.
    Settle(KmarktTypeGuids::DayAheadNotSent);
    return Add(BidsSent<TKmarktDayAheadSendNotification>(Start, End));
}
TKmarktNotification* TKmarktNotifications::AddRegulatingSend(TDateTime Start, TDateTime End)
{
    Settle(KmarktTypeGuids::RegulatingNotSent);
    return Add(BidsSent<TKmarktRegulatingSendNotification>(Start, End));
}
TKmarktNotification* TKmarktNotifications::AddPrimarySend(TDateTime Start, TDateTime End)
{
    Settle(KmarktTypeGuids::PrimaryNotSent);
    return Add(BidsSent<TKmarktPrimarySendNotification>(Start, End));
}
TKmarktNotification* TKmarktNotifications::AddDayAheadNOTSendYet()
{
    return Add(Make<TKmarktDayAheadNOTSendYetNotification>());
}
TKmarktNotification* TKmarktNotifications::AddRegulatingNOTSendYet()
{
    return Add(Make<TKmarktRegulatingNOTSendYetNotification>());
}
TKmarktNotification* TKmarktNotifications::AddPrimaryNOTSendYet()
{
    return Add(Make<TKmarktPrimaryNOTSendYetNotification>());
}
TKmarktNotification* TKmarktNotifications::AddStorageContentNotUpdated()
{
    return Add(Make<TKmarktStorageContentNotUpdatedNotification>());
}
TKmarktNotification* TKmarktNotifications::AddProdPlanNotRealized()
{
    return Add(Make<TKmarktProdPlanNotRealizedNotification>());
}

TKmarktNotification* TKmarktNotifications::AddProdPlanValueChanged(double OldVal, double NewVal, TDateTime OldDate,
                                                                    TDateTime NewDate)
{
    // Old and new value each keep their own date, and GetDetails prints them as a pair of lines.
    auto n = Make<TKmarktChangedProdPlanValueNotification>();
    n->OldVal = OldVal;
    n->NewVal = NewVal;
    n->OldDate = OldDate;
    n->NewDate = NewDate;
    return Add(std::move(n));
}

TKmarktNotification* TKmarktNotifications::AddInaccessibleDataProvider(const QString& ProvName, const QString& ErrMsg)
{
    auto n = Make<TKmarktInAccessibleDataProviderNotiFication>();
    n->DataProviderName = ProvName;
    n->ErrorMsg = ErrMsg;
    return Add(std::move(n));
}

TKmarktNotification* TKmarktNotifications::AddDemandNotMet(const QString& ErrMsg)
{
    auto n = Make<TKmarktDemandNotMetNotiFication>();
    n->ErrorMsg = ErrMsg;
    return Add(std::move(n));
}

TKmarktNotification* TKmarktNotifications::AddCalcNotPossible(const QString& ErrMsg)
{
    auto n = Make<TKmarktCalcNotPossibleNotification>();
    n->ErrorMsg = ErrMsg;
    return Add(std::move(n));
}

TKmarktNotification* TKmarktNotifications::AddSendingFailed(const QString& ErrMsg)
{
    auto n = Make<TKmarktSendingFailedNotification>();
    n->ErrorMsg = ErrMsg;
    return Add(std::move(n));
}

TKmarktNotification* TKmarktNotifications::AddUserdefinedBidding()
{
    return Add(Make<TKmarktUserdefinedBiddingNotification>());
}
TKmarktNotification* TKmarktNotifications::AddUserdefinedChangesPerformed()
{
    return Add(Make<TKmarktUserdefinedChangesPerformedNotification>());
}

// Gives the log its place next to the project: "/data/plan.x" leads to
// "/data/plan_notification.log". The name is worked out at each call, so it changes with the open
// project.
QString KmarktNotificationLogFileName()
{
    const QString suffix = QStringLiteral("_notification.log");
    const QString project = KVMainList().FCurFilename;
    // With no project file the log goes into the work directory, or into the home directory when
    // there is no registry object, and the suffix alone is the file name.
    if (project.isEmpty()) {
        // Never the process's current folder, which may be any folder at all.
        TQELVerReg* reg = QELVerRegOrNil();
        const QString work = reg ? reg->RootWorkDirFromReg() : QDir::homePath();
        return QDir(work).filePath(suffix);
    }
    const qsizetype slash = project.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = project.lastIndexOf(QLatin1Char('.'));
    // A dot counts as the start of an extension only after the last slash. In "/a.b/plan" the dot
    // is at 2 and the slash at 4, so the whole path is kept and the result is
    // "/a.b/plan_notification.log". A missing dot gives -1 and leaves the name whole as well.
    return (dot > slash ? project.left(dot) : project) + suffix;
}

namespace {
// The one list for registering and unregistering, which keeps the two in step. Shared bases such
// as TKmarktSimpleNotification and TKmarktErrorNotification are not in it, while the concrete
// kinds built by the Add methods are.
const TClassInfo* const NotificationClasses[] = {
    &TKmarktNotificationType::StaticClassInfo(),
    &TKmarktNotificationTypes::StaticClassInfo(),
    &TKmarktNotification::StaticClassInfo(),
    &TKmarktDayAheadNotification::StaticClassInfo(),
    &TKmarktStartedNotification::StaticClassInfo(),
    &TKmarktNotifications::StaticClassInfo(),
    &TKmarktFailPlanProdNotification::StaticClassInfo(),
    &TKmarktFailPlanProdDailyNotification::StaticClassInfo(),
    &TKmarktProdPlanNotRealizedNotification::StaticClassInfo(),
    &TKmarktSavedNotification::StaticClassInfo(),
    &TKmarktDayAheadSendNotification::StaticClassInfo(),
    &TKmarktPrimarySendNotification::StaticClassInfo(),
    &TKmarktRegulatingSendNotification::StaticClassInfo(),
    &TKmarktRegulatingNotification::StaticClassInfo(),
    &TKmarktClosedNotification::StaticClassInfo(),
    &TKmarktDayAheadNOTSendYetNotification::StaticClassInfo(),
    &TKmarktRegulatingNOTSendYetNotification::StaticClassInfo(),
    &TKmarktPrimaryNOTSendYetNotification::StaticClassInfo(),
    &TKmarktStorageContentNotUpdatedNotification::StaticClassInfo(),
    &TKmarktUserdefinedChangesPerformedNotification::StaticClassInfo(),
    &TKmarktUserdefinedBiddingNotification::StaticClassInfo(),
    &TKmarktChangedProdPlanNotification::StaticClassInfo(),
    &TKmarktChangedProdPlanValueNotification::StaticClassInfo(),
    &TKmarktInAccessibleDataProviderNotiFication::StaticClassInfo(),
    &TKmarktDemandNotMetNotiFication::StaticClassInfo(),
    &TKmarktCalcNotPossibleNotification::StaticClassInfo(),
    &TKmarktSendingFailedNotification::StaticClassInfo(),
};
}  // namespace

void RegisterKmarktNotificationClasses()
{
    for (const TClassInfo* c : NotificationClasses) RegisterClass(*c);
}

void UnregisterKmarktNotificationClasses()
{
    // Walks the same array as the registration, so exactly the classes registered there are taken
    // back.
    for (const TClassInfo* c : NotificationClasses) UnRegisterClass(*c);
}

}  // namespace kx
