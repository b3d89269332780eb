// The trading module's notifications: the 21 notification types with their user
// settings and configuration values, the notification classes, and the list that keeps
// the raised notifications of a project and appends each new one to the log beside the
// project file.
#pragma once

#include "document/PersistentObjectList.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {

KX_ENUM(TKmarktNotificationSubType, enstInformation, enstWarning, enstError)
KX_ENUM(TKmarktNotificationConfType, enctDouble, enctTime)

struct TKmarktNotificationConfData {
    QString Guid;
    QString DispName;
    double Value = 0;
    TKmarktNotificationConfType ConfType = enctDouble;
};

// One configuration value of a type: a threshold or a time of day (fraction of a day).
class TKmarktNotificationConfItem : public TPersistent {
    KX_STREAMED_CLASS(TKmarktNotificationConfItem)
public:
    TKmarktNotificationConfData FData;
    const QString& Guid() const { return FData.Guid; }
    const QString& DispName() const { return FData.DispName; }
    double Value() const { return FData.Value; }
    void SetValue(double V) { FData.Value = V; }
    TKmarktNotificationConfType ConfType() const { return FData.ConfType; }

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TKmarktNotificationConfs : public TCollectionOf<TKmarktNotificationConfItem> {
    KX_PERSISTENT_CLASS()
public:
    // An item with this Guid only takes the new display name; otherwise a new item.
    TKmarktNotificationConfItem& Add(const QString& DispName, const QString& Guid, TKmarktNotificationConfType ConfType,
                                     double Value);
    TKmarktNotificationConfItem& Add(const TKmarktNotificationConfData& Data);
    // The first item with exactly this Guid, or nullptr.
    TKmarktNotificationConfItem* GetItem(const QString& Guid);
};

class TKmarktNotificationType : public TPersistent {
    KX_STREAMED_CLASS(TKmarktNotificationType)
public:
    QString DispName;
    QString Guid;
    TKmarktNotificationSubType SubType = enstInformation;
    bool ShowInList = true;
    bool BlinkAlert = false;
    bool SoundAlert = false;
    TKmarktNotificationConfs Confs;

