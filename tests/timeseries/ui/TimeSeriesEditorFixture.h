// The time-series editor in a test host window, on a project whose external
// conditions run from 1 January 2024 to 1 January 2025, under a fixed locale.
#pragma once

#include "tests/timeseries/ExtCondCalcFixture.h"

#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "timeseries/ui/TimeSeriesTableModel.h"

#include "foundation/KXVerRegDM.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "foundation/axsRememberAnswer.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/DateUtils.h"

#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <memory>

namespace kx::test {

class TimeSeriesEditorHost : public ExtCondProject {
protected:
    // Each test has its own settings file behind the process-wide service.
    TimeSeriesEditorHost() : Store(NewTempFolder("tsui") + "/s.kxreg") { Reg.SetStore(&Store); }
    void SetUp() override
    {
        ExtCondProject::SetUp();
        SetFormatSettings(TFormatSettings::EnUS());
        RegisterRememberAnswer();
        RegisterQELDialogsImpl();
        THeadlessDialogs::Clear();
        WriteAddSetting(0);
        WriteTimeStepSetting(1);
        Alt = AddAlternative();
        Alt.Cond().SetCalcStart(EncodeDate(2024, 1, 1));
        Alt.Cond().SetCalcEnd(EncodeDate(2025, 1, 1));
        Host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Host.get());
        Editor = new TEditTimeSeriesForm(Host.get());
        layout->addWidget(Editor);
        Editor->UpdateTSTable(tsfTS);
        Host->resize(900, 600);
        Host->show();
    }
    void TearDown() override
    {
        Host.reset();
        UnregisterQELDialogsImpl();
        UnregisterRememberAnswer();
        THeadlessDialogs::Clear();
        ExtCondProject::TearDown();
    }

    // The messages the editor showed (headless), in order.
    static QStringList Messages()
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
        return out;
    }
    int Rows() const { return Editor->Model->rowCount(); }
    TDateTime RowTime(int Row) const { return Editor->Model->Line(Row).Time; }
    void SetLines(const TTimeValueAr& Lines)
    {
        Editor->TTVA = Lines;
        Editor->UpdateTSTable(tsfLocal);
    }

    TRegistryStore Store;
    TKXVerReg Reg;
    TAlt Alt;
    std::unique_ptr<QWidget> Host;
    TEditTimeSeriesForm* Editor = nullptr;
};

}  // namespace kx::test
