/*
 * Builds and draws a logo of seven solid parts, a swoosh and six letters, that fly in from random
 * places and come together. The def_ functions compute rings of eight corners around each outline,
 * and the draw_ functions join those rings into quad strips. One shared number, progressa, runs
 * from 1 (scattered) to 0 (assembled) and scales the part offsets, their spins and the turn of the
 * whole scene. mainOpen must run first, with a current GL context, to fill the random tables, the
 * meshes and the GL state. After that do_displaya draws a frame and Animatea moves progressa on
 * and asks for the next one.
 */
#include "studio/graphs/LogoScene.h"

#include "platform/appkit/GLView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace studio {

float progressa = 1.0f;
// The last step Animatea took off progressa, kept because the next step is computed from it.
float speeda = 0.0f;
// Scattered pose of the parts at progressa 1: offset, spin axis and spin angle in degrees. The
// first index is the part number used by draw_part.
float TRANS[7][3];
float ROTAXIS[7][3];
float ROT[7];

// Indexed by outline point, corner of the cross-section, then x, y, z. P's mesh also serves the e
// and the n.
float char_O[24][8][3], normal_O[24][8][3];
float char_P[16][8][3], normal_P[16][8][3];
float char_G[24][8][3], normal_G[24][8][3];
float char_El[49][8][3], normal_El[49][8][3];
// Sine and cosine in steps of 45 degrees. def_P fills them, and draw_G and draw_L need them, so
// def_P must run before those draw.
float accSIN[8], accCOS[8];
float widthEl[49];

float rgba_colors[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
const float* clear_rgba = rgba_colors[0];
int wwa = 0, hha = 0;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Outline {
    double x, y;
};

// Rings of an outline: the octagonal cross-section of width w_i in the
// outline's plane and depth sin b limited to +-zLimit; then vertex normals.
// Outline indices wrap at `wrap` (the swoosh wraps at 48 of its 49 points).
void buildMesh(const Outline* P, const double* w, int count, int wrap, double zLimit, float (*ring)[8][3],
               float (*normal)[8][3])
{
    // The line from the previous to the next point gives the outline's direction, and (dy, -dx)
    // over its length is the outward side of a counter-clockwise outline. Where both neighbours
    // coincide the side is 0, which avoids a division by zero and collapses the ring in the plane.
    for (int i = 0; i < count; ++i) {
        const Outline& a = P[(i + 1) % wrap];
        const Outline& b = P[(i - 1 + wrap) % wrap];
        const double dx = a.x - b.x, dy = a.y - b.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        const double nx = len > 0 ? dy / len : 0, ny = len > 0 ? -dx / len : 0;
        for (int j = 0; j < 8; ++j) {
            const double bj = j * kPi / 4;
            ring[i][j][0] = static_cast<float>(P[i].x + std::cos(bj) * w[i] * nx);
            ring[i][j][1] = static_cast<float>(P[i].y + std::cos(bj) * w[i] * ny);
            // Depth does not scale with the width. With a limit of 0.6, corners 1, 2 and 3 (sines
            // 0.71, 1, 0.71) all land on 0.6, which gives the letters a flat front.
            ring[i][j][2] = static_cast<float>(std::clamp(std::sin(bj), -zLimit, zLimit));
        }
    }
    // A second pass, because a normal needs the finished rings on both sides of its own.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < 8; ++j) {
            const float* r0 = ring[i][(j + 7) % 8];
            const float* r1 = ring[i][(j + 1) % 8];
            const float* s0 = ring[(i + 1) % wrap][j];
            const float* s1 = ring[(i - 1 + wrap) % wrap][j];
            const float u[3] = {r0[0] - r1[0], r0[1] - r1[1], r0[2] - r1[2]};
            const float v[3] = {s0[0] - s1[0], s0[1] - s1[1], s0[2] - s1[2]};
            // Cross product of the step around the ring and the step along the outline. The order
            // makes it point outwards: at corner 0, u is (0, 0, -1.2) for a limit of 0.6, and the
            // result is 1.2 times (dy, -dx). Lengths vary, so drawing relies on GL_NORMALIZE.
            normal[i][j][0] = u[1] * v[2] - u[2] * v[1];
            normal[i][j][1] = u[2] * v[0] - u[0] * v[2];
            normal[i][j][2] = u[0] * v[1] - u[1] * v[0];
        }
}

// The round letters: radius r, height offset o (doubled on the upper half).
void roundOutline(Outline* P, int n, double rx, double ry, double offset)
{
    // Raising the upper half by a further offset stretches the circle: for the O, y runs from 0.8
    // at the bottom to 9.2 at the top. The test is 1.01 rather than 1 so that rounding cannot lift
    // the two side points, where the sine is 0.
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double s = std::sin(a) + 1;
        P[i].x = rx * std::cos(a);
        P[i].y = ry * s + offset + (s > 1.01 ? offset : 0);
    }
}

