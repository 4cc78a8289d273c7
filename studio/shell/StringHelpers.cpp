/*
 * Converts Qt strings to C texts through one shared staging buffer, and length-prefixed or UTF-8
 * texts without it. Staging cuts at 255 Latin-1 bytes and records the count. The string-returning
 * conversion copies the result out before it releases the mutex, so staging by another thread
 * cannot mix in.
 */
#include "studio/shell/StringHelpers.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace studio {

std::mutex stageMutex;
char outCHARX[kStageSize] = {};
int length = 0;

namespace {

// Caller holds stageMutex.
void stageLocked(const QString& text)
{
    if (text.isNull())
        return;
    const QByteArray bytes = text.toLatin1(); // characters outside Latin-1 become '?'
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), kStageSize - 1);
    std::memcpy(outCHARX, bytes.constData(), n);
    outCHARX[n] = '\0';
    length = static_cast<int>(n);
}

} // namespace

void show(const QString& text)
{
    std::lock_guard lock(stageMutex);
    stageLocked(text);
}

std::string NSStringToC(const QString& text)
{
    // Returning here matters: stageLocked leaves the buffer alone for a null text, so the copy
    // below would hand back the previous text.
    if (text.isNull())
        return {};
    std::lock_guard lock(stageMutex);
    stageLocked(text);
    return std::string(outCHARX, static_cast<std::size_t>(length));
}

void NSStringToC(const QString& text, char* dest, std::size_t size)
{
    if (!dest || size == 0)
        return;
    // No lock is taken here, because this call locks stageMutex itself and one thread must not
    // lock a std::mutex twice.
    const std::string s = NSStringToC(text);
    const std::size_t n = std::min(s.size(), size - 1);
    std::memcpy(dest, s.data(), n);
    dest[n] = '\0';
}

void PtoCstr2(const unsigned char* source, char* dest, std::size_t size)
{
    if (!dest || size == 0)
        return;
    std::size_t n = source ? source[0] : 0;
    // A count of 10 with size 8 copies 7 bytes and puts the NUL at dest[7]; a null source gives an
    // empty text.
    n = std::min(n, size - 1);
    if (n)
        std::memcpy(dest, source + 1, n);
    dest[n] = '\0';
}

int strComp11(std::string_view a, std::string_view b)
{
    for (std::size_t i = 0; i < 11; ++i) {
        const char ca = i < a.size() ? a[i] : '\0';
        const char cb = i < b.size() ? b[i] : '\0';
        if (ca != cb)
            return 0;
    }
    return 1;
}

std::string outputCFStringFromC(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string outputCFStringFromNSString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return outputCFStringFromC(bytes.constData());
}

void printNSString(const char* label, const QString& text)
{
    std::printf("%s = %s\n", label ? label : "", text.toUtf8().constData());
    std::fflush(stdout);
}

void printCFString(const char* label, const std::string& text)
{
    std::printf("%s = %s\n", label ? label : "", text.c_str());
    std::fflush(stdout);
}

} // namespace studio
