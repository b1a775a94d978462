// The built libqvpics.so loaded by name as the programs load it: every picture of the
// table with its size, depth and header form, not blank; C001; unknown ids; a missing
// library that leaves the pictures empty without a word; the library let go afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pictures/loader/picture_library.h"
#include "pictures/loader/picture_sweep.h"
#include "pictures/qvpics.h"
#include "platform/process.h"
#include "shared/byte_order.h"
#include "test_dirs.h"

namespace qvpics {
namespace {

// What the library must yield for one table id. `form` also fixes the header size expected in the
// stored file.
struct TablePicture {
    uint32_t id;
    uint32_t width;
    uint32_t height;
    uint16_t bitsPerPixel;
    BitmapHeaderForm form;
    size_t fewestColours;  // a drawn picture, not a blank or nearly blank one
};

// The library's pictures, including the five 600 x 200 pages and the small 2.x pictures.
const TablePicture table[] = {
    {161, 640, 480, 4, BitmapHeaderForm::Os2v1, 12}, {162, 640, 480, 8, BitmapHeaderForm::Os2v1, 128},
    {168, 600, 200, 8, BitmapHeaderForm::Os2v1, 128}, {170, 600, 200, 8, BitmapHeaderForm::Os2v1, 128},
    {171, 600, 200, 8, BitmapHeaderForm::Os2v1, 128}, {172, 600, 200, 8, BitmapHeaderForm::Os2v1, 128},
    {173, 600, 200, 8, BitmapHeaderForm::Os2v1, 128}, {174, 600, 200, 8, BitmapHeaderForm::Os2v1, 128},
    {175, 40, 40, 4, BitmapHeaderForm::Os2v2, 10},    {176, 64, 64, 4, BitmapHeaderForm::Os2v2, 10},
    {177, 36, 32, 4, BitmapHeaderForm::Os2v2, 10},    {178, 8, 8, 4, BitmapHeaderForm::Os2v2, 4},
};

// Counts distinct RGB values and ignores alpha. The `i + 3` bound keeps a trailing partial pixel
// from being read.
size_t distinctColours(const RgbaImage& image) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        colours.insert((uint32_t(image.rgba[i]) << 16) | (uint32_t(image.rgba[i + 1]) << 8) | image.rgba[i + 2]);
    return colours.size();
}

// Zero width and height ask for the stored size, as the stretch test shows: a {178, 0, 0} request
// returns the 8-pixel-wide original.
std::vector<PictureRequest> requestsFor(const std::vector<uint32_t>& ids) {
    std::vector<PictureRequest> requests;
    for (uint32_t id : ids) requests.push_back({id, 0, 0});
    return requests;
}

void PrintTo(const TablePicture& picture, std::ostream* out) { *out << "Id" << picture.id; }

class PictureOfTheTable : public testing::TestWithParam<TablePicture> {};

// Loads a single picture through the same sweep the programs use, requesting its own stored size.
TEST_P(PictureOfTheTable, LoadsWithItsSizeDepthAndHeaderForm) {
    const TablePicture& expected = GetParam();
    const PictureRequest request{expected.id, expected.width, expected.height};
    PictureSweep sweep = loadPicturesFrom(qvtest::binDir(), std::span(&request, 1));
    ASSERT_TRUE(sweep.libraryLoaded);
    const RgbaImage* image = sweep.find(expected.id);
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->empty());
    EXPECT_EQ(image->width, expected.width);
    EXPECT_EQ(image->height, expected.height);
    EXPECT_EQ(image->bitsPerPixel, expected.bitsPerPixel);
    EXPECT_EQ(image->headerForm, expected.form);
    size_t colours = distinctColours(*image);
    // The lower bound rejects a blank or nearly blank image.
    EXPECT_GE(colours, expected.fewestColours);
    // The upper bound: a paletted picture cannot show more than 2^depth colours.
    EXPECT_LE(colours, size_t(1) << expected.bitsPerPixel);
}

