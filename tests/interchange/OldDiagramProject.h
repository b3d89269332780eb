// A project file in the form that versions around 5.0.1 wrote their plant diagrams:
// each symbol keeps its place as Left, Top, Width and Height and its own Color (no
// grab-button rectangle), the carriers and transmissions are drawn as symbols of their
// own. The two-site plant of the diagram tests is built, given the old symbols and saved
// in the binary ".kxp" form; the stored trees are then rewritten to the older keys.
#pragma once

#include "diagram/GraphicalController.h"
#include "diagram/KXV5GraphicData.h"
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "foundation/QELVerRegDm.h"
#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"
#include "tests/diagram/PlantDiagramFixture.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <cstring>

#include <stdexcept>
#include <vector>

namespace kx::test {

// What the older form stored of one symbol, in the order of the alternative's components.
struct TOldSymbol {
    TGraphicalComponent* Component;
    QRect Bounds;  // left, top, width, height as stored
    int32_t Color;
};

namespace olddiagram {

inline int32_t Int32At(const QByteArray& Data, qsizetype& Pos)
{
    if (Pos + 4 > Data.size()) throw std::runtime_error("short project file");
    int32_t v = 0;
    memcpy(&v, Data.constData() + Pos, 4);
    Pos += 4;
    return v;
}
inline void AppendInt32(QByteArray& Out, int32_t V) { Out.append(reinterpret_cast<const char*>(&V), 4); }

// A tagged integer of the object stream at Pos.
inline int32_t TaggedInt(const QByteArray& Data, qsizetype& Pos)
{
    if (Pos >= Data.size()) throw std::runtime_error("short tree");
    const uint8_t tag = uint8_t(Data[Pos++]);
    const qsizetype n = tag == vaInt8 ? 1 : tag == vaInt16 ? 2 : tag == vaInt32 ? 4 : 0;
    if (n == 0 || Pos + n > Data.size()) throw std::runtime_error("no integer in the tree");
    // Little-endian, sign-extended from its width.
    uint32_t u = 0;
    for (qsizetype i = 0; i < n; ++i) u |= uint32_t(uint8_t(Data[Pos + i])) << (8 * i);
    Pos += n;
    int32_t v = int32_t(u);
    if (n == 1) v = int8_t(uint8_t(u));
    if (n == 2) v = int16_t(uint16_t(u));
    return v;
}

// The key bytes of a name as the stream writes it (length, then the characters).
inline QByteArray KeyBytes(const char* Name)
{
    const qsizetype n = qsizetype(strlen(Name));
    QByteArray key;
    key.reserve(n + 1);
    key.append(char(n));
    key.append(Name, n);
    return key;
}

// A point as TComponentButtonData writes it: a list of two integers.
inline QPoint ListedPoint(const QByteArray& Data, qsizetype& Pos)
{
    if (Pos >= Data.size() || uint8_t(Data[Pos++]) != vaList) throw std::runtime_error("no point in the tree");
    const int32_t x = TaggedInt(Data, Pos);
    const int32_t y = TaggedInt(Data, Pos);
    if (Pos >= Data.size() || uint8_t(Data[Pos++]) != vaNull) throw std::runtime_error("no point end in the tree");
    return QPoint(x, y);
}

// One stored tree (resource header, then the object) in the older form: the grab-button
// rectangle of every diagram component becomes the older keys, with the next colour.
inline QByteArray OldTree(const QByteArray& Tree, const std::vector<int32_t>& Colors, size_t& Rewritten)
{
    TMemoryStream header(Tree);
    ReadResHeader(header);
    const qsizetype bodyAt = qsizetype(header.Position());
    const QByteArray body = Tree.mid(bodyAt);
    const QByteArray topLeft = KeyBytes("GraphicalComponent.ButtonData.TopLeft");
    const QByteArray bottomRight = KeyBytes("GraphicalComponent.ButtonData.BottomRight");
    QByteArray out;
    qsizetype pos = 0;
    Rewritten = 0;
    for (qsizetype at = body.indexOf(topLeft); at >= 0; at = body.indexOf(topLeft, pos)) {
        out += body.mid(pos, at - pos);
        qsizetype p = at + topLeft.size();
        const QPoint tl = ListedPoint(body, p);
        if (body.mid(p, bottomRight.size()) != bottomRight) throw std::runtime_error("no bottom right");
        p += bottomRight.size();
        const QPoint br = ListedPoint(body, p);
        TMemoryStream keys;
        TWriter w(keys);
        const auto key = [&w](const char* Name, int32_t V) {
            w.WriteStr(QString::fromLatin1(Name));
            w.WriteInteger(V);
        };
        key("GraphicalComponent.Left", tl.x());
        key("GraphicalComponent.Top", tl.y());
        key("GraphicalComponent.Width", br.x() - tl.x());
        key("GraphicalComponent.Height", br.y() - tl.y());
        key("GraphicalComponent.Color", Rewritten < Colors.size() ? Colors[Rewritten] : 0);
        out += keys.Bytes();
        ++Rewritten;
        pos = p;
    }
    out += body.mid(pos);
    TMemoryStream result;
    WriteResource(result, QStringLiteral("TEnvelope"), [&out](TStream& s) { s.WriteBuffer(out.constData(), out.size()); });
    return result.Bytes();
}

}  // namespace olddiagram

// The plant with the symbols of the older diagram; the tops differ and one symbol is
// lower than the height the vector diagram needs. Gives the symbols in component order.
inline std::vector<TOldSymbol> BuildOldDiagramPlant(TKVMain& Alt)
{
    BuildTwoSiteDiagramPlant(Alt);
    const uint32_t site1 = examples::FirstSiteId(Alt);
    auto* site2 = dynamic_cast<TSitedata*>(ItemNamed(Alt, QStringLiteral("Site 2")));
    auto* line = dynamic_cast<TTransmissionData*>(ItemNamed(Alt, QStringLiteral("Heat line")));
    auto* gas = dynamic_cast<TFuels*>(ItemNamed(Alt, QStringLiteral("Gas")));
    TKVBaseData* site1Item = nullptr;
    if (TKVSubData* sites = Alt.SubDataById(350))
        for (int32_t i = 0; i < sites->SubData().Count(); ++i)
            if (TKVBaseData* d = sites->SubData().Items(i).BaseData(); d && d->UniqueID() == site1) site1Item = d;
    if (!site2 || !line || !gas || !site1Item) throw std::runtime_error("plant incomplete");
    // The older diagram drew the transmission itself on both sites, no remote site symbols.
    site1Item->GetPrimaryGraphComponents().DeleteBySiteID(site2->UniqueID());
    site2->GetPrimaryGraphComponents().DeleteBySiteID(site1);
    const auto addSymbol = [](TKVBaseData& Item, uint32_t Site, TGraphicalUnitType Type, QRect Box) {
        auto& link = static_cast<TKVGraphComponent&>(Item.GetPrimaryGraphComponents().AddItem());
        link.SiteID = Site;
        TGraphicalComponent* c = link.GraphicalComponent();
        c->SetUnitType(Type);
        TComponentButtonData b;
        b.TopLeft = Box.topLeft();
        b.BottomRight = Box.topLeft() + QPoint(Box.width(), Box.height());
        c->SetButtonData(b);
    };
    addSymbol(*line, site1, gutNone, QRect(620, 260, 80, 60));
    addSymbol(*line, site2->UniqueID(), gutNone, QRect(60, 90, 80, 60));
    // A fuel bus of the carrier (removed by the conversion: carriers are lines now).
    addSymbol(*gas, site1, gutFuelBus, QRect(40, 420, 300, 45));
    gas->GetPrimaryGraphComponents().Items(gas->GetPrimaryGraphComponents().Count() - 1)
        .GraphicalComponent()->SetShape(gsConnectionBus);

    QList<TGraphicalComponent*> all;
    Alt.GetAllGraphicalComponents(all);
    std::vector<TOldSymbol> symbols;
    TKXV5GraphicData* g = GraphicData();
    QHash<uint32_t, int32_t> placed;
    for (TGraphicalComponent* c : all) {
        QRect box(c->Left(), c->Top(), c->Width(), c->Height());
        if (c->UnitType() != gutNone && c->UnitType() != gutFuelBus) {
            // Old symbols were smaller, four to a row: 96 wide, 64 high.
            const int32_t n = placed[c->CanvasID()]++;
            box = QRect(40 + 150 * (n % 4), 60 + 110 * (n / 4), 96, 64);
        }
        if (c->Data() && c->Data()->GetDataName() == QLatin1String("Store")) box.setHeight(12);
        TComponentButtonData b;
        b.TopLeft = box.topLeft();
        b.BottomRight = box.topLeft() + QPoint(box.width(), box.height());
        c->SetButtonData(b);
        c->SetShape(c->UnitType() == gutFuelBus ? gsConnectionBus : gsKXV5Square);
        c->SetIconDetails({icatOther, 3, QString()});
        const int32_t color = c->Data() && g ? g->CurrentColorToLegacy(c->Data()->Color()) : 0;
        symbols.push_back({c, box, color});
    }
    return symbols;
}

// The open project saved as version Version in the binary form, its diagram components
// written with the older keys. Gives the number of components rewritten.
inline size_t SaveInOldDiagramForm(const QString& File, const QString& Version, const std::vector<TOldSymbol>& Symbols)
{
    const QString running = QELVerReg()->ExefileVersion();
    QELVerReg()->OverrideExefileVersion(Version);
    KVMainList().Save(File, false);
    QELVerReg()->OverrideExefileVersion(running);
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the saved project");
    const QByteArray data = f.readAll();
    f.close();
    std::vector<int32_t> colors;
    for (const TOldSymbol& s : Symbols) colors.push_back(s.Color);
    qsizetype pos = 0;
    QByteArray out;
    olddiagram::AppendInt32(out, olddiagram::Int32At(data, pos));  // magic
    const int32_t settingsSize = olddiagram::Int32At(data, pos);
    olddiagram::AppendInt32(out, settingsSize);
    out += data.mid(pos, settingsSize);
    pos += settingsSize;
    const int32_t trees = olddiagram::Int32At(data, pos);
    olddiagram::AppendInt32(out, trees);
    size_t rewritten = 0;
    for (int32_t i = 0; i < trees; ++i) {
        const int32_t size = olddiagram::Int32At(data, pos);
        size_t n = 0;
        const QByteArray tree = olddiagram::OldTree(data.mid(pos, size), colors, n);
        pos += size;
        rewritten += n;
        olddiagram::AppendInt32(out, int32_t(tree.size()));
        out += tree;
    }
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size())
        throw std::runtime_error("cannot write the old project");
    return rewritten;
}

}  // namespace kx::test
