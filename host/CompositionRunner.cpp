/*
 * Drives a composition frame by frame. build() turns the parsed file into patch instances,
 * connections, toggles and shown images, and initializeGL() makes the context that renderFrame()
 * needs. Each frame then starts new patches, applies due toggles, and for each started patch
 * copies in its connected values before executing it. Drawing is lazy: beginDrawing() sets
 * drawing_ on first need, and the other steps read that flag to decide whether the old picture can
 * stand. Patches may change the GL state, bindings or current context, so calls into them are
 * bracketed by pushState(), resumeContext() and popState().
 */
#include "host/CompositionRunner.h"

#include "host/ValueText.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace platform::qc;

namespace velmhost {

int CompositionRunner::msUntilFrame(long n, qint64 elapsedNs)
{
    // Frame 3 is due at 3 * 1000 / 60 = 50 ms; with 20.5 ms elapsed, 29.5 ms remain and 30 is
    // returned. Rounding up keeps a timer from firing just before the frame is due, and the max
    // turns a late frame into 0 instead of a negative wait.
    const double due = double(n) * 1000.0 / kFrameRate;
    return int(std::max(0.0, std::ceil(due - double(elapsedNs) / 1e6)));
}

CompositionRunner::CompositionRunner() = default;

CompositionRunner::~CompositionRunner()
{
    // Patches, image wrappers and the framebuffer free GL objects: give them
    // their context.
    if (context_ && surface_) context_->makeCurrent(surface_.get());
    // The plug-ins must be stopped while they still exist. stop() does nothing if it already ran.
    // The wrappers then go before the patches whose providers they refer to.
    stop();
    showSources_.clear();
    connections_.clear();
    patches_.clear();
    background_.reset();
    framebuffers_.reset();
    fbo_.reset();
    if (context_) context_->doneCurrent();
}

PatchInstance* CompositionRunner::patch(const QString& id) const
{
    // A linear search in the order the patches were added; with a duplicate id the first one wins.
    // The pointer stays good when patches_ grows, because the vector holds owning pointers and not
    // the instances themselves.
    for (auto& p : patches_)
        if (p->id == id) return p.get();
    return nullptr;
}

// Resolves a reference to a port on the wanted side, input or output. *port is written only on
// success and points into the plug-in's own port list, so callers read the type from it at once
// and keep the PortRef instead. A port that exists on the other side counts as missing, and the
// message lists the keys that would have fitted.
bool CompositionRunner::checkPort(const PortRef& ref, bool input, const QString& where, const Port** port,
                                  QString* error) const
{
    PatchInstance* p = patch(ref.patch);
    if (!p) {
        *error = QStringLiteral("%1: no patch \"%2\"").arg(where, ref.patch);
        return false;
    }
    const Port* found = p->plugIn->port(ref.key);
    if (!found || found->input != input) {
        QStringList keys;
        for (const Port& q : p->plugIn->ports())
            if (q.input == input) keys << q.key;
        *error = QStringLiteral("%1: patch \"%2\" (%3) has no %4 port \"%5\"; its %4 ports are: %6")
                     .arg(where, ref.patch, p->bundle, input ? QStringLiteral("input") : QStringLiteral("output"),
                          ref.key, keys.join(QStringLiteral(", ")));
        return false;
    }
    *port = found;
    return true;
}

void CompositionRunner::addPatch(const QString& id, std::unique_ptr<QCPlugIn> plugIn)
{
    auto p = std::make_unique<PatchInstance>();
    p->id = id;
    p->plugIn = std::move(plugIn);
    // Defaults go in first, so that the inputs build() sets afterwards override them.
    p->plugIn->applyPortDefaults();
    patches_.push_back(std::move(p));
    // The new patch has no place in order_ yet; the next renderFrame() sorts again and then starts
    // it.
    orderDirty_ = true;
}

bool CompositionRunner::connect(const PortRef& from, const PortRef& to, QString* error)
{
    const QString where = QStringLiteral("connection %1 -> %2").arg(from.text(), to.text());
    const Port *out = nullptr, *in = nullptr;
    if (!checkPort(from, false, where, &out, error) || !checkPort(to, true, where, &in, error)) return false;
    // Refuses a pair in which exactly one side is an image, since an image output carries a
    // provider that feedInputs() has to wrap. Other mixed types pass, and their value goes to the
    // input as it is.
    if ((out->type == PortType::Image) != (in->type == PortType::Image)) {
        *error = QStringLiteral("%1: cannot connect a %2 port to a %3 port")
                     .arg(where, QString::fromLatin1(portTypeName(out->type)),
                          QString::fromLatin1(portTypeName(in->type)));
        return false;
    }
    // An input takes one source at most, otherwise the result would depend on the order of
    // connections. One output may feed many inputs.
    for (const Connection& c : connections_)
        if (c.to.patch == to.patch && c.to.key == to.key) {
            *error = QStringLiteral("%1: %2 is already fed by %3").arg(where, to.text(), c.from.text());
            return false;
        }
    // The input's type is stored, and feedInputs() uses it to tell image connections from the
    // rest. The wrapper is made when a provider first arrives.
    connections_.push_back(Connection{from, to, in->type, nullptr});
    orderDirty_ = true;
    return true;
}

bool CompositionRunner::addToggle(const PortRef& ref, double rate, QString* error)
{
    const Port* port = nullptr;
    if (!checkPort(ref, true, QStringLiteral("toggle %1").arg(ref.text()), &port, error)) return false;
    if (port->type != PortType::Boolean) {
        *error = QStringLiteral("toggle %1: only a Boolean input can be toggled; this is a %2 port")
                     .arg(ref.text(), QString::fromLatin1(portTypeName(port->type)));
        return false;
    }
    // The count starts at 0, which is also what applyToggles() computes for frame 0, so the first
    // flip comes one full period later.
    toggles_.push_back(Toggle{ref, rate, 0});
    return true;
}

bool CompositionRunner::addShow(const PortRef& ref, QString* error)
{
    // The port is looked up without regard to its side, because an image input can be shown as
    // well as an output. checkPort() is called only when the key is unknown, and then just to
    // produce its error text.
    PatchInstance* p = patch(ref.patch);
    const Port* port = p ? p->plugIn->port(ref.key) : nullptr;
    if (!port) {
        const Port* dummy = nullptr;
        return checkPort(ref, false, QStringLiteral("show %1").arg(ref.text()), &dummy, error);
    }
    if (port->type != PortType::Image) {
        *error = QStringLiteral("show %1: only image ports can be shown; this is a %2 port")
                     .arg(ref.text(), QString::fromLatin1(portTypeName(port->type)));
        return false;
    }
    shows_.push_back(ref);
    // showSources_ runs parallel to shows_: entry i holds the wrapper last drawn for shows_[i].
    // Both must grow together, since drawShownImages() indexes them alike.
    showSources_.push_back(nullptr);
    return true;
}

bool CompositionRunner::build(const Composition& composition, BundleLoader& bundles, QString* error)
{
    // Each patch is added before its inputs are read, because checkPort() finds it through
    // patches_. Connections, toggles and shows wait until every patch exists, so they may name
    // patches in any order.
    for (const PatchSpec& spec : composition.patches) {
        if (!bundles.bundle(spec.bundle)) {
            const QStringList names = bundles.names();
            *error = QStringLiteral("patch \"%1\": no bundle \"%2\" in the plug-in folder (loaded: %3)")
                         .arg(spec.id, spec.bundle,
                              names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")));
            return false;
        }
        std::unique_ptr<QCPlugIn> plugIn = bundles.create(spec.bundle);
        if (!plugIn) {
            *error = QStringLiteral("patch \"%1\": bundle \"%2\" made no patch").arg(spec.id, spec.bundle);
            return false;
        }
        addPatch(spec.id, std::move(plugIn));
        PatchInstance* p = patches_.back().get();
        p->bundle = spec.bundle;
        for (auto it = spec.inputs.begin(); it != spec.inputs.end(); ++it) {
            const Port* port = nullptr;
            const QString where = QStringLiteral("patch \"%1\" input \"%2\"").arg(spec.id, it.key());
            if (!checkPort(PortRef{spec.id, it.key()}, true, where, &port, error)) return false;
            // The menu items let the value reader take the port's choices into account; a port
            // without attributes passes an empty list.
            const auto attrs = p->plugIn->attributesForPropertyPortWithKey(it.key());
            Value v;
            QString why;
            if (!valueFromJson(port->type, it.value(), attrs ? attrs->menuItems : QStringList(), &v, &why)) {
                *error = where + QStringLiteral(": ") + why;
                return false;
            }
            p->plugIn->setValueForInputKey(it.key(), v);
        }
        const QStringList keys = p->plugIn->plugInKeys();
        for (auto it = spec.keys.begin(); it != spec.keys.end(); ++it) {
            // A key the plug-in doesn't declare is an error, so that a misspelt one is reported
            // with the valid names instead of being ignored.
            if (!keys.contains(it.key())) {
                *error = QStringLiteral("patch \"%1\": \"%2\" is not a plug-in key of %3 (keys: %4)")
                             .arg(spec.id, it.key(), spec.bundle,
                                  keys.isEmpty() ? QStringLiteral("none") : keys.join(QStringLiteral(", ")));
                return false;
            }
            p->plugIn->setSerializedValueForKey(it.key(), it.value());
        }
    }
    for (const ConnectionSpec& c : composition.connections)
        if (!connect(c.from, c.to, error)) return false;
    for (const ToggleSpec& t : composition.toggles)
        if (!addToggle(t.port, t.rate, error)) return false;
    for (const PortRef& s : composition.shows)
        if (!addShow(s, error)) return false;
    showArea_ = composition.showArea;
    // save() starts from the document in this copy.
    composition_ = composition;
    return true;
}

bool CompositionRunner::setInput(const QString& id, const QString& key, const Value& v, QString* error)
{
    const Port* port = nullptr;
    if (!checkPort(PortRef{id, key}, true, QStringLiteral("%1.%2").arg(id, key), &port, error)) return false;
    // patch() can't return null here, as checkPort() has just found the same id.
    patch(id)->plugIn->setValueForInputKey(key, v);
    return true;
}

bool CompositionRunner::setInputFromText(const QString& assignment, QString* error)
{
    PortRef ref;
    Value v;
    // The input is touched only after the whole assignment has parsed, so a bad value leaves the
    // old one in place.
    if (!parseInputFromText(assignment, &ref, &v, error)) return false;
    patch(ref.patch)->plugIn->setValueForInputKey(ref.key, v);
    return true;
}

bool CompositionRunner::parseInputFromText(const QString& assignment, PortRef* out, Value* value,
                                           QString* error) const
{
    // The first '=' ends the reference, so the value may contain more of them, while the reference
    // splits at its last dot. "a.b.text=x=y" gives patch "a.b", key "text" and value "x=y". An
    // empty value still reaches parseValue(), and *out and *value are written only on success.
    const qsizetype eq = assignment.indexOf('=');
    PortRef ref;
    if (eq < 0 || !splitPortRef(assignment.left(eq), &ref)) {
        *error = QStringLiteral("--set %1: expected id.key=value").arg(assignment);
        return false;
    }
    const Port* port = nullptr;
    if (!checkPort(ref, true, QStringLiteral("--set %1").arg(ref.text()), &port, error)) return false;
    const auto attrs = patch(ref.patch)->plugIn->attributesForPropertyPortWithKey(ref.key);
    Value v;
    QString why;
    if (!parseValue(port->type, assignment.mid(eq + 1), attrs ? attrs->menuItems : QStringList(), &v, &why)) {
        *error = QStringLiteral("--set %1: %2").arg(ref.text(), why);
        return false;
    }
    *out = ref;
    *value = v;
    return true;
}

bool CompositionRunner::initializeGL(QString* error)
{
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(QSurfaceFormat::defaultFormat());
    // Sharing has to be set before create(); it is what lets the view's context sample the frame
    // texture.
    if (QOpenGLContext* share = QOpenGLContext::globalShareContext()) context_->setShareContext(share);
    if (!context_->create()) {
        *error = QStringLiteral("cannot create an OpenGL context");
        context_.reset();
        return false;
    }
    surface_ = std::make_unique<QOffscreenSurface>();
    // The surface takes the format the context really got, which may differ from the one
    // requested, so that the two are compatible.
    surface_->setFormat(context_->format());
    surface_->create();
    if (!surface_->isValid() || !context_->makeCurrent(surface_.get())) {
        *error = QStringLiteral("cannot make the OpenGL context current on an offscreen surface");
        return false;
    }
    // The plug-ins' context object gets a plain pointer; context_ keeps the ownership and must
    // outlive every call into a patch.
    plugInContext_.setCGLContextObj(context_.get());
    return true;
}

void CompositionRunner::setFrameSize(QSize size)
{
    // Each side is kept between 1 and kMaxSide, so 0 x 600 becomes 1 x 600. No GL work happens
    // here: renderFrame() notices that the framebuffer has another size and replaces it.
    size_ = size.expandedTo(QSize(1, 1)).boundedTo(QSize(HostImageSource::kMaxSide, HostImageSource::kMaxSide));
}

void CompositionRunner::orderPatches()
{
    // Stable topological order: a patch after those that feed it; a cycle
    // keeps the remaining patches in file order.
    order_.clear();
    // rest holds the patches not yet placed. Each round takes the first one that no other patch in
    // rest feeds. For A, B, C with C feeding A: A waits, so B goes first; then A still waits and C
    // follows; A comes last, giving B, C, A. A patch connected to itself doesn't wait for itself.
    std::vector<PatchInstance*> rest;
    for (auto& p : patches_) rest.push_back(p.get());
    while (!rest.empty()) {
        auto ready = std::find_if(rest.begin(), rest.end(), [&](PatchInstance* p) {
            return std::none_of(connections_.begin(), connections_.end(), [&](const Connection& c) {
                return c.to.patch == p->id && c.from.patch != p->id &&
                       std::any_of(rest.begin(), rest.end(), [&](PatchInstance* q) { return q->id == c.from.patch; });
            });
        });
        // Every remaining patch waits for another, so there is a cycle. The first is taken anyway,
        // which guarantees that the loop ends; it reads whatever its feeder's output still holds
        // from before.
        if (ready == rest.end()) ready = rest.begin();
        order_.push_back(*ready);
        rest.erase(ready);
    }
    orderDirty_ = false;
}

// Called right before the patch executes, so values computed earlier in the same frame arrive
// without a frame of delay.
void CompositionRunner::feedInputs(PatchInstance& p)
{
    for (Connection& c : connections_) {
        if (c.to.patch != p.id) continue;
        PatchInstance* from = patch(c.from.patch);
        const Value v = from->plugIn->valueForOutputKey(c.from.key);
        if (c.type == PortType::Image) {
            const OutputImage* provider = std::get_if<OutputImage>(&v);
            if (!provider || !*provider) {
                // The output has no image now: drop the wrapper and empty the input, so that the
                // patch doesn't go on using the old picture.
                c.image.reset();
                p.plugIn->setValueForInputKey(c.to.key, std::monostate{});
            } else {
                // The wrapper is kept as long as the provider is the same object, so the input
                // gets the same image again instead of a new one each frame.
                if (!c.image || c.image->provider() != *provider) c.image = std::make_shared<HostImageSource>(*provider, framebuffers_);
                p.plugIn->setValueForInputKey(c.to.key, InputImage(c.image));
            }
        } else {
            p.plugIn->setValueForInputKey(c.to.key, v);
        }
    }
}

void CompositionRunner::skipTo(long frame)
{
    // The frame number never goes back, which keeps patch time rising and toggle counts from
    // shrinking. skipped_ stays set until the next renderFrame() has applied the toggles.
    if (frame <= frame_) return;
    frame_ = frame;
    skipped_ = true;
}

// Flips inputs by counting the toggles due since the last frame rendered. At rate 30, frame 2
// gives 2 * 30 / 60 = 1, so the input flips every second frame. The small addend keeps a product
// that should be whole, but falls just below it in floating point, from being floored one too low.
// After a skip from frame 5 (count 2) to frame 9 (count 4), two are due; they would cancel out,
// but skipped_ makes the input flip once.
void CompositionRunner::applyToggles()
{
    for (Toggle& t : toggles_) {
        // Counted from the frame number so that the count is exact.
        const long count = long(std::floor(double(frame_) * t.rate / kFrameRate + 1e-9));
        const long due = count - t.lastCount;
        // A frame that stands for several left out still shows a change when
        // any toggle fell due, or the patches it feeds would stop executing.
        if (due % 2 != 0 || (due != 0 && skipped_)) {
            PatchInstance* p = patch(t.port.patch);
            p->plugIn->setValueForInputKey(t.port.key, !p->plugIn->inputBool(t.port.key));
        }
        // Stored even when nothing flipped, so that each toggle is counted once.
        t.lastCount = count;
    }
}

// The attribute stacks save the matrix mode but not the matrices, so each matrix stack is pushed
// separately. The loop ends on GL_MODELVIEW with all three at identity, so the code that follows
// starts in plain -1 to 1 coordinates. Every call needs a popState() in the same context, or the
// stacks fill up.
static void pushState()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    for (GLenum mode : {GLenum(GL_TEXTURE), GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW)}) {
        glMatrixMode(mode);
        glPushMatrix();
        glLoadIdentity();
    }
}

