/*
 * Implements what the data items have in common: identity, change flags, streaming, copying, error
 * and warning lists, and colour. An item's unique id is counted in a process-wide table from
 * construction to destruction, and that table shares idLock with the id generator. The name,
 * description and colour setters report through SetChanged, which stamps the modification time,
 * while SetCalcChanged also informs the current main object. Declared properties also drive the
 * copying of what descendants add, and legacy keys met while reading are kept in a store of
 * deprecated values for later queries.
 */
#include "document/KVBaseData.h"

#include "document/KVMain.h"
#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/stream/Streams.h"

#include <QtCore/QMutex>

#include <chrono>
#include <random>

namespace kx {

namespace {
// Live ids -> number of items holding them.
QMutex idLock;
// Never destroyed: items of alternatives still open at exit unregister their ids
// from static destructors that may run after this one's.
QHash<uint32_t, int32_t>& LiveIds()
{
    static auto* ids = new QHash<uint32_t, int32_t>;
    return *ids;
}
// Callers hold idLock, since each draw advances the shared generator state.
std::mt19937& IdGenerator()
{
    static std::mt19937 gen(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return gen;
}
}  // namespace

bool UniqueIDInUse(uint32_t Id)
{
    QMutexLocker lock(&idLock);
    // An id without an entry counts as 0. StoreUniqueID does not enter id 0, so the answer for 0
    // is false.
    return LiveIds().value(Id) > 0;
}

void SeedUniqueIDGenerator(uint64_t Seed)
{
    QMutexLocker lock(&idLock);
    // Only the low 32 bits of the seed count. Equal seeds repeat the same draws, but SetUniqueID
    // skips ids in use, so the ids handed out also depend on which items are alive.
    IdGenerator().seed(uint32_t(Seed));
}

namespace {
const TPropInfo* SymbolProperty(const TKVBaseData& Item)
{
    const TPropInfo* p = Item.ClassType().Properties().Find(QStringLiteral("Symbol"));
    // A Symbol property of another kind is treated as absent, because the callers use the string
    // accessors.
    return p && p->Kind == TPropKind::pkString ? p : nullptr;
}
}  // namespace

bool IsSymbolDataClass(const QString& DataClassName)
{
    return DataClassName == QLatin1String("TExtCondWeather") || DataClassName == QLatin1String("TDemandData") ||
           DataClassName == QLatin1String("TIndexData");
}

// An empty result means either an empty symbol or a class without a readable one; SetItemSymbol
// tells a missing property apart by returning false.
QString GetItemSymbol(const TKVBaseData& Item)
{
    const TPropInfo* p = SymbolProperty(Item);
    return p && p->GetStr ? p->GetStr(Item) : QString();
}

bool SetItemSymbol(TKVBaseData& Item, const QString& Value)
{
    const TPropInfo* p = SymbolProperty(Item);
    if (!p || !p->SetStr) return false;
    p->SetStr(Item, Value);
    return true;
}

KX_DEFINE_PERSISTENT_CLASS(TKVBaseData, TPersistent)

void TKVBaseData::DeclareProperties(TPropertyDecl<TKVBaseData>& p)
{
    p.Prop("ShowAsTimeSeries", &TKVBaseData::FShowAsTimeSeries);
    p.Prop("ModifiedTime", &TKVBaseData::FModifiedTime);
    p.Prop("DataName", &TKVBaseData::GetDataName, &TKVBaseData::SetDataName);
    p.Prop("UniqueID", &TKVBaseData::FUniqueID, &TKVBaseData::SetUniqueID);
    p.Prop("SubDataType", &TKVBaseData::GetSubDataType, &TKVBaseData::FSubDataType).Default(-1);
    p.Prop("Expanded", &TKVBaseData::FExpanded);
    p.Prop("CalcChanged", &TKVBaseData::GetCalcChanged, &TKVBaseData::SetCalcChanged);
    p.Prop("Description", &TKVBaseData::FDescription, &TKVBaseData::SetDescription);
    p.Prop("PrimaryGraphComponents", &TKVBaseData::FPrimaryGraphicalComponents);
    p.Prop("SecondaryGraphComponents", &TKVBaseData::FSecondaryGraphicalComponents);
    p.Prop("Connections", &TKVBaseData::FConnections);
    p.Prop("MiscFlags", &TKVBaseData::FMiscFlags);
    p.Prop("RestrictedData", &TKVBaseData::FRestrictedData);
    // Shares its field with RestrictedData, so if a stream holds both keys, the one read last
    // decides.
    p.Prop("SaveberRestrictedData", &TKVBaseData::FRestrictedData);
    p.Prop("TradeSubstData", &TKVBaseData::FTradeSubstData).Stored(false);
    p.Prop("ModifiedInAlternative", &TKVBaseData::FModifiedInAlternative, &TKVBaseData::SetModifiedInAlternative);
    p.Prop("ColorIndex", &TKVBaseData::FColorIndex);
}

TKVBaseData::TKVBaseData() : FModifiedTime(Now()) { SetUniqueID(0); }

// Bypasses SetUniqueID, where 0 would draw a fresh id instead of giving up the old one.
TKVBaseData::~TKVBaseData() { StoreUniqueID(0); }

// Moves this item's hold from its old id to Value and takes idLock itself, so the caller must not
// hold it. If two items hold id 7, its count is 2; when one leaves, 7 stays in use with count 1,
// and the entry goes with the last holder. Storing the id already held leaves the count unchanged.
void TKVBaseData::StoreUniqueID(uint32_t Value)
{
    QMutexLocker lock(&idLock);
    auto& ids = LiveIds();
    if (FUniqueID != 0) {
        auto it = ids.find(FUniqueID);
        if (it != ids.end() && --*it <= 0) ids.erase(it);
    }
    FUniqueID = Value;
    if (Value != 0) ++ids[Value];
}

// Zero asks for a new id. Any other value is taken as it is, even when another item holds it, so
// that a read or copied item can keep its id.
void TKVBaseData::SetUniqueID(uint32_t Value)
{
    if (Value == 0) {
        // Ids are drawn until one is neither 0 (re-drawn at every load) nor held by
        // another item: a repeated id would make two items each other's counterparts.
        std::uniform_int_distribution<uint32_t> dist(0, 2147483646u);
        uint32_t id = 0;
        {
            // The inner block releases idLock before StoreUniqueID locks it again; QMutex is not
            // recursive, so holding it across that call would deadlock.
            QMutexLocker lock(&idLock);
            const auto& ids = LiveIds();
            do id = dist(IdGenerator());
            while (id == 0 || id == FUniqueID || ids.value(id) > 0);
        }
        Value = id;
    }
    StoreUniqueID(Value);
}

void TKVBaseData::DefineProperties(TFiler& Filer)
{
    TPersistent::DefineProperties(Filer);
    DefineColorKey(Filer, QStringLiteral("Color"), FColor);
    // The legacy keys matter only for reading, so a writer stops here.
    if (!dynamic_cast<TReader*>(&Filer)) return;
    QStringList names;
    GetDeprecatedDataPropertyNames(names);
    // DefineColorKey above already handles this key; left in the list, it would be defined twice.
    names.removeAll(QStringLiteral("Color"));
    if (!FDeprecatedPropertyValueList) FDeprecatedPropertyValueList = std::make_unique<TDeprecatedValueStore>();
    DefineLegacyKeys(Filer, names, *FDeprecatedPropertyValueList);
}

void TKVBaseData::GetDeprecatedDataPropertyNames(QStringList& SL) const
{
    TKVGraphComponent::GetDeprecatedDataPropertyNames(SL);
    TKVConnection::GetDeprecatedDataPropertyNames(SL);
    SL << QStringLiteral("PrimaryGraphComponents") << QStringLiteral("Color") << QStringLiteral("SiteID");
}

void TKVBaseData::AssignBaseFieldsTo(TKVBaseData& Dest) const
{
    TKVBaseData* d = &Dest;
    d->FShowAsTimeSeries = FShowAsTimeSeries;
    d->FModifiedTime = FModifiedTime;
    d->FChanged = FChanged;
    d->FCalcChanged = FCalcChanged;
    d->FDataName = FDataName;
    // The copy takes over the source's id, and going through StoreUniqueID raises that id's count.
    // The other fields are written directly, because the setters would mark the copy as changed
    // and replace its modification time.
    d->StoreUniqueID(FUniqueID);
    d->FSubDataType = FSubDataType;
    d->FDescription = FDescription;
    d->FRestrictedData = FRestrictedData;
    d->FTradeSubstData = FTradeSubstData;
    d->FColor = FColor;
    d->FColorIndex = FColorIndex;
}

void TKVBaseData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TKVBaseData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);  // the assignment error for foreign classes
        return;
    }
    AssignBaseFieldsTo(*d);
    // The properties that descendants declare copy as every data class's do.
    const TClassInfo& sc = ClassType();
    const TClassInfo& dc = d->ClassType();
    // The more general of the two classes sets the properties to copy, since both sides have them.
    // For siblings neither inherits from the other, so only the base fields are copied and Loaded
    // is not called.
    const TClassInfo* shared = dc.InheritsFrom(sc) ? &sc : sc.InheritsFrom(dc) ? &dc : nullptr;
    if (!shared) return;
    // Properties below this index belong to TKVBaseData and were dealt with above. This relies on
    // a descendant's list starting with the inherited properties.
    const int32_t baseCount = StaticClassInfo().Properties().Count();
    const TPropList& props = shared->Properties();
    auto& src = const_cast<TKVBaseData&>(*this);
    for (int32_t i = baseCount; i < props.Count(); ++i) {
        const TPropInfo& p = props[i];
        switch (p.Kind) {
        case TPropKind::pkFloat: p.SetFloat(*d, p.GetFloat(*this)); break;
        case TPropKind::pkString: p.SetStr(*d, p.GetStr(*this)); break;
        case TPropKind::pkStrings: *p.GetStrings(*d) = *p.GetStrings(src); break;
        case TPropKind::pkObject:
        case TPropKind::pkCollection: {
            TPersistent* s = p.GetObj(src);
            TPersistent* t = p.GetObj(*d);
            // Copies the contents into the object the target already owns, so the two items do not
            // share it; a null on either side skips the property.
            if (s && t) t->Assign(*s);
            break;
        }
        default: p.SetOrd(*d, p.GetOrd(*this)); break;
        }
    }
    // As after a read: keys the setters only kept are applied now.
    d->Loaded();
}

