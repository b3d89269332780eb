/*
 * Shows the set-up's notifications as a sorted table, sounds and blinks for those still waiting,
 * and lets the user acknowledge them. UpdateList is the centre: it rebuilds the rows from the
 * current set-up and decides anew whether the alert sounds. The rows are plain pointers to the
 * set-up's notifications, so a rebuild has to follow when one is removed or the set-up changes.
 * The blink timer only repaints, and the icon delegate asks the form for the colour of each row.
 * An acknowledgement in the details dialog stamps the notification, and the rebuild after it moves
 * the row and may silence the alert.
 */
#include "trading/ui/KmarktNotificationForms.h"

#include "platform/rtl/DateUtils.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktNotifications.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtMultimedia/QSoundEffect>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

// --- the alert sound ---------------------------------------------------------------------

TKmarktAlertSound& TKmarktAlertSound::Instance()
{
    static TKmarktAlertSound sound;
    return sound;
}

QString TKmarktAlertSound::FileName()
{
    // Taken from the program's own directory, so the working directory does not matter.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("alert.wav"));
}

void TKmarktAlertSound::Play()
{
    const QString file = FileName();
    // No file, no sound (and no default sound in its place).
    if (!QFileInfo(file).isFile() || !QCoreApplication::instance()) return;
    // The effect is made at the first sound and kept; later calls only restart it.
    if (!FEffect) {
        FEffect = new QSoundEffect(QCoreApplication::instance());
        FEffect->setSource(QUrl::fromLocalFile(file));
    }
    FEffect->stop();
    // The sound repeats until Stop is called, which in this list means until a rebuild finds
    // nothing waiting for acknowledgement.
    FEffect->setLoopCount(QSoundEffect::Infinite);
    FEffect->play();
    // Records that a sound was asked for, which can differ from Playing() when the effect does not
    // really play. A missing file returns above and leaves both values as they were.
    FRequested = true;
    ++FStarts;
}

void TKmarktAlertSound::Stop()
{
    // Before the first Play there is no effect yet, and every rebuild of the list comes through
    // here.
    if (FEffect) FEffect->stop();
    FRequested = false;
}

bool TKmarktAlertSound::Playing() const { return FEffect && FEffect->isPlaying(); }

void TKmarktAlertSound::Release()
{
    Stop();
    // Deleted here instead of waiting for the application object that is its parent; with the
    // pointer null again, a later Play makes a new effect.
    delete FEffect;
    FEffect = nullptr;
}

// --- the rows ------------------------------------------------------------------------------

