// The form/data register: the program's table of data-entry forms, the data class each
// edits and the category node it makes in the data tree, with the calculation modules
// in which that node exists. Filled at start-up, only read afterwards. The form classes
// themselves live in the windows layer; the core keeps their class names.
#pragma once

#include "document/KVBaseDataTypes.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace kx {

using TByteSet = std::set<uint8_t>;

// Module numbers of the register's sets.
inline constexpr uint8_t kModuleDesign = 1;
inline constexpr uint8_t kModuleFinance = 2;
inline constexpr uint8_t kModuleOperation = 3;
inline constexpr uint8_t kSubModuleNetwork = 4;
inline constexpr uint8_t kModuleAccounts = 5;
inline constexpr uint8_t kExcludeMarketOnly = 6;  // in ExcludeIn: only with the market module

struct TFormDataRegisterData {
    QString FormClassName;
    QString ParentFormClassName;
    QString DataClassName;
    QString RootNodeText;
    int32_t RootBaseID = -1;
    TKVDataType DataType = kdNone;
    TByteSet IncludeIn;
    TByteSet SubIncludeIn;
    TByteSet ExcludeIn;
    QString OverviewFormClassName;
};

class TKVBaseData;

// A user interface bound to a data interface: every data-entry form whose item supports
// the interface gets one, made with the form as owner. The windows layer fills the
// entries at start-up (the frames live above this folder); Supports answers for an item.
struct TUIInterfaceRegisterData {
    QString UIClassName;
    QString InterfaceName;
    std::function<bool(TKVBaseData* Item)> Supports;
    std::function<QObject*(QObject* Owner)> Create;
};

class TFormDataRegister {
public:
    // Appends one entry; an empty overview class becomes the default overview.
    void RegisterDataForm(const QString& ParentFormClassName, const QString& FormClassName,
                          const QString& DataClassName, const QString& RootNodeText, int32_t RootBaseID,
                          TKVDataType DataType, TByteSet IncludeIn = {}, TByteSet SubIncludeIn = {},
                          TByteSet ExcludeIn = {}, const QString& OverviewFormClassName = QString());

    int32_t Count() const { return int32_t(FEntries.size()); }
    const TFormDataRegisterData& Entry(int32_t Index) const { return FEntries.at(size_t(Index)); }
    const std::vector<TFormDataRegisterData>& Entries() const { return FEntries; }

    QString GetRootNodeTextByBaseID(int32_t aBaseID) const;
    QString GetRootNodeTextByFormClassName(const QString& FormClassName) const;
    QString GetFormClassNameByDataType(TKVDataType DataType) const;
    QString GetDataClassNameByDataType(TKVDataType DataType) const;
    int32_t GetBaseIDByDataType(TKVDataType DataType) const;
    int32_t NdxFromClassName(const QString& className) const;
    void FormGetRootIDList(QList<int32_t>& ARootList) const;
    void FormIdNametoStrings(QStringList& a) const;

    // Positions of the entries in ascending base id from 0; of equal ids the first
    // registered only.
    std::vector<int32_t> VisitOrder() const;

    // Tests and the end of the program: the entries and the interface-bound user interfaces.
    void Clear()
    {
        FEntries.clear();
        FInterfacedUIs.clear();
    }

    // --- interface-bound user interfaces -------------------------------------------------
    // A second entry of the same class replaces the first.
    void RegisterInterfacedUI(TUIInterfaceRegisterData Entry);
    const std::vector<TUIInterfaceRegisterData>& InterfacedUIs() const { return FInterfacedUIs; }
    // Makes, with Form as owner, every registered user interface whose interface Item
    // supports, except the classes named in Existing (a form showing its next item keeps
    // what it has); each gets its class name as object name. Errors of a creation pass.
    std::vector<QObject*> CreateInterfacedUIs(QObject* Form, TKVBaseData* Item,
                                              const QStringList& Existing = {}) const;

private:
    std::vector<TFormDataRegisterData> FEntries;
    std::vector<TUIInterfaceRegisterData> FInterfacedUIs;
};

TFormDataRegister& FormDataRegister();

// The category entries of the program's data forms, in the order their units register.
void RegisterProgramDataForms(TFormDataRegister& Register);

// Positions (into an array of base ids) in the register walking order: ascending id
// from 0, the first of equal ids only; negative ids never.
std::vector<int32_t> AscendingBaseIDOrder(const std::vector<int32_t>& BaseIDs);

inline constexpr const char* DefaultOverviewFormClassName = "TKXDataOverviewBaseForm";

}  // namespace kx
