// Data classes that write keys of older versions, for fixtures in an older stored form:
// registered under today's class names while a guard lives, so that new items of those
// classes save what the older version saved.
#pragma once

#include "economy/EconomyData.h"
#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"
#include "sites/FuelsData.h"

namespace kx::test {

// A payment as versions before 5.0.990 wrote it: with the concern and the production
// detail that today's payment only reads.
class TOldPayment : public TEconomyData {
public:
    QString Concern = QStringLiteral("pcUserDefined"), Details = QStringLiteral("pdInit");
    void DefineProperties(TFiler& Filer) override
    {
        TEconomyData::DefineProperties(Filer);
        Filer.DefineProperty(QStringLiteral("PaymentConcern"), nullptr, [this](TWriter& w) { w.WriteIdent(Concern); }, true);
        Filer.DefineProperty(QStringLiteral("ProductionDetails"), nullptr, [this](TWriter& w) { w.WriteIdent(Details); },
                             true);
    }
};
inline TPersistent* NewOldPayment() { return new TOldPayment; }
inline const TClassInfo OldPaymentClass{"TEconomyData", &TEconomyData::StaticClassInfo(), &NewOldPayment, nullptr};

// A payment of a case table (Name, Old, Current, Price, Concern, Details): its amount
// formula in the older or today's language, its price per unit (the "Power sale" keeps the
// plant's spot price) and, where it writes them, the older keys.
template <class Case>
void SetCasePayment(TEconomyData& P, const Case& C, bool Older)
{
    P.SetPaymentType(ptPayment);
    P.SetPaymentSelectFormular(QLatin1String(Older ? C.Old : C.Current));
    if (QLatin1String(C.Name) != QLatin1String("Power sale")) {
        P.SetAmount(float(C.Price));
        P.SetPricePerUnitFlag(true);
    }
    if (auto* old = dynamic_cast<TOldPayment*>(&P)) {
        old->Concern = QLatin1String(C.Concern);
        old->Details = QLatin1String(C.Details);
    }
}

// A fuel as versions before 5.1.044 wrote it: with its own CO2 factor (kilograms per MWh
// of the fuel).
class TOldFuel : public TFuels {
public:
    double CO2Factor = 0;  // 0: none entered
    void DefineProperties(TFiler& Filer) override
    {
        TFuels::DefineProperties(Filer);
        const bool held = CO2Factor != 0;
        Filer.DefineProperty(QStringLiteral("CO2FactorChecked"), nullptr, [](TWriter& w) { w.WriteBoolean(true); }, held);
        Filer.DefineProperty(QStringLiteral("CO2Factor"), nullptr, [this](TWriter& w) { w.WriteFloat(CO2Factor); }, held);
        Filer.DefineProperty(QStringLiteral("muCO2Str"), nullptr, [](TWriter& w) { w.WriteString(QStringLiteral("Kilograms")); },
                             held);
        Filer.DefineProperty(QStringLiteral("IsCO2FactorHeatValueUnit"), nullptr, [](TWriter& w) { w.WriteBoolean(false); },
                             held);
    }
};
inline TPersistent* NewOldFuel() { return new TOldFuel; }
inline const TClassInfo OldFuelClass{"TFuels", &TFuels::StaticClassInfo(), &NewOldFuel, nullptr};

// While it lives, payments (and with Fuels, fuels) are made as the older version made them.
class TOlderClasses {
public:
    explicit TOlderClasses(bool Fuels = false) : FFuels(Fuels)
    {
        UnRegisterClass(TEconomyData::StaticClassInfo());
        RegisterClass(OldPaymentClass);
        if (FFuels) {
            UnRegisterClass(TFuels::StaticClassInfo());
            RegisterClass(OldFuelClass);
        }
    }
    ~TOlderClasses()
    {
        UnRegisterClass(OldPaymentClass);
        RegisterClass(TEconomyData::StaticClassInfo());
        if (FFuels) {
            UnRegisterClass(OldFuelClass);
            RegisterClass(TFuels::StaticClassInfo());
        }
    }
    TOlderClasses(const TOlderClasses&) = delete;
    TOlderClasses& operator=(const TOlderClasses&) = delete;

private:
    bool FFuels;
};

}  // namespace kx::test