namespace {

TKaloriMarktData* CurrentSetup()
{
    TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    // Without a calculation object there is no set-up, and the list is simply empty.
    return calc ? calc->Data() : nullptr;
}

bool Settled(const TKmarktNotification& N)
{
    const TKmarktNotificationType* type = TGridNotificationDataSource::TypeOf(N);
    // A notification is settled when its type is unknown, when its type needs no acknowledgement,
    // or when it has been acknowledged; a time of 0 means not yet.
    return !(type && type->GetRequiresAcknowledge()) || N.AcknowledgeDateTime() > 0;
}

QIcon SeverityIcon(TKmarktNotificationSubType SubType)
{
    QStyle* style = QApplication::style();
    switch (SubType) {
        case enstWarning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case enstError: return style->standardIcon(QStyle::SP_MessageBoxCritical);
        default: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
}

}  // namespace

// Waiting notifications come before settled ones, and within each group the newest is first; a
// negative result puts A above B. With one settled at 10:00 and two waiting at 08:00 and 09:00,
// the order is 09:00, 08:00, 10:00.
int CompareNotifications(const TKmarktNotification& A, const TKmarktNotification& B)
{
    const bool a = Settled(A), b = Settled(B);
    if (a != b) return a ? 1 : -1;
    if (A.DateTime() > B.DateTime()) return -1;
    if (A.DateTime() < B.DateTime()) return 1;
    return 0;
}

// The type is looked up by its GUID in the current set-up at each call, so the result is nullptr
// when there is no set-up or it does not know the type. Callers have to check.
const TKmarktNotificationType* TGridNotificationDataSource::TypeOf(const TKmarktNotification& N)
{
    TKaloriMarktData* setup = CurrentSetup();
    return setup ? setup->NotificationTypes().GetItem(N.TypeGuid()) : nullptr;
}

void TGridNotificationDataSource::UpdateList()
{
    // The reset makes attached views drop their selection and indexes, which is why the blinking
    // does not come this way.
    beginResetModel();
    FList.clear();
    TKmarktAlertSound& sound = TKmarktAlertSound::Instance();
    // Silence first: the loop below starts the sound again only if a listed notification still
    // waits, so acknowledging the last one ends the alert.
    sound.Stop();
    if (TKaloriMarktData* setup = CurrentSetup()) {
        const TKmarktNotifications& list = setup->Notifications();
        // Walked from the last item to the first, because the stable sort keeps this order among
        // equals: if items 0 and 1 have the same time and state, item 1 ends up above item 0.
        for (int32_t i = list.Count() - 1; i >= 0; --i) {
            TKmarktNotification* n = list.Items(i);
            const TKmarktNotificationType* type = n ? setup->NotificationTypes().GetItem(n->TypeGuid()) : nullptr;
            // A type that is not shown in the list also raises no sound, since the row is left
            // before the test below.
            if (!type || !type->ShowInList) continue;
            FList.push_back(n);
            // Several waiting alerts restart the one shared effect; three of them count as three
            // starts but are heard as one sound.
            if (type->GetRequiresAcknowledge() && type->SoundAlert && n->AcknowledgeDateTime() == 0) sound.Play();
        }
        std::stable_sort(FList.begin(), FList.end(), [](const TKmarktNotification* A, const TKmarktNotification* B) {
            return CompareNotifications(*A, *B) < 0;
        });
    }
    endResetModel();
}

TKmarktNotification* TGridNotificationDataSource::Notification(int Row) const
{
    // Any row outside the list gives nullptr, so callers may pass on an index that no longer fits.
    return Row >= 0 && Row < int(FList.size()) ? FList[size_t(Row)] : nullptr;
}

QVariant TGridNotificationDataSource::GetValue(int RecordIndex, int ColumnIndex) const
{
    const TKmarktNotification* n = Notification(RecordIndex);
    const TKmarktNotificationType* type = n ? TypeOf(*n) : nullptr;
    // Without a type there is no description or severity, so the whole row reads as empty.
    if (!type) return {};
    switch (ColumnIndex) {
        case colUID: return QVariant::fromValue(n->UID());
        case colType: return int(type->SubType);
        case colTimeStamp: return NotificationStamp(n->DateTime());
        case colDesc: return type->DispName;
        default: return {};
    }
}

void TGridNotificationDataSource::DataChanged()
{
    // Values and paint only: the rows stay, so a click or selection going on is kept.
    if (!FList.empty()) emit dataChanged(index(0, 0), index(int(FList.size()) - 1, ColumnCount - 1));
}

int TGridNotificationDataSource::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell of this flat table, and cells have no children.
    return parent.isValid() ? 0 : GetRecordCount();
}

int TGridNotificationDataSource::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TGridNotificationDataSource::data(const QModelIndex& index, int role) const
{
    // The icon column gives no display text because the delegate paints it; its severity is
    // offered as accessible text instead, so that screen readers can tell it.
    if (role == Qt::DisplayRole && index.column() != colIcon) return GetValue(index.row(), index.column());
    if (role == Qt::AccessibleTextRole && index.column() == colIcon) {
        const TKmarktNotification* n = Notification(index.row());
        const TKmarktNotificationType* type = n ? TypeOf(*n) : nullptr;
        return type ? NotificationSubTypeText(type->SubType) : QVariant();
    }
    return {};
}

QVariant TGridNotificationDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case colUID: return QStringLiteral("UID");
        case colTimeStamp: return QStringLiteral("Time stamp");
        case colDesc: return QStringLiteral("Description");
        default: return QString();
    }
}

// --- the list window --------------------------------------------------------------------------

