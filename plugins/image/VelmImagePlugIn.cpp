/*
 * Turns device samples or an incoming data string into band values, peaks, texts and an image,
 * once per execution of the patch. startExecution() starts the engine; execute() then follows the
 * port and FFT inputs, analyses the chosen channel pair, publishes the results and hands a new
 * GLImage to the image output. leftValues and rightValues carry state between executions: the
 * peaks are refreshed with the analysis, the bands only while Output Update is on, and the image
 * is drawn from both. The sample store and its counter belong to the engine and are shared beyond
 * this patch, while the waterfall history is kept per patch.
 */
#include "plugins/image/VelmImagePlugIn.h"

#include "engine/BandPower.h"
#include "engine/ChannelAnalysis.h"
#include "engine/Decoders.h"
#include "engine/DeviceInput.h"
#include "engine/EngineStore.h"
#include "engine/FFTCore.h"
#include "plugins/image/GLImage.h"
#include "plugins/solid/DataStringInput.h"
#include "plugins/solid/PatchPorts.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace velmimage {

int firsttimestartmainloop = 1;

namespace {

using platform::qc::Color;
using platform::qc::PortAttributes;
using platform::qc::PortSpec;
using platform::qc::PortType;
using platform::qc::Value;

// The one table behind both the ports the constructor adds and the attributes looked up by key.
// The keys must match the strings used in execute(), and the band outputs must equal a kBandKeys
// entry plus R or L. Menu texts stand in index order, so moving one changes what a stored index
// means.
const std::vector<PortSpec>& portSpecs()
{
    static const std::vector<PortSpec> specs = {
        velmsolid::dataStringInputPort(),
        {"inputWidth", PortType::Index, true, "Image Pixels Width", Value(256u), 1024.0, {}},
        {"inputHeight", PortType::Index, true, "Image Pixels Height", Value(256u), 1024.0, {}},
        {"inputTopColor", PortType::Color, true, "Top Line Color", Value(Color{1, 1, 1, 1}), {}, {}},
        {"inputCenterColor", PortType::Color, true, "Center Line Color", Value(Color{1, 1, 1, 1}), {}, {}},
        {"inputStartColor", PortType::Color, true, "Top Color", Value(Color{1, 0, 0, 1}), {}, {}},
        {"inputEndColor", PortType::Color, true, "Bottom Color", Value(Color{0, 0, 1, 1}), {}, {}},
        {"inputWireFrame", PortType::Boolean, true, "Wireframe Mode", {}, {}, {}},
        velmsolid::fftWindowingPort(),
        velmsolid::fftPointPort(),
        {"inputMultiPeakPowerMode", PortType::Index, true, "Brain Rhythm Mode", Value(0u), 3.0,
         {"Band Power", "Peak Voltage", "Band Power Percent No Eye and AC",
          "Band Power Percent All Frequency"}},
        {"inputBatteryTrigger", PortType::Boolean, true, "Battery Trigger", {}, {}, {}},
        {"inputOutputGain", PortType::Number, true, "Output Gain", Value(1.0), 100.0, {}},
        {"inputImageOutput", PortType::Index, true, "Image Output Mode", Value(2u), 4.0,
         {"---", "---", "Holizontal Bar", "---", "---"}},
        {"inputSetBrainChannel", PortType::Index, true, "Set Brain Channel", Value(0u), 1.0,
         {"CH 1 (Left) & CH 2 (Right)", "CH 3 (Left) & CH 4 (Right)"}},
        {"inputPortON", PortType::Boolean, true, "Port ON", {}, {}, {}},
        {"inputUpdate", PortType::Boolean, true, "Output Update", {}, {}, {}},

        {"outputVELM4Image", PortType::Image, false, "Brain Wave Image", {}, {}, {}},
        {"outputString", PortType::String, false, "VELM4 Data String Output", {}, {}, {}},
        {"outputPeakVR", PortType::Number, false, "Peak Voltage R", {}, {}, {}},
        {"outputPeakFR", PortType::Number, false, "Peak Frequency R", {}, {}, {}},
        {"outputacPeakR", PortType::Number, false, "AC R", {}, {}, {}},
        {"outputgammaPeakR", PortType::Number, false, "Gamma R", {}, {}, {}},
        {"outputhighbetaPeakR", PortType::Number, false, "High Beta R", {}, {}, {}},
        {"outputmidbetaPeakR", PortType::Number, false, "Mid Beta R", {}, {}, {}},
        {"outputlowbetaPeakR", PortType::Number, false, "Low Beta R", {}, {}, {}},
        {"outputalphaPeakR", PortType::Number, false, "Alpha R", {}, {}, {}},
        {"outputthetaPeakR", PortType::Number, false, "Theta R", {}, {}, {}},
        {"outputdeltaPeakR", PortType::Number, false, "Delta R", {}, {}, {}},
        {"outputeyePeakR", PortType::Number, false, "Eye R", {}, {}, {}},
        {"outputPeakVL", PortType::Number, false, "Peak Voltage L", {}, {}, {}},
        {"outputPeakFL", PortType::Number, false, "Peak Frequency L", {}, {}, {}},
        {"outputacPeakL", PortType::Number, false, "AC L", {}, {}, {}},
        {"outputgammaPeakL", PortType::Number, false, "Gamma L", {}, {}, {}},
        {"outputhighbetaPeakL", PortType::Number, false, "High Beta L", {}, {}, {}},
        {"outputmidbetaPeakL", PortType::Number, false, "Mid Beta L", {}, {}, {}},
        {"outputlowbetaPeakL", PortType::Number, false, "Low Beta L", {}, {}, {}},
        {"outputalphaPeakL", PortType::Number, false, "Alpha L", {}, {}, {}},
        {"outputthetaPeakL", PortType::Number, false, "Theta L", {}, {}, {}},
        {"outputdeltaPeakL", PortType::Number, false, "Delta L", {}, {}, {}},
        {"outputeyePeakL", PortType::Number, false, "Eye L", {}, {}, {}},
        {"outputbatteryMonitor", PortType::Number, false, "Battery Monitor", {}, {}, {}},
        {"outputTime", PortType::String, false, "Time Monitor", {}, {}, {}},
        {"outputploopcount", PortType::Index, false, "Sample Count", {}, {}, {}},
        {"outputportON", PortType::Boolean, false, "Port Active", {}, {}, {}},
    };
    return specs;
}

// Band edges in Hz, eye to AC.
constexpr float kBandEdges[kBands][2] = {
    {0.0f, 1.9f},   {2.0f, 3.9f},   {4.0f, 7.9f},   {8.0f, 11.9f}, {12.0f, 14.9f},
    {15.0f, 19.9f}, {20.0f, 30.9f}, {31.0f, 45.9f}, {46.0f, 61.0f},
};

// Band output keys, eye to AC, without the side letter.
constexpr const char* kBandKeys[kBands] = {
    "outputeyePeak",      "outputdeltaPeak",    "outputthetaPeak",
    "outputalphaPeak",    "outputlowbetaPeak",  "outputmidbetaPeak",
    "outputhighbetaPeak", "outputgammaPeak",    "outputacPeak",
};

// Joins a band key and a side letter, so "outputalphaPeak" and 'R' give "outputalphaPeakR", a key
// of the port table.
QString key(const char* base, char side)
{
    return QString::fromLatin1(base) + QLatin1Char(side);
}

using velmsolid::rgbaOf;

} // namespace