void vertex(const float* n, const float* p)
{
    glNormal3fv(n);
    glVertex3fv(p);
}

// One quad strip per ring step j over the outline points listed.
template <class Points>
void tube(float (*ring)[8][3], float (*normal)[8][3], const Points& points)
{
    for (int j = 0; j < 8; ++j) {
        const int k = (j + 1) % 8;
        glBegin(GL_QUAD_STRIP);
        // dy shifts a ring up or down for this drawing alone, so letters can share a mesh and
        // still open or close differently.
        for (auto [i, dy] : points) {
            const float a[3] = {ring[i][k][0], ring[i][k][1] + dy, ring[i][k][2]};
            const float b[3] = {ring[i][j][0], ring[i][j][1] + dy, ring[i][j][2]};
            vertex(normal[i][k], a);
            vertex(normal[i][j], b);
        }
        glEnd();
    }
}

struct Point {
    int i;
    float dy;
};

std::vector<Point> range(int from, int to)
{
    // Both ends are included.
    std::vector<Point> out;
    for (int i = from; i <= to; ++i)
        out.push_back({i, 0.0f});
    return out;
}

// A stem of the p and n: P ring 0 moved by dx, from y0 to y1.
void stem(float dx, float y0, float y1)
{
    // Ring 0 lies at the right side of the P, where the outline runs straight up, so its section
    // is level and can be stretched vertically. It is centred on x 2.15, so a dx of -4.3 puts the
    // stem on the left side. Nine steps return to corner 0 and close the tube.
    glBegin(GL_QUAD_STRIP);
    for (int t = 0; t <= 8; ++t) {
        const int j = t % 8;
        glNormal3fv(normal_P[0][j]);
        glVertex3f(char_P[0][j][0] + dx, y0, char_P[0][j][2]);
        glVertex3f(char_P[0][j][0] + dx, y1, char_P[0][j][2]);
    }
    glEnd();
}

} // namespace

void def_O()
{
    Outline P[24];
    double w[24];
    roundOutline(P, 24, 3.8, 3.8, 0.8);
    std::fill(w, w + 24, 0.6);
    buildMesh(P, w, 24, 24, 0.6, char_O, normal_O);
}

void def_P()
{
    Outline P[16];
    double w[16];
    roundOutline(P, 16, 2.15, 2.1, 0.7);
    std::fill(w, w + 16, 0.5);
    buildMesh(P, w, 16, 16, 0.6, char_P, normal_P);
    for (int j = 0; j < 8; ++j) {
        accCOS[j] = static_cast<float>(std::cos(j * kPi / 4));
        accSIN[j] = static_cast<float>(std::sin(j * kPi / 4));
    }
}

void def_G()
{
    Outline P[24];
    double w[24];
    roundOutline(P, 24, 3.8, 3.8, 0.8);
    // Full width up to point 18, the bottom of the G, then thinner towards the opening: 0.7875 at
    // point 19 and 0.3375 at point 23.
    for (int i = 0; i < 24; ++i)
        w[i] = i > 18 ? 0.9 - 0.1125 * (i - 18) : 0.9;
    buildMesh(P, w, 24, 24, 0.6, char_G, normal_G);
}

void def_El()
{
    Outline P[49];
    double w[49];
    for (int i = 0; i < 49; ++i) {
        // The angle runs from 45 degrees at point 0 to 315 at point 48, so the swoosh is open on
        // the right. Its width swells from 0.4 at the ends to 2.9 at point 24.
        const double a = 2 * kPi * (0.75 * i + 6) / 48;
        P[i].x = 18 * std::cos(a);
        P[i].y = 9.3 * (std::sin(a) + 1);
        w[i] = std::pow(3.5, std::sin(i * kPi / 48)) - 0.6;
        widthEl[i] = static_cast<float>(w[i]);
    }
    buildMesh(P, w, 49, 48, 0.8, char_El, normal_El);
}

void def_logo()
{
    def_O();
    def_P();
    def_El();
    def_G();
}

void randomizea()
{
    // The C library's generator, never seeded: the first flights repeat.
    auto pair = [](int m) {
        // Two statements fix the order of the draws. The difference lies between -(m - 1) and m -
        // 1 and favours values near 0.
        const int a = std::rand() % m;
        const int b = std::rand() % m;
        return static_cast<float>(a - b);
    };
    for (int p = 0; p < 7; ++p) {
        for (float& t : TRANS[p])
            t = pair(100);
        for (float& r : ROTAXIS[p])
            r = pair(100);
        ROT[p] = pair(3600);
    }
}

