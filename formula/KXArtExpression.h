// The program's formula object: evaluates a stored formula (TAB as decimal
// mark) to a number or, step by step, to a time series, and carries the
// evaluation time and context that the symbols registered by the
// calculation-side objects read while the formula runs.
#pragma once

#include "formula/ArtFormula.h"
#include "formula/MiscFlags.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kx {

class TTimeValue;
class TPersistent;

enum TEcoCalcType : uint8_t {
    ectEconomy,
    ectStartCost,
    ectStopCost,
    ectNPO,
    ectNone,
    ectNoneMonthly,
    ectInletOutletStorage,
    ectGetFixedTariff,
    ectNPOCool,
    ectUpdateDemand,
    ectUpdateTS,
    ectKeyFigures,
    ectDirect,
    ectImported,
    ectExported,
    ectOandMStoreInlet,
    ectOandMStoreOutlet,
    ectUnitConvert,
    ectSolver,
    ectSolverTransmissionCost,
    ectSolverStartCosts,
    ectSolverStopCosts,
    ectSolverOperHoursCosts,
    ectSolverRejectionCosts,
    ectSolverPWExportCosts,
    ectSolverPWCoverOwnDemandsCosts,
    ectSolverPWImportCosts,
    ectSolverPWUseOwnProductionCosts,
    ectSolverLoadChange,
    ectEnvirMethodsMonthly,
    ectEnvirMethodsAnnual,
    ectTest,
    ectPeakExported,
    ectPeakImported,
};

enum TTSFConversionType : uint8_t { tsfcNone = 0, tsfcConvTable = 1, tsfcCycle = 2 };

// A unit-conversion type (index into the conversion families).
using TConvType = uint16_t;
enum TSolverEnergyType : uint8_t { tetIn, tetOut, tetDummy };
enum TInPutOutPutType : uint8_t { ioIsOutput, ioIsInput };

// Messages of the formula check.
inline const QString kFormulaOKText = QStringLiteral("Formula OK");
inline const QString kOnlyPositiveText = QStringLiteral("Only positive value allowed");
inline const QString kErrorText = QStringLiteral("ERROR");
inline const QString kErrorPositionText = QStringLiteral("Error position");

