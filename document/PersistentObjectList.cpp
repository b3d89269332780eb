/*
 * Stores a list of mixed-class objects as one binary block and rebuilds it through the class
 * registry. WriteData and ReadData mirror each other: an integer, the item count, then for each
 * item its class name and its properties between list marks, so a change to one needs the same
 * change in the other. Assign and ReadData both build the new items aside and move them into the
 * list at the end.
 */
#include "document/PersistentObjectList.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TVirtualPersistent, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TPersistentObjectList, TPersistent)

namespace {
// A stored item whose class the program does not know.
class EUnknownListClass : public Exception {
public:
    using Exception::Exception;
};
}  // namespace

std::unique_ptr<TVirtualPersistent> TVirtualPersistent::CreateClone() const
{
    // The unique_ptr keeps the instance until the cast has succeeded, so the throw below leaks
    // nothing.
    std::unique_ptr<TPersistent> p(ClassType().CreateInstance());
    auto* v = dynamic_cast<TVirtualPersistent*>(p.get());
    if (!v) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    p.release();
    return std::unique_ptr<TVirtualPersistent>(v);
}

TVirtualPersistent* TPersistentObjectList::GetItem(int32_t Ndx) const
{
    if (Ndx < 0 || Ndx >= Count()) return nullptr;
    auto* v = dynamic_cast<TVirtualPersistent*>(FList[size_t(Ndx)].get());
    if (!v) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return v;
}

void TPersistentObjectList::Assign(const TPersistent& Source)
{
    const auto* src = dynamic_cast<const TPersistentObjectList*>(&Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Copying onto itself would replace the items and leave pointers obtained from GetItem
    // dangling.
    if (src == this) return;
    // Filled aside, so an unregistered class or a failing item Assign leaves this list as it was.
    std::vector<std::unique_ptr<TPersistent>> items;
    for (const auto& item : src->FList) {
        const TClassInfo* cls = GetClass(item->ClassName());
        if (!cls || !cls->Factory)
            throw Exception(QStringLiteral("Unknown class: %1: CLASS MUST BE REGISTERED.").arg(item->ClassName()));
        std::unique_ptr<TPersistent> copy(cls->CreateInstance());
        copy->Assign(*item);
        items.push_back(std::move(copy));
    }
    FList = std::move(items);
}

void TPersistentObjectList::DefineProperties(TFiler& Filer)
{
    // An empty list writes no key, so reading such a stream never reaches ReadData and the target
    // keeps the items it had.
    Filer.DefineBinaryProperty(
        ClassName(), [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, Count() > 0);
}

void TPersistentObjectList::WriteData(TStream& S) const
{
    S.SetSize(SaveDataSize());
    TWriter w(S);
    w.WriteInteger(0);
    w.WriteInteger(Count());
    for (const auto& item : FList) {
        w.WriteString(item->ClassName());
        w.WriteListBegin();
        w.WriteProperties(*item);
        w.WriteListEnd();
    }
    // Cuts the stream at the position reached, so a SaveDataSize override that returns too much
    // leaves no tail.
    S.SetSize(S.Position());
}

void TPersistentObjectList::ReadData(TStream& S)
{
    TReader r(S);
    r.SetOnError([this](const QString& message) {
        if (!message.startsWith(QLatin1String("Error reading"))) return false;
        // Skips "Error reading" and its space, 14 characters, then cuts at the first colon: "Error
        // reading Width: bad value" lists "Width".
        QString key = message.mid(14);
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        if (colon >= 0) key.truncate(colon);
        if (!FErrorList.contains(key)) FErrorList << key;
        return true;
    });
    FErrorList.clear();
    // Emptied before reading, so a failed read leaves an empty list, not the old items.
    FList.clear();
    r.ReadInteger();  // not used
    const int32_t count = r.ReadInteger();
    // Each item takes at least a class name, a list start and an end.
    r.CheckFits(count, 3, "item count");
    std::vector<std::unique_ptr<TPersistent>> items;
    for (int32_t i = 0; i < count; ++i) {
        QString name;
        try {
            name = r.ReadString();
            const TClassInfo* cls = GetClass(name);
            if (!cls || !cls->Factory || !cls->InheritsFrom(TVirtualPersistent::StaticClassInfo()))
                throw EUnknownListClass(QStringLiteral("Unknown class: %1: CLASS MUST BE REGISTERED!!!").arg(name));
            std::unique_ptr<TPersistent> item(cls->CreateInstance());
            r.ReadListBegin();
            r.ReadProperties(*item);
            items.push_back(std::move(item));
        } catch (const EStreamCorrupt&) {
            // Rethrown under its own type, so callers can still tell a corrupt stream from other
            // errors; i counts from 0, and name is empty when the class name itself could not be
            // read.
            throw EStreamCorrupt(QStringLiteral("Error in: %1, %2").arg(i).arg(name));
        } catch (const EUnknownListClass& e) {
            // The reader learns which class is missing, not only where.
            throw EFilerError(e.Message() + QStringLiteral(" Error in: %1, %2").arg(i).arg(name));
        } catch (const Exception&) {
            throw EFilerError(QStringLiteral("Error in: %1, %2").arg(i).arg(name));
        }
    }
    FList = std::move(items);
}

}  // namespace kx
