// The trading notifications on screen: the list window embedded in the trading main
// window (newest and unacknowledged first, a severity icon that blinks red while a
// blinking notification waits, an alert sound that loops while a sounding one waits) and
// the details dialog in which the operator acknowledges a notification.
#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <vector>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QSoundEffect;
class QTableView;

namespace kx {

class TKmarktNotification;
class TKmarktNotificationType;

// The alert sound: "alert.wav" of the program's folder, looping from Play until Stop.
// A missing file plays nothing and raises nothing.
class TKmarktAlertSound {
public:
    static TKmarktAlertSound& Instance();
    void Play();
    void Stop();
    // Whether a loop was started and not stopped since.
    bool Requested() const { return FRequested; }
    // Whether the sound device is playing it now.
    bool Playing() const;
    // How often a play was started (the list restarts it at every rebuild).
    int Starts() const { return FStarts; }
    QSoundEffect* Effect() const { return FEffect; }
    // The sound file: the program's folder and "alert.wav".
    static QString FileName();
    // Drops the sound effect (at the end of the program, while the application lives).
    void Release();

private:
    QSoundEffect* FEffect = nullptr;
    bool FRequested = false;
    int FStarts = 0;
};

// The rows of the list window: the shown notifications in display order. They belong to
// the notification list of the trading set-up; a change of that list is followed by a
// rebuild (UpdateList) before the rows are read again.
class TGridNotificationDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colUID, colType, colIcon, colTimeStamp, colDesc, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;
    // Rebuilds the rows and starts or stops the alert sound.
    void UpdateList();
    int GetRecordCount() const { return int(FList.size()); }
    // The cell's value: empty beyond the rows or for a notification of an unknown type.
    QVariant GetValue(int RecordIndex, int ColumnIndex) const;
    TKmarktNotification* Notification(int Row) const;
    // The type of a notification in the current set-up's table, or nullptr.
    static const TKmarktNotificationType* TypeOf(const TKmarktNotification& N);
    // The grid re-reads rows and values.
    void DataChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TKmarktNotification*> FList;
};

// Unsettled (acknowledgement required and not given) before settled, then newer first.
int CompareNotifications(const TKmarktNotification& A, const TKmarktNotification& B);

class TkMarktNotificationsForm : public QDialog {
    Q_OBJECT
public:
    explicit TkMarktNotificationsForm(QWidget* parent = nullptr);
    // Rebuilds the list and redraws the grid.
    void Update();
    // The icon cells' blink phase: red while true for a waiting blinking notification.
    bool Blink() const { return FBlink; }
    TGridNotificationDataSource* DataSource() const { return FDataSource; }
    // The colour of the icon cell of Row now.
    QColor IconBackground(int Row) const;

    QTimer* blinkTimer = nullptr;
    QTableView* grNoti = nullptr;
    QWidget* gbButtons = nullptr;
    QPushButton* btOK = nullptr;

    void blinkTimerTimer();
    void colIconHeaderClick();
    void grNotiTableView1CellDblClick(int Row);

protected:
    void showEvent(QShowEvent* e) override;

private:
    TGridNotificationDataSource* FDataSource = nullptr;
    bool FBlink = false;
};

class TkMarktNotificationDetailsForm : public QDialog {
    Q_OBJECT
public:
    explicit TkMarktNotificationDetailsForm(QWidget* parent = nullptr);
    QPlainTextEdit* meDetails = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btAck = nullptr;
    QPushButton* btCancel = nullptr;
};

// Shows the notification's details; true when the operator acknowledged it now.
bool ShowNotificationDetails(TKmarktNotification& Notification, QWidget* Parent = nullptr);

}  // namespace kx
