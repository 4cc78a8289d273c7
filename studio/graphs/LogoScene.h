// The logo scene: seven extruded, lit parts (a swoosh and the letters O, p,
// e, n, G, L) that start scattered with random spins and fly into place while
// the logo turns twice about its vertical axis. Plain functions over
// process-wide state, called with the logo view's GL context current.
#pragma once

namespace studio {

// ---- animation state ----
extern float progressa; // 1 scattered .. 0 assembled (1.0 at load)
extern float speeda;    // step per frame (0.0 at load)
extern float TRANS[7][3];
extern float ROTAXIS[7][3];
extern float ROT[7];

// ---- meshes: rings x 8 points, positions and vertex normals ----
extern float char_O[24][8][3], normal_O[24][8][3];
extern float char_P[16][8][3], normal_P[16][8][3];
extern float char_G[24][8][3], normal_G[24][8][3];
extern float char_El[49][8][3], normal_El[49][8][3];
extern float accSIN[8], accCOS[8];
// Cross-section widths of the swoosh's 49 outline points.
extern float widthEl[49];

// ---- background ----
extern float rgba_colors[4][4];
extern const float* clear_rgba;
extern int wwa, hha;

int mainOpen();
void myinita();
void def_logo();
void def_O();
void def_P();
void def_El();
void def_G();
void randomizea();
void restretOpen();
void myReshapeXa(int width, int height);
void SetCameraa();
void displayUnX();
void do_displaya();
void draw_logo();
void draw_part(int part);
void draw_O();
void draw_P();
void draw_E();
void draw_N();
void draw_G();
void draw_L();
void draw_El();
void sirel_texturea();
void Animatea();

} // namespace studio
