#include "program/HookCensus.h"

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>

#include <cstdio>
#include <memory>

namespace kx {
namespace {

// The program's start-up with its main window shown, as a person starts it.
class ProgramCensus : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRegistryStore::SetDefaultFileName(test::NewTempFolder("census") + "/settings.kxreg");
        ASSERT_EQ(test::StartProgram(FStartup, {"/NoStartFormCMD"}), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }

    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(ProgramCensus, WhatStaysEmptyIsExactlyWhatAwaitsAWindowOrSubsystemNotYetBuilt)
{
    const THookCensus census = TakeHookCensus();
    EXPECT_TRUE(census.UnnamedSlots.isEmpty()) << census.UnnamedSlots.join(", ").toStdString();
    QStringList awaited;
    for (const TAwaitedEntry& e : AwaitedEntries()) {
        EXPECT_FALSE(awaited.contains(QLatin1String(e.Name))) << e.Name;
        EXPECT_STRNE(e.FilledBy, "") << e.Name;
        awaited << QLatin1String(e.Name);
    }
    awaited.sort();
    const QStringList empty = census.Empty();
    QStringList filledButAwaited, emptyNotAwaited;
    for (const QString& n : awaited)
        if (!empty.contains(n)) filledButAwaited << n;
    for (const QString& n : empty)
        if (!awaited.contains(n)) emptyNotAwaited << n;
    EXPECT_TRUE(emptyNotAwaited.isEmpty()) << "empty, though nothing awaited fills them:\n  "
                                           << emptyNotAwaited.join("\n  ").toStdString();
    EXPECT_TRUE(filledButAwaited.isEmpty()) << "filled, so no longer awaited:\n  "
                                            << filledButAwaited.join("\n  ").toStdString();
}

}  // namespace
}  // namespace kx

// "kx_tests_program --kx-child HookCensus" prints the census of the started program.
KX_TEST_CHILD(HookCensus)
{
    (void)args;
    kx::TRegistryStore::SetDefaultFileName(kx::test::NewTempFolder("census") + QStringLiteral("/settings.kxreg"));
    std::unique_ptr<kx::TStartup> startup;
    if (kx::test::StartProgram(startup, {QStringLiteral("/NoStartFormCMD")}) != 0) return 1;
    auto form = std::make_unique<kx::TKXMainForm>();
    form->show();
    QCoreApplication::processEvents();
    std::fprintf(stdout, "%s\n", qPrintable(kx::TakeHookCensus().Text()));
    kx::test::StopProgram(form, startup);
    return 0;
}