void TKVBaseData::SetChanged(bool Value)
{
    FChanged = Value;
    // The time is stamped even when the flag is being cleared.
    FModifiedTime = Now();
}

void TKVBaseData::SetCalcChanged(bool Value)
{
    // A change that affects the calculation is also a change of the item, but clearing the flag
    // leaves FChanged as it is.
    if (Value) SetChanged(true);
    FCalcChanged = Value;
    if (Value)
        if (TKVMain* m = CurrentKVMain()) {
            m->HandleCalcDataChanged();
            if (DataTreeObservers().RefreshCaption) DataTreeObservers().RefreshCaption();
        }
}

void TKVBaseData::SetGraphicalChanged(bool Value)
{
    const bool changed = Value != FGraphicalChanged;
    FGraphicalChanged = Value;
    // The caption is refreshed only when the flag flips, so repeated calls with the same value
    // cost nothing.
    if (changed && DataTreeObservers().RefreshCaption) DataTreeObservers().RefreshCaption();
}

void TKVBaseData::SetDataName(const QString& Value)
{
    if (Value == FDataName) return;
    FDataName = Value;
    SetChanged(true);
}

void TKVBaseData::SetDescription(const QString& Value)
{
    if (Value == FDescription) return;
    FDescription = Value;
    SetChanged(true);
}

