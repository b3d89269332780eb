// The linear/mixed-integer optimisation model of one calculation period, built from the
// dispatch engine's model and written as a CPLEX LP file that the solver programs read.
//
// The model is held as text: variables by name (with bounds and kind), rows as LP text
// in the order of creation, and one objective coefficient per variable name. Every
// container keeps insertion order, so the same engine model always gives the same file.
// Names and rows are 7-bit text; a readable name's other characters are written as "?".
// The texts live in the containers' arenas (SolverStore.h): a record's name and a row's
// text are views that stay valid as long as the model.
#pragma once

#include "document/ProjectIDData.h"
#include "engine/EngCalculation.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/SolverCalcExternalJson.h"
#include "solvers/SolverExternalSetups.h"
#include "solvers/SolverNames.h"
#include "solvers/SolverStore.h"

#include <QtCore/QString>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kx {

// The unbounded marker of upper bounds (the engine's unlimited value); compared exactly.
// Its negative marks a lower bound as unbounded (a free variable).
inline constexpr double KxSolverInfinite = EngInfinite;

// Whether a bound stands for "unbounded": the marker or a true infinity of its side.
inline bool IsUnboundedLowBound(double v) noexcept
{
    return v == -KxSolverInfinite || v == -std::numeric_limits<double>::infinity();
}
inline bool IsUnboundedHiBound(double v) noexcept
{
    return v == KxSolverInfinite || v == std::numeric_limits<double>::infinity();
}

// The smallest coefficient (in magnitude) that HiGHS refuses to read in a row.
inline constexpr double LpLargestRowCoefficient = 1e15;

// The feasibility tolerances of CBC and HiGHS as the driver runs them: it sets none, so
// each program's defaults (CBC 2.10's primalTolerance and integerTolerance, as "cbc
// -primalTolerance??" reports them; HiGHS's primal_feasibility_tolerance and
// mip_feasibility_tolerance, as the npm package declares them).
inline constexpr double CbcPrimalTolerance = 1e-7, CbcIntegerTolerance = 1e-7;
inline constexpr double HighsPrimalFeasibilityTolerance = 1e-7, HighsMipFeasibilityTolerance = 1e-6;
// How far the solver may leave a variable past its bound (or an integer off its value):
// CBC's and HiGHS's tolerances above, for a model with integers the larger of both;
// 1e-6 for the other solvers.
double MilpFeasibilityTolerance(TKxSolverEngine Engine, bool Integers);

// A model the LP writer cannot write as it stands (a number that is not finite, a name
// the LP format cannot hold or two items with one name); the message names the item.
class ELpModelError : public Exception {
public:
    using Exception::Exception;
};

// A solution value further past its bound than the solver's own tolerance: the
// solution is not one of the model.
class ELpSolutionOutsideBounds : public EConvertError {
public:
    using EConvertError::EConvertError;
};

enum class TKxSolverVarKind : uint8_t { Continuous, Binary, Integer };

// The outcome of a solve.
enum TKxSolverErr : int32_t {
    solvErrOk,
    solvStopped,
    solvErrProblemIsInfeasible,
    solvErrStoppedOnTimeLimitInfeasible,
    solvErrUnknown
};

// The outcome that an external program's result document states ("SolverStatus").
inline TKxSolverErr ExternalResultError(const TKxSolverCalcExternalData& D)
{
    if (D.SolverStatus == QLatin1String(ExternalStatusOk)) return solvErrOk;
    if (D.SolverStatus == QLatin1String(ExternalStatusInfeasible)) return solvErrProblemIsInfeasible;
    if (D.SolverStatus == QLatin1String(ExternalStatusTimeLimitInfeasible)) return solvErrStoppedOnTimeLimitInfeasible;
    return solvErrUnknown;
}

