// The user's external solver set-ups in the settings, with the access key kept only in
// protected form, and the per-user protection of secrets under it.
#include "foundation/QELDataProtection.h"
#include "solvers/SolverExternalSetups.h"
#include "tests/foundation/SettingsFixture.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Checks the list of set-ups against the settings store, and the sealing of secrets that its
// access keys depend on. Each set-up has a sub-key named after its handle, while its position is a
// separate value, Ndx, so entries can move without changing identity. The tests look from two
// sides: at the raw stored text, and at what a load makes of it. SetUp must install the test's
// store first, because the lists take no store as an argument.
class ExternalSetups : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
    }
    void TearDown() override { SetQELVerReg(nullptr); }
    static QString SetupKey(int32_t Handle)
    {
        // Handle 77 gives Solver\ExternalSolvers\77, without a closing backslash; the direct
        // writes below append one themselves.
        return QStringLiteral("Solver\\ExternalSolvers\\%1").arg(Handle);
    }
};

TEST_F(ExternalSetups, SecretsAreSealedUnderAKeyOnlyTheUserCanRead)
{
    const QString sealed = ProtectUserSecret(QStringLiteral("s3cr3t-\u00e4pi-key"));
    EXPECT_TRUE(IsProtectedUserSecret(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("s3cr3t")));
    EXPECT_NE(sealed, ProtectUserSecret(QStringLiteral("s3cr3t-\u00e4pi-key")));  // a fresh nonce each time
    EXPECT_EQ(UnprotectUserSecret(sealed), QStringLiteral("s3cr3t-\u00e4pi-key"));
    // An empty secret stays empty, so an unset key is not stored as a sealed value.
    EXPECT_EQ(ProtectUserSecret(QString()), QString());
    // Text not marked as sealed comes back unchanged. Loading a key stored in clear relies on
    // this.
    EXPECT_EQ(UnprotectUserSecret(QStringLiteral("plain old key")), QStringLiteral("plain old key"));

    const QString keyFile = UserSecretKeyFile();
    EXPECT_EQ(QFileInfo(keyFile).absolutePath(), QFileInfo(StoreFile).absolutePath());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);

    // A changed character or another key does not open; the error says so.
    QString damaged = sealed;
    // Choosing between two letters guarantees a real change: an A becomes B, anything else becomes
    // A. Index 20 lies well behind the five characters of the KXP1: mark.
    damaged[20] = damaged[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_THROW(UnprotectUserSecret(damaged), EQELDataProtection);
    // The mark alone makes a text count as sealed, so an undecodable rest must throw and not be
    // handed back as if it were a plain key.
    EXPECT_THROW(UnprotectUserSecret(QStringLiteral("KXP1:!!")), EQELDataProtection);
    ::chmod(QFile::encodeName(keyFile).constData(), 0644);
    // The key itself is unchanged here; it is refused because others may read the file. The mode
    // is then restored, so that the last check fails for the missing key alone.
    EXPECT_THROW(UnprotectUserSecret(sealed), EQELDataProtection);
    ::chmod(QFile::encodeName(keyFile).constData(), 0600);
    QFile::remove(keyFile);
    EXPECT_THROW(UnprotectUserSecret(sealed), EQELDataProtection);  // a new key opens nothing old
}

