/*
 * Checks the global list of sprite batches while batches are created, listed a second time,
 * removed and deleted, and while the device is lost and reset. Both tests start the graphics
 * first, so the list already holds the graphics object's own batch, which has to be the sole entry
 * left once the test's batches are gone.
 */
#include "engine/sprite_batch.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/device_test.h"

namespace {

using testsupport::DeviceTest;

std::vector<SpriteBatch*> Registered() { return GetSpriteRegistry(); }

class SpriteBatchTest : public DeviceTest {};

TEST_F(SpriteBatchTest, RegistryKeepsOrderAndDuplicates) {
    StartGraphics();
    SpriteBatch* own = GetGraphics()->GetSpriteBatch();
    ASSERT_EQ(Registered(), std::vector<SpriteBatch*>{own});

    auto* first = new SpriteBatch();
    auto* second = new SpriteBatch();
    // The constructor adds the new batch at the end by itself.
    EXPECT_EQ(Registered(), (std::vector<SpriteBatch*>{own, first, second}));

    RegisterSpriteBatch(first);
    EXPECT_EQ(Registered(), (std::vector<SpriteBatch*>{own, first, second, first}));
    UnregisterSpriteBatch(first);  // only the first of the two entries goes
    EXPECT_EQ(Registered(), (std::vector<SpriteBatch*>{own, second, first}));

    UnregisterSpriteBatch(nullptr);  // not listed: nothing changes
    EXPECT_EQ(Registered(), (std::vector<SpriteBatch*>{own, second, first}));

    // One entry for first is still listed here, and its destructor has to take it out or the list
    // would keep a dangling pointer.
    delete first;
    delete second;
    EXPECT_EQ(Registered(), std::vector<SpriteBatch*>{own});
    DestroyGraphics();
    EXPECT_TRUE(Registered().empty());
}

TEST_F(SpriteBatchTest, FailedSpriteIsReportedAndStaysRegistered) {
    StartGraphics();
    // Armed after StartGraphics, so the failure meets the new batch's sprite and not the graphics
    // object's.
    control::FailCall("D3DXCreateSprite", 1);
    testing::internal::CaptureStdout();
    auto* batch = new SpriteBatch();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED: D3DXCreateSprite()\n");
    EXPECT_EQ(batch->GetSprite(), nullptr);
    EXPECT_EQ(Registered().back(), batch);

    // Device loss and reset pass over the batch without a sprite.
    OnLostDeviceAll();
    OnResetDeviceAll();
    delete batch;
    EXPECT_EQ(Registered().size(), 1u);
}

}  // namespace
