#include "document/GraphicalComponent.h"

#include "document/LegacyKeys.h"
#include "platform/stream/Filer.h"

namespace kx {

namespace {
IKXV5GraphicData* graphicData = nullptr;

void WritePoint(TWriter& w, const QPoint& p)
{
    w.WriteListBegin();
    w.WriteInteger(p.x());
    w.WriteInteger(p.y());
    w.WriteListEnd();
}
QPoint ReadPoint(TReader& r)
{
    r.ReadListBegin();
    const int32_t x = r.ReadInteger();
    const int32_t y = r.ReadInteger();
    r.ReadListEnd();
    return QPoint(x, y);
}
void AddOnce(QStringList& SL, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        const QString s = QString::fromLatin1(n);
        if (!SL.contains(s)) SL << s;
    }
}
}  // namespace

IKXV5GraphicData* KXV5GraphicData() { return graphicData; }
void SetKXV5GraphicData(IKXV5GraphicData* Value) { graphicData = Value; }

// ---- button rectangle ---------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TComponentButtonData, TPersistent)

void TComponentButtonData::DefineProperties(TFiler& Filer)
{
    Filer.DefineProperty(
        QStringLiteral("TopLeft"), [this](TReader& r) { TopLeft = ReadPoint(r); },
        [this](TWriter& w) { WritePoint(w, TopLeft); }, true);
    Filer.DefineProperty(
        QStringLiteral("BottomRight"), [this](TReader& r) { BottomRight = ReadPoint(r); },
        [this](TWriter& w) { WritePoint(w, BottomRight); }, true);
}

void TComponentButtonData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TComponentButtonData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);  // the assignment error
        return;
    }
    d->TopLeft = TopLeft;
    d->BottomRight = BottomRight;
}

// ---- component ----------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TGraphicalComponent, TPersistent)

void TGraphicalComponent::DeclareProperties(TPropertyDecl<TGraphicalComponent>& p)
{
    p.Prop("FileName", &TGraphicalComponent::fFileName, &TGraphicalComponent::SetFileName)
        .Stored(&TGraphicalComponent::StoreFileName);
    p.Prop("IconGroup", &TGraphicalComponent::fIconGroup);
    p.Prop("IconImageIndex", &TGraphicalComponent::fIconImageIndex);
    p.Prop("IconFilename", &TGraphicalComponent::fIconFilename);
    p.Object("ButtonData", &TGraphicalComponent::StreamedButtonData);
    p.Prop("TextLabelVisible", &TGraphicalComponent::fTextLabelVisible);
    p.Prop("PicExtension", &TGraphicalComponent::fPicExtension);
}

void TGraphicalComponent::AssignTo(TPersistent& Dest) const
{
    TPersistent::AssignTo(Dest);
    if (auto* d = dynamic_cast<TGraphicalComponent*>(&Dest)) {
        d->fShape = fShape;
        d->fUnitType = fUnitType;
        d->fBitmapData = fBitmapData;
        d->fLegacyColorIndex = fLegacyColorIndex;
        d->fLegacyColor = fLegacyColor;
        d->fLegacyLeft = fLegacyLeft;
        d->fLegacyTop = fLegacyTop;
        d->fLegacyRight = fLegacyRight;
        d->fLegacyBottom = fLegacyBottom;
    }
}

TGraphicalComponent::~TGraphicalComponent()
{
    if (fRegistrator) fRegistrator->UnRegisterComponent(this, true);
    for (TGraphicalConnection* c : fInputConnections)
        if (c->fEndComponent == this) c->fEndComponent = nullptr;
    for (TGraphicalConnection* c : fOutputConnections)
        if (c->fStartComponent == this) c->fStartComponent = nullptr;
}