static void popState()
{
    for (GLenum mode : {GLenum(GL_TEXTURE), GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW)}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    // The attributes are popped after the matrices because the loop changes the matrix mode, which
    // glPopAttrib() then restores.
    glPopClientAttrib();
    glPopAttrib();
}

void CompositionRunner::executePatch(PatchInstance& p, double time)
{
    const bool processor = p.plugIn->executionMode() == ExecutionMode::Processor;
    // A processor's outputs keep their values, so with unchanged inputs there is nothing to
    // compute. The first execution happens regardless of changes.
    if (processor && p.executedOnce && !p.plugIn->hasInputChanges()) return;
    // Processors compute; only consumers and providers draw the picture.
    if (!processor) {
        beginDrawing();
        patchesDrew_ = true;
        changed_ = true;
    }
    // Processors get the frame bound and the state saved too, since their code may also use GL.
    fbo_->bind();
    glViewport(0, 0, size_.width(), size_.height());
    pushState();
    const bool ok = p.plugIn->execute(&plugInContext_, time, QVariantMap());
    // This must come before popState(): the stacks belong to a context, and popping in one the
    // patch left current would unbalance both.
    resumeContext();
    fbo_->bind();  // in case the patch left its own framebuffer bound
    popState();
    // Cleared only after executing, so the next frame's hasInputChanges() reports just what was
    // set since.
    p.plugIn->clearInputChanges();
    p.executedOnce = true;
    ++p.executions;
    // A failing patch keeps being executed, but is reported only the first time, or messages_
    // would grow with every frame.
    if (!ok && !p.reportedFailure) {
        p.reportedFailure = true;
        messages_ << QStringLiteral("patch \"%1\" failed to execute at frame %2").arg(p.id).arg(frame_);
    }
}

