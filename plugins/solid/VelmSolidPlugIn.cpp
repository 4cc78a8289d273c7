/*
 * Connects the surface scene and the signal engine to the host's patch life cycle. One port table
 * serves both the creation of the ports and the host's questions about them. Starting brings up
 * the engine and, once per instance, the scene. Each execute call then passes port changes to the
 * engine settings, takes in device data or the data string, and draws from a fresh snapshot of the
 * ports. Drawing comes last, so it follows the settings made in the same call.
 */
#include "plugins/solid/VelmSolidPlugIn.h"

#include "engine/ChannelAnalysis.h"
#include "engine/DeviceInput.h"
#include "engine/FFTCore.h"
#include "plugins/solid/PatchPorts.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

#include <GL/gl.h>

namespace velmsolid {

// Shared by the whole process, unlike sceneStarted_, which each instance keeps for its own meshes.
int firsttimestartmainloop = 1;

namespace {

using platform::qc::Color;
using platform::qc::PortAttributes;
using platform::qc::PortSpec;
using platform::qc::PortType;
using platform::qc::Value;

// Built on the first call and kept, so the returned reference stays valid. For index ports with
// labels the maximum is the label count less one: twelve colour modes give 11. The keys are
// repeated as strings where the ports are read, so a rename has to be made in both places.
const std::vector<PortSpec>& portSpecs()
{
    static const std::vector<PortSpec> specs = {
        {"inputImage", PortType::Image, true, "Image", {}, {}, {}},
        {"inputColor", PortType::Color, true, "Color", {}, {}, {}},
        dataStringInputPort(),
        {"inputX", PortType::Number, true, "X Offset", Value(-0.4), 100.0, {}},
        {"inputY", PortType::Number, true, "Y Offset", Value(-0.4), 100.0, {}},
        {"inputZ", PortType::Number, true, "Z Offset", Value(-0.4), 100.0, {}},
        {"inputRX", PortType::Number, true, "X Rotate", Value(0.0), 360.0, {}},
        {"inputRY", PortType::Number, true, "Y Rotate", Value(0.0), 360.0, {}},
        {"inputRZ", PortType::Number, true, "Z Rotate", Value(0.0), 360.0, {}},
        {"inputScale", PortType::Number, true, "Scale", Value(1.0), 100.0, {}},
        {"inputColorMode", PortType::Index, true, "Color Mode", Value(1u), 11.0,
         {"Power Color 1", "Power Color 2", "Power Color 3", "Power Color 4", "Power Color 5",
          "Power Color 6", "Frequency Color 1", "Frequency Color 2", "Frequency Color 3",
          "Frequency Color 4", "Frequency Color 5", "Frequency Color 6"}},
        {"inputPowerColor1", PortType::Color, true, "Power Color 1", Value(Color{1, 1, 1, 1}), {},
         {}},
        {"inputFrequencyColor1", PortType::Color, true, "Frequency Color 1",
         Value(Color{0, 0, 1, 1}), {}, {}},
        {"inputUpdateSpeed", PortType::Index, true, "Update Speed", Value(2u), 100.0, {}},
        {"inputWireFrame", PortType::Index, true, "Wireframe Mode", Value(3u), 4.0,
         {"WIREFRAME", "HIDDENLINE", "FLATSHADED", "SMOOTHSHADED", "TEXTURED"}},
        fftWindowingPort(),
        fftPointPort(),
        {"inputFFT512Band", PortType::Boolean, true, "FFT 512 Band Mode", {}, {}, {}},
        {"inputOutputGain", PortType::Number, true, "Output Gain", Value(1.0), 100.0, {}},
        {"inputImageOutput", PortType::Index, true, "Image Output Mode", Value(10u), 10.0,
         {"FLAT", "SPIKE", "HOLE", "DIAGONALWALL", "SIDEWALL", "DIAGONALBLOCK", "MIDDLEBLOCK",
          "CORNERBLOCK", "HILL", "HILLFOUR", "Brain Wave Waterfall"}},
        {"inputSetBrainChannel", PortType::Index, true, "Set Brain Channel", Value(0u), 9.0,
         {"CH 1 (Left)", "CH 2 (Right)", "CH 3 (Left)", "CH 4 (Right)",
          "CH 1 (Left) & CH 2 (Right)", "CH 3 (Left) & CH 4 (Right)", "Coherence (CH 1 - CH 2)",
          "Coherence (CH 3 - CH 4)", "CH 1, CH 2 & Coherence", "CH 3, CH 4 & Coherence"}},
        {"inputPortON", PortType::Boolean, true, "Port ON", {}, {}, {}},
        {"inputUpdate", PortType::Boolean, true, "Output Update", {}, {}, {}},
    };
    return specs;
}

} // namespace

// The scene exists from here on, but its sizes and shapes are set only in startExecution, once a
// GL context is present.
VelmSolidPlugIn::VelmSolidPlugIn()
    : QCTextPlugIn(QStringLiteral("velmsolid")), scene_(std::make_unique<SolidScene>())
{
    addPorts(portSpecs());
    setText(QStringLiteral("Bonjour"));
}

VelmSolidPlugIn::~VelmSolidPlugIn() { setText(QString()); }

platform::qc::PlugInAttributes VelmSolidPlugIn::attributes() const
{
    return {QStringLiteral("VELM4 QC 3D Out"),
            QStringLiteral(
                "Produces OpenGL 3D graph.  Update: This trigger update output.  Port ON: Make "
                "Port ON / OFF.  Set Brain Channel: Set Brain channel 1, 2, 3, 4, Coherence 1 & "
                "2, Coherence 3 & 4.  Image Output Mode: FLAT, SPIKE, DIAGONALWALL, SIDEWALL, "
                "HOLE, MIDDLEBLOCK, DIAGONALBLOCK, CORNERBLOCK, HILL, HILLFOUR, Brain wave "
                "Waterfal.  Output Gain: This Gain effect to all output number.  WireFrame "
                "Mode:Select Modet.  Update Speed: set graphic update speed. FFT Point:set FFT "
                "calculation Point.  FFT Windowing: set FFT windowing.  Frequency Color 1: set "
                "Frequency color 1.  Power Color 1: set Power color 1.  Color Mode: Set Color "
                "number of Frequency and Power color.  Scale:set scale. Z, Y, X Rotate, X, Y, Z "
                "Offset.  VELM4 Data String Input: get brain data from other patch. Color:set "
                "graph color. Image: set graph texture with Image.")};
}

// Searches the table the constructor used, so a port and its attributes cannot drift apart.
std::optional<PortAttributes> VelmSolidPlugIn::attributesForPropertyPortWithKey(const QString& key) const
{
    return platform::qc::portAttributes(portSpecs(), key);
}

// Goes straight to the parser, past dataStringInput_, through which execute offers the port's
// string.
void VelmSolidPlugIn::NSStringToCX2(const QString& s)
{
    velmsolid::handDataStringToEngine(s);
}

// Copies the drawing ports into a plain struct, so the scene works without the host. Starting and
// drawing each take a new copy. The FFT, Port ON, image and data string ports are read directly
// where they are used.
SolidInputs VelmSolidPlugIn::readInputs() const
{
    SolidInputs in;
    in.color = rgbaOf(inputColor(QStringLiteral("inputColor")));
    in.x = inputNumber(QStringLiteral("inputX"));
    in.y = inputNumber(QStringLiteral("inputY"));
    in.z = inputNumber(QStringLiteral("inputZ"));
    in.rx = inputNumber(QStringLiteral("inputRX"));
    in.ry = inputNumber(QStringLiteral("inputRY"));
    in.rz = inputNumber(QStringLiteral("inputRZ"));
    in.scale = inputNumber(QStringLiteral("inputScale"));
    in.colorMode = inputIndex(QStringLiteral("inputColorMode"));
    in.powerColor1 = rgbaOf(inputColor(QStringLiteral("inputPowerColor1")));
    in.frequencyColor1 = rgbaOf(inputColor(QStringLiteral("inputFrequencyColor1")));
    in.updateSpeed = inputIndex(QStringLiteral("inputUpdateSpeed"));
    in.wireFrame = inputIndex(QStringLiteral("inputWireFrame"));
    in.outputGain = inputNumber(QStringLiteral("inputOutputGain"));
    in.imageOutput = inputIndex(QStringLiteral("inputImageOutput"));
    in.setBrainChannel = inputIndex(QStringLiteral("inputSetBrainChannel"));
    return in;
}

// Without a GL context nothing is started, and sceneStarted_ stays unchanged, so a later call can
// still do the full set-up.
bool VelmSolidPlugIn::startExecution(platform::qc::QCPlugInContext* context)
{
    if (!context || !context->CGLContextObj())
        return false;
    settings_.startEngine(firsttimestartmainloop, inputBool(QStringLiteral("inputPortON")));
    // Every instance sets up its own surfaces (sizes, scale, shading), not
    // only the first one of the process.
    if (!sceneStarted_) {
        scene_->firstStart(engine_, readInputs());
        // Stays set after stopExecution, so a restarted patch goes on with its meshes and history.
        sceneStarted_ = true;
    }
    return true;
}

bool VelmSolidPlugIn::execute(platform::qc::QCPlugInContext* context, double, const QVariantMap&)
{
    if (!context || !context->CGLContextObj())
        return false;
    platform::qc::QCPlugInContext& ctx = *context;
    platform::qc::CGLContextObj gl = ctx.CGLContextObj();

    // Image: its texture textures the meshes while it can be locked.
    platform::qc::QCPlugInInputImageSource* image = inputImage(QStringLiteral("inputImage"));
    // An image can be locked and still have texture name 0. It is then not bound, yet it must be
    // unlocked at the end, hence the two flags.
    bool lockedImage = false;
    if (image) {
        // An image that asks for colour matching is locked in the context's colour space, others
        // in their own.
        const QColorSpace cs = image->shouldColorMatch() ? ctx.colorSpace() : image->imageColorSpace();
        lockedImage = image->lockTextureRepresentationWithColorSpace(cs, image->imageBounds());
    }
    const bool locked = lockedImage && image->textureName() != 0;

    // Port edge.
    const char portOn = inputBool(QStringLiteral("inputPortON")) ? 1 : 0;
    settings_.followPort(portOn);

    // FFT window and size.
    settings_.followFFT(inputIndex(QStringLiteral("inputFFTwindowing")),
                        inputIndex(QStringLiteral("inputFFTpoint")));

    // Data string: each device batch is taken once.
    if (portOn) {
        std::string batch;
        {
            std::lock_guard<std::mutex> lock(engine::bufferInputMutex);
            // The clamp keeps the copy inside the buffer whatever the counter holds. Zeroing the
            // counter under the same lock stops the next frame from taking this batch again.
            const int n = std::clamp(engine::bufferInputSizeXN.load(), 0, engine::kInputBufferBytes);
            batch.assign(engine::bufferInputX, static_cast<size_t>(n));
            engine::bufferInputSizeXN = 0;
        }
        // Runs after the lock is released, so the text update does not keep the buffer locked. A
        // batch of one byte is consumed but not shown, and the text ends at the first zero byte.
        if (batch.size() > 1)
            setText(QString::fromLocal8Bit(batch.c_str())); // read as a C string
    } else if (engine::bufferInputZN == 0) {
        // The port's string is used only while Port ON is off and bufferInputZN is 0.
        const QString s = inputString(QStringLiteral("inputVELM4DataString"));
        dataStringInput_.offer(s);
        setText(dataStringText(s));
    }

    // Has to come before drawGL, which picks the spring step or the waterfall by the stored mode.
    scene_->imageOutputChanged(inputIndex(QStringLiteral("inputImageOutput")));

    const int band = inputBool(QStringLiteral("inputFFT512Band")) ? 1 : 0;
    if (band != engine::fftp512Band)
        engine::fftp512Band = band;

    // Draw onto the host's projection; the draw step pushes and pops it.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The scene's transform is multiplied onto the projection, so it acts on vertices the
    // modelview has already transformed. The host's matrix mode was read above and is put back
    // after the draw.
    glMatrixMode(GL_PROJECTION);
    const SolidInputs in = readInputs();
    glColor4f(in.color.c[0], in.color.c[1], in.color.c[2], in.color.c[3]);
    if (locked)
        image->bindTextureRepresentationToCGLContext(gl, 0, true);
    scene_->drawGL(engine_, in);
    if (locked)
        image->unbindTextureRepresentationFromCGLContext(gl, 0);
    glMatrixMode(static_cast<GLenum>(mode));
    // Unlocking follows the unbinding and depends on the lock alone, not on whether a texture was
    // bound.
    if (lockedImage)
        image->unlockTextureRepresentation();
    return true;
}

void VelmSolidPlugIn::stopExecution(platform::qc::QCPlugInContext*)
{
    // The meshes are plain arrays: no GL objects to release.
}

} // namespace velmsolid