void TKVBaseData::SetModifiedInAlternative(bool Value)
{
    FModifiedInAlternative = Value;
    if (Value) SetChanged(true);
}

void TKVBaseData::Initialize(int32_t DType)
{
    // The flags are set directly, which leaves the modification time alone and notifies nobody.
    FChanged = false;
    FCalcChanged = false;
    FSubDataType = DType;
}

void TKVBaseData::ClearGraphical()
{
    FConnections.Clear();
    FPrimaryGraphicalComponents.Clear();
    FSecondaryGraphicalComponents.Clear();
}

TStatus TKVBaseData::GetStatus()
{
    QChar c = IllegalCharacterInName(false);
    // 'A' stands for "nothing illegal". It is a letter and so allowed at every position, which
    // means it can't be a reported character.
    if (c != QLatin1Char('A')) {
        ErrorlistAdd(FDataName, QStringLiteral("Illegal character in dataname found. \"%1\"").arg(c));
        return stError;
    }
    c = IllegalCharacterInName(true);
    if (c != QLatin1Char('A')) {
        ErrorlistAdd(FDataName, QStringLiteral("Illegal character in Symbol found. \"%1\"").arg(c));
        return stError;
    }
    return stOk;
}

QChar TKVBaseData::IllegalCharacterInName(bool AIsSymbol)
{
    const QChar none = QLatin1Char('A');
    TKVMain* m = CurrentKVMain();
    TKVSubData* node = m ? m->GetSubData(this) : nullptr;
    // Names are checked only for items that sit in a collection of the current main object; other
    // items pass.
    if (!node || !node->Collection()) return none;
    QString text;
    if (AIsSymbol) {
        text = GetItemSymbol(*this);
    } else {
        text = FDataName;
    }
    if (text.isEmpty()) return none;
    if (node->DataClassName() == QLatin1String("TEconomyData") ||
        node->DataClassName() == QLatin1String("TExtCondSubDataTimeSeriesFunctions"))
        return none;
    // The first character is held to stricter rules than the rest: digits and dots are allowed
    // only later. "Gas_2.1" passes, "2Gas" returns '2' and "Gas-1" returns '-'. Letters are
    // Unicode letters, so accented ones pass too.
    const QChar first = text.front();
    if (!(first.isLetter() || first == QLatin1Char(' ') || first == QLatin1Char('_'))) return first;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (!(ch.isLetter() || ch.isDigit() || ch == QLatin1Char(' ') || ch == QLatin1Char('.') ||
              ch == QLatin1Char('_')))
            return ch;
    }
    return none;
}