// Draws the images named by shows_ side by side. With force the frame is being drawn anyway and
// the images must be in it; without it they are drawn only if a provider differs from the one last
// shown. The cheapest way out is tried first: leave the picture, then copy the kept background,
// then draw.
void CompositionRunner::drawShownImages(bool force)
{
    const int n = int(shows_.size());
    std::vector<OutputImage> providers(n);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        PatchInstance* p = patch(shows_[i].patch);
        // An output port holds the provider itself. An input port holds the wrapper made by
        // feedInputs(), so the provider is taken out of it. An empty port leaves a null entry,
        // which compares as a change if something was shown before.
        const Value& v = p->plugIn->port(shows_[i].key)->value;
        if (auto o = std::get_if<OutputImage>(&v)) providers[i] = *o;
        if (auto in = std::get_if<InputImage>(&v); in && *in)
            if (auto* host = dynamic_cast<HostImageSource*>(in->get())) providers[i] = host->provider();
        const OutputImage shown = showSources_[i] ? showSources_[i]->provider() : OutputImage();
        changed = changed || providers[i] != shown;
    }
    // The same images on a frame nobody else draws: the picture stands.
    if (!changed && !force) return;
    // Only images over a cleared frame make a background worth keeping.
    const bool overClear = !drawing_;
    // With no image at all the background would be just the cleared frame, so at least one is
    // required. A provider that may render differently each time rules out keeping, as a copy
    // would freeze it.
    const bool keepable =
        overClear && std::any_of(providers.begin(), providers.end(), [](const OutputImage& o) { return bool(o); }) &&
        std::all_of(providers.begin(), providers.end(),
                    [](const OutputImage& o) { return !o || o->rendersSameImageEachTime(); });
    if (!changed && keepable && restoreBackground()) return;
    // Whatever was kept is out of date from here on, until the end of this draw stores a new copy.
    backgroundValid_ = false;
    if (changed) {
        beginDrawing();  // also clears an image that is gone
        changed_ = true;
    }
    for (int i = 0; i < n; ++i) {
        const OutputImage& provider = providers[i];
        if (!provider) {
            showSources_[i].reset();
            continue;
        }
        if (!showSources_[i] || showSources_[i]->provider() != provider)
            showSources_[i] = std::make_shared<HostImageSource>(provider, framebuffers_);
        // Does nothing if the frame is already begun, so images after the first don't erase their
        // neighbours.
        beginDrawing();
        HostImageSource& src = *showSources_[i];
        const QRectF b = src.imageBounds();
        if (!src.lockTextureRepresentationWithColorSpace(plugInContext_.colorSpace(), b)) continue;
        // Cell i of n columns of the show area; the image fitted into it,
        // aspect kept. The area is given from the top, GL counts from the bottom.
        const double areaX = showArea_.x() * size_.width(), areaW = showArea_.width() * size_.width();
        // For a 600 pixel high view and an area with top 0 and height 0.5, areaY is (1 - 0 - 0.5)
        // * 600 = 300, the upper half in GL's terms.
        const double areaH = showArea_.height() * size_.height();
        const double areaY = (1 - showArea_.y() - showArea_.height()) * size_.height();
        const double cellW = areaW / n, cellH = areaH;
        // The smaller ratio makes the image fit both ways, and the rest is split evenly as a
        // margin. In an 800 x 600 view with area [0, 0, 0.5, 1] and one 200 x 100 image, the cell
        // is 400 x 600 and the scale min(2, 6) = 2. The image becomes 400 x 200 at x = 0, y = 200.
        const double scale = std::min(cellW / b.width(), cellH / b.height());
        const double w = b.width() * scale, h = b.height() * scale;
        const double x = areaX + i * cellW + (cellW - w) / 2, y = areaY + (cellH - h) / 2;
        // Bound again after the lock, so the quad lands in the frame whatever the lock left bound.
        fbo_->bind();
        glViewport(0, 0, size_.width(), size_.height());
        pushState();
        // Makes one unit a pixel with the origin at the bottom left, matching x and y above.
        glOrtho(0, size_.width(), 0, size_.height(), -1, 1);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the image is premultiplied
        glColor4f(1, 1, 1, 1);
        src.bindTextureRepresentationToCGLContext(context_.get(), 0, true);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0); glVertex2d(x, y);
        glTexCoord2d(1, 0); glVertex2d(x + w, y);
        glTexCoord2d(1, 1); glVertex2d(x + w, y + h);
        glTexCoord2d(0, 1); glVertex2d(x, y + h);
        glEnd();
        src.unbindTextureRepresentationFromCGLContext(context_.get(), 0);
        popState();
        src.unlockTextureRepresentation();
    }
    // The copy is taken now, before any consumer draws over the images, so it holds nothing but
    // them.
    if (keepable) backgroundValid_ = keepBackground();
}