    // A blinking or sounding type stays unacknowledged until the user or a newer
    // notification of the type acknowledges it.
    bool GetRequiresAcknowledge() const { return BlinkAlert || SoundAlert; }

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TKmarktNotificationTypes : public TCollectionOf<TKmarktNotificationType> {
    KX_PERSISTENT_CLASS()
public:
    // A known Guid keeps its settings and value and only takes the new texts; an
    // unknown one becomes a new type (shown in the list).
    TKmarktNotificationType& Add(const QString& DispName, const QString& Guid, TKmarktNotificationSubType SubType,
                                 bool BlinkAlert, bool SoundAlert, const QString& ConfDispName = QString(),
                                 const QString& ConfGuid = QString(), TKmarktNotificationConfType ConfType = enctDouble,
                                 double ConfValue = 0);
    // The first type with exactly this Guid, or nullptr.
    TKmarktNotificationType* GetItem(const QString& Guid);
    const TKmarktNotificationType* GetItem(const QString& Guid) const;

    // The first configuration value of a fixed type (0 when the table lacks it).
    double GetPlanChangedConfValue() const;
    double GetProdNotRealizedConfValue() const;
    double GetDailyPlanConfValue() const;
    double GetPlanValueChangedConfValue() const;
    double GetPlanNotPossibleConfValue() const;
    double GetDayAheadNotSentTime() const;
    double GetRegulatingNotSentTime() const;
    double GetPrimaryNotSentTime() const;

private:
    double FirstConfValue(const char* TypeGuid) const;
};

// Adds the built-in types in their order, names in the current language; a table that
// has them already keeps its settings.
void InitNotificationTypes(TKmarktNotificationTypes& Types);
// "Information", "Warning" or "Error".
QString NotificationSubTypeText(TKmarktNotificationSubType SubType);
// A notification's time stamp: the short date and the long time, also at midnight
// (where the general date-time text leaves the time out).
QString NotificationStamp(TDateTime DateTime);
// A run over whole hours given by the start of its first and of its last hour:
// "hour 01:00 of 15 Apr 2025", "hours 01:00 to 05:00 of 15 Apr 2025", or over
// midnight "hours 15 Apr 2025 23:00 to 16 Apr 2025 02:00".
QString HoursText(TDateTime FirstHour, TDateTime LastHour);

// The fixed identifiers of the built-in types.
namespace KmarktTypeGuids {
inline constexpr const char* DayAheadCalc = "5E7DBE51-7E2B-4393-AA87-7C38127FFB98";
inline constexpr const char* Started = "0971DA00-3742-4AE0-9167-5E6164D060EE";
inline constexpr const char* Saved = "3B76473C-D1B4-4FBA-BB54-2336FF68D090";
inline constexpr const char* PlanNotPossible = "46A6AEB5-CC59-4DC0-8855-4B89F1D02C8F";
inline constexpr const char* RegulatingCalc = "62B791AF-AA18-4054-BD8B-8DC221ECFB12";
inline constexpr const char* DayAheadSent = "FC116114-DE6A-400C-9B75-CFD20987184E";
inline constexpr const char* RegulatingSent = "8ECFF2F8-E0FA-49DC-9D92-E345EA929B9B";
inline constexpr const char* PrimarySent = "DBAD5761-6111-44C4-9C17-52FFC4132EDB";
inline constexpr const char* Closed = "3A724DEF-AEBC-4327-A831-13A624E73453";
inline constexpr const char* DayAheadNotSent = "BCCDD1AE-922A-49B0-B166-AA9C29EB2D99";
inline constexpr const char* RegulatingNotSent = "0CFFA35E-A6C9-4016-8BC7-6D842AA4E1A1";
inline constexpr const char* PrimaryNotSent = "16DD659B-41E3-4040-B14C-9FEDF956FCB0";
inline constexpr const char* StorageNotUpdated = "E7CFD9AC-E0E5-41C8-A82A-A8C988100322";
inline constexpr const char* PlanChanged = "373B3656-0C5E-4C34-8AF3-A48C718C2824";
inline constexpr const char* UserChanges = "7901A879-6997-46DA-870A-7E8FA203EDBC";
inline constexpr const char* UserBidding = "F8C331F6-FBD9-4894-B4DC-AB71D935B9CD";
inline constexpr const char* ProdNotRealized = "59E5A572-7407-40DA-AD3F-EEC91E945B6F";
inline constexpr const char* ProviderError = "485D0A29-330A-4D59-8D6C-0669507EDA44";
inline constexpr const char* PlanValueChanged = "2C791406-E23D-4C69-BF36-0C050B6DC30F";
inline constexpr const char* DailyPlanNotPossible = "5556AEB5-CC59-4DC0-8855-4B89F1D02C8F";
inline constexpr const char* DemandNotMet = "2577D783-CB14-4827-8AE4-E944ADCA481E";
inline constexpr const char* CalcNotPossible = "A3D0C6E2-41B7-4F5D-9C2E-7B18F4E6D0A5";
inline constexpr const char* SendingFailed = "6F2B9E14-8C3D-4A71-B5E0-3D9A2C7F41B8";
}  // namespace KmarktTypeGuids

struct TKmarktNotificationData {
    uint32_t UID = 0;
    QString TypeGuid;
    TDateTime DateTime = 0;
    TDateTime AcknowledgeDateTime = 0;
};

// The base of every notification; the concrete classes set their type's Guid.
class TKmarktNotification : public TVirtualPersistent {
    KX_STREAMED_CLASS(TKmarktNotification)
public:
    explicit TKmarktNotification(const char* Guid = "") { FData.TypeGuid = QString::fromLatin1(Guid); }
    TKmarktNotificationData FData;
    uint32_t UID() const { return FData.UID; }
    const QString& TypeGuid() const { return FData.TypeGuid; }
    TDateTime DateTime() const { return FData.DateTime; }
    TDateTime AcknowledgeDateTime() const { return FData.AcknowledgeDateTime; }
    void SetAcknowledgeDateTime(TDateTime Value) { FData.AcknowledgeDateTime = Value; }
    // Appends the notification's detail lines (none here).
    virtual void GetDetails(QStringList& Lines) const;

protected:
    // The display name of this notification's type in the current project's table.
    QString TypeDispName() const;
    void AssignTo(TPersistent& Dest) const override;
};

// One line: the time and the type's name.
class TKmarktSimpleNotification : public TKmarktNotification {
    KX_PERSISTENT_CLASS()
public:
    void GetDetails(QStringList& Lines) const override;

protected:
    using TKmarktNotification::TKmarktNotification;
};

#define KX_KMARKT_NOTIFICATION(Class, Parent, Guid)   \
    class Class : public Parent {                     \
        KX_PERSISTENT_CLASS()                         \
    public:                                           \
        Class() : Parent(KmarktTypeGuids::Guid) {}    \
    };

KX_KMARKT_NOTIFICATION(TKmarktDayAheadNotification, TKmarktSimpleNotification, DayAheadCalc)
KX_KMARKT_NOTIFICATION(TKmarktStartedNotification, TKmarktSimpleNotification, Started)
KX_KMARKT_NOTIFICATION(TKmarktSavedNotification, TKmarktSimpleNotification, Saved)
KX_KMARKT_NOTIFICATION(TKmarktClosedNotification, TKmarktSimpleNotification, Closed)

class TKmarktNOTSendYetNotification : public TKmarktSimpleNotification {
    KX_PERSISTENT_CLASS()
protected:
    using TKmarktSimpleNotification::TKmarktSimpleNotification;
};

KX_KMARKT_NOTIFICATION(TKmarktDayAheadNOTSendYetNotification, TKmarktNOTSendYetNotification, DayAheadNotSent)
KX_KMARKT_NOTIFICATION(TKmarktRegulatingNOTSendYetNotification, TKmarktNOTSendYetNotification, RegulatingNotSent)
KX_KMARKT_NOTIFICATION(TKmarktPrimaryNOTSendYetNotification, TKmarktNOTSendYetNotification, PrimaryNotSent)
KX_KMARKT_NOTIFICATION(TKmarktStorageContentNotUpdatedNotification, TKmarktSimpleNotification, StorageNotUpdated)
KX_KMARKT_NOTIFICATION(TKmarktUserdefinedChangesPerformedNotification, TKmarktSimpleNotification, UserChanges)
KX_KMARKT_NOTIFICATION(TKmarktUserdefinedBiddingNotification, TKmarktSimpleNotification, UserBidding)
KX_KMARKT_NOTIFICATION(TKmarktProdPlanNotRealizedNotification, TKmarktSimpleNotification, ProdNotRealized)

class TKmarktInAccessibleDataProviderNotiFication : public TKmarktSimpleNotification {
    KX_STREAMED_CLASS(TKmarktInAccessibleDataProviderNotiFication)
public:
    TKmarktInAccessibleDataProviderNotiFication() : TKmarktSimpleNotification(KmarktTypeGuids::ProviderError) {}
    QString DataProviderName;
    QString ErrorMsg;
    void GetDetails(QStringList& Lines) const override;
};

class TKmarktDemandNotMetNotiFication : public TKmarktSimpleNotification {
    KX_STREAMED_CLASS(TKmarktDemandNotMetNotiFication)
public:
    TKmarktDemandNotMetNotiFication() : TKmarktSimpleNotification(KmarktTypeGuids::DemandNotMet) {}
    QString ErrorMsg;
    void GetDetails(QStringList& Lines) const override;
};

// A run or a sending that did not happen, with its reason.
class TKmarktErrorNotification : public TKmarktSimpleNotification {
    KX_STREAMED_CLASS(TKmarktErrorNotification)
public:
    QString ErrorMsg;
    void GetDetails(QStringList& Lines) const override;

protected:
    using TKmarktSimpleNotification::TKmarktSimpleNotification;
};

KX_KMARKT_NOTIFICATION(TKmarktCalcNotPossibleNotification, TKmarktErrorNotification, CalcNotPossible)
KX_KMARKT_NOTIFICATION(TKmarktSendingFailedNotification, TKmarktErrorNotification, SendingFailed)

// Bids sent for a period.
class TKmarktBidSendNotification : public TKmarktNotification {
    KX_STREAMED_CLASS(TKmarktBidSendNotification)
public:
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    void GetDetails(QStringList& Lines) const override;

protected:
    using TKmarktNotification::TKmarktNotification;
};

KX_KMARKT_NOTIFICATION(TKmarktDayAheadSendNotification, TKmarktBidSendNotification, DayAheadSent)
KX_KMARKT_NOTIFICATION(TKmarktRegulatingSendNotification, TKmarktBidSendNotification, RegulatingSent)
KX_KMARKT_NOTIFICATION(TKmarktPrimarySendNotification, TKmarktBidSendNotification, PrimarySent)

class TKmarktRegulatingNotification : public TKmarktNotification {
    KX_STREAMED_CLASS(TKmarktRegulatingNotification)
public:
    TKmarktRegulatingNotification() : TKmarktNotification(KmarktTypeGuids::RegulatingCalc) {}
    TDateTime StartCalc = 0;
    TDateTime EndCalc = 0;
    void GetDetails(QStringList& Lines) const override;
};

class TKmarktChangedProdPlanValueNotification : public TKmarktNotification {
    KX_STREAMED_CLASS(TKmarktChangedProdPlanValueNotification)
public:
    TKmarktChangedProdPlanValueNotification() : TKmarktNotification(KmarktTypeGuids::PlanValueChanged) {}
    double OldVal = 0;
    double NewVal = 0;
    TDateTime OldDate = 0;
    TDateTime NewDate = 0;
    void GetDetails(QStringList& Lines) const override;
};

// Findings of the production plan, one line per call of AddFail.
class TKmarktFailPlanProdNotification : public TKmarktNotification {
    KX_STREAMED_CLASS(TKmarktFailPlanProdNotification)
public:
    TKmarktFailPlanProdNotification() : TKmarktNotification(KmarktTypeGuids::PlanNotPossible) {}
    QStringList Fails;
    void AddFail(TDateTime DateTime, const QString& UnitName, double PlanAmount, double RealAmount);
    void GetDetails(QStringList& Lines) const override;

protected:
    explicit TKmarktFailPlanProdNotification(const char* Guid) : TKmarktNotification(Guid) {}
};

class TKmarktFailPlanProdDailyNotification : public TKmarktFailPlanProdNotification {
    KX_PERSISTENT_CLASS()
public:
    TKmarktFailPlanProdDailyNotification() : TKmarktFailPlanProdNotification(KmarktTypeGuids::DailyPlanNotPossible) {}
};

class TKmarktChangedProdPlanNotification : public TKmarktNotification {
    KX_STREAMED_CLASS(TKmarktChangedProdPlanNotification)
public:
    TKmarktChangedProdPlanNotification() : TKmarktNotification(KmarktTypeGuids::PlanChanged) {}
    QStringList Changes;
    void AddChanges(TDateTime DateTime, const QString& UnitName, double OldAmount, double NewAmount);
    void GetDetails(QStringList& Lines) const override;
};

#undef KX_KMARKT_NOTIFICATION

// The raised notifications of a trading set-up, in the order they were added.
class TKmarktNotifications : public TPersistentObjectList {
    KX_PERSISTENT_CLASS()
public:
    // The type table of the same set-up item (not owned).
    TKmarktNotificationTypes* FTypes = nullptr;

