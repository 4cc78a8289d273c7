/*
 * Holds the four colour map instances and gives each a set of free functions that forward to it.
 * The instances share no arrays, so rebuilding or resetting one leaves the others as they were.
 * Callers must build an edition through its own functions before its lookups return palette
 * colours.
 */
#include "studio/glkit/ColourMapEditions.h"

namespace studio {

namespace {

// Zero (black, alpha 0) until an edition is set up.
constinit ColourMap gX(colourPalettesX, ColourMap::Calls::DiffuseOnly);
// constinit makes the compiler reject any start-up code here, so the maps are usable from other
// static initialisers whatever their order.
constinit ColourMap gXZ(colourPalettesXZ, ColourMap::Calls::DiffuseOnly);
constinit ColourMap gN(colourPalettesN, ColourMap::Calls::DiffuseAmbient);
// Same palettes as gN but separate working arrays and copies; only this one also issues glColor3f
// before the material calls.
constinit ColourMap gNb(colourPalettesN, ColourMap::Calls::ColourThenMaterial);

} // namespace

ColourMap& colourMapX() { return gX; }
ColourMap& colourMapXZ() { return gXZ; }
ColourMap& colourMapN() { return gN; }
ColourMap& colourMapNb() { return gNb; }

// Defines the eight forwarding functions of one edition. The names are passed one by one because
// they follow no common suffix: gXZ pairs resetColorXZZ with resetBColorXZ.
#define VELM_COLOUR_EDITION(MAP, SET, TEX, CTEX, CBTEX, RESET, RESETB, REINIT, REINITB) \
    void SET() { MAP.setColor(); }                                                       \
    void TEX(int level) { MAP.texture(level); }                                          \
    void CTEX(int level, int map) { MAP.rampTexture(level, map); }                       \
    void CBTEX(int level, int amplitude, int map) { MAP.blendTexture(level, amplitude, map); } \
    void RESET(int n) { MAP.resetColor(n); }                                             \
    void RESETB(int n) { MAP.resetBColor(n); }                                           \
    void REINIT() { MAP.reInitColor(); }                                                 \
    void REINITB() { MAP.reInitBColor(); }

VELM_COLOUR_EDITION(gX, setColorX, sirel_textureNX, sirel_CtextureNX, sirel_CBtextureNX,
                    resetColorX, resetBColorX, reInitColorX, reInitBColorX)
VELM_COLOUR_EDITION(gXZ, setColorXZ, sirel_textureNXZ, sirel_CtextureNXZ, sirel_CBtextureNXZ,
                    resetColorXZZ, resetBColorXZ, reInitColorXZZ, reInitBColorXZ)
VELM_COLOUR_EDITION(gN, setColorXN, sirel_textureNXN, sirel_CtextureNXN, sirel_CBtextureNXN,
                    resetColorXZN, resetBColorXN, reInitColorXZN, reInitBColorXN)
VELM_COLOUR_EDITION(gNb, setColorXNb, sirel_textureNXNb, sirel_CtextureNXNb, sirel_CBtextureNXNb,
                    resetColorXZNb, resetBColorXNb, reInitColorXZNb, reInitBColorXNb)

#undef VELM_COLOUR_EDITION

} // namespace studio
