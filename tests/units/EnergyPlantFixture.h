// A project for the tests of the energy conversion unit item: an alternative with a
// project identification, external conditions planned over 2024, the fuels node with
// the built-in carriers (Heat 100, Process Heat 101, Cooling 102, Electricity 103) and
// a gas, and the units node (base id 600) to which the tests add units.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "platform/rtl/DateUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"

namespace kx::test {

class UnitProject : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A unit node below the units node, initialised with DType.
    TEnergyPlant& AddUnit(const QString& Name, int32_t DType = 0);
    // A fuel below the fuels node with that id.
    TFuels& AddFuel(const QString& Name, uint32_t Id);
    // A weather series with a symbol and constant value.
    class TExtCondWeather& AddWeather(const QString& Name, const QString& Symbol, double Value);
    void Refresh();
    // An energy-type entry "Fuel" of that carrier on a point, with number cells.
    static TenergyType& AddEntry(TPowerCurve& PC, const QString& Fuel, double In, double Out, const QString& Unit = "MW");

    TKVMain* Main = nullptr;
    TProjectID* Pid = nullptr;
    TExtCond* Ext = nullptr;
    TKVSubData* Fuels = nullptr;
    TKVSubData* Units = nullptr;
    uint32_t GasId = 900;

private:
    std::unique_ptr<TSettings> FSavedSettings;
};

// The object stream of an item, and one read back into Obj (no unknown keys).
QByteArray UnitStreamBytes(TPersistent& Obj);
void ReadUnitStream(const QByteArray& Bytes, TPersistent& Obj);
// Free Pascal's binary form of an object-stream text; empty when fpc is missing.
QByteArray FreePascalBinary(const QString& Text);

}  // namespace kx::test