// Works in place on nine values in the order of kBandEdges. Modes other than 2 and 3 only get the
// small values cleared, which takes in negative ones too.
void relativeBands(double v[kBands], unsigned mode)
{
    for (int i = 0; i < kBands; ++i)
        if (v[i] < 1e-6)
            v[i] = 0.0;
    if (mode == 2) {
        // Looks at indices 1 to 7, delta to gamma, since the end v + 8 is excluded. Values of 2, 4
        // and 8 with the rest smaller become 0.25, 0.5 and 1. The threshold prevents a division by
        // zero; when it is not exceeded, eye and AC keep their values as well.
        const double m = *std::max_element(v + 1, v + 8);
        if (m > 1e-6) {
            for (int i = 1; i < 8; ++i)
                v[i] /= m;
            v[0] = 0.0;
            v[8] = 0.0;
        }
    } else if (mode == 3) {
        const double m = *std::max_element(v, v + kBands);
        if (m > 1e-6)
            for (int i = 0; i < kBands; ++i)
                v[i] /= m;
    }
}

// Splits the index into whole seconds and leftover samples. At 120 samples per second, 432150
// gives 3601 seconds and 30 samples, so the text is " 01:00:01.250". A rate of 0 or less counts as
// 120, which also avoids a division by zero.
QString timeText(int n, int rate)
{
    if (rate <= 0)
        rate = 120;
    const int s = n / rate;
    const int r = n - s * rate;
    // Only the remainder, which is smaller than the rate, is multiplied by 1000; the full index
    // times 1000 would overflow an int after about 2.1 million samples. A negative index leaves a
    // negative remainder, hence the clamp.
    int ms = (r * 1000) / rate;
    if (ms < 0)
        ms = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d.%03d", s / 3600, (s % 3600) / 60, s % 60, ms);
    return QString::fromLatin1(buf);
}

