// What a provider window stores marks the provider changed (the project then asks before
// closing and calculates again), and storing what the provider holds already does not.
#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderQelStoreFile.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/files/DataProviderQorn.h"
#include "providers/files/DataProviderTermisFile.h"
#include "providers/sql/MssqlStoredProcedure.h"
#include "providers/sql/MySqlProviders.h"
#include "providers/web/DataProviderNEAS.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kx {
namespace {

// Puts a table of provider setters through one shared sequence and checks when the
// calculation-changed flag is raised. Each row pairs a factory for a concrete provider with a
// wrapped setter call, so the loop treats text and boolean settings alike through the base class.
// The loop stores a value, clears the flag, stores the same value again and then a different one.
// A separate test covers a store whose file and database names are set without raising the flag.
struct TSetterCase {
    const char* Name;
    std::function<std::unique_ptr<TDataProviderBaseData>()> Make;
    // Stores Value through the setter a window calls.
    std::function<void(TDataProviderBaseData&, const QString& Value)> Store;
};

template <class T>
std::unique_ptr<TDataProviderBaseData> Make()
{
    return std::make_unique<T>();
}

// T is deduced from the member pointer, so a setter declared in a shared base such as
// TDataProviderFtpServerBase yields that base rather than the concrete provider of the row.
template <class T>
std::function<void(TDataProviderBaseData&, const QString&)> Text(void (T::*Setter)(const QString&))
{
    // The cast is unchecked: the factory in the same row must make a T or something derived from
    // it, otherwise the call is undefined behaviour.
    return [Setter](TDataProviderBaseData& P, const QString& V) { (static_cast<T&>(P).*Setter)(V); };
}

template <class T>
std::function<void(TDataProviderBaseData&, const QString&)> Flag(void (T::*Setter)(bool))
{
    // Only "on" becomes true, so the loop's values "on", "on", "other" reach a flag setter as
    // true, true, false.
    return [Setter](TDataProviderBaseData& P, const QString& V) { (static_cast<T&>(P).*Setter)(V == "on"); };
}

TEST(ProviderEdits, EachWindowSetterMarksOnlyAChange)
{
    const TSetterCase cases[] = {
        {"SQLite file", Make<TDataProviderQelStoreSqlite>, Text(&TDataProviderQelStoreSqlite::SetFilename)},
        {"folder", Make<TDataProviderQelStoreFile>, Text(&TDataProviderQelStoreFile::SetFolder)},
        {"exchange folder", Make<TDataProviderQorn>, Text(&TDataProviderQorn::SetQornPath)},
        {"plant prefix", Make<TDataProviderQorn>, Text(&TDataProviderQorn::SetPlantPrefix)},
        {"result file", Make<TDataProviderTermisFile>, Text(&TDataProviderTermisFile::SetFilename)},
        {"FTP host", Make<TDataProviderDMIFile>, Text(&TDataProviderFtpServerBase::SetURL)},
        {"FTP user", Make<TDataProviderDMIFile>, Text(&TDataProviderFtpServerBase::SetUserName)},
        {"FTP password", Make<TDataProviderDMIFile>, Text(&TDataProviderFtpServerBase::SetPassword)},
        {"FTP TLS", Make<TDataProviderDMIFile>, Flag(&TDataProviderFtpServerBase::SetUseTls)},
        {"SQL Server host", Make<TDataProviderMssqlStoredProcedureData>, Text(&TDataProviderBaseMsSql::SetURL)},
        {"SQL Server database", Make<TDataProviderMssqlStoredProcedureData>,
         Text(&TDataProviderBaseMsSql::SetDatabase)},
        {"SQL Server user", Make<TDataProviderMssqlStoredProcedureData>, Text(&TDataProviderBaseMsSql::SetUser)},
        {"SQL Server password", Make<TDataProviderMssqlStoredProcedureData>, Text(&TDataProviderBaseMsSql::SetPass)},
        {"MySQL password", Make<TDataProviderSroOvnik>, Text(&TDataProviderBaseMySql::SetPass)},
        {"web password", Make<TDataProviderNEAS>, Text(&TDataProviderNEAS::SetWSPass)},
    };
    for (const TSetterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TDataProviderBaseData> p = c.Make();
        // Brings the setting to a known value whatever its default is. This store may raise the
        // flag itself, so the flag is cleared after it, not before.
        c.Store(*p, "on");
        p->SetCalcChanged(false);
        c.Store(*p, "on");
        EXPECT_FALSE(p->GetCalcChanged()) << "the same value stored again";
        c.Store(*p, "other");
        EXPECT_TRUE(p->GetCalcChanged());
        EXPECT_TRUE(p->GetChanged());
    }
}

// A store owned by another provider is pointed at its file without marking anything.
TEST(ProviderEdits, AnOwnedStoreIsPointedAtItsFileUnmarked)
{
    TDataProviderQelStoreSqlite store;
    // Drops whatever construction left in the flag, so the last check concerns SetOwnedStoreFile
    // alone.
    store.SetCalcChanged(false);
    store.SetOwnedStoreFile("mk.db", "MKDB");
    EXPECT_EQ(store.Filename(), "mk.db");
    EXPECT_EQ(store.Database(), "MKDB");
    EXPECT_FALSE(store.GetCalcChanged());
}

}  // namespace
}  // namespace kx
