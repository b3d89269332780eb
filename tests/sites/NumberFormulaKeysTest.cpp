// The inputs given as a number or as a formula (transmission capacity, loss and ground
// temperature, heat-store temperatures): each order of their three stored keys reads
// back as the order of their declaration does.
#include "platform/rtl/SysUtils.h"
#include "platform/stream/Filer.h"
#include "sites/HeatStorageData.h"
#include "sites/TransmissionData.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

namespace kx {
namespace {

// The alternative held in Value decides how the key is stored: 5.0 goes out as a float, a QString
// as a string and a bool as a boolean.
struct TKey {
    const char* Name;
    std::variant<double, QString, bool> Value;
};

// A root object of Class with the keys in the given order.
QByteArray KeysStream(const char* Class, const std::vector<TKey>& Keys)
{
    TMemoryStream s;
    TWriter w(s);
    w.WriteSignature();
    // The class name and an empty object name form the root's header; the keys must follow
    // directly after it.
    w.WriteStr(QLatin1String(Class));
    w.WriteStr(QString());
    for (const TKey& k : Keys) {
        w.WriteStr(QLatin1String(k.Name));
        if (const auto* d = std::get_if<double>(&k.Value))
            w.WriteFloat(*d);
        else if (const auto* t = std::get_if<QString>(&k.Value))
            w.WriteString(*t);
        else
            w.WriteBoolean(std::get<bool>(k.Value));
    }
    // The first end mark closes the list of keys, the second the list of child objects, which is
    // empty here.
    w.WriteListEnd();
    w.WriteListEnd();
    return s.Bytes();
}

// Keys holds just the keys the stream is to contain; a key left out of it tests the value the
// object has without it.
struct TCase {
    const char* What;
    std::vector<TKey> Keys;
    QString Expected;  // the state after the read, as State gives it
};

// Every order of each case's keys gives the expected state.
template <class T>
void ExpectEveryOrder(const char* Class, const std::vector<TCase>& Cases, const std::function<QString(T&)>& State)
{
    for (const TCase& c : Cases) {
        // Indexes are permuted instead of the keys because TKey has no ordering. They must start
        // ascending, since next_permutation returns false after the descending order and would
        // otherwise skip some. Three keys give 6 orders, four give 24.
        std::vector<size_t> order(c.Keys.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            std::vector<TKey> keys;
            QStringList names;
            for (size_t i : order) {
                keys.push_back(c.Keys[i]);
                names << QLatin1String(c.Keys[i].Name);
            }
            TMemoryStream s(KeysStream(Class, keys));
            // A fresh object for each order, so that nothing read in an earlier order can hide a
            // difference.
            T back;
            TReader(s).ReadRootComponent(back);
            EXPECT_EQ(State(back), c.Expected) << c.What << ", keys " << names.join(", ").toStdString();
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(NumberOrFormulaKeys, TransmissionInputsReadTheSameInEveryKeyOrder)
{
    TFlagScope alone(LoadingSitesFromFile, true);  // an item without a project
    // A bool prints as 0 or 1 and 5.0 as 5. The arg calls are chained, so a formula holding a
    // place marker such as %3 would be altered by the later call.
    const auto capacity = [](TTransmissionData& d) {
        return QStringLiteral("%1 \"%2\" %3").arg(d.GetCapacity()).arg(d.CapacityExStored()).arg(d.UseCapacityEx());
    };
    // T is named because it cannot be deduced from a lambda. In the first case the text 5 only
    // repeats the number, so it must not remain as a formula, even when it is read before
    // Capacity. In the second, 3*2 is kept as text and the number stays 0, not 6.
    ExpectEveryOrder<TTransmissionData>(
        "TTransmissionData",
        {{"a number, stored also as the formula's text", {{"Capacity", 5.0}, {"CapacityEx", QStringLiteral("5")}, {"UseCapacityEx", false}}, "5 \"\" 0"},
         {"a formula in force", {{"CapacityEx", QStringLiteral("3*2")}, {"UseCapacityEx", true}}, "0 \"3*2\" 1"},
         {"no capacity", {{"CapacityEx", QStringLiteral("0")}, {"UseCapacityEx", false}}, "0 \"\" 0"}},
        capacity);
    const auto loss = [](TTransmissionData& d) {
        return QStringLiteral("%1 \"%2\" %3").arg(d.GetLoss()).arg(d.GetLossEx()).arg(d.UseLossEx());
    };
    // Unlike the plain number in the capacity's text, a real formula stays stored while it is
    // switched off. The flag alone differs between the first two cases.
    ExpectEveryOrder<TTransmissionData>(
        "TTransmissionData",
        {{"a formula switched off", {{"LossEx", QStringLiteral("x+1")}, {"UseLossEx", false}}, "0 \"x+1\" 0"},
         {"a formula in force", {{"LossEx", QStringLiteral("x+1")}, {"UseLossEx", true}}, "0 \"x+1\" 1"},
         {"a number", {{"Loss", 2.5}, {"UseLossEx", false}}, "2.5 \"\" 0"}},
        loss);
    const auto ground = [](TTransmissionData& d) {
        return QStringLiteral("%1 \"%2\" %3").arg(d.GroundTemp()).arg(d.GroundTempEx()).arg(d.UseGroundTempEx());
    };
    // Ground temperature keeps number and formula side by side: 7 and T both survive whichever way
    // the flag is set.
    ExpectEveryOrder<TTransmissionData>(
        "TTransmissionData",
        {{"both, the formula off", {{"GroundTemp", 7.0}, {"GroundTempEx", QStringLiteral("T")}, {"UseGroundTempEx", false}}, "7 \"T\" 0"},
         {"both, the formula on", {{"GroundTemp", 7.0}, {"GroundTempEx", QStringLiteral("T")}, {"UseGroundTempEx", true}}, "7 \"T\" 1"}},
        ground);
}

TEST(NumberOrFormulaKeys, HeatStoreTemperaturesReadTheSameInEveryKeyOrder)
{
    // Both temperatures are in the state, so a case with keys for one of them also checks that the
    // other is left at its default.
    const auto state = [](THeatStorageData& d) {
        return QStringLiteral("%1 \"%2\" %3 / %4 \"%5\" %6")
            .arg(d.GetTempTop())
            .arg(d.GetTempTopEx())
            .arg(d.UseTempTopEx())
            .arg(d.GetTempBottom())
            .arg(d.GetTempBottomEx())
            .arg(d.UseTempBottomEx());
    };
    // A stored formula displaces the number here: TempTop 70 reads back as 0 although the formula
    // is off. The temperature without keys keeps its default, 50 at the bottom in the first case
    // and 90 at the top in the second.
    ExpectEveryOrder<THeatStorageData>(
        "THeatStorageData",
        {{"a formula switched off", {{"TempTop", 70.0}, {"TempTopEx", QStringLiteral("Tt+1")}, {"UseTempTopEx", false}}, "0 \"Tt+1\" 0 / 50 \"\" 0"},
         {"a formula in force", {{"TempBottomEx", QStringLiteral("Tb")}, {"UseTempBottomEx", true}}, "90 \"\" 0 / 0 \"Tb\" 1"},
         {"numbers", {{"TempTop", 80.0}, {"UseTempTopEx", false}, {"TempBottom", 40.0}, {"UseTempBottomEx", false}}, "80 \"\" 0 / 40 \"\" 0"}},
        state);
}

}  // namespace
}  // namespace kx
