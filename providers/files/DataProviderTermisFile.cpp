#include "providers/files/DataProviderTermisFile.h"

#include "formula/KVCTimeValue.h"
#include "platform/rtl/SysUtils.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <exception>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderTermisFile, TDataProviderBaseData)

void TDataProviderTermisFile::DeclareProperties(TPropertyDecl<TDataProviderTermisFile>& p)
{
    using T = TDataProviderTermisFile;
    p.Prop("Filename", &T::FFilename);
    p.Prop("ProgTime", &T::FProgTime);
}

TDataProviderTermisFile::TDataProviderTermisFile() { FUpdatable = false; }

void TDataProviderTermisFile::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderTermisFile*>(&Dest)) {
        d->FFilename = FFilename;
        d->FProgTime = FProgTime;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

namespace {

bool TermisTime(const QString& Text, TDateTime& T)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)"));
    const QRegularExpressionMatch m = re.match(Text);
    return m.hasMatch() && TryEncodeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                             m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0, T);
}

}  // namespace

bool TDataProviderTermisFile::ReadProviderData(TDateTime, TDateTime, QString& Emsg)
{
    QFile f(FFilename);
    if (!QFile::exists(FFilename) || !f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Emsg = QStringLiteral("Termis file not found");
        return false;
    }
    try {
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        std::vector<TDataProviderItem*> items;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0 && lines[i].trimmed().isEmpty()) continue;
            const QStringList fields = lines[i].split(u';');
            if (i == 0) {
                for (qsizetype j = 2; j < fields.size(); ++j) {
                    const QString name = fields[j].trimmed();
                    TDataProviderItem* item = ProviderItems().GetItemFromName(name);
                    if (!item) item = &ProviderItems().Add(name, 0);
                    item->TS().Clear();
                    items.push_back(item);
                }
                continue;
            }
            TDateTime t = 0;
            if (!TermisTime(fields[0], t)) {
                Emsg = QStringLiteral("Date time convert error");
                return false;
            }
            for (qsizetype j = 2; j < fields.size(); ++j) {
                const QString text = fields[j].trimmed();
                if (text == QLatin1String("NAN")) continue;
                if (size_t(j - 2) >= items.size())
                    throw Exception(QStringLiteral("Line %1 has more values than the heading names").arg(i + 1));
                bool ok = false;
                const double v = text.toDouble(&ok);
                if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
                items[size_t(j - 2)]->TS().InsertTimeValue(t, v);
            }
        }
    } catch (const Exception& e) {
        Emsg = e.Message();
        return false;
    } catch (const std::exception& e) {
        Emsg = QString::fromUtf8(e.what());
        return false;
    }
    Emsg.clear();
    return true;
}

void TDataProviderTermisFile::ReadFromFilename(const QString& filename)
{
    const QString saved = FFilename;
    FFilename = filename;
    QString emsg;
    UpdateProviderData(0, 0, emsg);
    FFilename = saved;
}

bool TDataProviderTermisFile::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                      QString& Emsg)
{
    Emsg = QStringLiteral("The network simulation's file serves no reserve market");
    return false;
}

bool TDataProviderTermisFile::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                       QString& Emsg)
{
    Emsg = QStringLiteral("The network simulation's file serves no reserve market");
    return false;
}

void RegisterTermisFileProvider()
{
    RegisterClass(TDataProviderTermisFile::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderTermisFileForm"),
                       &TDataProviderTermisFile::StaticClassInfo(), QStringLiteral("Network simulation result file"),
                       true);
}

}  // namespace kx
