// Delimited-text export: the process-wide export settings (the window and the
// port pane set them; they outlive the window) and the driver WriteFileAX that
// writes a chosen range of the recording to a file.
//
// Threads: the integer settings are atomics; the texts and the custom
// delimiter belong to the main thread (the window and the driver run there).
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "NQSerialFFT/ExportWriter.h"

namespace studio {

extern std::atomic<int> Sall;       // 3 samples, 4 spectra or coherence per line, 5 band averages
extern std::atomic<int> showbit;    // 1 integer fields, 0 decimal fields
extern std::atomic<int> setSamplingdataInIntegerX, setSamplingdataInMicroVX, setFrequencyBandpowerIntegerX,
    setFrequencyBandpowerX, setFrequencyBandpowerAverageX, setCoherenceBandX, setCoherenceBandAverageX;
extern std::atomic<int> NuParLine;        // values-per-line choice 1..5
extern std::atomic<int> NumberColumnX;    // its pop-up index
extern std::atomic<int> ExNuLineNumber;   // typed values per line (choice 5), 64
extern std::atomic<int> NParLineNu;       // values per line in effect
extern std::atomic<int> DeChar;           // delimiter choice 1..7
extern std::atomic<int> DeliCharX;        // its pop-up index
extern unsigned char ExDelChaer[256];     // typed delimiter, length-prefixed (main thread)
extern std::atomic<char> DPeChar;         // delimiter in effect
extern std::atomic<int> ShowLiNumber, setShowLineNumberX, ShowSaNumber, setShowSamplingNumberX, ShowRelativeTime,
    ShowBufferTime;
extern std::atomic<int> setCH1X, setCH2X, setCH3X, setCH4X;
extern std::atomic<int> ploopStartB, ploopB;  // range start and end (end excluded)
extern std::atomic<int> SetZeroToCurrentTimX;
extern std::atomic<int> TBegin, maxRecn;     // range of the export in progress
extern std::atomic<int> fftpA;               // FFT points of the export in progress
extern std::atomic<char> fftwind;            // window letter of the export's FFT
extern std::atomic<long> currentP;           // bytes written by the export in progress
// Texts (main thread).
extern std::string nameTextStrX, StartTimeTextStrX, EndTimeTextStrX, MaxTimeTextStrX;
extern std::string NumberColumnStrX, NumberColumnTextStrX, DeliCharStrX, DeliCharTextStrX;

// Time text of a sample index at the current rate (" hh:mm:ss.mmm").
std::string getcurrentTimePointTextStr(long v);

// Typed "other..." texts: a whole number sets the custom values per line; the
// first character sets the custom delimiter. Returns false (and changes
// nothing) for text that gives no usable value (not a number, empty, NUL).
bool setCustomValuesPerLineText(const std::string& typed);
bool setCustomDelimiterText(const std::string& typed);

// Recording and opened-file texts for the header. The bundle sets
// defaultExportRecordingInfo: the transport panel's texts, dates and device
// fields, the store's device kind and the transport's time since start.
extern std::function<ExportRecordingInfo()> exportRecordingInfoHook;
ExportRecordingInfo defaultExportRecordingInfo();

// The analysis settings the spectral writers use; set by the window from the
// analysis engine (without it a spectral export is refused).
extern std::function<ExportSpectralEngine()> exportSpectralEngineHook;

// The settings of an export as the driver resolves them now: values per line,
// delimiter, range, texts.
ExportParams currentExportParams();

// Writes the export to out with the current settings. Progress and cancel as
// in ExportOptions. currentP holds the bytes written.
ExportResult WriteFileAX(ExportOutput& out, const ExportOptions& options = {});
// The same to a file, written atomically: a complete file replaces the old
// one; a failed or cancelled export leaves the old one as it was.
ExportResult WriteFileAXToPath(const std::string& path, const ExportOptions& options = {});

} // namespace studio