TEST_F(ExternalSetups, AddNewNamesSaveLoadAndTheProtectedKey)
{
    TKxDSolverExternalSetups list;
    TKxSolverExternalSetup& a = list.AddNew();
    EXPECT_EQ(a.Name(), QStringLiteral("New external solver"));
    EXPECT_GE(a.Handle(), 1);
    EXPECT_EQ(list.AddNew().Name(), QStringLiteral("New external solver1"));
    // Renaming the first entry frees the plain name while the names ending in 1 and 2 are taken.
    // The next entry gets the plain name again, so numbering looks for a free name and does not
    // count entries.
    list.Items(0).SetName(QStringLiteral("New external solver2"));
    EXPECT_EQ(list.AddNew().Name(), QStringLiteral("New external solver"));
    ASSERT_EQ(list.Count(), 3);
    std::set<int32_t> handles{list.Items(0).Handle(), list.Items(1).Handle(), list.Items(2).Handle()};
    EXPECT_EQ(handles.size(), 3u);

    list.Items(0).SetSolverType(QelHTTP);
    list.Items(0).SetURL(QStringLiteral("https://solver.example/api"));
    list.Items(0).SetAPIKey(QStringLiteral("key-of-the-service"));
    list.Items(2).SetFileType(JsonReqFiles);
    list.Items(2).SetLocalExePath(QStringLiteral("/opt/solver/run"));
    // Handles are noted before the deletion because indices shift: the entry at index 2 is at
    // index 1 afterwards.
    const int32_t first = list.Items(0).Handle(), middle = list.Items(1).Handle(), last = list.Items(2).Handle();
    list.SaveToRegistry();
    const auto rawKey = Raw(SetupKey(first), QStringLiteral("APIKey"));
    // The optional must hold a value before the next line dereferences it.
    ASSERT_TRUE(rawKey.has_value());
    EXPECT_TRUE(IsProtectedUserSecret(rawKey->Text));
    EXPECT_EQ(Raw(SetupKey(last), QStringLiteral("FileType"))->Text, QStringLiteral("1"));  // integers as text

    // Deleting the middle one of three: the others keep their handles with Ndx 0 and 1.
    list.Delete(1);
    list.SaveToRegistry();
    // Saving must also remove the sub-key of a deleted entry; otherwise the next load would bring
    // it back.
    EXPECT_FALSE(Raw(SetupKey(middle), QStringLiteral("Name")).has_value());
    EXPECT_EQ(Raw(SetupKey(first), QStringLiteral("Ndx"))->Text, QStringLiteral("0"));
    EXPECT_EQ(Raw(SetupKey(last), QStringLiteral("Ndx"))->Text, QStringLiteral("1"));

    // A new list, so whatever it holds was read from the settings.
    TKxDSolverExternalSetups back;
    back.LoadFromRegistry();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).Handle(), first);
    EXPECT_EQ(back.Items(0).APIKey(), QStringLiteral("key-of-the-service"));
    EXPECT_EQ(back.Items(0).SolverType(), QelHTTP);
    EXPECT_EQ(back.Items(1).FileType(), JsonReqFiles);
    EXPECT_EQ(back.Items(1).LocalExePath(), QStringLiteral("/opt/solver/run"));
    // The look-up returns the address of the list's own entry, not a copy, and distinguishes upper
    // and lower case.
    EXPECT_EQ(back.GetFromName(QStringLiteral("New external solver2")), &back.Items(0));
    EXPECT_EQ(back.GetFromName(QStringLiteral("new external solver2")), nullptr);
    EXPECT_EQ(back.GetFromHandle(last), &back.Items(1));
    EXPECT_EQ(back.GetFromHandle(middle), nullptr);

    TKxSolverExternalSetup copy;
    copy.Assign(back.Items(0));
    EXPECT_EQ(copy.URL(), QStringLiteral("https://solver.example/api"));
    // Assign carries the handle over too, so the copy stands for the same set-up and not for a new
    // one.
    EXPECT_EQ(copy.Handle(), first);
}

TEST_F(ExternalSetups, AKeyStoredInClearIsReadAndProtectedByTheNextSave)
{
    // Only a name and a clear key are written, with no Ndx; the load still accepts the entry and
    // takes its handle, 77, from the sub-key's name.
    Reg->AXWriteString(SetupKey(77) + "\\", QStringLiteral("Name"), QStringLiteral("Old"));
    Reg->AXWriteString(SetupKey(77) + "\\", QStringLiteral("APIKey"), QStringLiteral("clear-key"));
    TKxDSolverExternalSetups list;
    list.LoadFromRegistry();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).APIKey(), QStringLiteral("clear-key"));
    list.SaveToRegistry();
    // The key was not set again in between: loading and saving alone is enough to seal it.
    EXPECT_TRUE(IsProtectedUserSecret(Raw(SetupKey(77), QStringLiteral("APIKey"))->Text));
    list.LoadFromRegistry();
    EXPECT_EQ(list.Items(0).APIKey(), QStringLiteral("clear-key"));

    // The process-wide list and a copy by handle for a calculation.
    ReloadExternalSolverSetups();
    TKxSolverExternalSetupData found;
    ASSERT_TRUE(FindExternalSolverSetup(77, found));
    EXPECT_EQ(found.Name, QStringLiteral("Old"));
    EXPECT_FALSE(FindExternalSolverSetup(78, found));

    // A sub-key that is no whole number fails the load.
    Reg->AXWriteString(QStringLiteral("Solver\\ExternalSolvers\\abc\\"), QStringLiteral("Name"), QStringLiteral("x"));
    // One bad sub-key makes the whole load throw, although the entry under 77 is still valid.
    EXPECT_THROW(list.LoadFromRegistry(), EConvertError);
}

}  // namespace
}  // namespace kx::test
