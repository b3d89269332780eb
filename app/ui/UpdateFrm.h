// The check for a newer release: the version file on the maker's web server, the
// "Updates" dialog with the list of changes, and the start-up checks of the main window.
#pragma once

#include <array>
#include <functional>

#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QCheckBox;
class QLabel;
class QToolButton;
class QWidget;

namespace kx {

class TKXMainForm;

using TVersionTriple = std::array<int, 3>;

// The server's address ("Misc"/"UpdateHost"); the paths below it are fixed.
QString UpdateHost();
QString VersionFileUrl();
// The list of changes in the program's language ("eng", "dan", ...).
QString ChangesUrl(const QString& LanguageExt);
// The page the installer is downloaded from; the browser opens it.
QString DownloadPageUrl();

bool GetAutoCheckForUpdates();
void SetAutoCheckForUpdates(bool Automatic);

// 1 when Latest is newer than Running, -1 when older, 0 when equal.
int CompareVersions(const TVersionTriple& Latest, const TVersionTriple& Running);

// What one fetch of the version file gave.
struct TVersionFetch {
    bool Fetched = false;  // a non-empty answer came
    QString Text;
    QString Error;  // why nothing came
};
// Blocking; callable on any thread with the address read beforehand.
TVersionFetch FetchVersionFile(const QString& Url = VersionFileUrl());

enum class TUpdateOutcome {
    Newer,       // the server has a newer release
    UpToDate,    // the same or an older one
    Unreadable,  // not three parts: said to no one
    Failed,      // not fetched, or a part not a number from 0 to 65535
};
struct TUpdateVerdict {
    TUpdateOutcome Outcome = TUpdateOutcome::Failed;
    QString Latest;   // the parts joined with "."
    QString Running;
    QString Error;
};
TUpdateVerdict EvaluateVersions(const TVersionFetch& Fetch, const QString& RunningVersion);

// The dialog that announces a newer release.
class TUpdateForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateForm(QWidget* Parent = nullptr);
    // Fills the labels and the changes view; Modal false leaves it shown without waiting.
    void ShowUpdateInfo(const QString& Latest, const QString& Running, bool Modal = true);
    QString strVer3;

protected:
    void done(int r) override;

private:
    void InstallClick();

    QLabel* newestLabel = nullptr;
    QLabel* yourLabel = nullptr;
    QLabel* cxLabel3 = nullptr;
    QCheckBox* autoUpdateCheckBox = nullptr;
    QWidget* FChanges = nullptr;
};

// Starts a check; false when none was started (automatic checking is off or not yet
// chosen, and the user did not ask). A user's check asks once whether to check at
// start-up. The result comes later on the main thread.
bool StartUpdateCheck(bool UserRequest);
// The check of a "Test" start: fetched at once, the result as a picture in the status bar.
void RunSilentUpdateCheck();
// Fetches on a worker and hides Button when no newer release exists.
void StartUpdateAvailableCheck(QToolButton* Button);

// Opens an address in the desktop's browser; tests replace it.
std::function<bool(const QString& Url)>& UpdateOpenUrl();
// The dialog of the last check that found a newer release (nullptr: none).
TUpdateForm* LastUpdateForm();
// The picture of the status bar's fifth panel: 10 up to date, 11 a newer release.
inline constexpr const char* UpdateImageProperty = "kxUpdateImage";

// Fills the main window's update hooks.
void RegisterUpdateCheck();

}  // namespace kx