namespace {
QString ListLine(const QString& Astr, const QString& Astr2, const QString& Astr3)
{
    if (!Astr3.isEmpty()) return Astr + QStringLiteral(": ") + Astr2 + QStringLiteral(" \"") + Astr3 + QLatin1Char('"');
    if (!Astr2.isEmpty()) return Astr + QStringLiteral(": ") + Astr2;
    return Astr;
}
}  // namespace

void TKVBaseData::ErrorlistAdd(const QString& Astr, const QString& Astr2, const QString& Astr3)
{
    const QString line = ListLine(Astr, Astr2, Astr3);
    TKVMainWindowState& state = MainWindowState();
    const TLoggingType lt = KXAppContext().XMLLoggingType();
    if (lt == ltLoggingAndOnScreenMessages || lt == ltOnlyLogging) {
        // An unattended run ends at its first data error.
        if (!state.StopFlag) {
            // Later errors find StopFlag set and are dropped, so the log gets just the first one.
            KXEventMessagelog().AddLineStamped(line, etError);
            state.StopFlag = true;
            if (DataTreeObservers().Terminate) DataTreeObservers().Terminate();
        }
        return;
    }
    if (state.StopFlag) return;
    FErrorList << line;
}

void TKVBaseData::WarninglistAdd(const QString& Astr, const QString& Astr2, const QString& Astr3)
{
    AddWarningLine(ListLine(Astr, Astr2, Astr3), nullptr);
}

void TKVBaseData::AddWarningLine(const QString& Line, std::shared_ptr<TWarningItem> Item)
{
    FWarningList << Line;
    // Keeps the items parallel to the lines by padding with nulls. With 3 lines but 1 item, adding
    // a fourth line resizes the items to 3, and the new item lands at index 3 beside its line.
    FWarningItems.resize(size_t(FWarningList.size() - 1));
    FWarningItems.push_back(std::move(Item));
}

std::shared_ptr<TWarningItem> TKVBaseData::WarningItem(int32_t Index) const
{
    // Null means an index out of range or a line that was added without an item.
    return Index >= 0 && size_t(Index) < FWarningItems.size() ? FWarningItems[size_t(Index)] : nullptr;
}

void TKVBaseData::ClearWarnings()
{
    FWarningList.clear();
    FWarningItems.clear();
}

void TKVBaseData::RemoveWarningLines(const QStringList& Lines)
{
    // Evens out the lengths first, so that erasing at a line's index is valid.
    FWarningItems.resize(size_t(FWarningList.size()));
    // Runs backwards so that a removal does not shift lines still to be visited. Whole lines are
    // compared, so a line from WarninglistAddWithTime must be passed with its time prefix and line
    // breaks.
    for (qsizetype i = FWarningList.size() - 1; i >= 0; --i)
        if (Lines.contains(FWarningList[i])) {
            FWarningList.removeAt(i);
            FWarningItems.erase(FWarningItems.begin() + i);
        }
}

