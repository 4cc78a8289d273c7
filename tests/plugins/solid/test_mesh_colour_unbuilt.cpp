// Before anything builds the colour tables they are zero: each colouring
// gives a black material. Other tests in the process may have built them, so
// the test clears the ramps and blend tables it reads and puts them back.
#include "plugins/solid/MeshColour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class UnbuiltTables {
public:
    UnbuiltTables()
    {
        for (int k = 0; k < 6; ++k)
            for (auto [at, size] : tables(k)) {
                saved_.emplace_back(static_cast<const char*>(at), static_cast<const char*>(at) + size);
                std::memset(at, 0, size);
            }
    }
    ~UnbuiltTables()
    {
        size_t i = 0;
        for (int k = 0; k < 6; ++k)
            for (auto [at, size] : tables(k))
                std::memcpy(at, saved_[i++].data(), size);
    }

private:
    static std::vector<std::pair<void*, size_t>> tables(int k)
    {
        return {{velmsolid::rampDiffuse(k), sizeof(velmsolid::Ramp)},
                {velmsolid::rampAmbient(k), sizeof(velmsolid::Ramp)},
                {velmsolid::blendTable(k), sizeof(velmsolid::BlendTable)}};
    }
    std::vector<std::vector<char>> saved_;
};

} // namespace

TEST(ColouringUnbuilt, EveryVertexGetsABlackMaterial)
{
    const UnbuiltTables unbuilt;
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
