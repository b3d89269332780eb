// The user's external solver set-ups: user-defined solvers reached as a local program,
// a spool folder or a web service, exchanging LP files or JSON request and result
// files. They belong to the user (settings "Solver\ExternalSolvers"), not to a project;
// a project names one by its handle.
#pragma once

#include "platform/stream/Persistent.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

enum TKxSolverExternalSetupType : uint8_t { LocalExecutable = 0, LocalSpoolFolder = 1, QelHTTP = 2 };
enum TKxSolverExternalSetupFileType : uint8_t { LpFiles = 0, JsonReqFiles = 1 };

struct TKxSolverExternalSetupData {
    int32_t Handle = 0;
    int32_t Ndx = 0;
    QString Name;
    TKxSolverExternalSetupType SolverType = LocalExecutable;
    TKxSolverExternalSetupFileType FileType = LpFiles;
    QString LocalExePath;
    QString LocalSpoolPath;
    QString URL;
    QString APIKey;  // a credential: stored only in protected form
    bool SupportsLpFiles = false, SupportsSimRequestFiles = false;
};

class TKxSolverExternalSetup : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    TKxSolverExternalSetupData& Data() { return FData; }
    const TKxSolverExternalSetupData& Data() const { return FData; }
    int32_t Handle() const { return FData.Handle; }
    void SetHandle(int32_t v) { FData.Handle = v; }
    int32_t Ndx() const { return FData.Ndx; }
    void SetNdx(int32_t v) { FData.Ndx = v; }
    const QString& Name() const { return FData.Name; }
    void SetName(const QString& v) { FData.Name = v; }
    TKxSolverExternalSetupType SolverType() const { return FData.SolverType; }
    void SetSolverType(TKxSolverExternalSetupType v) { FData.SolverType = v; }
    TKxSolverExternalSetupFileType FileType() const { return FData.FileType; }
    void SetFileType(TKxSolverExternalSetupFileType v) { FData.FileType = v; }
    const QString& LocalExePath() const { return FData.LocalExePath; }
    void SetLocalExePath(const QString& v) { FData.LocalExePath = v; }
    const QString& LocalSpoolPath() const { return FData.LocalSpoolPath; }
    void SetLocalSpoolPath(const QString& v) { FData.LocalSpoolPath = v; }
    const QString& URL() const { return FData.URL; }
    void SetURL(const QString& v) { FData.URL = v; }
    const QString& APIKey() const { return FData.APIKey; }
    void SetAPIKey(const QString& v) { FData.APIKey = v; }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TKxSolverExternalSetupData FData;
};

// An owning list of set-ups.
class TKxDSolverExternalSetups {
public:
    int32_t Count() const { return int32_t(FItems.size()); }
    TKxSolverExternalSetup& Items(int32_t i) { return *FItems.at(size_t(i)); }
    const TKxSolverExternalSetup& Items(int32_t i) const { return *FItems.at(size_t(i)); }
    void Clear() { FItems.clear(); }
    // Removes and frees the set-up at i.
    void Delete(int32_t i);
    // Empties the list and loads every stored set-up, ordered by Ndx. A sub-key that is
    // no whole number raises EConvertError; a protected key that does not open raises
    // EQELDataProtection.
    void LoadFromRegistry();
    // Replaces everything stored under "Solver\ExternalSolvers" by the list (Ndx
    // renumbered from 0); the access keys are stored protected.
    void SaveToRegistry();
    TKxSolverExternalSetup* GetFromHandle(int32_t Handle);
    // Exact, case-sensitive name.
    TKxSolverExternalSetup* GetFromName(const QString& Name);
    // A new set-up with a random handle from 1 to 2,147,483,646 and the name "New
    // external solver" (then with 1, 2, ... appended) that no other set-up has.
    TKxSolverExternalSetup& AddNew();

private:
    std::vector<std::unique_ptr<TKxSolverExternalSetup>> FItems;
};

// The process-wide list, loaded from the settings on first use. Changed only on the
// user-interface thread; a calculation takes a copy of the set-up it runs.
TKxDSolverExternalSetups& GetExternalSolverSetups();
// Reloads the process-wide list (after the set-up dialog saved).
void ReloadExternalSolverSetups();
// A copy of the set-up with that handle, or false when there is none.
bool FindExternalSolverSetup(int32_t Handle, TKxSolverExternalSetupData& Setup);

}  // namespace kx
