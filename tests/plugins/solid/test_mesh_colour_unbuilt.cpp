// A program of its own: nothing here builds the colour tables.
#include "plugins/solid/MeshColour.h"

#include <gtest/gtest.h>

TEST(ColouringUnbuilt, EveryVertexGetsABlackMaterial)
{
    for (int map = 0; map < 6; ++map) {
        const velmsolid::VertexColour p = velmsolid::powerColouring(100, map);
        const velmsolid::VertexColour f = velmsolid::frequencyColouring(100, 50, map);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p.diffuse[k], 0.0f);
            EXPECT_EQ(p.ambient[k], 0.0f);
            EXPECT_EQ(f.diffuse[k], 0.0f);
        }
    }
}
