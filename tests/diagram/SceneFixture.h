// The program started once for a suite (graphics data, skin) and a fresh diagram scene
// per test, with helpers that place solids and lines on it.
#pragma once

#include "app/Startup.h"
#include "diagram/ui/DiagramScene.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace kx::test {

class StartedScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TRegistryStore::SetDefaultFileName(NewTempFolder("scene") + "/settings.kxreg");
        ASSERT_EQ(StartProgram(Startup()), 0);
    }
    static void TearDownTestSuite()
    {
        std::unique_ptr<TKXMainForm> none;
        StopProgram(none, Startup());
    }
    static std::unique_ptr<TStartup>& Startup()
    {
        static std::unique_ptr<TStartup> s;
        return s;
    }
    void SetUp() override { Scene = std::make_unique<TDiagramScene>(); }
    void TearDown() override { Scene.reset(); }

    // An object of type T on the scene, its bounds and buttons as given.
    template <class T>
    T* Add(int32_t Left = 0, int32_t Top = 0)
    {
        auto* o = new T;
        Scene->addItem(o);
        o->SetBounds(Left, Top, o->Width(), o->Height());
        return o;
    }
    // A 100 x 100 solid at (Left, Top) with its buttons on its margin, so that the
    // connection points lie on the outline as laid out.
    TSolid* Solid(int32_t Left, int32_t Top)
    {
        auto* s = new TSolid;
        s->SetBoundsWithPoints({QPoint(6, 6), QPoint(94, 94)});
        Scene->addItem(s);
        s->SetBounds(Left, Top, 100, 100);
        s->CalcConnectionPoints();
        return s;
    }
    std::unique_ptr<TDiagramScene> Scene;
};

}  // namespace kx::test
