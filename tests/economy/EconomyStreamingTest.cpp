// The economy and environment items in object streams: every key written is read back,
// Free Pascal's reader prints the same values, the depreciation keys follow the budget
// module, and the legacy keys of older files are taken silently.
#include "document/ObjectStreaming.h"
#include "economy/EcoTaxBaseData.h"
#include "tests/economy/EconomyFixture.h"
#include "tests/support/FreePascalText.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace kx::test {
namespace {

// Gives the stream form of an object as raw bytes, so a test can read it back, search it for key
// names or compare it with a second write byte for byte.
QByteArray Written(TPersistent& Obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, Obj);
    return s.Bytes();
}

// Reads the bytes into a default-constructed T, so a property whose key is absent keeps the
// default of a new object. The caller owns the result. The check inside is an EXPECT because
// googletest's ASSERT macros return without a value and do not compile in a function that returns
// one.
template <class T>
std::unique_ptr<T> ReadBack(const QByteArray& Bytes)
{
    auto back = std::make_unique<T>();
    TMemoryStream in(Bytes);
    // The list of unknown keys is shared between reads. Without clearing it, keys left by an
    // earlier read would be reported against this one.
    UnknownDataFields().clear();
    ReadObjectFromStream(in, *back, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(", ").toStdString();
    return back;
}


// Gives these tests their own suite name while they use the economy fixture unchanged.
class EconomyStreaming : public EconomyFixture {};

}  // namespace

// The keys an older version wrote for an environment method.
class TOldEnvirMethod : public TPersistent {
    KX_STREAMED_CLASS(TOldEnvirMethod)
public:
    QString DataName;
    double Co2ElecExport = 0;
    double PEFElecImport = 0;
};
KX_DEFINE_PERSISTENT_CLASS(TOldEnvirMethod, TPersistent)
void TOldEnvirMethod::DeclareProperties(TPropertyDecl<TOldEnvirMethod>& p)
{
    // The key strings are what ties this class to TEnvirMethodsData: the test writes an object of
    // this class and reads the bytes into the current one, so a changed string would no longer
    // stand for the older key.
    p.Prop("DataName", &TOldEnvirMethod::DataName);
    p.Prop("Co2ElecExport", &TOldEnvirMethod::Co2ElecExport);
    p.Prop("PEFElecImport", &TOldEnvirMethod::PEFElecImport);
}

