/*
 * Answers name, group and form id queries from constant tables indexed directly by the integer
 * kind. Each query checks the range first and returns a fallback for anything outside it, so
 * callers may pass unchecked integers. Names are stored as source text and translated at each
 * call, so they follow the language active at that moment.
 */
#include "sites/ECUsDatatypes.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {

struct TUnitTypeRow {
    const char* Name;
    int32_t Group;
    int32_t FormID;
};

// The row position is the enumeration value, so rows must keep the order of TProductionUnitType:
// puSolarPV is 9 and finds "Photovoltaic", group 2, form 101.
const TUnitTypeRow KUnitTypeRows[] = {
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "CHP"), 0, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Boiler"), 0, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Electric Boiler"), 0, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Absorption Chiller"), 1, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Electrical Chiller"), 1, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "User Defined"), 0, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Heat Exchanger"), 0, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Wind Farm"), 2, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Flat Plate Solar Collector"), 2, 100},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Photovoltaic"), 2, 101},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Evacuated Tube Solar Collector"), 2, 102},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Electric Heat Pump"), 2, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Electrolyzer"), 2, 0},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Fuel Consumer"), 0, 0},
};
constexpr int32_t KUnitTypeRowCount = int32_t(sizeof(KUnitTypeRows) / sizeof(KUnitTypeRows[0]));
// Catches a missing or surplus row when the enumeration grows at its end, but not two rows
// swapped.
static_assert(KUnitTypeRowCount == puFuelConsumer + 1);

// Indexed by group number; no unit row uses the last entry, which serves the rejection kinds and
// the fallback of ProductionUnitTypeGroup.
const char* const KGroupNames[] = {
    QT_TRANSLATE_NOOP("ECUsDatatypes", "General"),
    QT_TRANSLATE_NOOP("ECUsDatatypes", "Chillers"),
    QT_TRANSLATE_NOOP("ECUsDatatypes", "Electric Units"),
    QT_TRANSLATE_NOOP("ECUsDatatypes", "Rejection Units"),
};

struct TRejectionRow {
    const char* Name;
    int32_t FormID;
};
// Needs one row per kind up to kRejectionTypeCount, because the range checks below use that
// constant and not the table's size.
const TRejectionRow KRejectionRows[] = {
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Heat rejection"), 20},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Cooling rejection"), 21},
    {QT_TRANSLATE_NOOP("ECUsDatatypes", "Process heat rejection"), 23},
};

QString EcuText(const char* Text)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP marks, otherwise the lookup fails
    // and the source text comes back.
    return QCoreApplication::translate("ECUsDatatypes", Text);
}

bool IsUnitType(int32_t AType)
{
    return AType >= 0 && AType < KUnitTypeRowCount;
}

}  // namespace

QString ProductionUnitTypeName(int32_t AType)
{
    // The fallback texts are not resource texts.
    return IsUnitType(AType) ? EcuText(KUnitTypeRows[AType].Name) : QStringLiteral("<Not defined>");
}

int32_t ProductionUnitTypeGroup(int32_t AType)
{
    return IsUnitType(AType) ? KUnitTypeRows[AType].Group : 3;
}

int32_t ProductionUnitTypeFormID(int32_t AType)
{
    return IsUnitType(AType) ? KUnitTypeRows[AType].FormID : 0;
}

QString ProductionUnitGroupName(int32_t AGroup)
{
    // The 4 is the length of KGroupNames and has to change with it.
    return AGroup >= 0 && AGroup < 4 ? EcuText(KGroupNames[AGroup]) : QStringLiteral("<Undefined>");
}

QString RejectionTypeName(int32_t AKind)
{
    return AKind >= 0 && AKind < kRejectionTypeCount ? EcuText(KRejectionRows[AKind].Name)
                                                     : QStringLiteral("<Undefined>");
}

int32_t RejectionTypeFormID(int32_t AKind)
{
    return AKind >= 0 && AKind < kRejectionTypeCount ? KRejectionRows[AKind].FormID : 0;
}

}  // namespace kx
