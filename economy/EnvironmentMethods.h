// Environment methods: how the CO2 emission or the primary-energy factor of the heat
// and cooling delivered to chosen demands is worked out from the energy flows of
// chosen conversion units (Carnot, reference or credit principle). The item holds the
// user's choices and the formula; the builders write the default formula from those
// choices. Also the environment payment item and the group item of the methods.
#pragma once

#include "document/KVBaseData.h"
#include "economy/EconomyData.h"
#include "foundation/DynamicArrays.h"
#include "platform/stream/TypInfo.h"

#include <memory>
#include <vector>

namespace kx {

KX_ENUM(TEnvirMethods, enmCO2Carnot, enmPEFCarnot, enmCO2reference, enmPEFreference, enmCo2Credit, enmPEFCredit)
KX_ENUM(TEmissionInputTypes, etMass, etUserdefined)

// A list of unique ids as the items store it; a first entry of 0 means empty.
std::vector<uint32_t> IdListOf(const TLongintAr& List);
void SetIdList(TLongintAr& List, const std::vector<uint32_t>& Ids);

// One covered energy conversion unit with the carriers that count as its fuel inputs,
// electricity inputs and electricity outputs.
class TECUEnvironUnit : public TPersistent {
    KX_STREAMED_CLASS(TECUEnvironUnit)
public:
    uint32_t ECUUID = 0;
    TLongintAr FuelInputArr{1};
    TLongintAr ElecInputArr{1};
    TLongintAr ElecOutputArr{1};

    bool SameAs(const TECUEnvironUnit& Other) const;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TECUEnvironUnitColl : public TCollectionOf<TECUEnvironUnit> {
    KX_PERSISTENT_CLASS()
};

// The import and export factor of one energy carrier (CO2 factors in CO2 methods,
// primary-energy factors in PEF methods), each with the index it develops with.
class TEnvironFactor : public TPersistent {
    KX_STREAMED_CLASS(TEnvironFactor)
public:
    uint32_t FuelID = 0;
    double ImportFactor = 0;
    uint32_t ImportIndex = 0;
    double ExportFactor = 0;
    uint32_t ExportIndex = 0;

    bool SameAs(const TEnvironFactor& Other) const;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TEnvironFactorCollection : public TCollectionOf<TEnvironFactor> {
    KX_PERSISTENT_CLASS()
};

// What the formula builders read of a method: the item's stored choices or the
// editor's unsaved controls. Every list is built fresh on each call.
class IEvironMethodVars {
public:
    virtual ~IEvironMethodVars() = default;
    virtual std::vector<uint32_t> ECUList() const = 0;
    // The covered units with electricity outputs and heat or cooling outputs.
    virtual std::vector<uint32_t> CHPList() const = 0;
    virtual std::vector<uint32_t> BoilerList() const = 0;
    virtual std::vector<uint32_t> FuelInputIDs(uint32_t Unit) const = 0;
    // The unit's output carriers that a covered demand takes (once per such demand).
    virtual std::vector<uint32_t> FuelOutputIDs(uint32_t Unit) const = 0;
    virtual std::vector<uint32_t> ElecInputIDs(uint32_t Unit) const = 0;
    virtual std::vector<uint32_t> ElecOutputIDs(uint32_t Unit) const = 0;
    virtual std::vector<uint32_t> DemandIDs() const = 0;
    virtual QString CO2orPEFStr() const = 0;
};

class TEnvirMethodsData : public TKVBaseData, public IEvironMethodVars {
    KX_STREAMED_CLASS(TEnvirMethodsData)
public:
    TEnvirMethodsData();
    ~TEnvirMethodsData() override;

    // The formula tested with the payment symbols and the method functions ("Error in
    // formula"); the base checks do not run for this item.
    TStatus GetStatus() override;
    bool NamesInFormula(const QString& DataName) const override;
    // The changed flag or the calculation-changed flag.
    bool GetChanged() const override;
    void GetDeprecatedDataPropertyNames(QStringList& SL) const override;

