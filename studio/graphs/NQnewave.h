// The cubic tunnel's wave mesh: one square spring mesh (the shared core in
// studio/glkit/WaveMesh.h) with shapes 1..10, four live sizes, three time
// steps, five draw modes, and the tunnel frame that shows the mesh as the
// four walls of a square tunnel seen from inside. One instance for the
// process; everything runs on the main thread between or inside frames.
#pragma once

#include "studio/glkit/MeshNormals.h"

namespace studio {

// Live grid size: 17 at load, 15 after the GL set-up, then 15, 31, 42 or 63.
extern int gridd;
extern float dtd;
extern float aspectd;
extern float zNeard, zFard;
extern float lightPositiond[4];
// Non-zero: each wall gets the next image or colour map.
extern int imagePositionN;
// The image sprite the frame rendered last.
extern int ImageNXZ;

class NQnewave {
public:
    static NQnewave& sharedNQnewave();

    // GL set-up in the current context: sprite kit state, depth, culling,
    // light, the N colour map; then size 15, time step 0.008, textured, flat.
    void mainNewaved();

    void setdSized(int s);   // 0..3: 15, 31, 42, 63; others keep the size
    void setSpeeddn(int s);  // 0..2: 0.001, 0.004, 0.008; others keep it
    void resetdn(int shape); // stops and lays out a shape (0: the current one)
    void godn() { wavingd = 1; }
    void stopdn() { wavingd = 0; }
    void reversed();
    void wavedn();

    void setDisplayd(int mode);
    void setOtherd(int option);

    void getTexCoordsd();
    void getFaceNormsd();
    void getVertNormsd();
    void getFaceNormSegsd();

    void drawWireframed() const;
    void drawHiddenLined() const;
    void drawFlatShadedd() const;
    void drawSmoothShadedd(int textureMode, float PColor, float FColor) const;
    void drawTexturedd() const;
    void drawFaceNormalsd() const;

    // One frame of the tunnel (see the .cpp); returns the image index.
    int displayUndn(float sphi, float sthet, float Xposi, float Yposi, float sdept, int DX, int DY, int drawS,
                    int displayUnn, int texture, int RunTexture, int RunbyBrainsw, int Env, int EnvMode, int ImageNX,
                    int maxImageNX, float PColor, float FColor, float Color_Map, float Dynamic_Texture);

    MeshHeights forced{};
    MeshHeights velocd{};
    MeshHeights positd{};
    MeshVertexNormals vertNormsd{};
    MeshFaceNormals faceNormsd{};
    MeshFaceNormalSegments faceNormSegsd{};
    MeshTexCoords texCoordsd{};
    int resetdnModed = 0;
    int wavingd = 0;
    int drawFaceNormsd = 0;

    NQnewave(const NQnewave&) = delete;
    NQnewave& operator=(const NQnewave&) = delete;

private:
    NQnewave() = default;
    void drawWall(int displayUnn, int texture, float PColor, float FColor);
};

void myReshapeXdn(int width, int height);

} // namespace studio
