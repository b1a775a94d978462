// Median-cut palette and pixel mapping (Floyd-Steinberg error diffusion, damped a
// little so that flat areas stay calm).
#include "quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace qvpics {
namespace {

// Five bits per channel give 32 levels and 32 * 32 * 32 = 32768 histogram bins.
constexpr int binBits = 5;
constexpr int binLevels = 1 << binBits;
// Only 85% of each pixel's error is passed on, so the spread error fades instead of building up
// across wide areas.
constexpr float diffusionStrength = 0.85f;

struct Bin {
    uint32_t count = 0;
    double red = 0, green = 0, blue = 0;  // sums of the 0..255 values that fell here
};

// A box is an inclusive range of bin levels for red, green and blue.
struct Box {
    std::array<int, 3> low{};
    std::array<int, 3> high{};  // inclusive bin coordinates
};

// Red takes the top five bits, then green, then blue. Example: (31, 0, 1) gives 31 * 1024 + 1 =
// 31745.
int binIndex(int r, int g, int b) { return (r << (2 * binBits)) | (g << binBits) | b; }

uint8_t toByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// `low` and `high` start inverted so that the first used bin sets both; a box with no used bins
// keeps them inverted, and `tightened` then leaves the box unchanged.
struct BoxStats {
    uint32_t count = 0;
    double red = 0, green = 0, blue = 0;
    std::array<int, 3> low{binLevels, binLevels, binLevels};
    std::array<int, 3> high{-1, -1, -1};
};

BoxStats statsOf(const std::vector<Bin>& bins, const Box& box) {
    BoxStats stats;
    for (int r = box.low[0]; r <= box.high[0]; ++r)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int b = box.low[2]; b <= box.high[2]; ++b) {
                const Bin& bin = bins[size_t(binIndex(r, g, b))];
                // Empty bins add neither counts nor extent, so the stats describe only the colours
                // actually present.
                if (bin.count == 0) continue;
                stats.count += bin.count;
                stats.red += bin.red;
                stats.green += bin.green;
                stats.blue += bin.blue;
                std::array<int, 3> at{r, g, b};
                for (int c = 0; c < 3; ++c) {
                    stats.low[size_t(c)] = std::min(stats.low[size_t(c)], at[size_t(c)]);
                    stats.high[size_t(c)] = std::max(stats.high[size_t(c)], at[size_t(c)]);
                }
            }
    return stats;
}

// Shrinks the box to the bins actually used.
Box tightened(const std::vector<Bin>& bins, const Box& box) {
    BoxStats stats = statsOf(bins, box);
    return stats.count == 0 ? box : Box{stats.low, stats.high};
}

// Splits the box at the median of its widest channel; false when it is a single bin.
bool splitBox(const std::vector<Bin>& bins, const Box& box, Box& first, Box& second) {
    int channel = 0;
    for (int c = 1; c < 3; ++c)
        if (box.high[size_t(c)] - box.low[size_t(c)] > box.high[size_t(channel)] - box.low[size_t(channel)]) channel = c;
    // A box that spans a single level in its widest channel is a single bin and cannot be split.
    if (box.high[size_t(channel)] == box.low[size_t(channel)]) return false;
    uint32_t total = statsOf(bins, box).count;
    uint32_t running = 0;
    int cut = box.low[size_t(channel)];
    // Whole levels are added until half the pixels are reached. `level` stops at high - 1, so the
    // second half always keeps at least one level. Example: levels 3..6 with counts 10, 0, 5, 5
    // (total 20) cut at 3.
    for (int level = box.low[size_t(channel)]; level < box.high[size_t(channel)]; ++level) {
        Box slice = box;
        slice.low[size_t(channel)] = slice.high[size_t(channel)] = level;
        running += statsOf(bins, slice).count;
        cut = level;
        if (running * 2 >= total) break;
    }
    first = box;
    second = box;
    first.high[size_t(channel)] = cut;
    second.low[size_t(channel)] = cut + 1;
    first = tightened(bins, first);
    second = tightened(bins, second);
    return true;
}

// Priority is the widest channel extent in bins times the fourth root of the pixel count, so a
// single-bin box scores 0 and is never picked. Example: 16 pixels over a 10-level extent scores 2
// * 10 = 20, 10000 pixels over a 2-level extent also scores 10 * 2 = 20.
double boxPriority(const std::vector<Bin>& bins, const Box& box) {
    int widest = 0;
    for (int c = 0; c < 3; ++c) widest = std::max(widest, box.high[size_t(c)] - box.low[size_t(c)]);
    // The square root lets small but distinct colours (lights, accents) win a box of
    // their own against large, smooth areas.
    return std::sqrt(std::sqrt(double(statsOf(bins, box).count))) * widest;
}

std::vector<PaletteEntry> medianCut(const std::vector<Bin>& bins, int colours) {
    std::vector<Box> boxes{tightened(bins, Box{{0, 0, 0}, {binLevels - 1, binLevels - 1, binLevels - 1}})};
    while (int(boxes.size()) < colours) {
        // `best` starts past the end, so it stays there when every box scores 0; the loop then
        // stops with fewer boxes than asked for.
        size_t best = boxes.size();
        double bestPriority = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            double priority = boxPriority(bins, boxes[i]);
            if (priority > bestPriority) {
                bestPriority = priority;
                best = i;
            }
        }
        Box first, second;
        if (best == boxes.size() || !splitBox(bins, boxes[best], first, second)) break;
        boxes[best] = first;
        boxes.push_back(second);
    }
    std::vector<PaletteEntry> palette;
    for (const Box& box : boxes) {
        BoxStats stats = statsOf(bins, box);
        if (stats.count == 0) continue;
        // Each entry is the mean of the real 0..255 values counted in its box, not the centre of
        // the box's bins.
        palette.push_back({uint8_t(std::lround(stats.red / stats.count)), uint8_t(std::lround(stats.green / stats.count)),
                           uint8_t(std::lround(stats.blue / stats.count))});
    }
    return palette;
}

