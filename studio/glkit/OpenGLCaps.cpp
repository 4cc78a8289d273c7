/*
 * Records what each screen and the OpenGL context offer, renders the records as text panels and
 * tells when they no longer match the screens. fillOpenGLCaps builds one record per screen;
 * initCapsTexture turns such an array into textures at the same indices in capsTextures, and
 * drawCaps picks one by renderer. HaveOpenGLCapsChanged compares an earlier array with a fresh
 * screen list. The label table serves twice: as panel text and as the source of the extension
 * names and versions that are tested. After new records, initCapsTexture has to run again before
 * drawCaps, or the panels show the old ones.
 */
#include "studio/glkit/OpenGLCaps.h"

#include <bit>

#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QHash>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QScreen>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <optional>

#ifndef GLX_RENDERER_DEVICE_ID_MESA
// The guard tests the first name only, so a header that defines it is expected to define the other
// two as well.
#define GLX_RENDERER_DEVICE_ID_MESA 0x8184
#define GLX_RENDERER_ACCELERATED_MESA 0x8186
#define GLX_RENDERER_VIDEO_MEMORY_MESA 0x8187
#endif

namespace studio {

// The position in this table is the index into a record's features, so entries must keep their
// places; the null entry holds a slot that is neither detected nor shown. The wording is also
// input: featureOffered searches it for GL_ names and for "OpenGL x.y+", so editing a label can
// change what is detected.
const char* const kOpenGLCapsLabels[kOpenGLCapsFlags] = {
    "Specular Vector (GL_APPLE_specular_vector)",
    "Transform Hint (GL_APPLE_transform_hint)",
    "Packed Pixels (GL_APPLE_packed_pixels or OpenGL 1.2+)",
    "Client Storage (GL_APPLE_client_storage)",
    "YCbCr Textures (GL_APPLE_ycbcr_422)",
    "Texture Range (AGP Texturing) (GL_APPLE_texture_range)",
    "Fence (GL_APPLE_fence)",
    "Vertex Array Range (GL_APPLE_vertex_array_range)",
    "Vertex Array Object (GL_APPLE_vertex_array_object)",
    "Element Array (GL_APPLE_element_array)",
    "Vertex Program Evaluators (GL_APPLE_vertex_program_evaluators)",
    "Floating Point Pixels (GL_APPLE_vertex_program_evaluators)",
    "Flush Renderer (GL_APPLE_flush_render)",
    "Pixel Buffers (GL_APPLE_pixel_buffer)",
    "Imaging Subset (GL_ARB_imaging)",
    "Transpose Matrix (GL_ARB_transpose_matrix or OpenGL 1.3+)",
    "Multitexture (GL_ARB_multitexture or OpenGL 1.3+)",
    "Texture Env Add (GL_ARB_texture_env_add, GL_EXT_texture_env_add or OpenGL 1.3+)",
    "Texture Env Combine (GL_ARB_texture_env_combine or OpenGL 1.3+)",
    "Texture Env Dot3 (GL_ARB_texture_env_dot3 or OpenGL 1.3+)",
    "Texture Env Crossbar (GL_ARB_texture_env_crossbar or OpenGL 1.4+)",
    "Texture Env Cube Map (GL_ARB_texture_cube_map or OpenGL 1.4+)",
    "Texture Compression (GL_ARB_texture_compression or OpenGL 1.3+)",
    "Multisample (Anti-aliasing) (GL_ARB_multisample or OpenGL 1.3+)",
    "Texture Border Clamp (GL_ARB_texture_border_clamp or OpenGL 1.3+)",
    "Point Parameters (GL_ARB_point_parameters or OpenGL 1.4+)",
    "Vertex Program (GL_ARB_vertex_program)",
    "Fragment Program (GL_ARB_fragment_program)",
    "Texture Mirrored Repeat (GL_ARB_texture_mirrored_repeat or OpenGL 1.4+)",
    "Depth Texture (GL_ARB_depth_texture or OpenGL 1.4+)",
    "Shadow Support (GL_ARB_shadow or OpenGL 1.4+)",
    "Shadow Ambient (GL_ARB_shadow_ambient)",
    "Vertex Blend (GL_ARB_vertex_blend)",
    "Window Position (GL_ARB_window_pos or OpenGL 1.4+)",
    "3D Texturing (GL_EXT_texture3D or OpenGL 1.2+)",
    "Clip Volume Hint (GL_EXT_clip_volume_hint)",
    "Rescale Normal (GL_EXT_rescale_normal or OpenGL 1.2+)",
    "Blend Color (GL_EXT_blend_color or GL_ARB_imaging)",
    "Blend Min/Max (GL_EXT_blend_minmax or GL_ARB_imaging)",
    "Blend Subtract (GL_EXT_blend_subtract or GL_ARB_imaging)",
    "Compiled Vertex Array (GL_EXT_compiled_vertex_array)",
    "Texture Level Of Detail Bias (GL_EXT_texture_lod_bias or OpenGL 1.4+)",
    "ABGR Texture Support (GL_EXT_abgr)",
    "BGRA Texture Support (GL_EXT_bgra or OpenGL 1.2+)",
    "Anisotropic Texture Filtering (GL_EXT_texture_filter_anisotropic)",
    "Paletted Textures (GL_EXT_paletted_texture)",
    "Shared Texture Palette (GL_EXT_shared_texture_palette)",
    "Secondary Color (GL_EXT_secondary_color or OpenGL 1.4+)",
    "Texture Compression S3TC (GL_EXT_texture_compression_s3tc)",
    "Texture Rectangle (GL_EXT_texture_rectangle)",
    "Fog Coordinate (GL_EXT_fog_coord)",
    "Draw Range Elements (GL_EXT_draw_range_elements)",
    "Stencil Wrap (GL_EXT_stencil_wrap or OpenGL 1.4+)",
    "Separate Blend Function (GL_EXT_blend_func_separate or OpenGL 1.4+)",
    "Multi-Draw Arrays (GL_EXT_multi_draw_arrays or OpenGL 1.4+)",
    "Shadow Function (GL_EXT_shadow_funcs)",
    "2-Sided Stencil (GL_EXT_stencil_two_side)",
    "Color Subtable ( GL_EXT_color_subtable or GL_ARB_imaging)",
    "Convolution ( GL_EXT_convolution or GL_ARB_imaging)",
    "Histogram ( GL_EXT_histogram or GL_ARB_imaging)",
    "Color Table ( GL_SGI_color_table or GL_ARB_imaging)",
    "Color Matrix ( GL_SGI_color_matrix or GL_ARB_imaging)",
    "Texture Edge Clamp (GL_SGIS_texture_edge_clamp or OpenGL 1.2+)",
    nullptr,
    "Texture Level Of Detail (GL_SGIS_texture_lod or OpenGL 1.2+)",
    "Point Culling (GL_ATI_point_cull_mode)",
    "Texture Mirror Once (GL_ATI_texture_mirror_once)",
    "PN Triangles (GL_ATI_pn_triangles or GL_ATIX_pn_triangles)",
    "Text Fragment Shader (GL_ATI_text_fragment_shader)",
    "Separate Blend Equations (GL_ATI_blend_equation_separate)",
    "Blend Weighted Min/Max (GL_ATI_blend_weighted_minmax)",
    "Texture Env Combine 3 (GL_ATI_texture_env_combine3)",
    "Separate Stencil (GL_ATI_separate_stencil)",
    "Reverse 4 Byte Array Components (GL_ATI_array_rev_comps_in_4_bytes)",
    "Point Sprites (GL_NV_point_sprite)",
    "Register Combiners (GL_NV_register_combiners)",
    "Register Combiners 2 (GL_NV_register_combiners2)",
    "Texture Env Combine 4 (GL_NV_texture_env_combine4)",
    "Blend Square (GL_NV_blend_square or OpenGL 1.4+)",
    "Eye Radial Fog Distance (GL_NV_fog_distance)",
    "Multi-Sample Filter Hint (GL_NV_multisample_filter_hint)",
    "TexGen Reflection (GL_NV_texgen_reflection)",
    "Texture Shader (GL_NV_texture_shader)",
    "Texture Shader 2 (GL_NV_texture_shader2)",
    "Texture Shader 3 (GL_NV_texture_shader3)",
    "Depth Clamp (GL_NV_depth_clamp)",
    "Light Max Exponent (GL_NV_light_max_exponent)",
    "Convolution Border Modes (GL_HP_convolution_border_modes or GL_ARB_imaging)",
    "Raster Position Clipping (GL_IBM_rasterpos_clip)",
};

// Entry i is the panel of records[i] from the last initCapsTexture call.
std::vector<std::unique_ptr<StringTexture>> capsTextures;

namespace {

// videoMemory is in bytes, capped at INT32_MAX, while the GLX query answers in megabytes.
struct RendererInfo {
    bool accelerated = false;
    std::int32_t id = 0;
    std::int32_t videoMemory = 0;
};

// The current GLX context's renderer, when GLX_MESA_query_renderer answers.
std::optional<RendererInfo> queryRenderer()
{
    using Query = Bool (*)(int, unsigned int*);
    // The function pointer is looked up once, on the first call, and kept for the life of the
    // process.
    static const auto query = reinterpret_cast<Query>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    // The query concerns the current context, so without one there is nothing to ask.
    if (!query || !glXGetCurrentContext())
        return std::nullopt;
    unsigned int accelerated = 0, device = 0, megabytes = 0;
    // All three answers are needed; one failure discards the rest, so a caller does not see a
    // half-filled result.
    if (!query(GLX_RENDERER_ACCELERATED_MESA, &accelerated) ||
        !query(GLX_RENDERER_DEVICE_ID_MESA, &device) ||
        !query(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes))
        return std::nullopt;
    // Widened to 64 bits before multiplying, then capped: 4096 MB is 4294967296 bytes and is
    // stored as 2147483647, while 1024 MB fits as 1073741824.
    const long long bytes = static_cast<long long>(megabytes) * 1048576LL;
    return RendererInfo{accelerated == 1, static_cast<std::int32_t>(device),
                        static_cast<std::int32_t>(std::min<long long>(bytes, INT32_MAX))};
}

// Renderer 0 of the X screen that carries the display of `mask`, when
// GLX_MESA_query_renderer answers: each record's own display, whatever
// context is current. Screens of one X screen (RandR outputs) share it.
std::optional<RendererInfo> queryDisplayRenderer(std::uint32_t mask)
{
    using Query = Bool (*)(Display*, int, int, int, unsigned int*);
    static const auto query = reinterpret_cast<Query>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
    // The X11 interface is null when Qt runs on another platform such as Wayland; the function
    // then returns no result and HaveOpenGLCapsChanged leaves the renderer out of its comparison.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* dpy = x11 ? x11->display() : nullptr;
    if (!query || !dpy)
        return std::nullopt;
    // The lowest set bit is taken as the X screen number. Mask 4 gives bit 2, which is used if the
    // display has at least three X screens; otherwise, as for mask 0, the default screen is asked.
    const int bit = mask != 0 ? std::countr_zero(mask) : -1;
    const int screen = bit >= 0 && bit < ScreenCount(dpy) ? bit : DefaultScreen(dpy);
    unsigned int accelerated = 0, device = 0, megabytes = 0;
    if (!query(dpy, screen, 0, GLX_RENDERER_ACCELERATED_MESA, &accelerated) ||
        !query(dpy, screen, 0, GLX_RENDERER_DEVICE_ID_MESA, &device) ||
        !query(dpy, screen, 0, GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes))
        return std::nullopt;
    // Converted and capped exactly as in queryRenderer, so the two videoMemory values can be
    // compared directly.
    const long long bytes = static_cast<long long>(megabytes) * 1048576LL;
    return RendererInfo{accelerated == 1, static_cast<std::int32_t>(device),
                        static_cast<std::int32_t>(std::min<long long>(bytes, INT32_MAX))};
}

std::uint32_t screenID(const QScreen* s)
{
    // The id comes from the screen's name alone, cut to 32 bits, so it does not depend on the
    // screen's place in the list.
    return static_cast<std::uint32_t>(qHash(s->name()));
}

// A snapshot of one screen in the form the records use; it is the common source for filling
// records and for checking them.
struct LiveScreen {
    std::uint32_t id, mask;
    QRect bounds;
    std::int16_t depth, refresh;
};

std::vector<LiveScreen> liveScreens()
{
    std::vector<LiveScreen> out;
    // Without an application object there are no screens to list, and the result is empty.
    if (!QGuiApplication::instance())
        return out;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The mask has one bit per screen in 32 bits, so the list stops there; shifting 1u by 32 would
    // be undefined.
    for (int i = 0; i < screens.size() && i < 32; ++i) {
        const QScreen* s = screens[i];
        // The position in Qt's list sets the mask bit, so the third screen has mask 4. The refresh
        // rate is rounded to the nearest whole number: 59.94 becomes 60.
        out.push_back({screenID(s), 1u << i, s->geometry(), static_cast<std::int16_t>(s->depth()),
                       static_cast<std::int16_t>(static_cast<int>(s->refreshRate() + 0.5))});
    }
    return out;
}

// A flag is set when the context offers one of the extensions its label names,
// or the OpenGL version it names.
bool featureOffered(const char* label, QOpenGLContext* ctx, int major, int minor)
{
    // Both patterns are static, so they are compiled once and not for every label of every screen.
    static const QRegularExpression extension(QStringLiteral("GL_[A-Za-z0-9_]+"));
    static const QRegularExpression version(QStringLiteral("OpenGL (\\d)\\.(\\d)\\+"));
    const QString text = QString::fromLatin1(label);
    // One offered extension is enough; the version is looked at only when none of the named ones
    // is present.
    for (auto it = extension.globalMatch(text); it.hasNext();)
        if (ctx->hasExtension(it.next().captured(0).toLatin1()))
            return true;
    const QRegularExpressionMatch v = version.match(text);
    if (v.hasMatch()) {
        const int vmaj = v.captured(1).toInt(), vmin = v.captured(2).toInt();
        // For "OpenGL 1.3+", a 2.1 context passes on the major number, 1.4 passes on the minor
        // number and 1.2 fails. The pattern reads a single digit on each side of the dot.
        return major > vmaj || (major == vmaj && minor >= vmin);
    }
    return false;
}

} // namespace

// Rebuilds the panels from scratch, one per record in the same order, which drawCaps relies on
// when it uses a record's index to find its texture.
void initCapsTexture(const OpenGLCapsRecord* records, std::uint32_t count)
{
    // Cleared before the null test, so calling with null records removes the old panels.
    capsTextures.clear();
    if (!records)
        return;
    capsTextures.reserve(count);
    TextAttributes title{QStringLiteral("Helvetica"), 12, true, QColor(Qt::white)};
    TextAttributes heading{QStringLiteral("Helvetica"), 9, true, QColor(Qt::white)};
    TextAttributes body{QStringLiteral("Helvetica"), 9, false, QColor(Qt::white)};
    for (std::uint32_t i = 0; i < count; ++i) {
        const OpenGLCapsRecord& r = records[i];
        AttributedString text(QStringLiteral("OpenGL Capabilities:"), title);
        // Both amounts are bytes in the record and are divided by 1048576 for display. For records
        // from fillOpenGLCaps they are equal, because the total is also stored as textureMemory.
        text.append(QString::asprintf("\n  Max VRAM- %ld MB (%ld MB free)", static_cast<long>(r.videoMemory / 1048576),
                                      static_cast<long>(r.textureMemory / 1048576)),
                    body);
        text.append(QString::asprintf("\n  Max Texture Size- 1D/2D: %ld, 3D: %ld, Cube: %ld, Rect: %ld (%ld texture units)",
                                      static_cast<long>(r.maxTextureSize), static_cast<long>(r.max3DTextureSize),
                                      static_cast<long>(r.maxCubeMapTextureSize),
                                      static_cast<long>(r.maxRectTextureSize), static_cast<long>(r.textureUnits)),
                    body);
        text.append(QStringLiteral("\n Features:"), heading);
        // Only features that are set add a line, so the panel's length varies with the renderer.
        // The label test keeps the null slot out even if a caller's record has that flag set.
        for (int f = 0; f < kOpenGLCapsFlags; ++f)
            if (r.features[f] && kOpenGLCapsLabels[f])
                text.append(QStringLiteral("\n  ") + QString::fromLatin1(kOpenGLCapsLabels[f]), body);
        capsTextures.push_back(std::make_unique<StringTexture>(text, QColor::fromRgbF(1, 1, 1, 1),
                                                               QColor::fromRgbF(0.4f, 0.4f, 0.0f, 0.4f),
                                                               QColor::fromRgbF(0.8f, 0.8f, 0.0f, 0.8f)));
    }
}

// Draws the panel of the first record with this renderer and then stops, even if that record has
// no texture. Records from one fillOpenGLCaps call share one renderer id, so among those the first
// screen's panel is the one drawn.
void drawCaps(const OpenGLCapsRecord* records, std::uint32_t count, std::int32_t rendererID, float viewWidth)
{
    if (!records)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i].rendererID != rendererID)
            continue;
        // The record array may be longer than the list of textures built earlier, so the index is
        // checked before use.
        if (i < capsTextures.size() && capsTextures[i]) {
            StringTexture& t = *capsTextures[i];
            // Right-aligned with a margin of 10: a view 800 wide and a panel 300 wide put the left
            // edge at 490.
            t.drawAtPoint(viewWidth - 10.0f - static_cast<float>(t.frameSize().width()), 10.0f);
        }
        return;
    }
}