void restretOpen()
{
    // speeda can stay as it is: at progress 1 even its largest value, 0.01, gives 0.05 - 0.0095,
    // which Animatea cuts to the usual 0.01.
    progressa = 1.0f;
    randomizea();
}

void myinita()
{
    static const float position[4] = {1, 1, 1, 0};
    static const float ambient[4] = {0.3f, 0.3f, 0.3f, 1};
    static const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    // Set with an identity model-view: the light stays fixed to the camera.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColor3f(1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // buildMesh leaves its normals at any length, so GL has to bring them to unit length for the
    // lighting.
    glEnable(GL_NORMALIZE);
    def_logo();
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

int mainOpen()
{
    randomizea();
    myinita();
    return 0;
}

void myReshapeXa(int width, int height)
{
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);
    glLoadIdentity();
    SetCameraa();
}

void SetCameraa()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view volume keeps a 4:3 shape whatever the viewport's proportions.
    glFrustum(-0.1333, 0.1333, -0.1, 0.1, 0.2, 150);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 1.5, 2, 0, 1.5, 0, 0, 1, 0);
    glTranslatef(0, -8, -45);
    // The scene makes two full turns during the flight and stands at angle 0 when progressa
    // reaches 0. The model-view matrix stays current, as draw_logo's translations expect.
    glRotatef(-720 * progressa, 0, 1, 0);
}

void sirel_texturea()
{
    static const float diffuse[4] = {0.425f, 0.57f, 0.664f, 1};
    static const float specular[4] = {0.174f, 0.174f, 0.174f, 1};
    // Sets a material and no texture. Front faces are enough, since back faces are culled.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 35);
}

void draw_El() { tube(char_El, normal_El, range(0, 48)); }

void draw_O()
{
    auto points = range(0, 23);
    // Ring 0 again, to close the loop after ring 23.
    points.push_back({0, 0.0f});
    tube(char_O, normal_O, points);
}

void draw_P()
{
    auto points = range(0, 15);
    points.push_back({0, 0.0f});
    tube(char_P, normal_P, points);
    // The stem reaches down to -1.6, below the bowl's lowest edge at 0.2, as the letter's
    // descender.
    stem(-4.3f, -1.6f, 6.0f);
}

void draw_E()
{
    auto points = range(0, 15);
    // The closing copy of ring 0 sits 0.4 lower than the first one, so the loop ends just under
    // its start and leaves the e open.
    points.push_back({0, -0.4f});
    tube(char_P, normal_P, points);
    glBegin(GL_QUAD_STRIP);
    for (int t = 0; t <= 8; ++t) {
        const int j = t % 8;
        // Ring 12 is the bottom of the bowl, where the outline runs level, so its section can be
        // stretched sideways into the crossbar. Raised by 2.55, the bar is centred on y 3.25.
        const float* r = char_P[12][j];
        glNormal3fv(normal_P[12][j]);
        glVertex3f(-2.0f, r[1] + 2.55f, r[2]);
        glVertex3f(2.0f, r[1] + 2.55f, r[2]);
    }
    glEnd();
}

void draw_N()
{
    // Half the outline makes the arch, and the two stems carry its ends down to 0.2, the same
    // level as the bowl's lower edge.
    tube(char_P, normal_P, range(0, 8));
    stem(-4.3f, 0.2f, 6.0f);
    stem(0.0f, 0.2f, 3.4f);
}

void draw_G()
{
    auto points = range(0, 23);
    // Ring 0 is lifted from y 4.6 to 5.8 and not repeated at the end, which leaves the gap on the
    // right of the G.
    points[0].dy = 1.2f;
    tube(char_G, normal_G, points);
    auto bar = [](auto normalOf, auto first, auto second) {
        glBegin(GL_QUAD_STRIP);
        for (int t = 0; t <= 8; ++t) {
            const int k = t % 8;
            const float s = accSIN[k], c = accCOS[k];
            const auto n = normalOf(s, c);
            const auto a = first(s, c);
            const auto b = second(s, c);
            glNormal3f(n[0], n[1], n[2]);
            glVertex3f(a[0], a[1], a[2]);
            glVertex3f(b[0], b[1], b[2]);
        }
        glEnd();
    };
    using V = std::array<float, 3>;
    // The upright and the crossbar both end on the plane where x equals y, so they meet in a
    // mitred corner near (4, 4).
    bar([](float s, float c) { return V{s, 0, c}; },
        [](float s, float c) { return V{4 + 0.9f * s, 4 + 0.9f * s, 0.9f * c}; },
        [](float s, float c) { return V{4 + 0.9f * s, 0, 0.9f * c}; });
    bar([](float s, float c) { return V{0, s, c}; },
        [](float s, float c) { return V{4 - 0.9f * s, 4 - 0.9f * s, 0.9f * c}; },
        [](float s, float c) { return V{0, 4 - 0.9f * s, 0.9f * c}; });
    // Closes the crossbar's inner end at x 0.
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(-1, 0, 0);
    glVertex3f(0, 4, 0);
    for (int t = 0; t <= 8; ++t) {
        const int k = t % 8;
        glVertex3f(0, 4 + 0.9f * accSIN[k], 0.9f * accCOS[k]);
    }
    glEnd();
}