// Reads the raw stored file, bypassing the decoder, to check the signature and that the info
// header's size field matches the table's form.
TEST_P(PictureOfTheTable, IsStoredWithTheExactHeaderSize) {
    PictureLibrary library = PictureLibrary::openIn(qvtest::binDir());
    ASSERT_TRUE(library.loaded());
    std::span<const uint8_t> file = library.bitmapFile(GetParam().id);
    // The file header plus the 4-byte header-size field is the least needed for the two reads
    // below.
    ASSERT_GE(file.size(), BITMAP_FILE_HEADER_SIZE + 4);
    EXPECT_EQ(qv::getU16Le(file.data() + file_offset::type), BITMAP_FILE_TYPE);
    uint32_t expectedHeader = GetParam().form == BitmapHeaderForm::Os2v1 ? INFO_HEADER_V1_SIZE : INFO_HEADER_V2_SIZE;
    EXPECT_EQ(qv::getU32Le(file.data() + BITMAP_FILE_HEADER_SIZE), expectedHeader);
}

INSTANTIATE_TEST_SUITE_P(Table, PictureOfTheTable, testing::ValuesIn(table));

// Resolves the entry point by symbol and casts it to its function type. It must hand back every
// value unchanged, including zero and the 32-bit extremes.
TEST(PictureLibrary, C001ReturnsItsArgument) {
    PictureLibrary library = PictureLibrary::openIn(qvtest::binDir());
    ASSERT_TRUE(library.loaded());
    auto c001 = reinterpret_cast<C001Entry>(library.entry(C001_SYMBOL));
    ASSERT_NE(c001, nullptr);
    for (uint32_t value : {0u, 1u, 161u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(c001(value), value);
}

TEST(PictureLibrary, UnknownIdsFindNothing) {
    PictureLibrary library = PictureLibrary::openIn(qvtest::binDir());
    ASSERT_TRUE(library.loaded());
    // Ids right next to table entries (160, 163, 164, 169, 179) plus the extremes, so a lookup
    // that matched a range or a neighbour would show here.
    std::vector<uint32_t> unknown{0, 160, 163, 164, 169, 179, 1008, 0xFFFFFFFFu};
    for (uint32_t id : unknown) EXPECT_TRUE(library.bitmapFile(id).empty()) << id;
    std::vector<PictureRequest> requests = requestsFor(unknown);
    // A sweep of unknown ids still loads the library and returns one entry per request, each with
    // an empty image.
    PictureSweep sweep = loadPicturesFrom(qvtest::binDir(), requests);
    EXPECT_TRUE(sweep.libraryLoaded);
    ASSERT_EQ(sweep.pictures.size(), unknown.size());
    for (const LoadedPicture& picture : sweep.pictures) EXPECT_TRUE(picture.image.empty()) << picture.id;
}

// With no library in the folder, the sweep must print nothing on either stream. It must still
// return every request in order, with its id and an empty image. A direct open must report not
// loaded, no entry point and no bitmap.
TEST(PictureLibrary, MissingLibraryLeavesPicturesEmptyAndSaysNothing) {
    std::string emptyFolder = qvtest::makeScratchDir("no-pictures");
    std::vector<PictureRequest> requests = requestsFor({161, 162, 171, 175, 178});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PictureSweep sweep = loadPicturesFrom(emptyFolder, requests);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(sweep.libraryLoaded);
    ASSERT_EQ(sweep.pictures.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(sweep.pictures[i].id, requests[i].id);
        EXPECT_TRUE(sweep.pictures[i].image.empty());
    }
    PictureLibrary library = PictureLibrary::openIn(emptyFolder);
    EXPECT_FALSE(library.loaded());
    EXPECT_EQ(library.entry(C001_SYMBOL), nullptr);
    EXPECT_TRUE(library.bitmapFile(161).empty());
}

// Sets (or, given nullopt, removes) an environment variable and restores it when the
// test ends.
class ScopedEnvironment {
public:
    // Records whether the variable was set at all, so that restoring can tell "unset" from "set to
    // empty". Only the name pointer is kept, so `name` must outlive the object; string literals
    // are passed here.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        const char* before = std::getenv(name);
        hadValue_ = before != nullptr;
        if (hadValue_) before_ = before;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Puts back the earlier value, or removes the variable if it had none.
    ~ScopedEnvironment() {
        if (hadValue_)
            setenv(name_, before_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool hadValue_ = false;
    std::string before_;
};

// The variable decides the program folder, and `loadPictures` with no folder looks only there.
// Pointed at a scratch folder, it finds no library even though one exists in the real program
// folder. Each block restores the variable before the next.
TEST(PictureLibrary, FoundInTheConfiguredProgramFolder) {
    std::vector<PictureRequest> requests = requestsFor({162});
    {
        ScopedEnvironment programs("QUORVANE_BIN_DIR", qvtest::binDir());
        EXPECT_EQ(qv::programDirectory(), qvtest::binDir());
        PictureSweep sweep = loadPictures(requests);
        EXPECT_TRUE(sweep.libraryLoaded);
        EXPECT_FALSE(sweep.pictures.at(0).image.empty());
    }
    {
        ScopedEnvironment elsewhere("QUORVANE_BIN_DIR", qvtest::makeScratchDir("elsewhere"));
        PictureSweep sweep = loadPictures(requests);
        EXPECT_FALSE(sweep.libraryLoaded);
        EXPECT_TRUE(sweep.pictures.at(0).image.empty());
    }
}

// With the variable removed, the program folder falls back to the folder of the running
// executable. That is the tests' binary folder, so the library is found there.
TEST(PictureLibrary, FoundBesideTheRunningProgram) {
    ScopedEnvironment unset("QUORVANE_BIN_DIR", std::nullopt);
    std::string programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(qv::programDirectory(), programFolder);
    ASSERT_EQ(programFolder, qvtest::binDir()) << "the tests run from the programs' folder";
    // The agent's sweep: its five pages, three service pictures and the session mark.
    const PictureRequest agentRequests[] = {{171, 600, 200}, {170, 600, 200}, {172, 600, 200}, {173, 600, 200},
                                            {174, 600, 200}, {175, 40, 40},   {176, 64, 64},   {177, 36, 32},
                                            {178, 8, 8}};
    // Results come back in request order, not id order, each at its requested size.
    PictureSweep sweep = loadPictures(agentRequests);
    EXPECT_TRUE(sweep.libraryLoaded);
    ASSERT_EQ(sweep.pictures.size(), std::size(agentRequests));
    for (size_t i = 0; i < std::size(agentRequests); ++i) {
        EXPECT_EQ(sweep.pictures[i].id, agentRequests[i].id);
        EXPECT_EQ(sweep.pictures[i].image.width, agentRequests[i].width);
        EXPECT_EQ(sweep.pictures[i].image.height, agentRequests[i].height);
    }
}

// RTLD_NOLOAD returns a handle only if the library is already loaded, and never loads it. The
// extra handle is closed at once so it does not keep the library resident. After the sweep, a null
// result shows both the held library and the sweep's own handle were let go.
TEST(PictureLibrary, ReleasedAfterTheSweep) {
    std::string path = qvtest::binDir() + "/" + LIBRARY_FILE_NAME;
    {
        PictureLibrary held = PictureLibrary::openIn(qvtest::binDir());
        void* whileHeld = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(whileHeld, nullptr);
        if (whileHeld != nullptr) dlclose(whileHeld);
    }
    std::vector<PictureRequest> requests = requestsFor({171});
    PictureSweep sweep = loadPicturesFrom(qvtest::binDir(), requests);
    ASSERT_TRUE(sweep.libraryLoaded);
    EXPECT_FALSE(sweep.pictures.at(0).image.empty());
    void* stillThere = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(stillThere, nullptr);
    if (stillThere != nullptr) dlclose(stillThere);
}

// Asking for 16 x 16 from the 8 x 8 picture 178 must double it. Each stretched pixel, all four
// channels, equals the stored pixel at (x/2, y/2).
TEST(PictureLibrary, RequestedSizeStretchesThePicture) {
    const PictureRequest requests[] = {{178, 16, 16}, {178, 0, 0}};
    PictureSweep sweep = loadPicturesFrom(qvtest::binDir(), requests);
    ASSERT_EQ(sweep.pictures.size(), 2u);
    const RgbaImage& stretched = sweep.pictures[0].image;
    const RgbaImage& stored = sweep.pictures[1].image;
    ASSERT_EQ(stretched.width, 16u);
    ASSERT_EQ(stretched.height, 16u);
    ASSERT_EQ(stored.width, 8u);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_EQ(stretched.rgba[(y * 16 + x) * 4 + channel], stored.rgba[((y / 2) * 8 + x / 2) * 4 + channel]);
}

}  // namespace
}  // namespace qvpics