void TGraphicalComponent::DefineProperties(TFiler& Filer)
{
    Filer.DefineBinaryProperty(
        QStringLiteral("BitmapData"), [this](TStream& s) {
            fBitmapData.resize(qsizetype(s.Size()));
            s.SetPosition(0);
            s.ReadBuffer(fBitmapData.data(), fBitmapData.size());
        },
        [this](TStream& s) { s.WriteBuffer(fBitmapData.constData(), fBitmapData.size()); },
        !fBitmapData.isEmpty() && !fStoreFilename);
    Filer.DefineProperty(
        QStringLiteral("UnitType"),
        [this](TReader& r) {
            fUnitType = TGraphicalUnitType(ReadLegacyEnumIdent(
                r, EnumInfo<TGraphicalUnitType>(), LegacyGraphicalUnitTypes(), QStringLiteral("TGraphicalComponent"),
                QStringLiteral("UnitType"), gutNone, QStringLiteral("TGraphicalComponent.UnitType")));
        },
        [this](TWriter& w) { w.WriteIdent(EnumInfo<TGraphicalUnitType>().Name(fUnitType)); }, true);
    Filer.DefineProperty(
        QStringLiteral("Shape"),
        [this](TReader& r) {
            fShape = TGraphicalShapes(ReadLegacyEnumIdent(
                r, EnumInfo<TGraphicalShapes>(), LegacyGraphicalShapes(), QStringLiteral("TGraphicalComponent"),
                QStringLiteral("Shape"), gsKXV5Default, QStringLiteral("TGraphicalComponent.Shape")));
        },
        [this](TWriter& w) { w.WriteIdent(EnumInfo<TGraphicalShapes>().Name(fShape)); }, true);

    // Keys of older versions: read, never written.
    if (!dynamic_cast<TReader*>(&Filer)) return;
    Filer.DefineProperty(
        QStringLiteral("DefaultColorIndex"), [this](TReader& r) { fLegacyColorIndex = int32_t(r.ReadInt64()); }, nullptr,
        false);
    DefineColorKey(Filer, QStringLiteral("Color"), fLegacyColor);
    Filer.DefineProperty(QStringLiteral("Left"), [this](TReader& r) { fLegacyLeft = r.ReadInteger(); }, nullptr, false);
    Filer.DefineProperty(QStringLiteral("Top"), [this](TReader& r) { fLegacyTop = r.ReadInteger(); }, nullptr, false);
    Filer.DefineProperty(
        QStringLiteral("Width"), [this](TReader& r) { fLegacyRight = fLegacyLeft + r.ReadInteger(); }, nullptr, false);
    Filer.DefineProperty(
        QStringLiteral("Height"), [this](TReader& r) { fLegacyBottom = fLegacyTop + r.ReadInteger(); }, nullptr, false);
}

void TGraphicalComponent::GetDeprecatedDataPropertyNames(QStringList& SL)
{
    AddOnce(SL, {"IsKXV5Color", "DefaultColorIndex", "UnitType", "Shape", "GradientBackground",
                 "GradientBackgroundBaseColor", "Name", "ShowModifiedInAlt", "Left", "Top", "Width", "Height"});
}

void TGraphicalComponent::RedrawObject(bool FullRedraw)
{
    if (fRegistrator) fRegistrator->RedrawComponent(this, FullRedraw);
    for (TGraphicalConnection* c : fOutputConnections) c->UpdateObject();
    for (TGraphicalConnection* c : fInputConnections) c->UpdateObject();
}

void TGraphicalComponent::SetPublishedProperties(const TGraphicalComponent& Other)
{
    fShape = Other.fShape;
    fDataToGraphicalInterface = Other.fDataToGraphicalInterface;
    if (!fData) fData = Other.fData;
    fButtonData.Assign(Other.fButtonData);
    fLegacyLeft = Other.fLegacyLeft;
    fLegacyTop = Other.fLegacyTop;
    fLegacyRight = Other.fLegacyRight;
    fLegacyBottom = Other.fLegacyBottom;
    fUnitType = Other.fUnitType;
    fAttributeStringVisible = Other.fAttributeStringVisible;
    if (!Other.fBitmapData.isEmpty())
        fBitmapData = Other.fBitmapData;
    else
        SetFileName(Other.fFileName);
}

void TGraphicalComponent::SetShapeSettingsBasedOnUnitType(bool /*alsoSetColor*/, bool alsoSetSize)
{
    const QString picture = graphicData ? graphicData->DefaultPictureOfUnitType(fUnitType) : QString();
    fIconFilename.clear();
    if (!picture.isEmpty()) SetFileName(picture);
    SetShape(fUnitType == gutFuelBus ? gsConnectionBus : gsKXV5Default);
    if (alsoSetSize && fUnitType != gutFuelBus)
        SetWidth(graphicData ? graphicData->DefaultWidthOfUnitType(fUnitType) : 104);
}

void TGraphicalComponent::TransferUserPicture(const TGraphicalComponent& SourceComponent)
{
    fPicExtension = SourceComponent.fPicExtension;
    fBitmapData = SourceComponent.fBitmapData;
    fIconGroup = icatUser;
    fIconImageIndex = SourceComponent.fIconImageIndex;
    fIconFilename = SourceComponent.fIconFilename;
    fOwnsPicture = true;
}