// A field F<Name> with the accessors <Name>() and Set<Name>().
#define KX_EXPR_FIELD(Type, Name, Default)                 \
public:                                                    \
    Type Name() const { return F##Name; }                  \
    void Set##Name(Type Value) { F##Name = Value; }        \
                                                           \
private:                                                   \
    Type F##Name = Default;

class TKXArtExpression : public TArtFormula {
public:
    explicit TKXArtExpression(QObject* AOwner = nullptr);

    // The expression that runs a registered function (the body's value stack
    // knows its formula object); nullptr when that is a plain formula object.
    // Asked by every call of a registered body: the type's identity is cheaper than a cast.
    static TKXArtExpression* Of(TFormulaCalc& Calc) { return Of(Calc.Parent()); }
    // The same for a body on numbers alone, given the running formula.
    static TKXArtExpression* Of(TArtFormula* p)
    {
        if (p && typeid(*p) == typeid(TKXArtExpression)) return static_cast<TKXArtExpression*>(p);
        return dynamic_cast<TKXArtExpression*>(p);
    }

    // The text as the compiler takes it: TAB back to the locale's decimal
    // separator, then upper case.
    static QString ConvertText(const QString& instr);

    // Registers Z, "_", Ceil, Floor, High and Low.
    void AddExternalFunctions();

    QString Compile(const QString& instr, int num = 0, const QStringList* vars = nullptr);
    double ComputeStrN(const QString& instr, int num = 0, const QStringList* vars = nullptr,
                       PCalcArray vals = nullptr);
    double ComputeStrN(TDateTime Dt, const QString& instr, int num = 0, const QStringList* vars = nullptr,
                       PCalcArray vals = nullptr);
    // Evaluates the compiled formula; the overload without a time sets EvalTime 0.
    double ComputeN(int num = 0, PCalcArray vals = nullptr);
    double ComputeN(TDateTime dt, int num = 0, PCalcArray vals = nullptr);
    // The formula at fromDT, fromDT + step minutes, ... before toDT (on the
    // whole-millisecond grid). A step of zero or less minutes raises.
    std::unique_ptr<TTimeValue> ComputeToTimeValue(TDateTime fromDT, TDateTime toDT, int32_t step);
    // Recognises a plain number in the locale's format.
    void SetConst(const QString& instr);
    // The formula check of the data forms: ErrorTxt says what failed; unless
    // Silent a message shows the outcome (main thread only). Silent is reset.
    bool Test(const QString& instr, int num = 0, const QStringList* vars = nullptr);
    bool Test(TDateTime Dt, const QString& instr, int num = 0, const QStringList* vars = nullptr);
    // Why the last Test refused Written, in one line: the compiler's error with the name it
    // stopped at as Written has it ("Unknown identifier 'Chp 2'"; the check reads the
    // text in capitals), else what the run raised.
    QString RefusalText(const QString& Written) const;
    // (element, value text) for the identifiers and calls of the current formula.
    std::vector<std::pair<QString, QString>> GetListOfCalculatedElements(TDateTime dt);

    // The text the wrapper last compiled (converted form).
    const QString& CurrentText() const { return FCurrentText; }

    // The data item the formula belongs to. Another item forgets a remembered
    // spot-price answer (it was the item's).
    TPersistent* DataObj() const { return FDataObj; }
    void SetDataObj(TPersistent* Value)
    {
        if (Value == FDataObj) return;
        FDataObj = Value;
        if (FSpotPriceMemo != TSpotPriceMemo::Off) FSpotPriceMemo = TSpotPriceMemo::Unknown;
    }

    // Whether the formula's payment prices by a wholesale market's series (the spot-price
    // rule of the series' values). Asked at every step of a net-production-cost
    // evaluation, where neither the payment nor the markets change: a caller may let
    // the expression remember the answer while it evaluates (Remember true), and must
    // switch it off again. Only the thread evaluating the expression reads or notes it.
    enum class TSpotPriceMemo : uint8_t { Off, Unknown, Yes, No };
    void RememberSpotPriceFormula(bool Remember)
    {
        FSpotPriceMemo = Remember ? TSpotPriceMemo::Unknown : TSpotPriceMemo::Off;
    }
    TSpotPriceMemo SpotPriceMemo() const { return FSpotPriceMemo; }
    void NoteSpotPriceFormula(bool Spot) const
    {
        if (FSpotPriceMemo == TSpotPriceMemo::Unknown) FSpotPriceMemo = Spot ? TSpotPriceMemo::Yes : TSpotPriceMemo::No;
    }

    KX_EXPR_FIELD(TDateTime, EvalTime, 0.0)
    KX_EXPR_FIELD(bool, Silent, true)
    KX_EXPR_FIELD(bool, AsTS, true)
    KX_EXPR_FIELD(QString, EvalStr, QString())
    KX_EXPR_FIELD(TKXArtExpression*, DataExpr, nullptr)
    KX_EXPR_FIELD(int32_t, NPCProdUnitNdx, 0)
    KX_EXPR_FIELD(int32_t, Mndx, 0)
    KX_EXPR_FIELD(int32_t, Yndx, 0)
    KX_EXPR_FIELD(int32_t, NPCElecPeriodNdx, 0)
    KX_EXPR_FIELD(TEcoCalcType, ecoCalcType, ectNone)
    KX_EXPR_FIELD(double, NPOSpotPrice, 0.0)
    KX_EXPR_FIELD(bool, ecoPrivateWire, false)
    KX_EXPR_FIELD(TMiscFlags, MiscFlags, TMiscFlags())
    KX_EXPR_FIELD(bool, NeedDoubleCalculation, false)
    KX_EXPR_FIELD(bool, PrognosisCalc, false)
    KX_EXPR_FIELD(uint32_t, ExceptID, 0)
    KX_EXPR_FIELD(TConvType, ConvertUnit, 0)
    KX_EXPR_FIELD(bool, NoEvaluation, false)
    KX_EXPR_FIELD(uint32_t, FuelID, 0)
    KX_EXPR_FIELD(uint32_t, ElecMarketID, 0)
    KX_EXPR_FIELD(bool, IsValConst, false)
    KX_EXPR_FIELD(double, ValConst, 0.0)
    KX_EXPR_FIELD(uint32_t, ProdUnitID, 0)
    KX_EXPR_FIELD(QString, ErrorTxt, QString())
    KX_EXPR_FIELD(double, ConstantPartValue, 0.0)
    KX_EXPR_FIELD(TSolverEnergyType, Energytype, tetIn)
    KX_EXPR_FIELD(TInPutOutPutType, IOType, ioIsOutput)
    KX_EXPR_FIELD(bool, PositiveValuesOnly, false)
    KX_EXPR_FIELD(uint32_t, TransID, 0)
    KX_EXPR_FIELD(uint32_t, StartSiteID, 0)
    KX_EXPR_FIELD(bool, UseNPOSpotPrice, false)

private:
    // Steps 4 to 6 of both checks.
    bool FinishTest(bool result, const QString& text, const std::exception* error);
    void ShowTestMessage(const QString& Msg) const;

    QString FCurrentText;
    TPersistent* FDataObj = nullptr;
    mutable TSpotPriceMemo FSpotPriceMemo = TSpotPriceMemo::Off;
};

#undef KX_EXPR_FIELD

// The identifiers and calls of a formula text, in listing order: a call is
// followed by the elements of its argument text (nesting counted; quotes are
// not recognised). The evaluation-time symbol "_" on its own is no element.
QStringList SplitFormulaElements(const QString& text);

}  // namespace kx