namespace {

TEST_F(EconomyStreaming, EnvironmentMethodRoundTripsAndFreePascalReadsIt)
{
    TEnvirMethodsData m;
    m.SetDataName("CO2 district");
    m.SetEnvirMethod(enmPEFreference);
    m.SetenvMethodFormula("(Input(B;Gas)*PEFfactorImport(Gas))/(Demand(D))");
    m.SetAmbientTemp(8.5);
    m.SetInletTemp(90);
    m.SetOutletTemp(45);
    m.SetRefCHPel(52.5);
    m.SetRefCHPth(88);
    m.SetIsUserdefined(true);
    m.SetHeatAndCoolDemandIDs({501, 502});
    m.SetHeatAndCoolProdIDs({7});
    TECUEnvironUnitColl units;
    TECUEnvironUnit& u = units.Add();
    // The Free Pascal text further down shows the same 32 bits as a signed number: 3000000000 -
    // 4294967296 = -1294967296.
    u.ECUUID = 3000000000u;  // above the signed range: the bit pattern travels
    SetIdList(u.FuelInputArr, {1, 2});
    SetIdList(u.ElecOutputArr, {4});
    m.SetECUEnvironIDs(units);
    TEnvironFactorCollection factors;
    TEnvironFactor& f = factors.Add();
    f.FuelID = 1;
    f.ImportFactor = 201.5;
    f.ExportIndex = 9;
    m.SetEnvironFactors(factors);
    // Sizes the result arrays before a value is stored at index 5. For 24 months the checks below
    // expect 24 monthly and 3 yearly entries.
    m.MonthlyPaymentInit(24);
    m.MKeyValue().SetItem(5, 123.25);

    const QByteArray bytes = Written(m);
    auto back = ReadBack<TEnvirMethodsData>(bytes);
    EXPECT_EQ(back->GetDataName(), "CO2 district");
    EXPECT_EQ(back->EnvirMethod(), enmPEFreference);
    EXPECT_EQ(back->envMethodFormula(), m.envMethodFormula());
    EXPECT_EQ(back->AmbientTemp(), 8.5);
    EXPECT_EQ(back->InletTemp(), 90);
    EXPECT_EQ(back->OutletTemp(), 45);
    EXPECT_EQ(back->RefCHPel(), 52.5);
    EXPECT_EQ(back->RefCHPth(), 88);
    EXPECT_TRUE(back->IsUserdefined());
    EXPECT_EQ(back->DemandIDs(), (std::vector<uint32_t>{501, 502}));
    EXPECT_EQ(back->HeatAndCoolProdIDs(), (std::vector<uint32_t>{7}));
    ASSERT_EQ(back->ECUEnvironIDs().Count(), 1);
    EXPECT_EQ(back->ECUList(), (std::vector<uint32_t>{3000000000u}));
    // The lists are looked up by unit ID, not by position, so this also shows that the large ID
    // comes back as the same unsigned value.
    EXPECT_EQ(back->FuelInputIDs(3000000000u), (std::vector<uint32_t>{1, 2}));
    // This list was not filled before writing, and it must come back empty rather than with a
    // stray entry.
    EXPECT_TRUE(back->ElecInputIDs(3000000000u).empty());
    EXPECT_EQ(back->ElecOutputIDs(3000000000u), (std::vector<uint32_t>{4}));
    ASSERT_EQ(back->EnvironFactors().Count(), 1);
    EXPECT_EQ(back->GetPEForCO2Factor(1, true), 201.5);
    EXPECT_EQ(back->EnvironFactors()[0].ExportIndex, 9u);
    EXPECT_EQ(back->MKeyValue().Count(), 24);
    EXPECT_EQ(back->MKeyValue()[5], 123.25);
    EXPECT_EQ(back->AKeyValue().Count(), 3);
    // Both objects need the same time stamp before the second write, or the byte comparison could
    // fail on the stamp alone.
    back->SetModifiedTime(m.ModifiedTime());
    // The second write also catches a property that none of the getters above looks at: if it were
    // lost in reading, the bytes would differ.
    EXPECT_EQ(Written(*back), bytes);

    // An empty text means that the Free Pascal compiler is not there. The skip stands after the
    // C++ checks, so those have run in any case.
    const QString text = FreePascalText(bytes);
    if (text.isEmpty()) GTEST_SKIP() << "fpc not installed";
    for (const char* s : {"Obj.DataName = 'CO2 district'", "EnvirMethod = enmPEFreference", "IsUserdefined = True",
                          "envMethodFormula = '(Input(B;Gas)*PEFfactorImport(Gas))/(Demand(D))'",
                          "ECUUID = -1294967296", "FuelID = 1", "ExportIndex = 9", "HeatAndCoolDemandIDs.TLongintAr",
                          "FuelInputArr.TLongintAr", "MKeyValue.TDoubleAr", "RefCHPel =  5.25000000000000000000E+0001",
                          "08000000F5010000F6010000"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
}

TEST_F(EconomyStreaming, TaxationFinanceAndEconomyBaseRoundTrip)
{
    TTaxationData t;
    t.SetTaxPaymentType(ttUserDefined);
    t.SetTaxPaymentMonth(4);
    t.SetTaxRate(22.5);
    t.SetLossCarriedForward(5);
    // The tab inside the formula is part of the stored text. The comparison with the source below
    // fails if writing or reading trims or converts it.
    t.SetTaxFormular("22\t5/100*Max(ResultBeforeTax-LossCarriedForward(5);0)");
    auto tb = ReadBack<TTaxationData>(Written(t));
    EXPECT_EQ(tb->TaxPaymentType(), ttUserDefined);
    EXPECT_EQ(tb->TaxPaymentMonth(), 4);
    EXPECT_EQ(tb->TaxRate(), 22.5);
    EXPECT_EQ(tb->LossCarriedForward(), 5);
    EXPECT_EQ(tb->TaxFormular(), t.TaxFormular());

    TEcoFinanceBaseData f;
    f.SetCashAccountPositive(1.5);
    f.SetCashAccountNegative(9.75);
    f.SetOpeningCashAccount(-2500);
    auto fb = ReadBack<TEcoFinanceBaseData>(Written(f));
    EXPECT_EQ(fb->CashAccountPositive(), 1.5);
    EXPECT_EQ(fb->CashAccountNegative(), 9.75);
    EXPECT_EQ(fb->OpeningCashAccount(), -2500);

    TecoExtCondBaseData e;
    e.SetCurrency("DKK");
    e.SetIndexID(31);
    e.SetCalcRate(6.5);
    e.SetRatiochecked(true);
    e.SetShowOperationIncomeProductionGraphic(false);
    e.SetShowIRRChecked(true);  // not written
    TRatioType& r = e.Ratios().Add();
    r.SetName("Margin");
    r.SetFormula("Income\t5");
    r.SetFormulaUnit("%");
    r.SetShownAs(TShowtype::Header);
    r.SetShowOnProdGraphics(true);
    e.TotalPaymentData().MIncome().SetItem(2, 7.5);
    // The bytes are kept in a variable because they are used three times: read back, searched for
    // raw keys and printed by Free Pascal.
    const QByteArray bytes = Written(e);
    auto eb = ReadBack<TecoExtCondBaseData>(bytes);
    EXPECT_EQ(eb->Currency(), "DKK");
    EXPECT_EQ(eb->IndexID(), 31u);
    EXPECT_EQ(eb->CalcRate(), 6.5);
    EXPECT_TRUE(eb->Ratiochecked());
    EXPECT_FALSE(eb->ShowOperationIncomeProductionGraphic());
    // It was set to true before writing, so false here is the default of the new object and shows
    // that the value did not travel.
    EXPECT_FALSE(eb->ShowIRRChecked());
    ASSERT_EQ(eb->Ratios().Count(), 1);
    EXPECT_EQ(eb->Ratios()[0].Name(), "Margin");
    EXPECT_EQ(eb->Ratios()[0].Formula(), "Income\t5");
    EXPECT_EQ(eb->Ratios()[0].FormulaUnit(), "%");
    EXPECT_EQ(eb->Ratios()[0].ShownAs(), TShowtype::Header);
    EXPECT_TRUE(eb->Ratios()[0].ShowOnProdGraphics());
    EXPECT_EQ(eb->TotalPaymentData().MIncome()[2], 7.5);
    // Enumerations are stored by name: in this stream format the byte 7 announces an identifier
    // and 6 is the length of "Header". Renaming an enumerator would therefore change the stored
    // form.
    EXPECT_TRUE(bytes.contains("ShownAs\x07\x06Header"));
    // Searching the raw bytes shows that the key itself is absent, which the default value read
    // above could not tell from a key written as False.
    EXPECT_FALSE(bytes.contains("ShowIRRChecked"));

    const QString text = FreePascalText(bytes);
    if (text.isEmpty()) GTEST_SKIP() << "fpc not installed";
    for (const char* s : {"Obj.Currency = 'DKK'", "Obj.IndexID = 31", "ShownAs = Header", "Name = 'Margin'",
                          "Ratiochecked = True", "TotalPaymentData.PaymentType = ptPaymentGroup",
                          "TotalPaymentData.MIncome.TDoubleAr"})
        EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
}

TEST_F(EconomyStreaming, DepreciationKeysAreWrittenOnlyWithTheBudgetModule)
{
    TInvestmentData inv;
    inv.Investment().InsertTimeValue(EncodeDate(2024, 3, 1), 15000);
    inv.SetDepreciationType(dtSaldo);
    inv.SetDepreciationPeriodYears(12);
    inv.SetDepreciationSaldoPercentage(8);
    inv.SetIndexID(5);
    TDepreciationItem& d = inv.Depreciation().Add();
    d.SetFiscalYear("2024");
    d.SetDepDate(EncodeDate(2024, 12, 31));
    d.SetAmount(1250);
    // The first half depends on the budget module being selected by the fixture. The ASSERT stops
    // here if that changes, instead of letting the key checks fail for an unclear reason.
    ASSERT_TRUE(Pid->BudgetModuleSelected());
    const QByteArray budget = Written(inv);
    EXPECT_TRUE(budget.contains("DepreciationType"));
    auto back = ReadBack<TInvestmentData>(budget);
    EXPECT_EQ(back->Investment().Value(EncodeDate(2024, 3, 1)), 15000);
    EXPECT_EQ(back->DepreciationType(), dtSaldo);
    EXPECT_EQ(back->DepreciationPeriodYears(), 12);
    EXPECT_EQ(back->DepreciationSaldoPercentage(), 8);
    EXPECT_EQ(back->IndexID(), 5u);
    ASSERT_EQ(back->Depreciation().Count(), 1);
    EXPECT_EQ(back->Depreciation()[0].FiscalYear(), "2024");
    EXPECT_EQ(back->Depreciation()[0].DepDate(), EncodeDate(2024, 12, 31));
    EXPECT_EQ(back->Depreciation()[0].Amount(), 1250);

    // Changes the project's module choice and leaves inv as it is, so the difference between the
    // two byte arrays comes from the module alone.
    Pid->SetInvestModuleSelected(true);
    const QByteArray invest = Written(inv);
    // IndexID belongs to this group although its name does not say so: it leaves the stream
    // together with the depreciation keys.
    for (const char* key : {"DepreciationType", "DepreciationPeriodYears", "DepreciationSaldoPercentage", "Depreciation",
                            "OldRemainDep", "IndexID"})
        EXPECT_FALSE(invest.contains(key)) << key;
    EXPECT_TRUE(invest.contains("Investment"));
    auto back2 = ReadBack<TInvestmentData>(invest);
    EXPECT_EQ(back2->Investment().Count(), 1);
    // The source still holds dtSaldo. dtLinear is the default that a reader is left with when the
    // key is not in the stream.
    EXPECT_EQ(back2->DepreciationType(), dtLinear);
}

TEST_F(EconomyStreaming, PaymentItemsKeepTheirKeysAndOlderKeysAreRead)
{
    TEnvironmentdata p;
    p.Initialize(2);
    p.SetEmissionInputTypes(etUserdefined);
    p.SetPaymentSelectFormular("Input(B;Gas)");
    p.SetPaymentConcern(pcHeatDemand);  // an older key: read, not written
    // 2.5 has an exact binary form in single precision, so the value can be compared for equality
    // after the round trip.
    p.SetAmount(2.5f);
    p.SetDefEmisUnitOutput(mTon);
    p.SetIndexDevelopment(idIndex);
    p.SetStartDate(EncodeDate(2024, 2, 1));
    p.MCash().SetItem(1, 42);
    const QByteArray bytes = Written(p);
    // The byte 7 after the name restricts the search to this key followed by an enumeration value.
    EXPECT_FALSE(bytes.contains("PaymentConcern\x07"));
    EXPECT_FALSE(bytes.contains("Ratios"));
    auto back = ReadBack<TEnvironmentdata>(bytes);
    // The test does not set the payment type, so the value comes from the item's own class and not
    // from a setter call above.
    EXPECT_EQ(back->PaymentType(), ptEnvironment);
    EXPECT_EQ(back->EmissionInputTypes(), etUserdefined);
    EXPECT_EQ(back->PaymentSelectFormular(), "Input(B;Gas)");
    EXPECT_EQ(back->Amount(), 2.5f);
    EXPECT_EQ(back->DefEmisUnitOutput(), mTon);
    EXPECT_EQ(back->IndexDevelopment(), idIndex);
    EXPECT_EQ(back->StartDate(), EncodeDate(2024, 2, 1));
    EXPECT_EQ(back->MCash()[1], 42);
    // pcHeatDemand was set on the source. The reader shows the default instead, because the key is
    // not written.
    EXPECT_EQ(back->PaymentConcern(), pcFuelDeliveredTO);

    // An environment method of an older version with its electricity factors: the
    // legacy keys pass silently and their values stay available.
    TOldEnvirMethod old;
    old.DataName = "Old";
    old.Co2ElecExport = 310;
    old.PEFElecImport = 1.8;
    // Written from one class and read into another: the properties are matched by key name.
    // ReadBack also checks that the two electricity keys are not reported as unknown.
    auto oldBack = ReadBack<TEnvirMethodsData>(Written(old));
    EXPECT_EQ(oldBack->GetDataName(), "Old");
    // The current class keeps the value of a legacy key under its name, where code that still
    // needs the older factor can ask for it.
    EXPECT_EQ(oldBack->GetDeprecatedPropertyValue("Co2ElecExport").toDouble(), 310);
    EXPECT_EQ(oldBack->GetDeprecatedPropertyValue("PEFElecImport").toDouble(), 1.8);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {

TEST_F(EconomyStreaming, TaxationBaseItemKeepsItsBaseProperties)
{
    // Looks the class up by its name as text, which works only if the class is registered. The
    // ASSERT stops the test before any streaming if it is not.
    ASSERT_NE(GetClass(QStringLiteral("TEcoTaxationBaseData")), nullptr);
    TEcoTaxationBaseData item;
    item.SetDataName(QStringLiteral("Taxation"));
    item.SetColor(0x00FF00);
    const QByteArray bytes = Written(item);
    auto back = ReadBack<TEcoTaxationBaseData>(bytes);
    EXPECT_EQ(back->GetDataName(), "Taxation");
    EXPECT_EQ(back->Color(), 0x00FF00);
    // The ID is part of the stored form: the object read back takes over the source's ID.
    EXPECT_EQ(back->UniqueID(), item.UniqueID());
    // Copying takes the base properties whatever the destination.
    TEcoTaxationBaseData copy;
    copy.Assign(item);
    EXPECT_EQ(copy.GetDataName(), "Taxation");
}

}  // namespace kx::test
