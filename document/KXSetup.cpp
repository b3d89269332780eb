/*
 * Answers questions about the selected modules and the default data folder, keeping no flag of its
 * own: each module flag is read from or written to the current project identification at the
 * moment of the call. GetSelectedModule and GetSelectedSubModules build their results from these
 * flags. DefDataDir joins a configured base folder with the names DefDataDirParts picks for
 * language and file kind, and falls back to other folders when the joined one does not exist.
 * RegisterKXSetupUnit installs the object as the process's settings.
 */
#include "document/KXSetup.h"

#include "document/ProjectIDDataCalc.h"
#include "foundation/QELVerRegDm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TKXSettings, TSettings)

namespace {
// Looked up again on each call and not cached, so the flags follow a change of the current project
// identification. Callers must expect null.
TProjectID* SetupProjectID()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}
template <class G>
bool ReadFlag(G getter)
{
    TProjectID* p = SetupProjectID();
    return p ? (p->*getter)() : false;
}
// With no project identification the value is dropped silently, and reading the flag still gives
// false.
template <class S>
void WriteFlag(S setter, bool Value)
{
    if (TProjectID* p = SetupProjectID()) (p->*setter)(Value);
}
}  // namespace

void TKXSettings::DeclareProperties(TPropertyDecl<TKXSettings>& p)
{
    using T = TKXSettings;
    // Stored(false) keeps the five flags out of this object's own stream, since their values
    // belong to the project identification.
    p.Prop("DesignModuleSelected", &T::DesignModuleSelected, &T::SetDesignModuleSelected).Stored(false);
    p.Prop("InvestModuleSelected", &T::InvestModuleSelected, &T::SetInvestModuleSelected).Stored(false);
    p.Prop("OperationModuleSelected", &T::OperationModuleSelected, &T::SetOperationModuleSelected).Stored(false);
    p.Prop("BudgetModuleSelected", &T::BudgetModuleSelected, &T::SetBudgetModuleSelected).Stored(false);
    p.Prop("NetworkModuleSelected", &T::NetworkModuleSelected, &T::SetNetworkModuleSelected).Stored(false);
}

bool TKXSettings::DesignModuleSelected() const { return ReadFlag(&TProjectID::DesignModuleSelected); }
void TKXSettings::SetDesignModuleSelected(bool Value) { WriteFlag(&TProjectID::SetDesignModuleSelected, Value); }
bool TKXSettings::InvestModuleSelected() const { return ReadFlag(&TProjectID::InvestModuleSelected); }
void TKXSettings::SetInvestModuleSelected(bool Value) { WriteFlag(&TProjectID::SetInvestModuleSelected, Value); }
bool TKXSettings::OperationModuleSelected() const { return ReadFlag(&TProjectID::OperationModuleSelected); }
void TKXSettings::SetOperationModuleSelected(bool Value) { WriteFlag(&TProjectID::SetOperationModuleSelected, Value); }
bool TKXSettings::BudgetModuleSelected() const { return ReadFlag(&TProjectID::BudgetModuleSelected); }
void TKXSettings::SetBudgetModuleSelected(bool Value) { WriteFlag(&TProjectID::SetBudgetModuleSelected, Value); }
bool TKXSettings::NetworkModuleSelected() const { return ReadFlag(&TProjectID::NetworkModuleSelected); }
void TKXSettings::SetNetworkModuleSelected(bool Value) { WriteFlag(&TProjectID::SetNetworkModuleSelected, Value); }

int32_t TKXSettings::GetSelectedModule() const
{
    // The order decides when several flags are set: design and invest together give 2, and budget
    // wins over all others. The network flag plays no part here. The result is -1 when none of the
    // four is set, which includes having no project identification.
    if (BudgetModuleSelected()) return 5;
    if (InvestModuleSelected()) return 2;
    if (DesignModuleSelected()) return 1;
    if (OperationModuleSelected()) return 3;
    return -1;
}

std::array<uint64_t, 4> TKXSettings::GetSelectedSubModules() const
{
    std::array<uint64_t, 4> set{};
    // Bit 4 of the first word, so the network module alone gives {16, 0, 0, 0}.
    if (NetworkModuleSelected()) set[0] |= uint64_t(1) << 4;
    return set;
}

void DefDataDirParts(const QString& LanguageExt, const QString& Ext, QString& LanguageFolder, QString& KindFolder)
{
    static const QStringList other{"ein", "eiv", "efi", "eco", "pop", "ede", "env"};
    // The value for a language that is not in the table; a known language may replace it below.
    // The comparison is case-sensitive.
    KindFolder = other.contains(Ext) ? QStringLiteral("Other data") : QString();
    struct TLang {
        const char* Code;
        const char* Folder;
        const char* Other;
        const char* Fut;
        const char* Eun;
        const char* Kxw;
        const char* Kxp;
    };
    static const TLang langs[] = {
        {"dan", "Dansk", "Andre data", "Br\u00E6ndsler", "Energianl\u00E6g", "Ydre foruds\u00E6tninger", "Danske eksempler"},
        {"eng", "English", "Other data", "Fuels", "Energy units", "External conditions", "Project examples"},
        {"deu", "Deutch", "Andere Daten", "Brennstoffe", "Energieanlagen", "\u00C4u\u1E9Eere Bedingungen", "Deutche Beispiele"},
    };
    LanguageFolder.clear();
    for (const TLang& l : langs) {
        if (LanguageExt != QLatin1String(l.Code)) continue;
        LanguageFolder = QString::fromUtf8(l.Folder);
        // Tested before the general list, which also contains "pop": this kind keeps the English
        // folder name in every language. For "dan", "eco" gives "Andre data" but "pop" gives
        // "Other data".
        if (Ext == QLatin1String("pop")) KindFolder = QStringLiteral("Other data");
        else if (other.contains(Ext)) KindFolder = QString::fromUtf8(l.Other);
        else if (Ext == QLatin1String("fut")) KindFolder = QString::fromUtf8(l.Fut);
        else if (Ext == QLatin1String("eun")) KindFolder = QString::fromUtf8(l.Eun);
        else if (Ext == QLatin1String("kxw")) KindFolder = QString::fromUtf8(l.Kxw);
        else if (Ext == QLatin1String("kxp")) KindFolder = QString::fromUtf8(l.Kxp);
    }
}

QString TKXSettings::DefDataDir(const QString& Ext) const
{
    try {
        QString language, kind;
        DefDataDirParts(LanguageExt(), Ext, language, kind);
        // The original's "c:\Kalorimax data\" becomes a folder below the documents.
        const QString defaultBase =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Kalorimax data/");
        QString base = QELVerReg()->AXReadString(QStringLiteral("Misc"), QStringLiteral("DataDir"), defaultBase, false);
        // The configured folder may lack its final slash, and the language name would otherwise
        // run into the last folder's name.
        if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
        const QString result = base + language + QLatin1Char('/') + kind;
        // With neither a known language nor a known kind both parts are empty, so the base folder
        // itself is tested.
        if (QFileInfo(result).isDir()) return result;
        // Without a data folder the user's work folder (the setting "RootWorkDir"), not the
        // folder the program runs from.
        const QString work = QDir::cleanPath(QELVerReg()->RootWorkDirFromReg());
        if (!work.isEmpty() && QFileInfo(work).isDir()) return work;
        return QDir::homePath();
    } catch (const std::exception&) {
        return QString();
    }
}

void RegisterKXSetupUnit()
{
    // Settings that are already installed stay, so a repeated call does not replace the object
    // others may be using.
    if (!Settings()) SetSettings(std::make_unique<TKXSettings>());
}

}  // namespace kx
