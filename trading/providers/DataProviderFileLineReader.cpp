/*
 * Fills a provider's item series from delimited text through the reader it keeps as settings.
 * ReadProviderData hands the reader the item names and two callbacks, and the reader pushes each
 * value back with the index of its item. The reserve market calls are refused with a message. The
 * functions at the end enter the provider kinds and their windows, and may run again after the
 * form register was refilled.
 */
#include "trading/providers/DataProviderFileLineReader.h"

#include "trading/providers/DataProviderCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderFileLineReader, TDataProviderBaseData)

void TDataProviderFileLineReader::DeclareProperties(TPropertyDecl<TDataProviderFileLineReader>& p)
{
    p.Prop("GenTextReader", &TDataProviderFileLineReader::FGenTextReader);
}

TDataProviderFileLineReader::TDataProviderFileLineReader() = default;

void TDataProviderFileLineReader::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderFileLineReader*>(&Dest)) {
        d->FGenTextReader.Assign(FGenTextReader);
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

bool TDataProviderFileLineReader::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& /*Emsg*/)
{
    QStringList& cols = FGenTextReader.ColsToFetch();
    cols.clear();
    TDataProviderItems& items = ProviderItems();
    // Entry i of cols is the name of item i, so the index the reader reports picks the item
    // directly; adding or skipping a name here would shift the values. The series are emptied
    // before the read, so a read that raises leaves them empty or partly filled.
    for (int32_t i = 0; i < items.Count(); ++i) {
        items.GetItems(i).TS().Clear();
        cols << items.GetItems(i).Name();
    }
    FGenTextReader.DataCB = [&items](const QString&, int colNdx, TDateTime dt, double val) {
        if (colNdx >= 0 && colNdx < items.Count()) items.GetItems(colNdx).TS().InsertTimeValue(dt, val);
    };
    // This callback captures nothing and may stay set after the read; it looks up the current
    // calculation object each time it is called.
    FGenTextReader.ModifyStrCb = [](const QString& s) {
        const TDataProviderCalc* calc = GetDataProviderCalc();
        return calc ? calc->ModStrWithVars(s) : s;
    };
    // DataCB refers to the items of this call, so it is removed on the way out, also when ReadData
    // raises.
    struct Reset {
        TGenericTextReader& r;
        ~Reset() { r.DataCB = {}; }
    } reset{FGenTextReader};
    FGenTextReader.ReadData(lStartTime, lEndTime);
    return true;
}

bool TDataProviderFileLineReader::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime,
                                                          const TPriceAmountDataList&, QString& Emsg)
{
    Emsg = QStringLiteral("The text file reader serves no reserve market");
    return false;
}

bool TDataProviderFileLineReader::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime,
                                                           const TPriceAmountDataList&, QString& Emsg)
{
    Emsg = QStringLiteral("The text file reader serves no reserve market");
    return false;
}

void EnsureProviderKind(const QString& ParentFormClass, const QString& FormClass, TDataProviderBaseDataClass DataClass,
                        const QString& Name, bool AvailableForAdd)
{
    TDataProviderRegList& list = GetDataProviderRegList();
    bool listed = false;
    // The name is the key of a provider kind and is compared exactly.
    for (int32_t i = 0; i < list.Count() && !listed; ++i) listed = list.GetItem(i).Name == Name;
    if (!listed) {
        // This call enters the window in the form register as well, so nothing is left to do for a
        // new kind.
        list.RegisterFormDataClass(ParentFormClass, FormClass, DataClass, Name, -1, kdNone, {}, {}, {},
                                   AvailableForAdd);
        return;
    }
    // The start-up fills the form register afresh after the core units: the window's
    // entry comes back, the provider register keeps its one entry.
    TFormDataRegister& forms = FormDataRegister();
    if (forms.NdxFromClassName(FormClass) < 0)
        forms.RegisterDataForm(ParentFormClass, FormClass, DataClass ? DataClass->ClassName() : QString(), Name, -1,
                               kdNone);
}

void RegisterTextFileProvider()
{
    // Both classes are needed for streaming, as the provider has the reader as a nested property.
    RegisterClass(TGenericTextReader::StaticClassInfo());
    RegisterClass(TDataProviderFileLineReader::StaticClassInfo());
    EnsureProviderKind(QStringLiteral("TDataProviderBaseForm"), QStringLiteral("TDataProviderBaseDataForm"),
                       &TDataProviderBaseData::StaticClassInfo(), QStringLiteral("DataProvierBase"), false);
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderFileLineReaderForm"),
                       &TDataProviderFileLineReader::StaticClassInfo(), QStringLiteral("Text file reader"), true);
}

}  // namespace kx
