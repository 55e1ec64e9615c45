// A fixture for the fly camera on the headless platform: the engine started with a stand-in for
// the window and its devices open, and one call of ID3D::FlyCamera with scripted input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/eng.h"
#include "orvex/orvex.h"
#include "platform/inp.h"
#include "scene/d3d.h"
#include "test_support.h"

namespace testing_support {

class FlyCameraFixture : public testing::Test {
protected:
    void SetUp() override {
        platform = UseHeadlessPlatform();
        OrvexStartup();
        // Drawing and loading run on the headless platform, where no context can be made.
        StandInForTheWindow();
        // The window normally starts the devices; there is none here.
        auto* inp = static_cast<TInp*>(Inp.Get());
        ASSERT_TRUE(inp->MouseStartup() && inp->KeyboardStartup());
        d3d = static_cast<TD3D*>(D3D.Get());
    }
    void TearDown() override { OrvexShutdown(); }

    /// One call with the given mouse motion and keys held.
    void Step(int32_t dx, int32_t dy, std::vector<uint8_t> keys = {}) {
        platform->PostMotion(dx, dy);
        platform->PostKeysHeld(keys);
        platform->DispatchAll();
        D3D->FlyCamera();
    }

    TempDir dir;
    os::HeadlessPlatform* platform = nullptr;
    TD3D* d3d = nullptr;
};

} // namespace testing_support