void TGraphicalComponent::AddInputConnection(TGraphicalConnection* Con)
{
    if (!fInputConnections.contains(Con)) fInputConnections << Con;
}
void TGraphicalComponent::AddOutputConnection(TGraphicalConnection* Con)
{
    if (!fOutputConnections.contains(Con)) fOutputConnections << Con;
}
void TGraphicalComponent::RemoveInputConnection(TGraphicalConnection* Con) { fInputConnections.removeOne(Con); }
void TGraphicalComponent::RemoveOutputConnection(TGraphicalConnection* Con) { fOutputConnections.removeOne(Con); }

bool TGraphicalComponent::IsConnectionAtIndex(int32_t Ndx, int32_t Col) const
{
    for (const TGraphicalConnection* c : fOutputConnections)
        if (c->StartConnectionIndex() == Ndx && c->Color() != Col) return true;
    for (const TGraphicalConnection* c : fInputConnections)
        if (c->EndConnectionIndex() == Ndx && c->Color() != Col) return true;
    return false;
}

namespace {
int32_t CountOfColorID(const QList<TGraphicalConnection*>& list, uint32_t id)
{
    int32_t n = 0;
    for (const TGraphicalConnection* c : list) n += c->ColorUID() == id;
    return n;
}
TGraphicalConnection* NthOfColorID(const QList<TGraphicalConnection*>& list, uint32_t id, int32_t idx)
{
    for (TGraphicalConnection* c : list)
        if (c->ColorUID() == id && idx-- == 0) return c;
    return nullptr;
}
}  // namespace

int32_t TGraphicalComponent::GetInputConnectionsOfColorIDCount(uint32_t ColorID) const
{
    return CountOfColorID(fInputConnections, ColorID);
}
int32_t TGraphicalComponent::GetOutputConnectionsOfColorIDCount(uint32_t ColorID) const
{
    return CountOfColorID(fOutputConnections, ColorID);
}
TGraphicalConnection* TGraphicalComponent::GetInputConnectionOfColorID(uint32_t ColorID, int32_t Idx) const
{
    return NthOfColorID(fInputConnections, ColorID, Idx);
}
TGraphicalConnection* TGraphicalComponent::GetOutputConnectionOfColorID(uint32_t ColorID, int32_t Idx) const
{
    return NthOfColorID(fOutputConnections, ColorID, Idx);
}

int32_t TGraphicalComponent::GetNextAvailableInputConnectionIndex(const TGraphicalConnection* Con) const
{
    for (const TGraphicalConnection* c : fInputConnections)
        if (c != Con && c->Color() == Con->Color()) return c->EndConnectionIndex();
    return -1;
}
int32_t TGraphicalComponent::GetNextAvailableOutputConnectionIndex(const TGraphicalConnection* Con) const
{
    for (const TGraphicalConnection* c : fOutputConnections)
        if (c != Con && c->Color() == Con->Color()) return c->StartConnectionIndex();
    return -1;
}

QString TGraphicalComponent::Name() const
{
    if (fData && fDataToGraphicalInterface) return fDataToGraphicalInterface->DataToComponentName(fData);
    return QStringLiteral("[Component Name]");
}
QString TGraphicalComponent::AttributeString() const
{
    if (fData && fDataToGraphicalInterface) return fDataToGraphicalInterface->DataToAttributeLabel(fData);
    return QStringLiteral("<Undefined>");
}
int32_t TGraphicalComponent::Color() const
{
    if (fData && fDataToGraphicalInterface) return fDataToGraphicalInterface->DataToColor(fData);
    return graphicData ? graphicData->GetColor(0) : 0;
}
uint32_t TGraphicalComponent::ColorUID() const
{
    return fDataToGraphicalInterface ? fDataToGraphicalInterface->ColorToUID(Color()) : 0;
}

TComponentButtonData* TGraphicalComponent::StreamedButtonData()
{
    // Reading overwrites what this reads back, so the one getter serves both ways.
    if (fRegistrator) fRegistrator->ReadBackComponent(this);
    return &fButtonData;
}