struct TKxSolverVariable {
    std::string_view FName;  // in the arena of the variables
    TKxSolverVarKind FKind = TKxSolverVarKind::Continuous;
    double FLowBound = 0.0;   // -KxSolverInfinite: unbounded
    double FHiBound = 0.0;    // KxSolverInfinite: unbounded
    double FValue = 0.0;         // the solution value
    bool FConstraintAdded = false;  // stop variables: their rows were added

    bool IsBinary() const noexcept { return FKind == TKxSolverVarKind::Binary; }
    // Sets name (a text that outlives the record), kind and bounds; the value and the
    // flag stay.
    void Create(std::string_view Name, TKxSolverVarKind Kind, double LowBound, double HiBound)
    {
        FName = Name;
        FKind = Kind;
        FLowBound = LowBound;
        FHiBound = HiBound;
    }
    void Create(std::string_view Name, bool IsBinary, double LowBound, double HiBound)
    {
        Create(Name, IsBinary ? TKxSolverVarKind::Binary : TKxSolverVarKind::Continuous, LowBound, HiBound);
    }
};

struct TKxSolverConstraint {
    std::string_view FName;
    std::string_view FConstraint;  // left-hand side, operator and right-hand side as LP text
};

// An open-addressing index of names to positions (one flat array, no allocation per
// name): a model holds hundreds of thousands of names, each looked up many times.
class TKxNameIndex {
public:
    static size_t Hash(std::string_view s) noexcept { return std::hash<std::string_view>{}(s); }
    // The position of the name, or -1; nameOf(i) gives the name at position i.
    template <class F>
    int32_t Find(std::string_view name, size_t h, const F& nameOf) const
    {
        if (FSlots.empty()) return -1;
        const size_t mask = FSlots.size() - 1;
        const uint32_t tag = Tag(h);
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            const uint64_t slot = FSlots[s];
            if (slot == 0) return -1;
            const int32_t i = int32_t(uint32_t(slot)) - 1;
            if (uint32_t(slot >> 32) == tag && nameOf(i) == name) return i;
        }
    }
    // Records position Count() under the hash.
    void Insert(size_t h)
    {
        FHashes.push_back(h);
        if (FHashes.size() * 2 > FSlots.size())
            Grow();
        else
            Place(h, int32_t(FHashes.size()) - 1);
    }
    size_t Count() const noexcept { return FHashes.size(); }

private:
    static uint32_t Tag(size_t h) noexcept { return uint32_t(h >> 32) ^ uint32_t(h); }
    void Place(size_t h, int32_t i)
    {
        const size_t mask = FSlots.size() - 1;
        size_t s = h & mask;
        while (FSlots[s] != 0) s = (s + 1) & mask;
        FSlots[s] = (uint64_t(Tag(h)) << 32) | uint64_t(uint32_t(i + 1));
    }
    void Grow()
    {
        FSlots.assign(std::max<size_t>(64, FSlots.size() * 2), 0);
        for (size_t i = 0; i < FHashes.size(); ++i) Place(FHashes[i], int32_t(i));
    }
    // Per slot the hash's tag (high half) and the position + 1 (low half); 0: empty.
    std::vector<uint64_t, TKxLargeAllocator<uint64_t>> FSlots;
    std::vector<size_t, TKxLargeAllocator<size_t>> FHashes;  // per position, for growing
};