// Answers true when in doubt: null records or no application object count as a change. Otherwise
// the cheap screen comparisons run first and the renderer is queried only for a screen that passed
// them.
bool HaveOpenGLCapsChanged(const OpenGLCapsRecord* records, std::uint32_t count)
{
    if (!records)
        return true;
    if (!QGuiApplication::instance())
        return true;
    const std::vector<LiveScreen> live = liveScreens();
    if (live.size() != count)
        return true;
    // Compared index by index, so the same screens in a different order also count as changed,
    // since each mask follows the list position.
    for (std::uint32_t i = 0; i < count; ++i) {
        const LiveScreen& s = live[i];
        const OpenGLCapsRecord& r = records[i];
        if (s.id != r.displayID || s.mask != r.displayMask)
            return true;
        if (s.bounds.width() != r.width || s.bounds.height() != r.height || s.bounds.x() != r.originX ||
            s.bounds.y() != r.originY)
            return true;
        if (s.depth != r.depth || s.refresh != r.refresh)
            return true;
        // A failed query skips the renderer check, as does a display without
        // an accelerated renderer.
        const std::optional<RendererInfo> renderer = queryDisplayRenderer(r.displayMask);
        if (renderer && renderer->accelerated &&
            (renderer->id != r.rendererID || renderer->videoMemory != r.videoMemory))
            return true;
    }
    return false;
}