namespace {

// Paints the icon column: white, or red in the blink phase for a waiting blinking one.
class TIconDelegate : public QStyledItemDelegate {
public:
    TIconDelegate(TkMarktNotificationsForm& Form) : QStyledItemDelegate(&Form), FForm(Form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TKmarktNotification* n = FForm.DataSource()->Notification(index.row());
        if (!n) return;
        const TKmarktNotificationType* type = TGridNotificationDataSource::TypeOf(*n);
        if (!type) return;
        // Fills the whole cell and does not call the base paint, so the selection colour does not
        // appear in this column.
        painter->fillRect(option.rect, FForm.IconBackground(index.row()));
        // The icon is at most 16 pixels and shrinks with the cell. A cell of 24 by 30 at the
        // origin has its centre at 11, 14, so the icon starts at 3, 6; a cell 12 pixels high gets
        // an icon of 12.
        const int side = std::min({option.rect.width(), option.rect.height(), 16});
        const QRect r(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
        SeverityIcon(type->SubType).paint(painter, r);
    }

private:
    TkMarktNotificationsForm& FForm;
};

}  // namespace

TkMarktNotificationsForm::TkMarktNotificationsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("kMarktNotificationsForm"));
    setWindowTitle(QStringLiteral("KaloriMARKT"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(414, 216);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("Notifications"), this);
    box->setObjectName(QStringLiteral("gbNotifications"));
    layout->addWidget(box);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    grNoti = new QTableView(box);
    grNoti->setObjectName(QStringLiteral("grNoti"));
    FDataSource = new TGridNotificationDataSource(this);
    // The model has to be set before the column settings below, which address columns by number
    // and need them to exist.
    grNoti->setModel(FDataSource);
    grNoti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grNoti->setSelectionBehavior(QAbstractItemView::SelectRows);
    grNoti->setSelectionMode(QAbstractItemView::SingleSelection);
    // The order is fixed by UpdateList, and row numbers are used directly to find a notification.
    grNoti->setSortingEnabled(false);
    grNoti->verticalHeader()->hide();
    grNoti->setColumnHidden(TGridNotificationDataSource::colUID, true);
    grNoti->setColumnHidden(TGridNotificationDataSource::colType, true);
    grNoti->setItemDelegateForColumn(TGridNotificationDataSource::colIcon, new TIconDelegate(*this));
    QHeaderView* header = grNoti->horizontalHeader();
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(24);
    header->setSectionResizeMode(TGridNotificationDataSource::colIcon, QHeaderView::Fixed);
    header->resizeSection(TGridNotificationDataSource::colIcon, 24);
    header->resizeSection(TGridNotificationDataSource::colTimeStamp, 152);
    header->setSectionResizeMode(TGridNotificationDataSource::colDesc, QHeaderView::Stretch);
    // The header sends sectionClicked only while its sections are clickable.
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int Section) {
        if (Section == TGridNotificationDataSource::colIcon) colIconHeaderClick();
    });
    connect(grNoti, &QTableView::doubleClicked, this, [this](const QModelIndex& Index) {
        if (Index.isValid()) grNotiTableView1CellDblClick(Index.row());
    });
    boxLayout->addWidget(grNoti);

    gbButtons = new QWidget(this);
    gbButtons->setObjectName(QStringLiteral("gbButtons"));
    auto* buttons = new QHBoxLayout(gbButtons);
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("&Ok"), gbButtons);
    btOK->setObjectName(QStringLiteral("btOK"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btOK);
    layout->addWidget(gbButtons);
    gbButtons->hide();
    // Hidden on its own as well as with its panel, so showing the panel alone does not bring the
    // button back; the modal copy shows both.
    btOK->hide();

    blinkTimer = new QTimer(this);
    blinkTimer->setObjectName(QStringLiteral("blinkTimer"));
    // One phase lasts 500 ms, so a full change from white to red and back takes a second. The
    // timer is not started here, and a form whose timer stays stopped keeps its icons white.
    blinkTimer->setInterval(500);
    connect(blinkTimer, &QTimer::timeout, this, [this] { blinkTimerTimer(); });
}

void TkMarktNotificationsForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Brings the rows up to date with what was added while the window was hidden.
    Update();
}

void TkMarktNotificationsForm::Update()
{
    // This also stops the alert and, if something still waits, starts it from the beginning.
    FDataSource->UpdateList();
    grNoti->viewport()->update();
}