// Variables by name in the order of creation; references stay valid while it grows.
class TKxSolverVariables {
public:
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TKxSolverVariable& Items(int32_t i) { return FItems.at(size_t(i)); }
    const TKxSolverVariable& Items(int32_t i) const { return FItems.at(size_t(i)); }
    // Null when the name is not there.
    TKxSolverVariable* Find(std::string_view name);
    const TKxSolverVariable* Find(std::string_view name) const;
    bool ContainsKey(std::string_view name) const { return Find(name) != nullptr; }
    // The record of the name; a missing name raises EListError "Item not found".
    TKxSolverVariable& Item(std::string_view name);
    // Appends a new record (the name must not be there yet).
    TKxSolverVariable& Add(std::string_view name, TKxSolverVarKind kind, double lo, double hi);
    TKxSolverVariable& Add(std::string_view name, bool isBinary, double lo, double hi)
    {
        return Add(name, isBinary ? TKxSolverVarKind::Binary : TKxSolverVarKind::Continuous, lo, hi);
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    TKxChunkedList<TKxSolverVariable> FItems;
    TKxNameIndex FIndex;
    TKxTextArena FNames;
};

// Objective coefficients by name in the order of their first term.
class TKxSolverObjective {
public:
    struct TElem {
        std::string_view Name;  // in the objective's arena
        double Value;
    };
    // Adds to the stored coefficient (stores it when the name is new).
    void Add(std::string_view name, double value);
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    bool Empty() const noexcept { return FItems.empty(); }
    const TElem& Items(int32_t i) const { return FItems.at(size_t(i)); }
    // 0 when the name has no term.
    double ValueOf(std::string_view name) const;
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    TKxChunkedList<TElem> FItems;
    TKxNameIndex FIndex;
    TKxTextArena FNames;
};

// The number as the LP file writes it: rounded to a multiple of 10^roundTo unless
// roundTo is 0 (ties to even; -20..20, else ERangeError), then the shortest text that
// reads back as the same double, in the general form (1E-6, 0.25, 1.5E20). A number
// that is not finite is written as "NaN", "Infinity" or "-Infinity" and gives false:
// the writer refuses a model that holds one.
bool AppendLpNumber(std::string& out, double value, int32_t roundTo);

// Why a name cannot stand in an LP file (empty text: it can). Names hold letters,
// digits and ! " # $ % & ' ( ) , . ; ? @ _ ` { } ~, start with neither a digit nor a
// period, are at most 255 characters, cannot be read as an exponent (e5, E1, ee) and
// are no keyword of the format (end, free, inf, st, ...).
const char* LpNameFault(std::string_view name);
// Whether GLPK would take the name as a section keyword where it starts a line (it
// reads any leading part of a keyword as the keyword: "b" as "bounds"); the writer
// puts a blank before such a name.
bool LpNameNeedsIndent(std::string_view name);

// Merges the terms of one LP row that name the same variable (solvers reject a row
// that names a variable twice); the sums are written by AppendLpNumber with roundTo.
// Gives false and leaves the text alone when no name repeats or the text is not a row
// it can read.
bool MergeLpRowTerms(std::string& row, int32_t roundTo = 0);
// The terms of an LP row (each name with its signed coefficient, in their order), its
// operator and its right-hand side; false for a text that is not a row it can read.
struct TLpRowTerm {
    std::string_view Name;
    double Coef;
};
bool ReadLpRowTerms(std::string_view row, std::vector<TLpRowTerm>& terms, std::string_view& op, std::string_view& rhs);

// The model of one period and its LP file.
class TKxSolverCalc {
public:
    TKxSolverCalc(TeEngCalculation* eng, TKxSolverEngine solvEng);
    virtual ~TKxSolverCalc();
    TKxSolverCalc(const TKxSolverCalc&) = delete;
    TKxSolverCalc& operator=(const TKxSolverCalc&) = delete;

    // --- the model ------------------------------------------------------------------------
    // Builds every variable, row and objective term from the engine model.
    void CreateModel();
    // Writes the LP file and gives its name (a new "kxsolver-{GUID}.lp" in the temporary
    // folder when fn is empty). The file appears only once complete; a model that
    // cannot be written (CheckLp) raises ELpModelError before any file is touched.
    QString WriteLp(const QString& fn);
    // The whole LP file as it is written (CR LF line ends, 7-bit text).
    std::string LpText();
    // Builds the LP text and hands it on in pieces (flush takes and empties each);
    // checks the model first.
    void BuildLp(const std::function<void(std::string&)>& flush);
    // Raises ELpModelError for the first item the LP file cannot hold as it is: a
    // number that is not finite (coefficient, right-hand side, bound, objective), a
    // name that is not valid.
    void CheckLp();

