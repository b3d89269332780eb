// A settings service of its own, the dialog service and the foundation
// windows installed, for window tests.
#pragma once

#include "foundation/QELDialogsImpl.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "foundation/axsRememberAnswer.h"
#include "foundation/ui/FoundationUi.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace kx::test {

class UiFixture : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        RegisterRememberAnswer();
        RegisterFoundationUi();
        RegisterQELDialogsImpl();
    }
    void TearDown() override
    {
        UnregisterQELDialogsImpl();
        UnregisterFoundationUi();
        UnregisterRememberAnswer();
        SetQELVerReg(nullptr);
        // Windows deleted later must not outlive the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace kx::test
