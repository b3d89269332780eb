// A journey: a test that starts the program on a virtual desktop of its own (Xvfb with a
// window manager, the xcb platform a person's desktop has) and lets a person walk it with
// real input events only. Write one as
//
//     KX_JOURNEY(NewProjectHasASite)
//     {
//         P.Click("Sites");
//         P.WaitToSee("Site 1");
//     }
//
// The program runs in a child process exactly as its executable runs it; on a failure
// the child leaves a screenshot ("failure.png") and the window tree ("windows.txt") in
// the journey's output folder, which the failing test names.
//
// A journey whose test goes on in the test's own process once the program has ended
// (comparing what the person saved or copied with a reference) is written as
//
//     KX_JOURNEY_THEN(BuildsAPlant) { ...the person's steps... }
//     KX_JOURNEY_AFTER(BuildsAPlant) { ...checks on Out, the journey's output folder... }
#pragma once

#include "tests/journeys/Person.h"
#include "tests/support/TestSupport.h"

#include <functional>

namespace kx::journey {

using TJourneyBody = std::function<void(TPerson&)>;

// The test's side: the desktop (a screen of ScreenSize, "WIDTHxHEIGHTxDEPTH"), the
// child, its result.
void RunJourney(const char* Name, const char* ScreenSize = "1600x1000x24");
// The child's side: the person's thread beside the program's main block, the program
// started with ProgramArgs on its command line (none: as from the desktop's menu).
int RunJourneyChild(const char* Name, const TJourneyBody& Body, const QStringList& ProgramArgs = {});

// The folder of a journey's screenshots and records: KX_JOURNEY_OUTPUT, else
// "journeys-output/<Name>" beside the test program.
QString JourneyOutputDir(const char* Name);

}  // namespace kx::journey

#define KX_JOURNEY(Name)                                                                      \
    static void kxJourney_##Name(::kx::journey::TPerson& P);                                  \
    KX_TEST_CHILD(Journey_##Name) { return ::kx::journey::RunJourneyChild(#Name, &kxJourney_##Name); } \
    TEST(Journeys, Name) { ::kx::journey::RunJourney(#Name); }                                \
    static void kxJourney_##Name([[maybe_unused]] ::kx::journey::TPerson& P)

// A journey on a screen of another size than the journeys' usual 1600 x 1000.
#define KX_JOURNEY_ON_SCREEN(Name, ScreenSize)                                                \
    static void kxJourney_##Name(::kx::journey::TPerson& P);                                  \
    KX_TEST_CHILD(Journey_##Name) { return ::kx::journey::RunJourneyChild(#Name, &kxJourney_##Name); } \
    TEST(Journeys, Name) { ::kx::journey::RunJourney(#Name, ScreenSize); }                    \
    static void kxJourney_##Name([[maybe_unused]] ::kx::journey::TPerson& P)

#define KX_JOURNEY_THEN(Name)                                                                 \
    static void kxJourney_##Name(::kx::journey::TPerson& P);                                  \
    static void kxJourneyAfter_##Name(const QString& Out);                                    \
    KX_TEST_CHILD(Journey_##Name) { return ::kx::journey::RunJourneyChild(#Name, &kxJourney_##Name); } \
    TEST(Journeys, Name)                                                                      \
    {                                                                                         \
        ::kx::journey::RunJourney(#Name);                                                     \
        if (!HasFailure()) kxJourneyAfter_##Name(::kx::journey::JourneyOutputDir(#Name));     \
    }                                                                                         \
    static void kxJourney_##Name([[maybe_unused]] ::kx::journey::TPerson& P)

// A journey whose program is started with arguments on its command line, as from a shell
// or a file manager: KX_JOURNEY_ARGS gives them, made before the program starts (Out is
// the journey's output folder, where it may copy a project first).
//
//     KX_JOURNEY_STARTED(OpensTheNamedFile) { ...the person's steps... }
//     KX_JOURNEY_ARGS(OpensTheNamedFile) { return {"-OldUI", ...}; }
#define KX_JOURNEY_STARTED(Name)                                                              \
    static void kxJourney_##Name(::kx::journey::TPerson& P);                                  \
    static QStringList kxJourneyArgs_##Name(const QString& Out);                              \
    KX_TEST_CHILD(Journey_##Name)                                                             \
    {                                                                                         \
        return ::kx::journey::RunJourneyChild(#Name, &kxJourney_##Name,                       \
                                              kxJourneyArgs_##Name(::kx::journey::JourneyOutputDir(#Name))); \
    }                                                                                         \
    TEST(Journeys, Name) { ::kx::journey::RunJourney(#Name); }                                \
    static void kxJourney_##Name([[maybe_unused]] ::kx::journey::TPerson& P)
#define KX_JOURNEY_ARGS(Name) static QStringList kxJourneyArgs_##Name([[maybe_unused]] const QString& Out)

#define KX_JOURNEY_AFTER(Name) static void kxJourneyAfter_##Name([[maybe_unused]] const QString& Out)