    // --- running the solver and reading its solution --------------------------------------
    // Runs the chosen solver program on the LP file (written first when lpFn is empty)
    // and gives the solution file's name, or an empty text; the outcome is SolverErr.
    QString CalculateLp(double gapRatio, int32_t maxSeconds, QString lpFn, QString solFn, const QString& optionsFn);
    // Reads the solution file of the solver kind into the variables' values; true when
    // every variable of the model got a value. A CBC or HiGHS value just past its bound
    // is taken at the bound; one further off than the solver's tolerance raises
    // ELpSolutionOutsideBounds.
    bool ReadSol(const QString& solFn, bool allowNewVars);
    // Writes the solution into the engine model.
    void SolutionToModel();
    // The outcome texts of the solver programs.
    void ParseCbcOutput();
    void ParseGurobiOutput(bool& infeasible, bool& timeLimit);
    void ParseHiGHSOutput(bool& infeasible, bool& timeLimit);
    void SetSolverOutput(const QString& v) { FSolverOutput = v; }
    const QString& SolverOutput() const noexcept { return FSolverOutput; }
    const QString& SolverErrOutput() const noexcept { return FSolverErrOutput; }
    TKxSolverErr SolverErr() const noexcept { return FSolverErr; }
    bool StoppedOnTimeLimit() const noexcept { return FStoppedOnTimeLimit; }
    double ResultGap() const noexcept { return FResultGap; }
    double ResultObjective() const noexcept { return FResultObjective; }
    const QString& SolverEngineVersion() const noexcept { return FSolverEngineVersion; }
    // How long the spool mode waits for the service's ".done" file (ms).
    int32_t SpoolWaitLimitMs = 3600 * 1000;

    // --- shared services -------------------------------------------------------------------
    // A row given by a caller: the name (empty: the next "_C" name) must be valid,
    // unique and not of the "_C" form; the text must be an LP row with valid names and
    // finite numbers (ELpModelError otherwise).
    void AddConstraint(std::string_view Name, std::string Text);
    void AddObjective(std::string_view Name, double Value);
    // The name prefixes of a unit and an energy type. Readable prefixes are unique:
    // units (energy types) whose readable texts are equal, or whose unit and type texts
    // join to the same text, get their id after a "#" (BOILER#3_0_).
    std::string EcuPrefix(const TeEngEnergyConversionUnit* Unit) const;
    std::string EnergyTypePrefix(const TeEngEnergyType* EnergyType) const;
    // The number as the LP file writes it (AppendLpNumber with LpRoundTo).
    std::string FormatLpNumber(double Value) const;
    void AppendLpNumber(std::string& out, double Value) const;
    std::string StorageRateTerm(const TKxSolverVariable& Var, double Value) const;
    TDateTime StepTime(int32_t Step) const;

