#pragma once
// Runs a composition: creates its patches, copies connected outputs to
// inputs before each execution, toggles Boolean inputs at their rates, and
// renders frames into an offscreen framebuffer of its own OpenGL context
// (shared with the window's view, which only shows the result).
//
// Frame k has the time k / 60 s; a run that follows the wall clock leaves
// out the frames it fell behind (skipTo). Processor patches execute on the first
// frame and whenever an input changed; consumer and provider patches on
// every frame, drawing into the frame. Patches execute in connection order
// (a patch after those that feed it), otherwise in file order.

#include "host/BundleLoader.h"
#include "host/Composition.h"
#include "host/HostImageSource.h"
#include "platform/qc/QCPlugIn.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace velmhost {

struct PatchInstance {
    QString id;
    QString bundle;
    std::unique_ptr<platform::qc::QCPlugIn> plugIn;
    bool started = false;
    bool startFailed = false;
    bool executedOnce = false;
    bool reportedFailure = false;
    unsigned executions = 0;
};

class CompositionRunner {
public:
    static constexpr double kFrameRate = 60.0;
    // Frame n begins n / kFrameRate seconds after the first, by the wall
    // clock: the milliseconds from `elapsedNs` after the first frame until
    // frame n is due, 0 once that has passed.
    static int msUntilFrame(long n, qint64 elapsedNs);

    CompositionRunner();
    ~CompositionRunner();
    CompositionRunner(const CompositionRunner&) = delete;
    CompositionRunner& operator=(const CompositionRunner&) = delete;

    // Creates the patches from their bundles and applies defaults, inputs and
    // plug-in keys; checks every port named by connections, toggles and
    // shows. On error nothing is kept and *error says what and where.
    bool build(const Composition& composition, BundleLoader& bundles, QString* error);
    // Adds a patch made elsewhere (tests); the patch is started on the next frame.
    void addPatch(const QString& id, std::unique_ptr<platform::qc::QCPlugIn> plugIn);
    bool connect(const PortRef& from, const PortRef& to, QString* error);
    bool addToggle(const PortRef& port, double rate, QString* error);
    bool addShow(const PortRef& port, QString* error);

    // "id.key=value" for an input; the value is read for the port's type.
    bool setInputFromText(const QString& assignment, QString* error);
    // Checks and reads an assignment without applying it.
    bool parseInputFromText(const QString& assignment, PortRef* ref, platform::qc::Value* value,
                            QString* error) const;
    bool setInput(const QString& patch, const QString& key, const platform::qc::Value& v, QString* error);

    // Creates the OpenGL context (shared with Qt's global share context when
    // there is one) and its offscreen surface.
    bool initializeGL(QString* error);
    QOpenGLContext* context() const { return context_.get(); }
    void setFrameSize(QSize size);
    QSize frameSize() const { return size_; }

    // One frame; false only when GL is unusable. A frame in which nothing
    // executes or draws does no GL work at all.
    bool renderFrame();
    // Whether the last frame changed the picture: a consumer or provider
    // executed, a shown image is new, the frame was resized or cleared.
    bool frameChanged() const { return changed_; }
    // The number of the next frame: the frames rendered plus those left out.
    long frameCount() const { return frame_; }
    long framesRendered() const { return rendered_; }
    // The next frame is `frame` (time frame / kFrameRate): those between are
    // left out, for a run whose time follows the wall clock. Nothing when
    // `frame` is not past frameCount().
    void skipTo(long frame);
    // The texture of the last frame (in the shared context group), and its
    // size (the frame size until the next frame applies a new one).
    unsigned frameTexture() const;
    QSize frameTextureSize() const;
    QImage snapshot();
    // Stops every started patch (disableExecution, stopExecution).
    void stop();

    // One line "id.key = value" per output port, patches in order.
    QString printOutputs() const;
    // The composition with current inputs and plug-in keys.
    QJsonObject save() const;

    const std::vector<std::unique_ptr<PatchInstance>>& patches() const { return patches_; }
    PatchInstance* patch(const QString& id) const;
    // Messages of failures during the run (a refused start, a failed execute).
    const QStringList& messages() const { return messages_; }

private:
    struct Connection {
        PortRef from, to;
        platform::qc::PortType type;
        std::shared_ptr<HostImageSource> image;  // wrapper of the last provider seen
    };
    struct Toggle {
        PortRef port;
        double rate;
        long lastCount = 0;
    };

    bool checkPort(const PortRef& ref, bool input, const QString& where, const platform::qc::Port** port,
                   QString* error) const;
    void orderPatches();
    void feedInputs(PatchInstance& p);
    void applyToggles();
    void drawShownImages(bool force);
    // The shown images over the cleared frame, kept after a draw whose
    // providers all render the same each time; it stands for clearing and
    // drawing them again while they stay the same.
    bool keepBackground();
    bool restoreBackground();
    void executePatch(PatchInstance& p, double time);
    // Binds and clears the frame once per frame, on first need.
    void beginDrawing();
    // A plug-in may leave another context current (a GL window it showed
    // paints at once): the host's state is pushed and popped in its own.
    void resumeContext();

    std::vector<std::unique_ptr<PatchInstance>> patches_;
    std::vector<PatchInstance*> order_;
    bool orderDirty_ = true;
    std::vector<Connection> connections_;
    std::vector<Toggle> toggles_;
    std::vector<PortRef> shows_;
    QRectF showArea_{0, 0, 1, 1};  // fractions of the view, from the top left
    std::vector<std::shared_ptr<HostImageSource>> showSources_;
    std::shared_ptr<FramebufferPool> framebuffers_ = std::make_shared<FramebufferPool>();
    Composition composition_;
    QStringList messages_;

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    std::unique_ptr<QOpenGLFramebufferObject> background_;
    bool backgroundValid_ = false;  // background_ holds showSources_ at size_
    platform::qc::QCPlugInContext plugInContext_;
    QSize size_{640, 480};
    long frame_ = 0;
    long rendered_ = 0;
    bool skipped_ = false;  // frames were left out before the next one
    bool stopped_ = false;
    bool drawing_ = false;        // this frame is bound and cleared
    bool patchesDrew_ = false;    // a patch executed into this frame
    bool patchesDrewLast_ = false;  // ... into the frame now shown
    bool changed_ = false;
};

// Makes every later context velmhost's kind (compatibility profile, depth
// and stencil buffers, double-buffered) and lets the contexts share objects.
// Call before the application object exists.
void setHostGLDefaults();

}  // namespace velmhost
