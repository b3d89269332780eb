#include "foundation/KXAppContext.h"

#include <QtCore/QMutexLocker>

namespace kx {

QString TKXAppContext::LogFileName() const
{
    QMutexLocker lock(&FTextLock);
    return FLogFileName;
}

void TKXAppContext::SetLogFileName(const QString& Value)
{
    QMutexLocker lock(&FTextLock);
    FLogFileName = Value;
}

QString TKXAppContext::CurrentFile() const
{
    QMutexLocker lock(&FTextLock);
    return FCurrentFile;
}

void TKXAppContext::SetCurrentFile(const QString& Value)
{
    QMutexLocker lock(&FTextLock);
    FCurrentFile = Value;
}

QString TKXAppContext::GetProjectFileName() const
{
    const QString file = CurrentFile();
    return file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
}

void TKXAppContext::Reset()
{
    SetXMLLoggingType(ltNologging);
    SetXMLModCMD(false);
    SetQuantTestCMD(false);
    SetTestCalcCMD(false);
    SetStatusQuantity(sqAll);
    QMutexLocker lock(&FTextLock);
    FLogFileName.clear();
    FCurrentFile.clear();
    FTradingStep = TTradingSingleStep();
}

TKXAppContext& KXAppContext()
{
    static TKXAppContext context;
    return context;
}

}  // namespace kx