    // --- properties -----------------------------------------------------------------------
    TeEngCalculation* CalcEngine() const noexcept { return FCalcEngine; }
    TKxSolverVariables& Variables() noexcept { return FVariables; }
    const TKxChunkedList<TKxSolverConstraint>& Constraints() const noexcept { return FConstraints; }
    const TKxSolverObjective& ObjectiveElems() const noexcept { return FObjectiveElems; }
    bool DebugVarNames() const noexcept { return FDebugVarNames; }
    void SetDebugVarNames(bool v) noexcept { FDebugVarNames = v; }
    int32_t LpRoundTo() const noexcept { return FLpRoundTo; }
    void SetLpRoundTo(int32_t v) noexcept { FLpRoundTo = v; }
    const QString& CostFromEnergyType() const noexcept { return FCostFromEnergyType; }
    void SetCostFromEnergyType(const QString& v) { FCostFromEnergyType = v; }
    bool ForceUseMustRunAsOn() const noexcept { return FForceUseMustRunAsOn; }
    void SetForceUseMustRunAsOn(bool v) noexcept { FForceUseMustRunAsOn = v; }
    bool DisablePreSolve() const noexcept { return FDisablePreSolve; }
    void SetDisablePreSolve(bool v) noexcept { FDisablePreSolve = v; }
    bool UseNewXMLCplexParser() const noexcept { return FUseNewXMLCplexParser; }
    void SetUseNewXMLCplexParser(bool v) noexcept { FUseNewXMLCplexParser = v; }
    bool InfeasibleInCreateModel() const noexcept { return FInfeasibleInCreateModel; }
    TKxSolverEngine SolverEngine() const noexcept { return FSolverEngine; }
    void SetSolverEngine(TKxSolverEngine v) noexcept { FSolverEngine = v; }
    const QString& CbcLocalPath() const noexcept { return FCbcLocalPath; }
    void SetCbcLocalPath(const QString& v) { FCbcLocalPath = v; }
    const QString& GurobiLocalPath() const noexcept { return FGurobiLocalPath; }
    void SetGurobiLocalPath(const QString& v) { FGurobiLocalPath = v; }
    const QString& CplexLocalPath() const noexcept { return FCplexLocalPath; }
    void SetCplexLocalPath(const QString& v) { FCplexLocalPath = v; }
    const QString& HiGHSLocalPath() const noexcept { return FHiGHSLocalPath; }
    void SetHiGHSLocalPath(const QString& v) { FHiGHSLocalPath = v; }
    const QString& GurobiSpoolPath() const noexcept { return FGurobiSpoolPath; }
    void SetGurobiSpoolPath(const QString& v) { FGurobiSpoolPath = v; }
    // The user-defined solver of the external engine (a copy of the set-up).
    const TKxSolverExternalSetupData& ExternalSetup() const noexcept { return FExternalSetup; }
    void SetExternalSetup(const TKxSolverExternalSetupData& v) { FExternalSetup = v; }
    // The answer of a user-defined program that takes LP files (its variables are read
    // by ReadSol).
    const TKxSolverCalcExternalLpResultReader& ExternalResult() const noexcept { return FExternalResult; }

    // --- variables of the balances ------------------------------------------------------------
    TKxSolverVariable& GetStorageVariable(const TeEngEnergyType* et, int32_t k, int32_t m, int32_t t, double hi);
    TKxSolverVariable& GetStorageCapVariable(const TeEngEnergyType* et, int32_t k, int32_t m, const TeEngStorage* st);
    TKxSolverVariable& GetSupplyVariable(const TeEngEnergyType* et, int32_t k, int32_t t, const TeEngSupply* su);
    TKxSolverVariable& GetSupplyPeakVariable(const TeEngEnergyType* et, int32_t k, const TeEngSupply* su);
    TKxSolverVariable& GetDumpVariable(const TeEngEnergyType* et, int32_t k, int32_t t, const TeEngDump* du);
    TKxSolverVariable& GetTransmissionVariable(const TeEngEnergyType* et, const TeEngTransmission* tr, int32_t t);
    TKxSolverVariable& GetTransCapVariable(const TeEngTransmission* tr);
    bool IsNodeEnergyTypeUsed(const TeEngNodeEnergyTypeSpecific* b) const;

