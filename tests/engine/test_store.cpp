/*
 * Checks that sample buffers 0 to 4 have a writable entry at index kStoreSamples, and that looking
 * up a number outside them gives a null pointer.
 */
#include "engine/EngineStore.h"

#include <gtest/gtest.h>

TEST(EngineStore, BuffersByNumberHoldTheSpareEntry)
{
    for (int n = 0; n <= 4; ++n) {
        ASSERT_NE(engine::recBuffer(n), nullptr);
        engine::recBuffer(n)[engine::kStoreSamples] = n + 1; // the packet decoder's last position
        EXPECT_EQ(engine::recBuffer(n)[engine::kStoreSamples], n + 1);
    }
    EXPECT_EQ(engine::recBuffer(5), nullptr);
    EXPECT_EQ(engine::recBuffer(-1), nullptr);
    EXPECT_EQ(engine::recBufferMirror(5), nullptr);
}
