// The spring-mesh brain surface: a square height grid whose vertices are tied
// to their eight neighbours by springs, with reset shapes, texture coordinates
// and normals. velmsolid's patch owns three meshes (A, B, C); velmimage's
// image provider owns one.
#pragma once

namespace velmsolid {

inline constexpr int kMaxGrid = 64;

// Grid size (16, 32, 42 or 64) and spring time step, process-wide per bundle.
// Written and read on the host's render thread only.
extern int griddb;
extern float dtdb;

struct SpringMesh {
    float forcedb[kMaxGrid][kMaxGrid];
    float velocdb[kMaxGrid][kMaxGrid];
    float positdb[kMaxGrid][kMaxGrid];
    float posit0b[kMaxGrid][kMaxGrid];
    float vertNormsdb[kMaxGrid][kMaxGrid][3];
    float faceNormsdb[2][kMaxGrid][kMaxGrid][3];
    float faceNormSegsdb[2][2][kMaxGrid][kMaxGrid][3];
    float texCoordsdb[kMaxGrid][kMaxGrid][2];
};

// Normals of one mesh over the current griddb.
void getFaceNormsdb(SpringMesh& m);
void getVertNormsdb(SpringMesh& m);
void getFaceNormSegsdb(SpringMesh& m);

// Height of reset shape `shape` (velmsolid numbering 0..9) at (i, j) on a
// g-sized grid; `current` is returned for a shape outside the table.
float shapeHeight(int shape, int i, int j, int g, float current);

// The meshes of one owner and the state they share. The image edition numbers
// its reset shapes 1..10 and keeps the stored shape for 0; the solid edition
// numbers them 0..9 and stores every argument.
class MeshSurface {
public:
    enum class Edition { Image, Solid };

    MeshSurface(Edition edition, int meshCount);
    MeshSurface(const MeshSurface&) = delete;
    MeshSurface& operator=(const MeshSurface&) = delete;
    ~MeshSurface();

    Edition edition() const { return edition_; }
    int meshCount() const { return meshCount_; }
    SpringMesh& mesh(int n) { return *meshes_[n]; }
    const SpringMesh& mesh(int n) const { return *meshes_[n]; }

    void setdSizedb(int index);
    void setSpeeddnb(int index);
    void getTexCoordsdb();
    void resetdnb(int shape);
    void godnb() { wavingdb = 1; }
    void stopdnb() { wavingdb = 0; }
    void reversedb();
    void getforcedb();
    void getvelocditydb();
    void getpositdiondb();
    void springStep();
    // Zeroes force, velocity and height of every mesh over griddb x griddb.
    void clearMeshes();

    int wavingdb = 0;
    int drawFaceNormsdb = 0;
    int antialiasdb = 0;
    int envMapddb = 0;
    int displayModedb = 0;
    int resetdnModedb = 0;

private:
    Edition edition_;
    int meshCount_;
    SpringMesh* meshes_[3] = {nullptr, nullptr, nullptr};
};

} // namespace velmsolid