    // --- variables of the units -------------------------------------------------------------
    TKxSolverVariable& GetOnVariable(TeEngEnergyConversionUnit* u, int32_t k, int32_t t);
    // A record with an empty name at t = 0 (nothing is created there).
    TKxSolverVariable& GetDeltaVariable(TeEngEnergyConversionUnit* u, int32_t k, int32_t t, double maxDelta);
    TKxSolverVariable& GetEcuCapVariable(TeEngEnergyConversionUnit* u);
    TKxSolverVariable& GetEcuPeakVariable(TeEngEnergyConversionUnit* u, int32_t p);
    TKxSolverVariable& GetEcuMarketVariable(TeEngEnergyConversionUnit* u, TeEngBaseDataLoads* line, int32_t t);
    TKxSolverVariable& GetEcuSelfUseVariable(TeEngEnergyConversionUnit* u, TeEngBaseDataLoads* line, int32_t t);
    TKxSolverVariable& GetStartVariable(TeEngEnergyConversionUnit* u, int32_t t);
    TKxSolverVariable& GetStopVariable(TeEngEnergyConversionUnit* u, int32_t t, bool withRows);
    // Null when the unit cannot change at t.
    TKxSolverVariable* GetUnitChangeVariable(TeEngEnergyConversionUnit* u, int32_t t);
    bool CanChangeUnit(TeEngEnergyConversionUnit* u, int32_t t) const;
    std::string StopName(const TeEngEnergyConversionUnit* u, int32_t t) const;
    std::string UnitChangeName(const TeEngEnergyConversionUnit* u, int32_t t) const;
    bool IsSelfUseStep(const TeEngEnergyType* et, int32_t t) const { return et->IsSelfUseType() && t > 0; }

protected:
    // The balance of one energy type at one node in one step while it is built.
    struct TNodeRows {
        std::string Balance, Production, StoreLimit;
        // The flows of the outputs that serve their node only (ServesItsNodeOnly), less what
        // the node's units take, dump and lose.
        std::string Kept;
        double Rhs = 0.0;
        bool HasStorage = false, HasActiveTransmission = false, NotTransmitted = false, NotStored = false;
        bool HeldAtNode = false, SendsOut = false;
        // The dump's row in a step where it takes only the outputs that may dump there:
        // the dump's variable and minus those outputs' flows, their constant flows apart.
        std::string Dump, Dumpable;
        double DumpableConst = 0.0;
        void Reset();
    };

    void AddNodeBalanceParts(TeEngNodeEnergyTypeSpecific* b, TeEngEnergyType* et, int32_t k, int32_t t,
                             TNodeRows& rows);
    void AddNodeUnits(TeEngNode* node, TeEngEnergyType* et, int32_t p, int32_t t, TNodeRows& rows);
    void AddUnitLine(TeEngEnergyConversionUnit* u, TeEngECUEnergyTypeSpecific* part, TeEngBaseDataLoads* line,
                     TeEngEnergyType* et, int32_t p, int32_t t, TNodeRows& rows);
    // The rows of the unit's on/off behaviour at t (once per unit and step).
    void AddCommitmentRows(TeEngEnergyConversionUnit* u, int32_t t);
    void AddSelfUseMarketRows();
    const std::string& UnitPrefix(const TeEngEnergyConversionUnit* u);
    const std::string& TypePrefix(const TeEngEnergyType* et);
    // A row without a name from its parts (texts and whole numbers), built in one buffer.
    template <class... A>
    void AddRow(const A&... parts)
    {
        FRowBuf.clear();
        (solvernames::Part(FRowBuf, parts), ...);
        AddRowText({}, FRowBuf);
    }
    // AddConstraint of a text built in a buffer of the caller (merged in place).
    void AddRowText(std::string_view Name, std::string& Text);
    // Get-or-create by the name in FNameBuf; isNew tells whether it was created.
    TKxSolverVariable& GetOrAdd(bool isBinary, double hi, bool& isNew);
    int32_t FirstStartGroupLength(const TeEngEnergyConversionUnit* u) const;
    // Runs one solver program in its own folder with the solver runner.
    void RunSolverProgram(const QString& program, const QStringList& args);
    TKxSolverVariable& GetReadVariable(std::string_view name, bool allowNew);
    // The values of a CBC or HiGHS solution that lie past their bounds (but those of
    // Added, which the reader made): at the bound where the solver's own tolerance
    // allows that much, else EConvertError naming the variable, its value and how far
    // off (ELpSolutionOutsideBounds). Other solvers' values stay as read.
    // Marked: the values CBC marked as past their bounds by more than its tolerance.
    void TakeValuesAtTheirBounds(const std::unordered_set<const TKxSolverVariable*>& Added,
                                 const std::unordered_set<const TKxSolverVariable*>& Marked);
    double DeltaOfSingleUnit(TeEngBaseDataLoads* line, int32_t t, double v);
    void EmitLp(const std::function<void(std::string&)>& flush);
    // The readable prefixes of every unit and energy type of the engine model.
    void BuildReadablePrefixes() const;

