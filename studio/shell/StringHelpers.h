// Conversions between Qt strings, C texts and length-prefixed texts for the
// panes that keep settings as C texts. Every copy is bounded by its buffer.
#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace studio {

inline constexpr std::size_t kStageSize = 256;        // outCHARX: 255 text bytes + NUL

// Staging buffer of show and NSStringToC and the byte count staged last.
// Lock stageMutex around any use of the two.
extern std::mutex stageMutex;
extern char outCHARX[kStageSize];
extern int length;

// Stages text in the system encoding (Latin-1 here; "?" for every character it
// lacks), cut at 255 bytes. A null text stages nothing (the buffer keeps its
// previous content).
void show(const QString& text);

// The text as show stages it, copied into dest (size bytes) with a final NUL;
// cut to fit. A null text writes an empty text.
void NSStringToC(const QString& text, char* dest, std::size_t size);
std::string NSStringToC(const QString& text);

// Copies the length-prefixed text (first byte the count 0..255) into dest
// with a final NUL, cut to fit dest (size bytes).
void PtoCstr2(const unsigned char* source, char* dest, std::size_t size);

// 1 when the first 11 bytes are equal, zero bytes included (bytes past the
// end of a text count as zero), else 0.
int strComp11(std::string_view a, std::string_view b);

// A new string of the C text, whole: these are texts a user writes (command
// texts, setup names), which a cut would change without a word.
std::string outputCFStringFromC(const char* text);
std::string outputCFStringFromNSString(const QString& text);

// Prints "label = text" and a line feed to standard output.
void printNSString(const char* label, const QString& text);
void printCFString(const char* label, const std::string& text);

} // namespace studio