VelmImagePlugIn::VelmImagePlugIn()
    : QCTextPlugIn(QStringLiteral("velmimage")), publisher_(engine::rawDeviceText),
      waterfall_(std::make_shared<velmsolid::OwnHistoryFeed>(GLImage::bundleEngine()))
{
    // The waterfall made above stays with the patch, while images are made anew on each pass; that
    // is how the rows outlast a single image.
    addPorts(portSpecs());
    setText(QStringLiteral("Bonjour"));
}

VelmImagePlugIn::~VelmImagePlugIn() { setText(QString()); }

platform::qc::PlugInAttributes VelmImagePlugIn::attributes() const
{
    return {QStringLiteral("VELM4 QC Out"),
            QStringLiteral(
                "Produces Brain wave OpenGL image and data (Brain wave Peak Voltage and "
                "Frequency, Brain wave Rhythm spectrum power).  Update: This trigger update "
                "output.  Port ON: Make Port ON / OFF.  Set Brain Channel: Set Brain channel 1 & "
                "2 and/or 3 & 4.  Image Output Mode: Raw wave, Bar graph, WaterFall, Waterfall "
                "BS.  Output Gain: This Gain effect to all brain rhythm power output number ( not "
                "effect to peaks of V & F ).  Battery Trigger: Update Battery Monitor.  "
                "MultiPeakPower Mode:Peak Power, Power, Percent.  FFT Point:set FFT calculation "
                "Point.  FFT Windowing: set FFT windowing.  Bottom Color: set bottom color of "
                "brain wave image.  Top Color: set Top color of brain wave image.  Image Pixels "
                "Height: set pixels height of brain wave image.  Image Pixels Width: set pixels "
                "width of brain wave image.  Port Active: Show port active.  Sample Count: show "
                "sampling number since QC is start.  Time Monitor: show time since QC is start.  "
                "Battery Monitor: Show battery voltage.  Eye, Delta, Theta, Alpha, Low Beta, Mid "
                "Beta, High Beta, AC: Show each brain rhythm power.  Peak Frequency: Show peak "
                "frequency.  Peak Voltage: Show peak voltage.  VELM4 Data String: Send Sampling "
                "brain wave data string directory from VELM hardware. This can connect to other "
                "patch to re-analyze.  Brain Wave Image: OpenGl brain wave image output.")};
}

std::optional<PortAttributes> VelmImagePlugIn::attributesForPropertyPortWithKey(const QString& k) const
{
    return platform::qc::portAttributes(portSpecs(), k);
}

void VelmImagePlugIn::NSStringToCX2(const QString& s)
{
    velmsolid::handDataStringToEngine(s);
}

// The whole index is divided by the present sample rate, so a change of rate restates all the time
// elapsed so far, not just the part after the change.
void VelmImagePlugIn::timerStamp(int n)
{
    setOutputString(QStringLiteral("outputTime"), timeText(n, engine::SampleSpeed));
}

bool VelmImagePlugIn::startExecution(platform::qc::QCPlugInContext* context)
{
    // Without a GL context the patch does not start, and the engine is left alone.
    if (!context || !context->CGLContextObj())
        return false;
    settings_.startEngine(firsttimestartmainloop, inputBool(QStringLiteral("inputPortON")));
    return true;
}

