#include "solvers/SolverCalcExternalJson.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringDecoder>

#include <cmath>
#include <limits>

namespace kx {

namespace {

[[noreturn]] void ExternalJsonError(const QString& Text)
{
    throw EConvertError(Text);
}

QJsonValue ExternalMember(const QJsonObject& O, const QString& Name)
{
    const auto it = O.constFind(Name);
    if (it == O.constEnd()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is missing").arg(Name));
    return *it;
}

// The UTF-8 text of a file: a byte-order mark names the encoding; without one, bytes that
// are no valid UTF-8 are taken as Latin-1.
QByteArray ExternalUtf8(const QByteArray& Raw)
{
    if (std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(Raw)) {
        QStringDecoder decode(*bom);
        const QString text = decode(Raw);
        return text.toUtf8();
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(Raw);
    if (!utf8.hasError()) return Raw;
    return QString::fromLatin1(Raw).toUtf8();
}

}  // namespace

void TKxSolverCalcExternalBaseJsonReader::LoadFromFile(const QString& FileName)
{
    FFileName = FileName;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(ExternalUtf8(f.readAll()), &error);
    if (error.error != QJsonParseError::NoError)
        ExternalJsonError(QStringLiteral("The file \"%1\" is no JSON document: %2 at offset %3")
                              .arg(FileName, error.errorString())
                              .arg(error.offset));
    if (!doc.isObject()) ExternalJsonError(QStringLiteral("The root of \"%1\" is no JSON object").arg(FileName));
    FJsonRoot = doc.object();
}

QJsonObject TKxSolverCalcExternalBaseJsonReader::ObjectMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (!v.isObject()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no object").arg(Name));
    return v.toObject();
}

QJsonArray TKxSolverCalcExternalBaseJsonReader::ArrayMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (!v.isArray()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no array").arg(Name));
    return v.toArray();
}

QString TKxSolverCalcExternalBaseJsonReader::StringMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (!v.isString()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no text").arg(Name));
    return v.toString();
}

double TKxSolverCalcExternalBaseJsonReader::NumberMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        const QString s = v.toString();
        if (s == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
        if (s == QLatin1String("Infinity")) return std::numeric_limits<double>::infinity();
        if (s == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
    }
    ExternalJsonError(QStringLiteral("JSON member \"%1\" is no number").arg(Name));
}

bool TKxSolverCalcExternalBaseJsonReader::BoolMember(const QJsonObject& O, const QString& Name)
{
    const QJsonValue v = ExternalMember(O, Name);
    if (!v.isBool()) ExternalJsonError(QStringLiteral("JSON member \"%1\" is no Boolean").arg(Name));
    return v.toBool();
}

void TKxSolverCalcExternalLpResultReader::ReadResult(const QString& FileName)
{
    LoadFromFile(FileName);
    const QJsonObject result = ObjectMember(FJsonRoot, QStringLiteral("SimulationResult"));
    const QJsonObject version = ObjectMember(result, QStringLiteral("Version"));
    FData.CalculatorName = StringMember(version, QStringLiteral("CalculatorName"));
    FData.CalculatorVersion = StringMember(version, QStringLiteral("CalculatorVersion"));
    FData.SolverStatus = StringMember(result, QStringLiteral("SolverStatus"));
    FData.ResultGap = NumberMember(result, QStringLiteral("ResultGap"));
    FData.ResultObjective = NumberMember(result, QStringLiteral("ResultObjective"));
    FData.SolverOutput = StringMember(result, QStringLiteral("SolverOutput"));
    FData.StoppedOnTimeLimit = BoolMember(result, QStringLiteral("StoppedOnTimeLimit"));
    if (FData.SolverStatus != QLatin1String(ExternalStatusOk)) return;
    const QJsonArray vars = ArrayMember(result, QStringLiteral("Variables"));
    FVariables.reserve(FVariables.size() + size_t(vars.size()));
    for (const QJsonValue& item : vars) {
        if (!item.isObject()) ExternalJsonError(QStringLiteral("An element of \"Variables\" is no object"));
        const QJsonObject o = item.toObject();
        FVariables.push_back({StringMember(o, QStringLiteral("Name")), NumberMember(o, QStringLiteral("Value"))});
    }
}

}  // namespace kx