static void copyColour(QOpenGLContext& ctx, GLuint from, GLuint to, QSize size)
{
    QOpenGLExtraFunctions* f = ctx.extraFunctions();
    // Both framebuffer bindings are left changed; the callers bind fbo_ again before anything else
    // draws.
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Same size and format: a plain copy of the pixels.
    f->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(), GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
}

bool CompositionRunner::keepBackground()
{
    // Without blit support nothing is kept, and the images are simply drawn each time.
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) return false;
    // A background of another size goes back to the pool, which leaves background_ null, so the
    // next line takes one that fits.
    if (background_ && background_->size() != size_) framebuffers_->give(std::move(background_));
    if (!background_) background_ = framebuffers_->take(size_);
    if (!background_) return false;
    copyColour(*context_, fbo_->handle(), background_->handle(), size_);
    fbo_->bind();
    return true;
}

bool CompositionRunner::restoreBackground()
{
    // The size is checked too, because a resize leaves backgroundValid_ set while the pixels no
    // longer match the frame.
    if (!backgroundValid_ || !background_ || background_->size() != size_) return false;
    // Depth and stencil as cleared; the colour as the images left it.
    beginDrawing();
    copyColour(*context_, background_->handle(), fbo_->handle(), size_);
    fbo_->bind();
    return true;
}