void TKVBaseData::WarninglistAddWithTime(const QString& WarningStr, std::shared_ptr<TWarningItem> WarningItem)
{
    if (!WarningItem) {
        WarningItem = std::make_shared<TWarningItem>();
        WarningItem->WarningID = -1;
    }
    TKVMain* m = CurrentKVMain();
    const TDateTime now = Now();
    // An item passed in is filled in place, so its other holders see these values. It keeps the
    // bare text, while the displayed line also gets the time and, with several main objects open,
    // the alternative's name.
    WarningItem->WarningStr = WarningStr;
    WarningItem->AltName = m ? m->GetAltName() : QString();
    WarningItem->WarningTime = now;
    QString text = WarningStr;
    if (KVMainList().Count() > 1) text = QStringLiteral("%1: %2\n").arg(WarningItem->AltName, text);
    text = QStringLiteral("[%1] %2\n").arg(FormatDateTime(FormatSettings().LongTimeFormat, now), text);
    AddWarningLine(text, std::move(WarningItem));
}

void TKVBaseData::CloneBaseData(TKVBaseData& AData)
{
    TMemoryStream s;
    WriteObjectToStream(s, *this);
    // Writing leaves the position at the end, so reading must start again from 0.
    s.SetPosition(0);
    ReadObjectFromStream(s, AData, true);
    // Reading gave the clone the source's id; this releases it. As 1 is not zero, no new id is
    // drawn and clones share id 1 until they are given another.
    AData.SetUniqueID(1);
}

int32_t TKVBaseData::Color() const
{
    // An index of -1 means the item has a colour of its own; otherwise the colour list decides,
    // with FColor as the fallback while no graphic data exists.
    if (FColorIndex == -1) return FColor;
    IKXV5GraphicData* g = KXV5GraphicData();
    return g ? g->GetColor(FColorIndex) : FColor;
}

void TKVBaseData::SetColor(int32_t Value)
{
    const int32_t oldColor = FColor;
    const int32_t oldIndex = FColorIndex;
    FColorIndex = -1;
    if (IKXV5GraphicData* g = KXV5GraphicData()) FColorIndex = g->GetColorIndex(Value);
    if (FColorIndex == -1) FColor = Value;
    // Both parts are compared because the index can change alone: going from index 3 with FColor
    // 255 to an unlisted 255 leaves FColor equal but turns the index into -1.
    if (FColor != oldColor || FColorIndex != oldIndex) SetChanged(true);
    if (FPrimaryGraphicalComponents.Count() > 0) FPrimaryGraphicalComponents.Redraw();
}

void TKVBaseData::SetColorFromComponentLegacyColors(const TKVBaseData& LegacyData)
{
    const auto& comps = LegacyData.FPrimaryGraphicalComponents;
    if (comps.Count() == 0) return;
    // The first component speaks for the whole item. If its colour is a list index and no graphic
    // data exists, the colour stays as it was.
    const TGraphicalComponent* c = comps.Items(0).GraphicalComponent();
    if (c->LegacyColorIndex() == -1) {
        SetColor(c->LegacyColor());
    } else if (IKXV5GraphicData* g = KXV5GraphicData()) {
        SetColor(g->GetColor(c->LegacyColorIndex()));
    }
}

QVariant TKVBaseData::GetDeprecatedPropertyValue(const QString& PropertyName) const
{
    // Before anything has been read or set there is no store, and the answer is the integer -1,
    // not an invalid QVariant.
    if (!FDeprecatedPropertyValueList) return QVariant(int32_t(-1));
    return FDeprecatedPropertyValueList->Get(PropertyName);
}

void TKVBaseData::SetDeprecatedPropertyValue(const QString& PropertyName, const QVariant& Value)
{
    if (!FDeprecatedPropertyValueList) FDeprecatedPropertyValueList = std::make_unique<TDeprecatedValueStore>();
    FDeprecatedPropertyValueList->Set(PropertyName, Value);
}

void RegisterBaseDataClasses()
{
    RegisterConnectionClasses();
    RegisterClass(TKVBaseData::StaticClassInfo());
}

}  // namespace kx