    // --- IEvironMethodVars ------------------------------------------------------------------
    std::vector<uint32_t> ECUList() const override;
    std::vector<uint32_t> CHPList() const override;
    std::vector<uint32_t> BoilerList() const override;
    std::vector<uint32_t> FuelInputIDs(uint32_t Unit) const override;
    std::vector<uint32_t> FuelOutputIDs(uint32_t Unit) const override;
    std::vector<uint32_t> ElecInputIDs(uint32_t Unit) const override;
    std::vector<uint32_t> ElecOutputIDs(uint32_t Unit) const override;
    std::vector<uint32_t> DemandIDs() const override;
    QString CO2orPEFStr() const override;

    // The energy carrier of each covered demand (0 for a demand that no longer exists).
    std::vector<uint32_t> DemandedFuelIDs() const;
    // 1 - Ta / ((Ti - To) / ln(Ti / To)), the temperatures in kelvin.
    double CalcCarnotFactor() const;
    // 1 - 1 / max(h + e, 1) from the unit's first power-curve point; 0 for a unit whose
    // curve is computed by formulas, whose point has no fuel or that does not exist.
    double CalcPESFactorNoFormula(uint32_t Unit) const;
    // The first factor entry of that carrier: its import or export factor; 0 without one.
    double GetPEForCO2Factor(uint32_t Carrier, bool Import) const;
    // MKeyValue to Months entries, AKeyValue to (Months + 12) div 12, all 0 (each keeps
    // at least one entry).
    void MonthlyPaymentInit(int32_t Months);

    // --- stored values -------------------------------------------------------------------------
    double AmbientTemp() const { return FAmbientTemp; }
    void SetAmbientTemp(double Value);
    TEnvirMethods EnvirMethod() const { return FEnvirMethod; }
    void SetEnvirMethod(TEnvirMethods Value);
    const QString& envMethodFormula() const { return FenvMethodFormula; }
    void SetenvMethodFormula(const QString& Value);
    std::vector<uint32_t> HeatAndCoolProdIDs() const { return IdListOf(FHeatAndCoolProdIDs); }
    void SetHeatAndCoolProdIDs(const std::vector<uint32_t>& Value);
    std::vector<uint32_t> HeatAndCoolDemandIDs() const { return IdListOf(FHeatAndCoolDemandIDs); }
    void SetHeatAndCoolDemandIDs(const std::vector<uint32_t>& Value);
    const TECUEnvironUnitColl& ECUEnvironIDs() const { return FECUEnvironIDs; }
    // Marks the calculation changed when the covered units differ from the held ones.
    void SetECUEnvironIDs(const TECUEnvironUnitColl& Value);
    const TEnvironFactorCollection& EnvironFactors() const { return FEnvironFactors; }
    // Marks the calculation changed when the factors differ from the held ones.
    void SetEnvironFactors(const TEnvironFactorCollection& Value);
    double InletTemp() const { return FInletTemp; }
    void SetInletTemp(double Value);
    double OutletTemp() const { return FOutletTemp; }
    void SetOutletTemp(double Value);
    double RefCHPel() const { return FRefCHPel; }
    void SetRefCHPel(double Value);
    double RefCHPth() const { return FRefCHPth; }
    void SetRefCHPth(double Value);
    TDoubleAr& MKeyValue() { return FMKeyValue; }
    const TDoubleAr& MKeyValue() const { return FMKeyValue; }
    void SetMKeyValue(const TDoubleAr& Value) { FMKeyValue.Assign(Value); }
    TDoubleAr& AKeyValue() { return FAKeyValue; }
    const TDoubleAr& AKeyValue() const { return FAKeyValue; }
    void SetAKeyValue(const TDoubleAr& Value) { FAKeyValue.Assign(Value); }
    bool IsUserdefined() const { return FIsUserdefined; }
    void SetIsUserdefined(bool Value);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    // The changed flag without a new modification time.
    void MarkChangedFlag();
    void SetFloat(double& Field, double Value);
    const TECUEnvironUnit* EntryOf(uint32_t Unit) const;