void draw_L()
{
    glBegin(GL_QUAD_STRIP);
    for (int t = 0; t <= 8; ++t) {
        const int k = t % 8;
        const float s = accSIN[k], c = accCOS[k];
        glNormal3f(s, 0, c);
        glVertex3f(0.9f * s, 9.6f, 0.9f * c);
        // The foot of the upright and the start of the bar share the slanted edge y = x + 0.9, so
        // they join without a gap.
        glVertex3f(0.9f * s, 0.9f * s + 0.9f, 0.9f * c);
    }
    glEnd();
    glBegin(GL_QUAD_STRIP);
    for (int t = 0; t <= 8; ++t) {
        const int k = t % 8;
        const float s = accSIN[k], c = accCOS[k];
        glNormal3f(0, s, c);
        glVertex3f(0.9f * s, 0.9f * s + 0.9f, 0.9f * c);
        glVertex3f(5.6f, 0.9f * s + 0.9f, 0.9f * c);
    }
    glEnd();
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(1, 0, 0);
    glVertex3f(5.6f, 0.9f, 0);
    for (int t = 0; t <= 8; ++t) {
        // Runs the corners backwards (7, 6, ... 0, 7), because this cap faces +x where the G's
        // faces -x; the other order would be culled.
        const int k = (7 - t + 8) % 8;
        glVertex3f(5.6f, 0.9f * accSIN[k] + 0.9f, 0.9f * accCOS[k]);
    }
    glEnd();
}

void draw_part(int part)
{
    glPushMatrix();
    // The spin applies before the offset, so a part turns about its own origin. At progressa 0.5
    // an offset of 40 moves it 20, and at 0 it sits in place. The tables are read before the
    // switch, so part must be 0 to 6 despite the default case.
    glTranslatef(progressa * TRANS[part][0], progressa * TRANS[part][1], progressa * TRANS[part][2]);
    glRotatef(progressa * ROT[part], ROTAXIS[part][0], ROTAXIS[part][1], ROTAXIS[part][2]);
    switch (part) {
    case 0: draw_El(); break;
    case 1: draw_O(); break;
    case 2: draw_P(); break;
    case 3: draw_E(); break;
    case 4: draw_N(); break;
    case 5: draw_G(); break;
    case 6: draw_L(); break;
    default: break;
    }
    glPopMatrix();
}

void draw_logo()
{
    sirel_texturea();
    glEnable(GL_CULL_FACE);
    static const float offsets[7][2] = {{-2.8f, 0}, {-12.0f, 4.3f}, {7.3f, 0}, {5.4f, 0},
                                        {5.4f, 0},  {7.4f, 0},     {6.8f, 0}};
    for (int p = 0; p < 7; ++p) {
        // These shifts add up from part to part: the letters start at x -14.8, -7.5, -2.1, 3.3,
        // 10.7 and 17.5, all at y 4.3. Nothing undoes them here, so SetCameraa must reset the
        // matrix before the next frame.
        glTranslatef(offsets[p][0], offsets[p][1], 0);
        draw_part(p);
    }
}

void displayUnX() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void do_displaya()
{
    // Does not clear the buffers; displayUnX does that, and has to run before this.
    SetCameraa();
    draw_logo();
    // The view presents the frame when its draw returns.
    glFlush();
}

void Animatea()
{
    double p = progressa, v = speeda;
    // From progress 1 the step stays at the 0.01 cap until about 0.39, where 0.05 * p - 0.0095
    // drops below it, and then shrinks with the distance left.
    v = 0.05 * p - 0.95 * v;
    // The least step makes sure the flight ends instead of creeping towards 0 for ever.
    if (p > 0 && v < 0.0003)
        v = 0.0003;
    if (v > 0.01)
        v = 0.01;
    p -= v;
    // An overshoot is set to exactly 0, so the parts rest in their places; with the speed at 0
    // too, later calls change nothing.
    if (p < 0) {
        p = 0;
        v = 0;
    }
    progressa = static_cast<float>(p);
    speeda = static_cast<float>(v);
    platform::appkit::postRedisplay();
}

} // namespace studio
