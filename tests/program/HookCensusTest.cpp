#include "program/HookCensus.h"

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace kx {
namespace {

// A hook as its header declares it: "Name" for a free hook or table, "Class.Name" for a
// class's own, with the file it is in.
struct TDeclaredHook {
    QString Name;
    QString File;
    bool Table = false;
};

QString ReadText(const QString& FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every hook the program's headers declare, found the way they are written: a
// std::function (or a name given to one) that is extern, a class's static or returned
// by reference from an accessor; an accessor returning a struct of such members by
// reference, or an extern object of such a struct (a table); an accessor returning an
// interface pointer by reference; and "...Installed()" of a hook kept inside its source
// file.
std::vector<TDeclaredHook> DeclaredHooks(const QString& Root)
{
    QStringList headers;
    QDirIterator it(Root, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = QDir(Root).relativeFilePath(f);
        if (rel.startsWith(QLatin1String("build")) || rel.startsWith(QLatin1String("tests/")) ||
            rel.startsWith(QLatin1String("bench/")) || rel.startsWith(QLatin1Char('.')))
            continue;
        headers << rel;
    }
    headers.sort();
    QHash<QString, QString> texts;
    for (const QString& h : headers) texts[h] = ReadText(Root + QLatin1Char('/') + h);

    // The names given to std::function types, and the structs that hold such members.
    QStringList functionTypes{QStringLiteral("std::function")};
    const QRegularExpression alias(QStringLiteral(R"(\busing\s+(\w+)\s*=\s*std::function<)"));
    for (const QString& t : std::as_const(texts))
        for (const auto& m : alias.globalMatch(t)) functionTypes << m.captured(1);
    const QString fn = QStringLiteral("(?:%1)").arg(functionTypes.join(QLatin1Char('|')));
    QSet<QString> tables;
    const QRegularExpression structBody(QStringLiteral(R"(^struct\s+(\w+)\s*\{(.*?)^\};)"),
                                        QRegularExpression::MultilineOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression member(QStringLiteral(R"(^\s*%1\b)").arg(fn), QRegularExpression::MultilineOption);
    for (const QString& t : std::as_const(texts))
        for (const auto& m : structBody.globalMatch(t))
            if (member.match(m.captured(2)).hasMatch()) tables << m.captured(1);

    const QRegularExpression classHead(QStringLiteral(R"(^(?:class|struct)\s+(\w+)[^;{]*\{)"),
                                       QRegularExpression::MultilineOption);
    const QRegularExpression classEnd(QStringLiteral(R"(^\};)"), QRegularExpression::MultilineOption);
    // The class a declaration at Pos is in, or empty at namespace scope.
    auto classAt = [&](const QString& Text, qsizetype Pos) {
        QString name;
        qsizetype head = -1;
        for (const auto& m : classHead.globalMatch(Text)) {
            if (m.capturedStart() > Pos) break;
            name = m.captured(1);
            head = m.capturedStart();
        }
        if (head < 0) return QString();
        const auto end = classEnd.match(Text, head);
        return end.hasMatch() && end.capturedStart() < Pos ? QString() : name;
    };
    // A function type, up to its closing bracket, then the names.
    const QString type = QStringLiteral(R"(%1(?:<[^;{}]*?>)?)").arg(fn);
    const QRegularExpression variable(
        QStringLiteral(R"(^\s*(extern|static(?:\s+inline)?)\s+%1\s+(\w+(?:\s*,\s*\w+)*)\s*;)").arg(type),
        QRegularExpression::MultilineOption);
    const QRegularExpression accessor(
        QStringLiteral(R"(^\s*(?:(?:static|inline)\s+)*(?:const\s+)?(?:%1|(\w+))\s*&\s*(\w+)\(\)\s*(?:;|\{|$))")
            .arg(type),
        QRegularExpression::MultilineOption);
    const QRegularExpression tableObject(QStringLiteral(R"(^extern\s+(\w+)\s+(\w+)\s*;)"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpression pointerSlot(QStringLiteral(R"(^(I\w+)\*&\s*(\w+)\(\)\s*;)"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpression installed(QStringLiteral(R"(^bool\s+(\w+?)(?:Hook)?Installed\(\)\s*;)"),
                                       QRegularExpression::MultilineOption);

    std::vector<TDeclaredHook> hooks;
    auto add = [&](const QString& Text, qsizetype Pos, const QString& Name, const QString& File, bool Table) {
        const QString cls = classAt(Text, Pos);
        hooks.push_back({cls.isEmpty() ? Name : cls + QLatin1Char('.') + Name, File, Table});
    };
    for (const QString& h : headers) {
        const QString& t = texts[h];
        for (const auto& m : variable.globalMatch(t)) {
            // A static outside a class is an inline accessor's own slot, found with it.
            if (m.captured(1) != QLatin1String("extern") && classAt(t, m.capturedStart()).isEmpty()) continue;
            for (const QString& n : m.captured(2).split(QLatin1Char(',')))
                add(t, m.capturedStart(), n.trimmed(), h, false);
        }
        for (const auto& m : accessor.globalMatch(t)) {
            const QString returned = m.captured(1);
            if (returned.isEmpty())
                add(t, m.capturedStart(), m.captured(2), h, false);
            else if (tables.contains(returned))
                add(t, m.capturedStart(), m.captured(2), h, true);
        }
        for (const auto& m : tableObject.globalMatch(t))
            if (tables.contains(m.captured(1))) add(t, m.capturedStart(), m.captured(2), h, true);
        for (const auto& m : pointerSlot.globalMatch(t)) add(t, m.capturedStart(), m.captured(2), h, false);
        for (const auto& m : installed.globalMatch(t)) add(t, m.capturedStart(), m.captured(1), h, false);
    }
    return hooks;
}

// The declared hooks the census does not name: a table's slots are "Table.Slot", a
// single hook is named by itself or as the last part of its census name.
QStringList UncountedHooks(const std::vector<TDeclaredHook>& Hooks, const THookCensus& Census)
{
    QStringList missing;
    for (const TDeclaredHook& h : Hooks) {
        const bool named = std::any_of(Census.Slots.begin(), Census.Slots.end(), [&h](const auto& Slot) {
            const QString& n = Slot.first;
            return h.Table ? n.startsWith(h.Name + QLatin1Char('.'))
                           : n == h.Name || n.endsWith(QLatin1Char('.') + h.Name);
        });
        if (!named) missing << h.Name + QStringLiteral(" (") + h.File + QLatin1Char(')');
    }
    return missing;
}

TEST(HookDeclarations, EveryHookTheHeadersDeclareIsInTheCensus)
{
    const auto hooks = DeclaredHooks(QStringLiteral(KX_SOURCE_DIR));
    // The scan sees the program's hooks at all (a broken pattern finds nothing).
    ASSERT_GT(hooks.size(), 50u);
    const QStringList missing = UncountedHooks(hooks, TakeHookCensus());
    EXPECT_TRUE(missing.isEmpty()) << "declared, but not in the census:\n  " << missing.join("\n  ").toStdString();
}

// A hook added in any of the ways the headers declare them is found, and reported
// until the census names it.
TEST(HookDeclarations, AHookAddedWithoutTheCensusIsFoundInEveryForm)
{
    const QString root = test::NewTempFolder("hookscan");
    QDir().mkpath(root + "/newsub");
    QFile f(root + "/newsub/NewHooks.h");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(#pragma once
namespace kx {
using TOnNewThing = std::function<void(int)>;
extern std::function<void(const QString&, int32_t)> OnNewFree;
extern std::function<void(const QStringList& A,
                          QStringList& B)>
    OnNewTwoLines;
extern TOnNewThing OnNewAliased;
struct TNewHooks {
    std::function<bool()> Probe;
    TOnNewThing Other;
};
TNewHooks& NewHooks();
const TNewHooks& NewConstHooks();
struct TNotHooks {
    int Value;
};
TNotHooks& NotHooks();
extern TNewHooks NewTableObject;
inline TOnNewThing& NewInlineSlot()
{
    static TOnNewThing slot;
    return slot;
}
class TNewData : public TBase {
public:
    static std::function<void(TNewData&)> OnNewPre;
    static inline std::function<void(TNewData&)> OnNewA, OnNewB;
    static std::function<QColor(const QString& Name)>& NewLookup();
    std::function<void()> OnInstanceEvent;
};
TOnNewThing& NewFactory();
INewSource*& NewSource();
bool NewThingHookInstalled();
}  // namespace kx
)");
    f.close();
    QStringList found;
    for (const TDeclaredHook& h : DeclaredHooks(root)) found << h.Name + (h.Table ? "()" : "");
    found.sort();
    EXPECT_EQ(found.join(' ').toStdString(),
              "NewConstHooks() NewFactory NewHooks() NewInlineSlot NewSource NewTableObject() NewThing OnNewAliased "
              "OnNewFree OnNewTwoLines TNewData.NewLookup TNewData.OnNewA TNewData.OnNewB TNewData.OnNewPre");
    EXPECT_EQ(UncountedHooks(DeclaredHooks(root), TakeHookCensus()).size(), 14);
}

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
