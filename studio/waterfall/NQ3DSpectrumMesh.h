// The drawing side of the BS mix model's wave mesh: the grid size, the normal
// and texture-coordinate arrays of the surface drawn last, the mesh reset with
// its ten start shapes, the GL set-up of the scene and the draw-mode state.
// Normal builders read a snapshot of the surface taken under
// NQ3DSpectrum::surfacesMutex(), so evaluations on other threads may keep
// writing the model. Everything else runs on the thread that draws the view.
#pragma once

#include "studio/analysis/NQ3DSpectrum.h"
#include "studio/glkit/MeshNormals.h"

#include <GL/gl.h>

#include <map>
#include <memory>

namespace studio {

// Points per side (16, 32, 42 or 64).
extern int grid;
extern int drawFaceNorms;
extern int antialias;
extern int envMap;
extern int waving;
extern int editing;
extern float dt;
extern GLuint texId1, texId2;
// The reset shape used last (and by a reset with shape 0); 7 at load.
extern int resetnMode;
// Position of light 0, (0, 0, 1, 1) at load; other scenes write it too.
extern float lightPosition[4];

// The fixed-size edition over positAX.
extern MeshFaceNormals faceNormsAX;
extern MeshFaceNormalSegments faceNormSegsAX;
extern MeshVertexNormals vertNormsAX;

class NQ3DSpectrumMesh {
public:
    static NQ3DSpectrumMesh& shared();

    // The heights of surface s: 0..9 the display grids, 10..19 the switch
    // surfaces, 20 and above the flat base grid. False (and nothing copied)
    // for a negative number.
    static bool surfaceSnapshot(int s, MeshHeights& out);

    // Normals of surface s (a negative s computes nothing).
    void getFaceNorms(int s);
    void getVertNorms();
    // getFaceNorms(s) then getVertNorms(), reusing the normals last built
    // for surface s while its heights and the grid size are unchanged (the
    // arrays end up the same as when they are built again).
    void getNorms(int s);
    void getFaceNormSegs(int s);
    void drawFaceNormals() const;
    void getTexCoords();

    void setSizen(int n);
    void gon();
    void reverse();
    void resetn(int shape);
    void setMain(int n);
    // The scene's GL set-up, once per context of the BS mix view. It empties
    // the sprite table, unless images just loaded for this window must stay.
    void mainNewave(bool keepImages = false);

    MeshFaceNormals faceNorms{};
    MeshFaceNormalSegments faceNormSegs{};
    MeshVertexNormals vertNorms{};
    MeshTexCoords texCoords{};
    // Heights of the surface whose normals were built last.
    MeshHeights heights{};

    NQ3DSpectrumMesh(const NQ3DSpectrumMesh&) = delete;
    NQ3DSpectrumMesh& operator=(const NQ3DSpectrumMesh&) = delete;

private:
    NQ3DSpectrumMesh() = default;
    struct SurfaceNorms;
    std::map<int, std::unique_ptr<SurfaceNorms>> builtNorms_;
};

// Height of start shape `shape` (1..10) at (i, j) of a g-sized mesh; other
// shapes keep `current`.
float resetShapeHeight(int shape, int i, int j, int g, float current);

void setOther(int option);
void setSpeedn(int n);
void stopn();
void edit();
// Shading and lighting of draw mode m: 0, 1 flat unlit; 2 flat lit; 3, 4
// smooth lit; other m nothing.
void setDisplayn(int m);

void getFaceNormsAX();
void getVertNormsAX();
void getFaceNormSegsAX();
void drawFaceNormalsAX();

} // namespace studio