    QString FCbcLocalPath, FGurobiLocalPath, FCplexLocalPath, FHiGHSLocalPath;
    QString FGurobiSpoolPath;
    TKxSolverExternalSetupData FExternalSetup;
    TKxSolverCalcExternalLpResultReader FExternalResult;
    TKxSolverVariables FVariables;
    TKxChunkedList<TKxSolverConstraint> FConstraints;
    TKxTextArena FRowTexts;  // the rows' names and texts
    TKxNameIndex FGivenRowNames;  // rows named by a caller, for their uniqueness
    std::vector<int32_t> FGivenRowAt;  // per given name its row
    // Numbers that were not finite, as AppendLpNumber counted them and as found in
    // stored rows; the first row that holds one (-1: none).
    mutable int64_t FNonFinite = 0;
    int64_t FNonFiniteStored = 0;
    int32_t FNonFiniteRow = -1;
    // Coefficients too large for HiGHS, alike; the first row that holds one.
    mutable int64_t FLarge = 0;
    int64_t FLargeStored = 0;
    int32_t FLargeRow = -1;
    TKxSolverObjective FObjectiveElems;
    QString FCostFromEnergyType;
    bool FDebugVarNames = false;
    int32_t FLpRoundTo = -6;
    bool FUseNewXMLCplexParser = true;
    // Names of variables (views into the variables' arena).
    std::vector<std::string_view> FSelfUseExportVars, FSelfUseImportVars, FSelfUseDemandImportVars;
    bool FDisablePreSolve = false;
    bool FForceUseMustRunAsOn = true;
    bool FInfeasibleInCreateModel = false;
    TKxSolverEngine FSolverEngine;
    TeEngCalculation* FCalcEngine;
    QString FSolverOutput, FSolverErrOutput;
    TKxSolverErr FSolverErr = solvErrOk;
    bool FStoppedOnTimeLimit = false;
    double FResultGap = 0.0, FResultObjective = 0.0;
    QString FSolverEngineVersion;

    // Working state of CreateModel.
    std::string FNameBuf;  // the name being looked up
    std::string FRowBuf;   // the row being built by AddRow
    std::string FFlow, FNegFlow, FTerm, FRampUp, FRampDown, FChange1, FChange2;  // AddUnitLine
    std::string FMarketInputTerm, FMarketOutputTerm;
    std::unordered_map<const void*, std::string> FUnitPrefixes, FTypePrefixes;
    mutable std::unordered_map<const void*, std::string> FReadableUnits, FReadableTypes;
    std::unordered_map<const TeEngEnergyConversionUnit*, std::vector<uint8_t>> FCommitted;
    TKxSolverVariable FNoVariable;  // the nameless record of GetDeltaVariable at t = 0
    // The units' on and segment variables by level and step: most are looked up many
    // times, and a position saves building and hashing the name each time.
    struct TUnitVarSlots {
        std::vector<std::vector<TKxSolverVariable*>> On, Delta;
    };
    std::unordered_map<const TeEngEnergyConversionUnit*, TUnitVarSlots> FUnitVarSlots;
    TKxSolverVariable*& UnitVarSlot(std::vector<std::vector<TKxSolverVariable*>>& Levels, int32_t k,
                                           int32_t t);
    int32_t FN = 0;                 // steps 0 .. FN - 1
};

// The display name of a solver kind ("Open source CBC", ...; empty for others).
QString MilpSolverTypeName(int32_t Type);

}  // namespace kx