class NearestEntry {
public:
    explicit NearestEntry(const std::vector<PaletteEntry>& palette) : palette_(palette) {}

    // Results are cached per exact colour, packed into 24 bits, because dithered pixels repeat the
    // same colours often.
    uint8_t find(int red, int green, int blue) {
        uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
        auto known = cache_.find(key);
        if (known != cache_.end()) return known->second;
        uint8_t best = 0;
        int bestDistance = 1 << 30;
        for (size_t i = 0; i < palette_.size(); ++i) {
            int dr = red - palette_[i].red, dg = green - palette_[i].green, db = blue - palette_[i].blue;
            // Weighted so that differences in green, which the eye sees best, count most.
            int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = uint8_t(i);
            }
        }
        cache_.emplace(key, best);
        return best;
    }

private:
    // Only a reference is held: the palette must outlive this object and stay unchanged while
    // `find` is in use.
    const std::vector<PaletteEntry>& palette_;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

}  // namespace

IndexedPicture reduceColours(const Canvas& canvas, int colours, Dithering dithering, std::span<const Colour> keptColours) {
    int width = canvas.width(), height = canvas.height();
    std::vector<Bin> bins(size_t(binLevels * binLevels * binLevels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour c = canvas.at(x, y);
            uint8_t r = toByte(c.r), g = toByte(c.g), b = toByte(c.b);
            Bin& bin = bins[size_t(binIndex(r >> (8 - binBits), g >> (8 - binBits), b >> (8 - binBits)))];
            bin.count += 1;
            bin.red += r;
            bin.green += g;
            bin.blue += b;
        }

    // Median cut fills the first entries and asks for as many fewer as there are kept colours,
    // which are appended after them. Example: recipe 161 asks for 16 with 3 kept, so median cut is
    // asked for 13.
    IndexedPicture picture{width, height, medianCut(bins, colours - int(keptColours.size())),
                           std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (const Colour& kept : keptColours) picture.palette.push_back({toByte(kept.r), toByte(kept.g), toByte(kept.b)});
    // The nearest-entry search sees only the real entries; black padding is added after mapping,
    // so it is never chosen.
    NearestEntry nearest(picture.palette);

    // Error carried to the current and the next row, per channel, with a margin of one
    // pixel on each side.
    std::vector<std::array<float, 3>> current(size_t(width) + 2), next(size_t(width) + 2);
    for (int y = 0; y < height; ++y) {
        // Even rows run left to right and odd rows right to left (serpentine order), and `ahead`
        // below follows the direction, so the error always moves toward pixels not yet mapped.
        bool leftToRight = y % 2 == 0;
        for (int step = 0; step < width; ++step) {
            int x = leftToRight ? step : width - 1 - step;
            Colour c = canvas.at(x, y);
            std::array<float, 3> wanted{c.r * 255.0f, c.g * 255.0f, c.b * 255.0f};
            std::array<int, 3> clamped{};
            for (size_t ch = 0; ch < 3; ++ch) {
                if (dithering == Dithering::ErrorDiffusion) wanted[ch] += current[size_t(x) + 1][ch];
                // The error is added before clamping, and the error passed on is measured from the
                // clamped value, so each channel's error stays within plus or minus 255.
                clamped[ch] = int(std::lround(std::clamp(wanted[ch], 0.0f, 255.0f)));
            }
            uint8_t index = nearest.find(clamped[0], clamped[1], clamped[2]);
            picture.indices[size_t(y) * size_t(width) + size_t(x)] = index;
            if (dithering == Dithering::None) continue;
            const PaletteEntry& chosen = picture.palette[index];
            std::array<float, 3> got{float(chosen.red), float(chosen.green), float(chosen.blue)};
            int ahead = leftToRight ? 1 : -1;
            for (size_t ch = 0; ch < 3; ++ch) {
                // Floyd-Steinberg weights (7, 3, 5 and 1 sixteenths) after damping; the +1 offset
                // into the margins keeps `x + 1 + ahead` within 0..width + 1 at both row ends.
                float error = (float(clamped[ch]) - got[ch]) * diffusionStrength;
                current[size_t(x + 1 + ahead)][ch] += error * 7 / 16;
                next[size_t(x + 1 - ahead)][ch] += error * 3 / 16;
                next[size_t(x + 1)][ch] += error * 5 / 16;
                next[size_t(x + 1 + ahead)][ch] += error * 1 / 16;
            }
        }
        // The next row's errors become current, and the reused buffer is cleared for the row after
        // it.
        current.swap(next);
        std::fill(next.begin(), next.end(), std::array<float, 3>{});
    }
    // Pads the palette with zero entries up to the requested count, which also covers median cut
    // stopping early.
    picture.palette.resize(size_t(colours));
    return picture;
}

}  // namespace qvpics