void CheckOpenGLCaps() {}

// Needs the wanted OpenGL context to be current. Without one, the records still describe the
// screens, but renderer, memory, limits and features keep the record's defaults.
std::vector<OpenGLCapsRecord> fillOpenGLCaps()
{
    std::vector<OpenGLCapsRecord> records;
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    RendererInfo renderer;
    bool haveRenderer = false;
    if (ctx) {
        // Asked once before the loop: every record gets the renderer of the current context,
        // whichever screen it describes.
        if (const std::optional<RendererInfo> found = queryRenderer()) {
            renderer = *found;
            haveRenderer = true;
        }
    }
    for (const LiveScreen& s : liveScreens()) {
        OpenGLCapsRecord r;
        r.displayID = s.id;
        r.displayMask = s.mask;
        r.width = s.bounds.width();
        r.height = s.bounds.height();
        r.originX = s.bounds.x();
        r.originY = s.bounds.y();
        r.depth = s.depth;
        r.refresh = s.refresh;
        if (haveRenderer) {
            r.rendererID = renderer.id;
            r.videoMemory = renderer.videoMemory;
            // No free-memory query on every driver: the whole is shown.
            r.textureMemory = renderer.videoMemory;
        }
        // These limits and features belong to the context, so they come out the same for each
        // screen.
        if (ctx) {
            GLint v = 0;
            glGetIntegerv(GL_MAX_TEXTURE_UNITS, &v);
            r.textureUnits = v;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
            r.maxTextureSize = v;
            glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &v);
            r.max3DTextureSize = v;
            glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &v);
            r.maxCubeMapTextureSize = v;
            glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &v);
            r.maxRectTextureSize = v;
            const QSurfaceFormat f = ctx->format();
            // The null label is tested first, because featureOffered would otherwise parse a null
            // string; that slot is simply false.
            for (int i = 0; i < kOpenGLCapsFlags; ++i)
                r.features[i] = kOpenGLCapsLabels[i] &&
                                featureOffered(kOpenGLCapsLabels[i], ctx, f.majorVersion(), f.minorVersion());
        }
        records.push_back(r);
    }
    return records;
}

} // namespace studio