// Order matters here: port and FFT inputs are followed before the analysis, the analysis comes
// before the stored values are updated, and the image is built last from those values. False is
// returned for a missing context or when no image could be made; by then the other outputs are
// already set.
bool VelmImagePlugIn::execute(platform::qc::QCPlugInContext* context, double, const QVariantMap&)
{
    if (!context)
        return false;
    const unsigned mode = inputIndex(QStringLiteral("inputMultiPeakPowerMode"));
    const unsigned brainChannel = inputIndex(QStringLiteral("inputSetBrainChannel"));
    // Values past the menu give channels the band routine answers with 0.
    const int chL = 2 * static_cast<int>(std::min(brainChannel, 1000u));
    // Left and right are neighbouring channels: setting 0 gives 0 and 1, setting 1 gives 2 and 3.
    // The cap of 1000 keeps the doubling far inside the int range.
    const int chR = chL + 1;

    // Port: driven by its edges only.
    const char portOn = inputBool(QStringLiteral("inputPortON")) ? 1 : 0;
    settings_.followPort(portOn);
    // Read after followPort(), so the output reports the port itself and not what the input asks
    // for. Only the low byte of openPort counts.
    setOutputBool(QStringLiteral("outputportON"), (engine::openPort & 0xff) != 0);

    // FFT window and size.
    settings_.followFFT(inputIndex(QStringLiteral("inputFFTwindowing")),
                        inputIndex(QStringLiteral("inputFFTpoint")));

    // Battery: the reply to this query is decoded later by the port poll.
    if (inputBool(QStringLiteral("inputBatteryTrigger"))) {
        engine::sendBL();
        // Shows the value decoded so far; the answer to the query just sent can appear on a later
        // execution with the trigger on. While the trigger stays on, a query goes out on every
        // execution.
        setOutputNumber(QStringLiteral("outputbatteryMonitor"), engine::batteryMonitor.load());
    }

    // Analysis and peaks.
    if (brainChannel <= 1) {
        // The sample counter is read once, so that both channels are analysed at the same position
        // even if it moves on in between.
        const int at = engine::ploop;
        engine::getAndfftChannel(chL, at, 0);
        engine::getAndfftChannel(chR, at, 0);
        // Setting 0 takes its peaks from the A and B arrays, setting 1 from D and E, left before
        // right. A setting above 1 skips the block, and the peaks of the last analysis stay in
        // place.
        const engine::PeakPair& l = brainChannel == 0 ? engine::peakFFTA[0] : engine::peakFFTD[0];
        const engine::PeakPair& r = brainChannel == 0 ? engine::peakFFTB[0] : engine::peakFFTE[0];
        // Slots 9 and 10 hold peak voltage and frequency, behind the nine bands. They are stored
        // and published without the gain and without waiting for Output Update.
        rightValues[9] = static_cast<double>(r.value);
        rightValues[10] = static_cast<double>(r.frequency);
        leftValues[9] = static_cast<double>(l.value);
        leftValues[10] = static_cast<double>(l.frequency);
        setOutputNumber(QStringLiteral("outputPeakVR"), rightValues[9]);
        setOutputNumber(QStringLiteral("outputPeakFR"), rightValues[10]);
        setOutputNumber(QStringLiteral("outputPeakVL"), leftValues[9]);
        setOutputNumber(QStringLiteral("outputPeakFL"), leftValues[10]);
    }

    // Band values, right then left.
    const int bandMode = mode < 2 ? static_cast<int>(mode) : 0;
    double right[kBands], left[kBands];
    for (int b = 0; b < kBands; ++b)
        right[b] = engine::peakFFTband(chR, kBandEdges[b][0], kBandEdges[b][1], bandMode);
    for (int b = 0; b < kBands; ++b)
        left[b] = engine::peakFFTband(chL, kBandEdges[b][0], kBandEdges[b][1], bandMode);
    // Modes 2 and 3 were read from the engine as mode 0 and become shares of the largest band only
    // here. It has to happen before the gain, which would otherwise cancel out in the division.
    relativeBands(right, mode);
    relativeBands(left, mode);

    // With Output Update off, the stored bands keep their last values and so do the bars drawn
    // from them, although the peaks move on.
    if (inputBool(QStringLiteral("inputUpdate"))) {
        // The gain is rounded to single precision first. It also sets the length of the bars,
        // which are drawn in pixels: in mode 2 the largest band is 1, so a gain of 100 makes its
        // bar 100 pixels long.
        const double g = static_cast<double>(static_cast<float>(inputNumber(QStringLiteral("inputOutputGain"))));
        for (int side = 0; side < 2; ++side) {
            const char letter = side == 0 ? 'R' : 'L';
            const double* v = side == 0 ? right : left;
            double* stored = side == 0 ? rightValues : leftValues;
            // Runs from AC down to eye, the order of the output ports, and leaves the peaks in
            // slots 9 and 10 alone.
            for (int b = kBands - 1; b >= 0; --b) {
                stored[b] = g * v[b];
                setOutputNumber(key(kBandKeys[b], letter), stored[b]);
            }
        }
        // Read afresh, so it can be later than the position analysed above. A negative count is
        // raised to 0 before the cast, which would turn it into a huge unsigned number.
        const int n = engine::ploop;
        setOutputIndex(QStringLiteral("outputploopcount"), static_cast<unsigned>(std::max(n, 0)));
        timerStamp(n);
    }

    // Data string.
    if (portOn) {
        // Every batch read since the last publication, in order: a reader
        // executed once per publication sees every sample.
        const std::optional<std::string> published = publisher_.next();
        // The first pass after the flag was cleared publishes even without a new batch: an empty
        // text then replaces what was shown before. After that, passes without a batch leave the
        // output and the text as they are.
        if (published || !publishedDeviceText_) {
            const std::string bytes = published.value_or(std::string());
            // The length is passed along, so a zero byte inside the device data does not cut the
            // text short.
            const QString s = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
            setOutputString(QStringLiteral("outputString"), s);
            setText(velmsolid::dataStringText(s));
            publishedDeviceText_ = true;
        }
    } else if (engine::bufferInputZN == 0) {
        // Reached with Port ON off and bufferInputZN at 0; otherwise the last text stays. Clearing
        // the flag makes the next switch to the port publish on its first pass.
        publishedDeviceText_ = false;
        const QString s = inputString(QStringLiteral("inputVELM4DataString"));
        // A text is decoded once, and not while this bundle's own port feeds
        // the shared sample store: either would store the same samples twice.
        if (engine::openPort == 0)
            dataStringInput_.offer(s);
        // The text is passed through even when it was not offered for decoding, so patches further
        // down still receive it.
        setOutputString(QStringLiteral("outputString"), s);
        setText(velmsolid::dataStringText(s));
    }

    // Image.
    const unsigned imageMode = inputIndex(QStringLiteral("inputImageOutput"));
    // Mode 0 makes no new image and leaves the output untouched, whereas a size of 0 below clears
    // it. Both count as success.
    if (imageMode == 0)
        return true;
    const unsigned w = inputIndex(QStringLiteral("inputWidth"));
    const unsigned h = inputIndex(QStringLiteral("inputHeight"));
    if (w == 0 || h == 0) {
        setOutputImage(QStringLiteral("outputVELM4Image"), nullptr);
        return true;
    }
    // The port keys and the colours they feed differ in name: inputStartColor and inputEndColor
    // are the upper and lower bar colours, while inputTopColor paints the strip above a row.
    const velmsolid::Rgba top = rgbaOf(inputColor(QStringLiteral("inputStartColor")));
    const velmsolid::Rgba bottom = rgbaOf(inputColor(QStringLiteral("inputEndColor")));
    const velmsolid::Rgba topLine = rgbaOf(inputColor(QStringLiteral("inputTopColor")));
    const velmsolid::Rgba centre = rgbaOf(inputColor(QStringLiteral("inputCenterColor")));
    // The provider copies the 11 values of each side, so a later execution cannot change an image
    // already handed out. Modes 1 and 4 also get a provider, but it draws nothing.
    std::shared_ptr<GLImage> image = GLImage::create(context->colorSpace(), w, h, &top, &bottom,
                                                     &topLine, &centre, imageMode, 0, leftValues,
                                                     1, rightValues);
    // Size and colours are settled by now, so what remains for create() to refuse is an invalid
    // colour space.
    if (!image)
        return false;
    // Has to come before the image can be rendered; otherwise the provider would make a waterfall
    // of its own and the rows would start again with every execution.
    image->useWaterfall(waterfall_);
    setOutputImage(QStringLiteral("outputVELM4Image"), image);
    return true;
}

} // namespace velmimage