void TkMarktNotificationsForm::blinkTimerTimer()
{
    FBlink = !FBlink;
    // Only a repaint is asked for. A rebuild at each tick would restart the sound twice a second
    // and lose the selection.
    FDataSource->DataChanged();
}

QColor TkMarktNotificationsForm::IconBackground(int Row) const
{
    const TKmarktNotification* n = FDataSource->Notification(Row);
    const TKmarktNotificationType* type = n ? TGridNotificationDataSource::TypeOf(*n) : nullptr;
    // Red needs all of these at once: a blinking type, no acknowledgement yet and the red half of
    // the phase. A row without a notification or type stays white.
    if (type && type->BlinkAlert && n->AcknowledgeDateTime() == 0 && FBlink) return QColor(255, 0, 0);
    return QColor(255, 255, 255);
}

void TkMarktNotificationsForm::colIconHeaderClick()
{
    // A copy of its own as a modal dialog; it does not blink, its "&Ok" closes it.
    TkMarktNotificationsForm copy(window());
    // The flags leave a title bar without a close button. They are set before exec, since changing
    // them on a visible window hides it.
    copy.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    copy.gbButtons->setVisible(true);
    copy.btOK->setVisible(true);
    copy.Update();
    copy.exec();
    // The copy's rebuilds stopped and started the sound as this list does.
    Update();
}

void TkMarktNotificationsForm::grNotiTableView1CellDblClick(int Row)
{
    TKmarktNotification* n = FDataSource->Notification(Row);
    if (!n) return;
    // True comes back only after an acknowledgement; merely looking at the details leaves rows,
    // selection and sound alone.
    if (ShowNotificationDetails(*n, window())) {
        FDataSource->UpdateList();
        FDataSource->DataChanged();
    }
}

// --- the details dialog ---------------------------------------------------------------------------

TkMarktNotificationDetailsForm::TkMarktNotificationDetailsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("kMarktNotificationDetailsForm"));
    setWindowTitle(QStringLiteral("Notification details"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(564, 295);
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Details"), this);
    auto* boxLayout = new QVBoxLayout(box);
    meDetails = new QPlainTextEdit(box);
    meDetails->setObjectName(QStringLiteral("meDetails"));
    meDetails->setReadOnly(true);
    meDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    boxLayout->addWidget(meDetails);
    layout->addWidget(box);
    auto* panel = new QHBoxLayout;
    panel->addStretch();
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btAck = new QPushButton(QStringLiteral("Acknowledge"), this);
    btAck->setObjectName(QStringLiteral("btAck"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Ok rejects on purpose: the caller takes Accepted as an acknowledgement, so only btAck may
    // accept.
    connect(btOk, &QPushButton::clicked, this, &QDialog::reject);
    connect(btAck, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* b : {btOk, btAck, btCancel}) {
        // Without this, Enter could press one of the buttons and acknowledge a notification by
        // accident.
        b->setAutoDefault(false);
        panel->addWidget(b);
    }
    panel->addStretch();
    layout->addLayout(panel);
}

// Returns true only if the user acknowledged the notification in this call. The caller then has to
// rebuild its list, as nothing here touches the rows or the sound.
bool ShowNotificationDetails(TKmarktNotification& Notification, QWidget* Parent)
{
    TkMarktNotificationDetailsForm dialog(Parent);
    const TKmarktNotificationType* type = TGridNotificationDataSource::TypeOf(Notification);
    QStringList lines;
    Notification.GetDetails(lines);
    dialog.meDetails->setPlainText(lines.join(QLatin1Char('\n')));
    // Decides between two sets of buttons: Acknowledge with Cancel while an acknowledgement is
    // due, otherwise Ok alone. An unknown type gets Ok alone.
    const bool ack = type && type->GetRequiresAcknowledge() && Notification.AcknowledgeDateTime() == 0;
    dialog.btAck->setVisible(ack);
    dialog.btCancel->setVisible(ack);
    dialog.btOk->setVisible(!ack);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The time replaces the 0 that marks a waiting notification, so from now on it sorts as
    // settled and neither blinks nor sounds.
    Notification.SetAcknowledgeDateTime(Now());
    return true;
}

}  // namespace kx
