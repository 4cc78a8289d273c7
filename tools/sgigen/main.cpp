// sgigen: writes the underwater scene's pictures as run-length SGI images:
// 32 frames of a looping caustic pattern, "caust00.bw" .. "caust31.bw" (one
// channel), and "spheremap.rgb" (three channels), into the folder given.
// They are made at build time and become resources of velmstudio.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 128;
// The phase step in caustic() and the file count in main() both come from this, so the loop still
// closes if it changes.
constexpr int kFrames = 32;

// High byte first, whatever the host's byte order: 474 is stored as 0x01, 0xDA. The buffer must
// already reach past at + 1, since nothing here grows it.
void put16(std::vector<uint8_t>& out, size_t at, unsigned v)
{
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// One row as packets: runs of three or more as repeats, the rest copied.
std::vector<uint8_t> packRow(const uint8_t* row, int width)
{
    // Pixels 5 5 5 5 7 8 become 04 05, 82 07 08, 00: a repeat of four, a copy of two, then the end
    // mark.
    std::vector<uint8_t> out;
    int x = 0;
    while (x < width) {
        // A packet's count has only seven bits, so 300 equal pixels are split into repeats of 127,
        // 127 and 46.
        int run = 1;
        while (x + run < width && run < 127 && row[x + run] == row[x])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // At least one pixel is copied on each pass, because a run of three at x would have been
        // taken above. So n is never 0, and the outer loop moves on.
        int start = x, n = 0;
        while (x < width && n < 127) {
            if (x + 2 < width && row[x] == row[x + 1] && row[x] == row[x + 2])
                break;
            ++x;
            ++n;
        }
        out.push_back(static_cast<uint8_t>(0x80 | n));
        out.insert(out.end(), row + start, row + start + n);
    }
    // A zero count ends the row.
    out.push_back(0);
    return out;
}

// channels[z][y * width + x]
bool writeSGI(const std::string& path, int width, int height, const std::vector<std::vector<uint8_t>>& channels)
{
    const size_t rows = static_cast<size_t>(height) * channels.size();
    // After the 512-byte header come two tables of four-byte entries, row starts and then row
    // lengths. With three channels of 128 rows the first packed row begins at 512 + 384 * 8 =
    // 3584.
    std::vector<uint8_t> file(512 + rows * 8, 0);
    put16(file, 0, 474);
    file[2] = 1;  // run-length
    file[3] = 1;  // one byte per channel
    put16(file, 4, channels.size() == 1 ? 2 : 3);
    put16(file, 6, width);
    put16(file, 8, height);
    put16(file, 10, static_cast<unsigned>(channels.size()));
    put32(file, 16, 255);  // largest value
    for (size_t z = 0; z < channels.size(); ++z)
        for (int y = 0; y < height; ++y) {
            const std::vector<uint8_t> packed = packRow(channels[z].data() + static_cast<size_t>(y) * width, width);
            // All rows of channel 0 come first, then those of channel 1, and so on.
            const size_t k = y + z * height;
            // Take the size before the insert below: at this point it is the offset where this row
            // will start.
            put32(file, 512 + 4 * k, static_cast<uint32_t>(file.size()));
            put32(file, 512 + 4 * (rows + k), static_cast<uint32_t>(packed.size()));
            file.insert(file.end(), packed.begin(), packed.end());
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // The file is closed even after a short write, and a failure to flush buffered data shows up
    // only here.
    return std::fclose(f) == 0 && ok;
}

// Bright lines where crossing ripples meet, moving through one loop in 32 frames.
std::vector<uint8_t> caustic(int frame)
{
    std::vector<uint8_t> out(kSide * kSide);
    const double t = 2 * M_PI * frame / kFrames;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Each wave below has whole multiples of u, v and t, so the picture tiles without a
            // seam and frame 32 would equal frame 0.
            const double u = 2 * M_PI * x / kSide, v = 2 * M_PI * y / kSide;
            const double w = std::sin(3 * u + t) + std::sin(2 * v - t) + std::sin(2 * (u + v) + 2 * t) +
                             std::sin(3 * (u - v) - t);
            const double line = std::exp(-w * w * 1.5);  // 1 where the ripples cancel
            // The result stays within 40 to 255: w = 0 gives 255, while w near 4 or -4 gives about
            // 40.
            out[static_cast<size_t>(y) * kSide + x] = static_cast<uint8_t>(40 + 215 * line);
        }
    return out;
}

std::vector<std::vector<uint8_t>> spheremap()
{
    std::vector<std::vector<uint8_t>> rgb(3, std::vector<uint8_t>(kSide * kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = (x - kSide / 2.0) / (kSide / 2.0), dy = (y - kSide / 2.0) / (kSide / 2.0);
            // Corners lie up to 1.41 from the centre. Without the limit 1 - r would turn negative
            // there and pull red below zero, outside what the cast can hold.
            const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            // The highlight peaks at 1 left of centre and, as SGI rows run from the bottom up,
            // above it.
            const double glint = std::exp(-((dx + 0.35) * (dx + 0.35) + (dy - 0.35) * (dy - 0.35)) * 12);
            const size_t i = static_cast<size_t>(y) * kSide + x;
            // The cap matters near the highlight, where green would reach about 310.
            rgb[0][i] = static_cast<uint8_t>(std::min(255.0, 20 + 60 * (1 - r) + 200 * glint));
            rgb[1][i] = static_cast<uint8_t>(std::min(255.0, 70 + 110 * (1 - r) + 185 * glint));
            rgb[2][i] = static_cast<uint8_t>(std::min(255.0, 120 + 120 * (1 - r) + 135 * glint));
        }
    return rgb;
}

} // namespace

// Returns 2 for wrong usage and 1 at the first failed write, leaving the pictures already written
// in place. The folder must exist, as fopen does not create it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sgigen FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (int f = 0; f < kFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "/caust%02d.bw", f);
        if (!writeSGI(dir + name, kSide, kSide, {caustic(f)})) {
            std::fprintf(stderr, "sgigen: cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    if (!writeSGI(dir + "/spheremap.rgb", kSide, kSide, spheremap())) {
        std::fprintf(stderr, "sgigen: cannot write %s/spheremap.rgb\n", dir.c_str());
        return 1;
    }
    return 0;
}
