// Small plants for the mixed-integer model: one description builds the engine model
// and, as JSON, the same system for an independent model written in Python with
// scipy's milp; helpers run the real solvers (CBC, GLPK) on the LP files.
#pragma once

#include "engine/EngCalculation.h"
#include "solvers/SolverCalc.h"

#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kx::test {

struct TMilpLine {
    int32_t Type = 0;
    bool Input = false;
    double Full = 0.0;  // load at full operation
    double Low = 0.0;   // load at the lowest operation
    double Price = 0.0; // cost per unit of the flow
};

struct TMilpUnit {
    int32_t Node = 0;
    QString Name;
    std::vector<TMilpLine> Lines;
    bool Partial = true;     // otherwise full load or off
    bool MustRun = false;
    double StartCost = 0.0;
    double StopCost = 0.0;
    double InitDelta = 0.0;  // operating point before the period
    double PeakCost = EngInfinite;
};

struct TMilpBalance {
    int32_t Node = 0;
    int32_t Type = 0;
    std::vector<double> Demand;      // per step (N + 1), empty: none
    bool Dump = false;               // unlimited
    std::vector<double> DumpCost;    // per step, empty: 0
    bool Supply = false;             // unlimited
    std::vector<double> SupplyCost;  // per step, empty: 0
};

struct TMilpStore {
    int32_t Node = 0;
    int32_t Type = 0;
    double Cap = 0.0, Init = 0.0, Ultimo = 0.0, LossEmpty = 0.0, LossFull = 0.0;
};

struct TMilpTransmission {
    int32_t Type = 0, From = 0, To = 1;
    double Max = 0.0, Loss = 0.0, Cost = 0.0;
};

struct TMilpPlant {
    int32_t N = 0;
    double L = 1.0;
    std::vector<QString> Types;
    std::vector<bool> Ignored;  // left out of the balances (fuels)
    int32_t Nodes = 1;
    std::vector<TMilpBalance> Balances;
    std::vector<TMilpStore> Stores;
    std::vector<TMilpTransmission> Transmissions;
    std::vector<TMilpUnit> Units;
};

// The engine model of the plant.
std::unique_ptr<TeEngCalculation> BuildMilpEngine(const TMilpPlant& p);
// The plant as the JSON the Python reference reads.
QByteArray MilpPlantJson(const TMilpPlant& p);
// The optimal cost of the plant by the independent Python model; NaN on failure
// (with the reason in error).
double ReferenceObjective(const TMilpPlant& p, QString& error);

struct TSolverRun {
    bool Ok = false;
    QString Status;  // first word of the solution ("Optimal", "Infeasible", ...)
    double Objective = 0.0;
    std::map<QString, double> Values;
    QString Output;
};
// Solves an LP file with cbc.
TSolverRun RunCbc(const QString& lpFile);
// Reads the LP file by the CPLEX LP format's rules (in Python, independently of the
// writer) and solves it with scipy's milp (HiGHS); the optimum, NaN on failure (with
// the reason in error).
double ScipyLpObjective(const QString& lpFile, QString& error);
// glpsol --check --lp: whether GLPK reads the file as a valid model (output in log).
bool GlpsolAccepts(const QString& lpFile, QString& log);
bool HaveProgram(const QString& name);

// A balance with a demand (per step, N + 1; empty: none).
TMilpBalance MilpDemand(int32_t node, int32_t type, std::vector<double> demand);

// A fuel-fired boiler: heat from qLow to qMax, fuel (type 1) at the price per unit.
TMilpUnit MilpBoiler(int32_t node, const QString& name, double qMax, double qLow, double eta, double price);

// The fixtures.
TMilpPlant BoilerPlant(int32_t N);
TMilpPlant ChpBoilerStorePlant(int32_t N);
TMilpPlant TwoSitePlant(int32_t N);
TMilpPlant MustRunPlant(int32_t N);
TMilpPlant StartCostPlant(int32_t N);

}  // namespace kx::test