    TKmarktNotification* Items(int32_t Index) const;
    // Takes the notification; supersedes the older ones of its type, stamps it, appends
    // it and logs it. A notification of a type the table lacks is dropped: nullptr.
    TKmarktNotification* Add(std::unique_ptr<TKmarktNotification> Item, bool Log = true);
    // Appends the notification's line to the log beside the project; LogLater takes the
    // line and the log's name now, for a caller that writes it after the project is gone.
    void Log(const TKmarktNotification& Item) const { LogLater(Item)(); }
    std::function<void()> LogLater(const TKmarktNotification& Item) const;
    // Removes the notifications added before Time (last to first).
    void DeleteOlderThan(TDateTime Time);

    TKmarktNotification* AddStarted();
    // In the list at once, so that a save on closing keeps it; logged by the caller once
    // the close has been accepted (Log), and taken out again when it is refused.
    TKmarktNotification* AddClosed(bool Log = true);
    TKmarktNotification* AddSaved();
    TKmarktNotification* AddDayAHeadPerformed();
    TKmarktNotification* AddRegulatingPerformed(TDateTime Start, TDateTime End);
    // Acknowledges the waiting notifications of a type (their cause has ended).
    void Settle(const char* Guid);
    TKmarktNotification* AddDayAHeadSend(TDateTime Start, TDateTime End);
    TKmarktNotification* AddRegulatingSend(TDateTime Start, TDateTime End);
    TKmarktNotification* AddPrimarySend(TDateTime Start, TDateTime End);
    TKmarktNotification* AddDayAheadNOTSendYet();
    TKmarktNotification* AddRegulatingNOTSendYet();
    TKmarktNotification* AddPrimaryNOTSendYet();
    TKmarktNotification* AddStorageContentNotUpdated();
    TKmarktNotification* AddProdPlanNotRealized();
    TKmarktNotification* AddProdPlanValueChanged(double OldVal, double NewVal, TDateTime OldDate, TDateTime NewDate);
    TKmarktNotification* AddInaccessibleDataProvider(const QString& ProvName, const QString& ErrMsg);
    TKmarktNotification* AddDemandNotMet(const QString& ErrMsg);
    TKmarktNotification* AddCalcNotPossible(const QString& ErrMsg);
    TKmarktNotification* AddSendingFailed(const QString& ErrMsg);
    TKmarktNotification* AddUserdefinedBidding();
    TKmarktNotification* AddUserdefinedChangesPerformed();

    // The log line of a notification as Add appends it.
    QString LogLine(const TKmarktNotification& Item) const;
};

// The log beside the project: the project file with "_notification.log" in place of its
// extension; a project never saved logs into the program's work folder.
QString KmarktNotificationLogFileName();

// The notification classes by name, for the project's streams.
void RegisterKmarktNotificationClasses();
void UnregisterKmarktNotificationClasses();

}  // namespace kx
