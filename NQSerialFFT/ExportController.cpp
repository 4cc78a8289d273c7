/*
 * Holds the process-wide export settings and turns them into a delimited-text file.
 * currentExportParams copies the settings into one ExportParams value, WriteFileAX hands that to
 * an ExportWriter, and WriteFileAXToPath wraps this in a temporary file that is renamed over the
 * target on success. The typed-text setters feed the custom choices that currentExportParams
 * resolves later. The two hooks supply header texts and the spectral engine, so the engine hook
 * must be set before a spectral export starts.
 */
#include "NQSerialFFT/ExportController.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/TransportPanelTexts.h"
#include "NQSerialFFT/TypeTextHere.h"

namespace studio {

std::atomic<int> Sall{3};
std::atomic<int> showbit{0};
std::atomic<int> setSamplingdataInIntegerX{0}, setSamplingdataInMicroVX{1}, setFrequencyBandpowerIntegerX{0},
    setFrequencyBandpowerX{0}, setFrequencyBandpowerAverageX{0}, setCoherenceBandX{0}, setCoherenceBandAverageX{0};
std::atomic<int> NuParLine{1};
std::atomic<int> NumberColumnX{0};
std::atomic<int> ExNuLineNumber{64};
std::atomic<int> NParLineNu{16};
std::atomic<int> DeChar{1};
std::atomic<int> DeliCharX{0};
// Byte 0 is the length and the text starts at byte 1. Byte 1 starts as 0, so delimiter choice 7
// has no effect until a text has been typed.
unsigned char ExDelChaer[256] = {0x58};
std::atomic<char> DPeChar{'\t'};
std::atomic<int> ShowLiNumber{1}, setShowLineNumberX{1}, ShowSaNumber{1}, setShowSamplingNumberX{1},
    ShowRelativeTime{1}, ShowBufferTime{0};
std::atomic<int> setCH1X{1}, setCH2X{1}, setCH3X{0}, setCH4X{0};
std::atomic<int> ploopStartB{0}, ploopB{0};
std::atomic<int> SetZeroToCurrentTimX{0};
std::atomic<int> TBegin{0}, maxRecn{0};
std::atomic<int> fftpA{16};
std::atomic<char> fftwind{'n'};
std::atomic<long> currentP{0};
std::string nameTextStrX = "Export Brain Data";
std::string StartTimeTextStrX, EndTimeTextStrX, MaxTimeTextStrX;
std::string NumberColumnStrX, NumberColumnTextStrX, DeliCharStrX, DeliCharTextStrX;

std::function<ExportRecordingInfo()> exportRecordingInfoHook;
std::function<ExportSpectralEngine()> exportSpectralEngineHook;

// The rate is read at each call, so the same sample index gives another text once SampleSpeed
// changes.
std::string getcurrentTimePointTextStr(long v) { return timeText(v, SampleSpeed.load(), true); }

bool setCustomValuesPerLineText(const std::string& typed)
{
    NumberColumnTextStrX = typed;
    const char* s = typed.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Refuses text without digits, trailing characters other than blanks, and values outside
    // 1..INT_MAX. "64 " gives 64, while "64a", "0" and "-5" are refused. errno was cleared
    // beforehand because strtol sets it on overflow but does not reset it on success.
    if (end == s || !end || *end != '\0' || errno == ERANGE || v <= 0 || v > INT_MAX)
        return false;
    ExNuLineNumber = static_cast<int>(v);
    return true;
}

bool setCustomDelimiterText(const std::string& typed)
{
    DeliCharTextStrX = typed;
    // A NUL would end up in the file as a delimiter: never take one.
    if (typed.empty() || typed[0] == '\0')
        return false;
    // The length must fit in the one byte before the text, hence at most 255. Typing ";;" stores
    // 2, ';', ';', of which the export uses the first ';'.
    const size_t n = std::min<size_t>(typed.size(), 255);
    std::memset(ExDelChaer, 0, sizeof ExDelChaer);
    ExDelChaer[0] = static_cast<unsigned char>(n);
    std::memcpy(ExDelChaer + 1, typed.data(), n);
    return true;
}

ExportRecordingInfo defaultExportRecordingInfo()
{
    ExportRecordingInfo info;
    auto& transport = TypeTextHere::sharedTypeTextHere();
    auto& texts = TransportPanelTexts::sharedTransportPanelTexts();
    auto stored = [&texts](HeaderItem item) { return texts.storedText(item); };
    info.startDateTime = texts.getdataTimeTextStr();
    info.currentDateTime = texts.getdataTimeTextStrX();
    info.timeSinceStart = transport.getcurrentTimePointTextStrX();
    info.name = stored(HeaderItem::Name);
    info.version = stored(HeaderItem::VELMversion);
    info.deviceKind = SelectDevice.load();
    info.samplingMode = transport.samplingModeXZ.load();
    info.cutoff = CutoffFNumberX.load();
    info.totalChannels = texts.gettotalchannelnumberTextStr();
    info.info = stored(HeaderItem::Info);
    info.comment1 = stored(HeaderItem::Comment1);
    info.comment2 = stored(HeaderItem::Comment2);
    info.dataTimeOpen = stored(HeaderItem::DataTimeOpen);
    info.lengthOpen = stored(HeaderItem::RecordingFiledataTimelengthOpen);
    info.nameOpen = stored(HeaderItem::NameOpen);
    info.versionOpen = stored(HeaderItem::VELMversionOpen);
    info.blueToothIO = BlueToothIOX.load();
    info.cutoffOpen = CutoffFNumberOpenX.load();
    info.totalChannelsOpen = stored(HeaderItem::TotalChannelNumberOpen);
    info.infoOpen = stored(HeaderItem::InfoOpen);
    info.comment1Open = stored(HeaderItem::Comment1Open);
    info.comment2Open = stored(HeaderItem::Comment2Open);
    return info;
}

// Not a plain getter: besides filling p it updates NParLineNu, fftpA, DPeChar, TBegin and maxRecn,
// the values in effect for the export.
ExportParams currentExportParams()
{
    ExportParams p;
    p.family = Sall.load();
    p.integerFields = showbit.load();
    p.samplesInteger = setSamplingdataInIntegerX.load() != 0;
    p.samplesMicroV = setSamplingdataInMicroVX.load() != 0;
    p.powerInteger = setFrequencyBandpowerIntegerX.load() != 0;
    p.power = setFrequencyBandpowerX.load() != 0;
    p.powerAverage = setFrequencyBandpowerAverageX.load() != 0;
    p.coherence = setCoherenceBandX.load() != 0;
    p.coherenceAverage = setCoherenceBandAverageX.load() != 0;

    if (p.family == 3) {
        switch (NuParLine.load()) {
        case 1: NParLineNu = 16; break;
        case 2: NParLineNu = 32; break;
        case 3: NParLineNu = 64; break;
        case 4: NParLineNu = 128; break;
        case 5: {
            // A typed count is capped at 128, so 200 gives 128 and 40 stays 40.
            const int typed = ExNuLineNumber.load();
            if (typed > 0)
                NParLineNu = std::min(typed, 128);
            break;
        }
        // An unknown choice keeps the count last in effect, which may be the 128 set by an earlier
        // spectral export.
        default: break;
        }
    } else if (p.family == 4 || p.family == 5) {
        // Families 4 and 5 ignore the values-per-line choice. Both values stay set afterwards; a
        // later samples export sets its own line count but leaves fftpA at 256.
        NParLineNu = 128;
        fftpA = 256;
    }
    p.valuesPerLine = std::max(1, NParLineNu.load());

    static constexpr char kDelimiters[6] = {'\t', ' ', '.', ',', ':', ';'};
    // Choices 1..6 index the table from 0, so 4 gives ','. Choice 7 takes the first typed byte.
    // Any other case keeps the previous DPeChar.
    const int d = DeChar.load();
    if (d >= 1 && d <= 6)
        DPeChar = kDelimiters[d - 1];
    else if (d == 7 && ExDelChaer[0] > 0 && ExDelChaer[1] != 0)
        DPeChar = static_cast<char>(ExDelChaer[1]);
    p.delimiter = DPeChar.load();
    if (p.delimiter == '\0')
        p.delimiter = '\t';

    p.showLine = ShowLiNumber.load() == 1;
    p.showSample = ShowSaNumber.load() != 0;
    p.showRelative = ShowRelativeTime.load() != 0;
    p.showBuffer = ShowBufferTime.load() != 0;
    p.channel[0] = setCH1X.load() != 0;
    p.channel[1] = setCH2X.load() != 0;
    p.channel[2] = setCH3X.load() != 0;
    p.channel[3] = setCH4X.load() != 0;
    TBegin = ploopStartB.load();
    maxRecn = ploopB.load();
    p.begin = TBegin.load();
    p.end = maxRecn.load();
    p.sampleSpeed = SampleSpeed.load();
    p.window = fftwind.load();
    p.title = nameTextStrX;
    p.maxTimeText = MaxTimeTextStrX;
    p.startTimeText = StartTimeTextStrX;
    p.endTimeText = EndTimeTextStrX;
    p.info = exportRecordingInfoHook ? exportRecordingInfoHook() : defaultExportRecordingInfo();
    // Without the hook p.engine keeps its default, which is why WriteFileAX refuses families 4 and
    // 5 in that case.
    if (exportSpectralEngineHook)
        p.engine = exportSpectralEngineHook();
    return p;
}

ExportResult WriteFileAX(ExportOutput& out, const ExportOptions& options)
{
    // Cleared first so that a refused export does not leave the previous export's byte count
    // showing.
    currentP = 0;
    const ExportParams p = currentExportParams();
    // Checked before the writer exists, so a refusal writes nothing to out.
    if ((p.family == 4 || p.family == 5) && !exportSpectralEngineHook) {
        ExportResult r;
        r.status = ExportResult::Failed;
        r.message = "The analysis engine is not available; spectra cannot be exported.";
        return r;
    }
    ExportWriter writer(p, out, options);
    ExportResult r = writer.run();
    currentP = r.bytes;
    return r;
}

ExportResult WriteFileAXToPath(const std::string& path, const ExportOptions& options)
{
    ExportResult r;
    auto fail = [&](const std::string& why) {
        r.status = ExportResult::Failed;
        r.message = why;
        return r;
    };
    if (path.empty())
        return fail("No file name was given.");
    // The temporary file sits in the target's own folder, because rename cannot move a file
    // between file systems.
    std::string templ = path + ".XXXXXX";
    // mkstemp overwrites the X characters in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return fail("Cannot write " + path + ": " + std::strerror(errno));
    // mkstemp makes the file owner-only; give it the mode a plain new file gets.
    static const mode_t mask = [] {
        // Used when the status file cannot be opened or has no Umask line. The umask is read from
        // there because umask() can report it only by changing it for the whole process. The
        // result is kept for later exports.
        mode_t m = 022;
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            unsigned value = 0;
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    m = static_cast<mode_t>(value);
                    break;
                }
            std::fclose(status);
        }
        return m;
    }();
    // With a umask of 022 this gives 0644, with 077 it gives 0600.
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(name.data());
        return fail("Cannot write " + path + ": " + std::strerror(errno));
    }
    FileExportOutput out(f);
    r = WriteFileAX(out, options);
    bool good = r.status == ExportResult::Written;
    // fflush passes the buffered text to the kernel and fsync to the disk. Both must succeed
    // before the rename, or the old file could be replaced by an incomplete one.
    if (good && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) {
        good = false;
        r.status = ExportResult::Failed;
        r.message = "The export could not be written: " + std::string(std::strerror(errno));
    }
    // fclose stands first in the condition so the file is closed after a failed or cancelled
    // export too; an earlier status and message are then kept.
    if (std::fclose(f) != 0 && good) {
        good = false;
        r.status = ExportResult::Failed;
        r.message = "The export could not be written: " + std::string(std::strerror(errno));
    }
    // The last step that can fail: until it succeeds, path still names the old file.
    if (good && std::rename(name.data(), path.c_str()) != 0) {
        good = false;
        r.status = ExportResult::Failed;
        r.message = "Cannot write " + path + ": " + std::strerror(errno);
    }
    if (!good)
        ::unlink(name.data());
    return r;
}

} // namespace studio
