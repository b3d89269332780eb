// What the printed-report tests share: the settings service, one alternative with its
// project identification, the printed-report base registered, the report windows'
// hooks cleared afterwards, a test report window, and the outside tools.
#pragma once

#include "document/KVBaseReportForm.h"
#include "reports/engine/BaseRPReport.h"
#include "tests/document/ConfigFixture.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace kx::test {

// A report window whose body the test gives.
class TTestReportForm : public TKVBaseReportForm {
public:
    QString ClassName() const override { return QStringLiteral("TTestReportForm"); }
    std::function<void(TReportCanvas&)> Body;
    void SetTitle(const QString& t) { FReportTitle = t; }
    void ReportRowPrint(TReportCanvas& c, TReportShell& shell, bool& Valid) override
    {
        TKVBaseReportForm::ReportRowPrint(c, shell, Valid);
        if (Body)
            Body(c);
        Valid = false;
    }
};

class ReportsFixture : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        RegisterReports();
        ReportWindowHooks() = {};
        ReportPreviewInputFileName().clear();
        ReportWindowHooks().ShowPreview = [this](TReportPreviewRequest& r) {
            Previews.push_back(std::make_unique<TReportPreviewRequest>(std::move(r)));
        };
    }
    void TearDown() override
    {
        SetCurrentClipBoardData(nullptr);
        FinalizeReports();
        ReportWindowHooks() = {};
        ReportPreviewInputFileName().clear();
        ConfigFixture::TearDown();
    }

    // Runs the window's report as every report window does: gather, then print.
    void Run(TTestReportForm& form, const QString& title, TOrientation orientation = poDefault)
    {
        form.GetData(false, true);
        form.SetTitle(title);
        ExecutePrintedReport(title, form.RowPrintEvent(), orientation, &form, true);
    }

    // The captured previews (the windows layer keeps them likewise).
    std::vector<std::unique_ptr<TReportPreviewRequest>> Previews;
};

// Runs an outside program to its end and answers its standard output; the test fails
// when it cannot be run or ends with an error.
inline QByteArray RunTool(const QString& program, const QStringList& args, QByteArray* err = nullptr)
{
    const QString exe = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(exe.isEmpty()) << program.toStdString() << " is not installed (scripts/install-deps.sh)";
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    EXPECT_TRUE(p.waitForStarted(-1));
    p.waitForFinished(-1);
    const QByteArray e = p.readAllStandardError();
    if (err)
        *err = e;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << e.toStdString();
    return p.readAllStandardOutput();
}

}  // namespace kx::test