    double FAmbientTemp = 0;
    TEnvirMethods FEnvirMethod = enmCO2Carnot;
    QString FenvMethodFormula;
    TLongintAr FHeatAndCoolProdIDs{1};
    TLongintAr FHeatAndCoolDemandIDs{1};
    TECUEnvironUnitColl FECUEnvironIDs;
    TEnvironFactorCollection FEnvironFactors;
    double FInletTemp = 0;
    double FOutletTemp = 0;
    double FRefCHPel = 0;
    double FRefCHPth = 0;
    TDoubleAr FMKeyValue{1};
    TDoubleAr FAKeyValue{1};
    bool FIsUserdefined = false;
};

// An environment payment: an economy payment that counts an emission.
class TEnvironmentdata : public TEconomyData {
    KX_STREAMED_CLASS(TEnvironmentdata)
public:
    // The payment status, then the selection formula of an item whose concern has one.
    TStatus GetStatus() override;
    TEmissionInputTypes EmissionInputTypes() const { return FEmissionInputTypes; }
    void SetEmissionInputTypes(TEmissionInputTypes Value);

private:
    TEmissionInputTypes FEmissionInputTypes = etMass;
};

// The group item under which the environment methods stand in the data tree.
class TEnvirMethodsBaseData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};

// "CO2" for the CO2 kinds (0, 2, 4), "PEF" for the PEF kinds (1, 3, 5).
QString EnvirMethodKindText(TEnvirMethods Kind);
// "[kg/MWh]" for the CO2 kinds, "[-/MWh]" for the PEF kinds.
QString EnvirMethodUnitText(TEnvirMethods Kind);
QString EnvirMethodName(TEnvirMethods Kind);

// --- formula builders ------------------------------------------------------------------------
// Each writes the default formula of a method kind from the choices a IEvironMethodVars
// gives (held, not owned). Names in the texts are the data names of the units, carriers
// and demands.
class TBaseEvironMethodStrBuilder {
public:
    explicit TBaseEvironMethodStrBuilder(const IEvironMethodVars& Vars) : FVars(Vars) {}
    virtual ~TBaseEvironMethodStrBuilder() = default;
    virtual QString GetMethodStr() const = 0;

protected:
    const IEvironMethodVars& Vars() const { return FVars; }
    // "Input(U;C)*KfactorImport(C)" for each fuel (electricity) input of the unit.
    QStringList FuelInputTerms(uint32_t Unit) const;
    QStringList ElecInputTerms(uint32_t Unit) const;
    // The electricity-input sums of every covered unit that takes electricity.
    QString ElecInputText() const;
    // "Demand(D)" for each covered demand, joined by "+".
    QString DemandText() const;

private:
    const IEvironMethodVars& FVars;
};

// max(0;(fuel and electricity inputs - electricity credits of the CHP units)/(demands)).
class TCreditEvironMethodStrBuilder : public TBaseEvironMethodStrBuilder {
public:
    using TBaseEvironMethodStrBuilder::TBaseEvironMethodStrBuilder;
    QString GetMethodStr() const override;
};

// (boiler inputs + electricity inputs + CHP inputs * CHP factor)/(demands).
class TCarnotRefBaseEvironMethodStrBuilder : public TBaseEvironMethodStrBuilder {
public:
    using TBaseEvironMethodStrBuilder::TBaseEvironMethodStrBuilder;
    QString GetMethodStr() const override;
    // The share of a CHP unit's inputs that its heat carries.
    virtual QString CHPFactorStr(uint32_t Unit) const = 0;
};

// ((heat outputs)*CF)/(electricity outputs+(heat outputs)*CF).
class TCarnotEvironMethodStrBuilder : public TCarnotRefBaseEvironMethodStrBuilder {
public:
    using TCarnotRefBaseEvironMethodStrBuilder::TCarnotRefBaseEvironMethodStrBuilder;
    QString CHPFactorStr(uint32_t Unit) const override;
};

// (1-PES(U))*(etaTh(U)/etathRef).
class TReferenceEvironMethodStrBuilder : public TCarnotRefBaseEvironMethodStrBuilder {
public:
    using TCarnotRefBaseEvironMethodStrBuilder::TCarnotRefBaseEvironMethodStrBuilder;
    QString CHPFactorStr(uint32_t Unit) const override;
};

// The builder of a method kind: Carnot for 0 and 1, reference for 2 and 3, credit for
// 4 and 5.
std::unique_ptr<TBaseEvironMethodStrBuilder> CreateEnvirMethodStrBuilder(TEnvirMethods Kind,
                                                                         const IEvironMethodVars& Vars);
QString BuildEnvirMethodFormula(TEnvirMethods Kind, const IEvironMethodVars& Vars);

}  // namespace kx
