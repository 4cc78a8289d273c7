// The four editions of the colour map, one per kind of scene, each with its
// own arrays: X (the BS mix waterfall), XZ (the 3D waterfall), N (the cubic
// tunnel and underwater scenes) and Nb (a twin of N that also sets the
// current colour). X and XZ have maps 1..5 with the working set as map 0; N
// and Nb have maps 0..5.
#pragma once

#include "studio/glkit/ColourMap.h"

namespace studio {

ColourMap& colourMapX();
ColourMap& colourMapXZ();
ColourMap& colourMapN();
ColourMap& colourMapNb();

void setColorX();
void sirel_textureNX(int level);
void sirel_CtextureNX(int level, int map);
void sirel_CBtextureNX(int level, int amplitude, int map);
void resetColorX(int n);
void resetBColorX(int n);
void reInitColorX();
void reInitBColorX();

void setColorXZ();
void sirel_textureNXZ(int level);
void sirel_CtextureNXZ(int level, int map);
void sirel_CBtextureNXZ(int level, int amplitude, int map);
void resetColorXZZ(int n);
void resetBColorXZ(int n);
void reInitColorXZZ();
void reInitBColorXZ();

void setColorXN();
void sirel_textureNXN(int level);
void sirel_CtextureNXN(int level, int map);
void sirel_CBtextureNXN(int level, int amplitude, int map);
void resetColorXZN(int n);
void resetBColorXN(int n);
void reInitColorXZN();
void reInitBColorXN();

void setColorXNb();
void sirel_textureNXNb(int level);
void sirel_CtextureNXNb(int level, int map);
void sirel_CBtextureNXNb(int level, int amplitude, int map);
void resetColorXZNb(int n);
void resetBColorXNb(int n);
void reInitColorXZNb();
void reInitBColorXNb();

} // namespace studio
