// qvpics_icons: draws the desktop icons of qvagent (the workstation of the pictures,
// showing a dialog on its desktop) and qvedit (the record editor's window of the
// pictures) at each size asked for, with the generator's scene parts, and writes them
// as PNG files in an icon theme's layout:
//   qvpics_icons <folder> <size>...   ->  <folder>/<size>x<size>/apps/{qvagent,qvedit}.png
// The canvas has no transparency, so each icon is drawn twice, over black and over
// white: where a pixel's two results differ the background shows through, which gives
// its opacity and its own colour exactly.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/generator/canvas.h"
#include "pictures/generator/scene_parts.h"
#include "pictures/icons/png_file.h"

namespace {

using qvpics::Canvas;

// The workstation stands about 124 of its units high and 112 wide, with its shadow.
void drawAgentIcon(Canvas& canvas) {
    const float size = float(canvas.width());
    qvpics::drawWorkstation(canvas, {size / 2, size * 0.95f}, size * 0.92f / 124, qvpics::ScreenContent::Dialog);
}

void drawEditorIcon(Canvas& canvas) {
    const float size = float(canvas.width());
    qvpics::drawEditorWindow(canvas, {size * 0.06f, size * 0.1f, size * 0.92f, size * 0.88f});
}

struct Icon {
    const char* name;
    void (*draw)(Canvas&);
};

const Icon ICONS[] = {{"qvagent", drawAgentIcon}, {"qvedit", drawEditorIcon}};

uint8_t toByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// RGBA pixels of the drawing, its opacity taken from the two backgrounds.
std::vector<uint8_t> drawTransparent(const Icon& icon, int size) {
    Canvas overBlack(size, size, {0, 0, 0});
    Canvas overWhite(size, size, {1, 1, 1});
    icon.draw(overBlack);
    icon.draw(overWhite);
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const qvpics::Colour black = overBlack.at(x, y), white = overWhite.at(x, y);
            const float shown = ((white.r - black.r) + (white.g - black.g) + (white.b - black.b)) / 3;
            const float opacity = std::clamp(1 - shown, 0.0f, 1.0f);
            const float keep = opacity > 0 ? 1 / opacity : 0;
            rgba.insert(rgba.end(), {toByte(black.r * keep), toByte(black.g * keep), toByte(black.b * keep), toByte(opacity)});
        }
    }
    return rgba;
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvpics_icons <folder> <size>...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8) {
            std::fprintf(stderr, "qvpics_icons: %s is no icon size\n", argv[i]);
            return 2;
        }
        const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / sizeName / "apps";
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        for (const Icon& icon : ICONS) {
            const std::filesystem::path path = folder / (std::string(icon.name) + ".png");
            if (failed || !writeFile(path, qvpics::encodePng(drawTransparent(icon, size), uint32_t(size), uint32_t(size)))) {
                std::perror(path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