void TGraphicalComponent::ApplyButtonData()
{
    if (fRegistrator) fRegistrator->RedrawComponent(this, false);
}
void TGraphicalComponent::SetLeft(int32_t Value)
{
    fButtonData.BottomRight.rx() += Value - fButtonData.TopLeft.x();
    fButtonData.TopLeft.setX(Value);
    ApplyButtonData();
}
void TGraphicalComponent::SetTop(int32_t Value)
{
    fButtonData.BottomRight.ry() += Value - fButtonData.TopLeft.y();
    fButtonData.TopLeft.setY(Value);
    ApplyButtonData();
}
void TGraphicalComponent::SetWidth(int32_t Value)
{
    fButtonData.BottomRight.setX(fButtonData.TopLeft.x() + Value);
    ApplyButtonData();
}
void TGraphicalComponent::SetHeight(int32_t Value)
{
    fButtonData.BottomRight.setY(fButtonData.TopLeft.y() + Value);
    ApplyButtonData();
}
void TGraphicalComponent::SetButtonData(const TComponentButtonData& Value)
{
    fButtonData.Assign(Value);
    ApplyButtonData();
}

void TGraphicalComponent::SetShape(TGraphicalShapes Value)
{
    fShape = Value;
    if (fRegistrator) fRegistrator->RedrawComponent(this, true);
}

void TGraphicalComponent::SetFileName(const QString& Value)
{
    fFileName = Value;
    fStoreFilename = Value.startsWith(QLatin1String("BI:")) || Value.startsWith(QLatin1String("KX:"));
}

void TGraphicalComponent::SetData(TKVBaseData* Value)
{
    fData = Value;
    if (fRegistrator) fRegistrator->RedrawComponent(this, true);
}

void TGraphicalComponent::SetDataGraphicalInterface(IDataToGraphicalInterface* Value)
{
    fDataToGraphicalInterface = Value;
    RedrawObject(false);
}

// ---- connection ---------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TGraphicalConnection, TPersistent)

void TGraphicalConnection::DeclareProperties(TPropertyDecl<TGraphicalConnection>& p)
{
    // The colour comes from the energy carrier; the stored value is only informative.
    p.Prop("Color", &TGraphicalConnection::Color, [](TGraphicalConnection&, int32_t) {}).Color();
    p.Prop("ColorUID", &TGraphicalConnection::fColorUID);
    p.Prop("StartConnectionIndex", &TGraphicalConnection::StartConnectionIndex,
           &TGraphicalConnection::fStartConnectionIndex);
    p.Prop("EndConnectionIndex", &TGraphicalConnection::EndConnectionIndex, &TGraphicalConnection::fEndConnectionIndex);
    p.Prop("UserStartConnectionIndex", &TGraphicalConnection::fUserStartConnectionIndex);
    p.Prop("UserEndConnectionIndex", &TGraphicalConnection::fUserEndConnectionIndex);
    p.Prop("StartArrow", &TGraphicalConnection::fStartArrow);
    p.Prop("EndArrow", &TGraphicalConnection::fEndArrow);
}

void TGraphicalConnection::AssignTo(TPersistent& Dest) const
{
    TPersistent::AssignTo(Dest);
    if (auto* d = dynamic_cast<TGraphicalConnection*>(&Dest)) {
        d->fInternalButtons = fInternalButtons;
        d->fConnectionType = fConnectionType;
    }
}

TGraphicalConnection::~TGraphicalConnection()
{
    if (fStartComponent) fStartComponent->RemoveOutputConnection(this);
    if (fEndComponent) fEndComponent->RemoveInputConnection(this);
    if (fRegistrator) fRegistrator->UnRegisterConnection(this, true);
    if (OnDestroy) {
        auto handler = std::move(OnDestroy);
        handler(this);
    }
}

void TGraphicalConnection::DefineProperties(TFiler& Filer)
{
    Filer.DefineBinaryProperty(
        QStringLiteral("ButtonData"),
        [this](TStream& s) {
            s.SetPosition(0);
            int32_t count = 0;
            s.ReadBuffer(&count, 4);
            if (count < 0 || int64_t(count) * 8 > s.BytesLeft())
                throw EFilerError(QStringLiteral("Invalid bend point count %1").arg(count));
            std::vector<QPoint> pts(static_cast<size_t>(count));
            for (QPoint& p : pts) {
                int32_t xy[2];
                s.ReadBuffer(xy, 8);
                p = QPoint(xy[0], xy[1]);
            }
            fInternalButtons = std::move(pts);
        },
        [this](TStream& s) {
            // The points held since reading are written again, so a project loaded
            // and saved without showing its diagram keeps its bend points; a drawn
            // line hands its current points back first.
            if (fRegistrator) fRegistrator->ReadBackConnection(this);
            const int32_t count = int32_t(fInternalButtons.size());
            s.WriteBuffer(&count, 4);
            for (const QPoint& p : fInternalButtons) {
                const int32_t xy[2] = {p.x(), p.y()};
                s.WriteBuffer(xy, 8);
            }
        },
        true);
    Filer.DefineProperty(
        QStringLiteral("ConnectionType"),
        [this](TReader& r) {
            fConnectionType = TGraphicalConnectionTypes(ReadLegacyEnumIdent(
                r, EnumInfo<TGraphicalConnectionTypes>(), LegacyGraphicalConnectionTypes(),
                QStringLiteral("TGraphicalComponent"), QStringLiteral("ConnectionType"), gctKXV5CornerLine,
                QStringLiteral("TGraphicalComponent.ConnectionType")));
        },
        [this](TWriter& w) { w.WriteIdent(EnumInfo<TGraphicalConnectionTypes>().Name(fConnectionType)); }, true);
}