void CompositionRunner::resumeContext()
{
    if (QOpenGLContext::currentContext() != context_.get()) context_->makeCurrent(surface_.get());
}

void CompositionRunner::beginDrawing()
{
    // renderFrame() resets drawing_, so the first caller in a frame clears and the later ones
    // leave what has been drawn.
    if (drawing_) return;
    drawing_ = true;
    fbo_->bind();
    glViewport(0, 0, size_.width(), size_.height());
    glClearColor(0, 0, 0, 1);
    // With the stencil (unused) the depth buffer clears whole: sparing it makes
    // a software rasteriser clear pixel by pixel.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The order of steps matters: size the framebuffer, start patches, apply toggles, feed and
// execute, then draw the images if no consumer needed them earlier. An early false leaves the
// frame counters as they were.
bool CompositionRunner::renderFrame()
{
    if (!context_ || !context_->makeCurrent(surface_.get())) return false;
    // A new framebuffer has no defined content, so fresh marks the frame as changed and forces a
    // clear below even if nothing draws.
    const bool fresh = !fbo_ || fbo_->size() != size_;
    if (fresh) {
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(size_, QOpenGLFramebufferObject::CombinedDepthStencil,
                                                          GL_TEXTURE_2D);
        if (!fbo_->isValid()) return false;
    }
    plugInContext_.setBounds(QRectF(QPointF(0, 0), QSizeF(size_)));
    drawing_ = false;
    patchesDrew_ = false;
    changed_ = fresh;

    if (orderDirty_) orderPatches();
    for (PatchInstance* p : order_) {
        // Each patch gets one attempt: a refused start is remembered and never tried again.
        // Patches added between frames are picked up here.
        if (p->started || p->startFailed) continue;
        // Starting runs plug-in code with the frame bound, so the frame is begun first. That sets
        // drawing_, which makes the shown images be drawn again below.
        beginDrawing();
        pushState();
        const bool ok = p->plugIn->startExecution(&plugInContext_);
        if (ok) p->plugIn->enableExecution(&plugInContext_);
        resumeContext();
        fbo_->bind();
        popState();
        p->started = ok;
        p->startFailed = !ok;
        if (!ok) messages_ << QStringLiteral("patch \"%1\" refused to start; it will not execute").arg(p->id);
    }

    // Toggles come before feeding and executing, so a processor sees the flip in this very frame.
    // An input that is also connected gets the connection's value instead, as feedInputs() runs
    // later.
    applyToggles();
    skipped_ = false;
    const double time = double(frame_) / kFrameRate;
    bool imagesDrawn = false;
    for (PatchInstance* p : order_) {
        if (!p->started) continue;
        feedInputs(*p);
        // Done once, at the first consumer in order. Providers that executed before it have
        // already drawn, and the images go over their output.
        if (p->plugIn->executionMode() == ExecutionMode::Consumer && !imagesDrawn) {
            // Shown images are the background; consumers draw over them.
            drawShownImages(true);
            imagesDrawn = true;
        }
        executePatch(*p, time);
    }
    if (!imagesDrawn) {
        // What patches drew into the shown frame goes when none draws again.
        if (!drawing_ && (fresh || patchesDrewLast_)) {
            beginDrawing();
            changed_ = true;
        }
        // If the frame was cleared, the images have to be put back; otherwise they are drawn only
        // when one changed.
        drawShownImages(drawing_);
    }
    if (drawing_) {
        // Updated only when something was drawn: after an idle frame the older picture is still
        // shown, and the flag has to go on describing that one.
        patchesDrewLast_ = patchesDrew_;
        fbo_->release();
        glFinish();  // the view samples this texture from another context
    }
    // frame_ is the position in time and also moves with skipTo(); rendered_ counts only the
    // frames really made.
    ++frame_;
    ++rendered_;
    return true;
}

unsigned CompositionRunner::frameTexture() const
{
    return fbo_ ? fbo_->texture() : 0;
}

QSize CompositionRunner::frameTextureSize() const
{
    return fbo_ ? fbo_->size() : QSize();
}

QImage CompositionRunner::snapshot()
{
    if (!fbo_ || !context_ || !context_->makeCurrent(surface_.get())) return QImage();
    // The conversion drops the alpha channel, so blending in the frame can't make the picture
    // partly transparent.
    return fbo_->toImage(true).convertToFormat(QImage::Format_RGB32);  // top row first, as a picture
}

void CompositionRunner::stop()
{
    if (stopped_) return;
    // Set before the context is checked, so a second call, such as the destructor's, returns at
    // once.
    stopped_ = true;
    if (!context_ || !surface_ || !context_->makeCurrent(surface_.get())) return;
    for (auto& p : patches_) {
        if (!p->started) continue;
        // The reverse of the start, where startExecution() came before enableExecution(). Patches
        // that refused to start are passed over.
        p->plugIn->disableExecution(&plugInContext_);
        p->plugIn->stopExecution(&plugInContext_);
        p->started = false;
    }
}

QString CompositionRunner::printOutputs() const
{
    QString out;
    for (auto& p : patches_)
        for (const Port& port : p->plugIn->ports())
            if (!port.input) out += QStringLiteral("%1.%2 = %3\n").arg(p->id, port.key, formatValue(port.value));
    return out;
}

QJsonObject CompositionRunner::save() const
{
    // Starting from the document as read carries its other entries over unchanged; only "patches"
    // is rebuilt from the live plug-ins.
    QJsonObject root = composition_.document;
    QJsonArray patches;
    for (auto& p : patches_) {
        QJsonObject o;
        o["id"] = p->id;
        o["bundle"] = p->bundle;
        QJsonObject inputs;
        for (const Port& port : p->plugIn->ports()) {
            if (!port.input || port.type == PortType::Image) continue;
            // A connected input holds a value that its source will supply again, so writing it
            // would save a passing state as a setting. Image inputs are left out above, as they
            // are no settings either.
            const bool fed = std::any_of(connections_.begin(), connections_.end(), [&](const Connection& c) {
                return c.to.patch == p->id && c.to.key == port.key;
            });
            if (fed) continue;
            const auto attrs = p->plugIn->attributesForPropertyPortWithKey(port.key);
            // Only values that differ from the default are written. That loses nothing on loading,
            // because addPatch() applies the defaults before build() sets the listed inputs.
            const Value def = attrs && attrs->defaultValue ? coerceValue(port.type, *attrs->defaultValue)
                                                           : defaultValueForType(port.type);
            if (!(port.value == def)) inputs[port.key] = valueToJson(port.value);
        }
        if (!inputs.isEmpty()) o["inputs"] = inputs;
        QJsonObject keys;
        // Unlike inputs, plug-in keys are all written, as there is no default here to compare them
        // with.
        for (const QString& k : p->plugIn->plugInKeys()) keys[k] = p->plugIn->serializedValueForKey(k);
        if (!keys.isEmpty()) o["keys"] = keys;
        patches.append(o);
    }
    root["patches"] = patches;
    return root;
}

void setHostGLDefaults()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The matrix stacks, glPushAttrib() and glBegin() used here don't exist in a core profile.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(format);
    // Makes Qt create the global share context that initializeGL() looks for.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace velmhost