void TGraphicalConnection::GetDeprecatedDataPropertyNames(QStringList& SL)
{
    AddOnce(SL, {"IsKXV5Color", "DefaultColorIndex", "IsKXV5Connection", "ConnectionType", "AutoRoute"});
}

void TGraphicalConnection::UpdateInternalName()
{
    if (!fStartComponent) return;
    fInternalNameStr = QStringLiteral("%1 to %2").arg(fStartComponent->Name(),
                                                      fEndComponent ? fEndComponent->Name() : QStringLiteral("None"));
}

void TGraphicalConnection::SetStartComponent(TGraphicalComponent* Component)
{
    if (fStartComponent && fStartComponent != Component) fStartComponent->RemoveOutputConnection(this);
    if (Component) {
        Component->AddOutputConnection(this);
        // Connections of one carrier leave through one point unless fuel buses are used.
        if (fStartConnectionIndex == -1 && !(graphicData && graphicData->UseFuelBusInCurrentProject())) {
            const int32_t shared = Component->GetNextAvailableOutputConnectionIndex(this);
            if (shared != -1) fStartConnectionIndex = shared;
        }
    }
    fStartComponent = Component;
    if (Component) {
        UpdateInternalName();
        Component->RedrawObject(false);
    }
}

void TGraphicalConnection::SetEndComponent(TGraphicalComponent* Component)
{
    if (fEndComponent && fEndComponent != Component) fEndComponent->RemoveInputConnection(this);
    if (Component) {
        Component->AddInputConnection(this);
        if (fEndConnectionIndex == -1 && !(graphicData && graphicData->UseFuelBusInCurrentProject())) {
            const int32_t shared = Component->GetNextAvailableInputConnectionIndex(this);
            if (shared != -1) fEndConnectionIndex = shared;
        }
    }
    fEndComponent = Component;
    if (Component) {
        UpdateInternalName();
        Component->RedrawObject(false);
    }
}

void TGraphicalConnection::ResetConnectionPoints()
{
    fUserStartConnectionIndex = -1;
    fUserEndConnectionIndex = -1;
    // Without a connector the diagram chooses the points again when it draws.
    fStartConnectionIndex = -1;
    fEndConnectionIndex = -1;
    fInternalButtons.clear();
    UpdateObject();
}

void TGraphicalConnection::SetConnectionType(TGraphicalConnectionTypes Value)
{
    fConnectionType = Value;
    UpdateObject();
}

int32_t TGraphicalConnection::Color() const
{
    return fDataToGraphicalInterface ? fDataToGraphicalInterface->UIDToColor(fColorUID) : 0;
}

void TGraphicalConnection::UpdateObject()
{
    if (fRegistrator) fRegistrator->RedrawConnection(this);
}

uint32_t TGraphicalConnection::CanvasID() const
{
    if (fStartComponent) return fStartComponent->CanvasID();
    if (fEndComponent) return fEndComponent->CanvasID();
    return 0;
}

void TGraphicalConnection::SetRegistrator(IGraphicalConnectionRegistrator* Value)
{
    if (fRegistrator == Value) return;
    if (fRegistrator) fRegistrator->UnRegisterConnection(this, false);
    fRegistrator = Value;
    if (fRegistrator) fRegistrator->RegisterConnection(this);
}

void RegisterGraphicalClasses()
{
    RegisterClass(TGraphicalComponent::StaticClassInfo());
    RegisterClass(TGraphicalConnection::StaticClassInfo());
    RegisterClass(TComponentButtonData::StaticClassInfo());
}

}  // namespace kx
