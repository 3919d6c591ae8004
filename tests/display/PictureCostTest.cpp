// SPDX-License-Identifier: Zlib
// Small files that declare large pictures cost what the picture costs, once:
// a few bytes may stand for a screen of 45 million pixels, but the picture is
// decoded straight into its surface, with no second copy on the side; where
// its pixels are 0 in the surface, they cost no memory at all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/BmpWriter.h"
#include "common/FaxTiff.h"
#include "display/DisplayInternal.h"
#include "display/SurfaceLoadingInternal.h"
#include "platform/Resources.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"

#include "../support/ScratchFolder.h"

namespace {

// Resident bytes of this process now.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

// A 16384 x 4096 fax picture, white with one black line across: a few
// kilobytes of Group 4 code.
std::string FaxTiff() {
    const std::string path = ProgramScratch().File("fax.tif");
    EXPECT_TRUE(WriteFaxTiff(path, 16384, 4096));
    return path;
}

// A 60-byte RLE8 BMP of 16384 x 4096 whose codes end at once: every pixel is
// its colour table's first colour, here black.
std::string BlackRleBmp() {
    const std::string path = ProgramScratch().File("black-rle8.bmp");
    const std::vector<unsigned char> bytes = bmp24::EncodeRle(8, 16384, 4096, {0x000000}, {0, 1});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// How many bytes more than it held before this process held at its peak while
// it loaded the file into a surface of `depth` bits with the colour key `key`;
// its size, and whether it loaded, through `width`, `height` and `loaded`. In a
// process of its own, so that the peak is the load's.
std::size_t LoadPeak(const std::string& path, int depth, COLORREF key, int& width, int& height, bool& loaded) {
    int pipe_[2];
    if (pipe(pipe_) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_[0]);
        const std::size_t before = ResidentBytes();
        displayDepth = depth;
        currentAssetFolder = "";
        qel::Surface* surface = LoadImageFile(nullptr, path.c_str(), key);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const std::int64_t report[4] = {std::int64_t(usage.ru_maxrss) * 1024 - std::int64_t(before),
                                        surface ? surface->Width() : 0, surface ? surface->Height() : 0,
                                        surface != nullptr};
        (void)!write(pipe_[1], report, sizeof report);
        _exit(0);
    }
    close(pipe_[1]);
    std::int64_t report[4] = {};
    const bool read = ::read(pipe_[0], report, sizeof report) == sizeof report;
    close(pipe_[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(read && WIFEXITED(status)) << "the load did not finish";
    width = int(report[1]);
    height = int(report[2]);
    loaded = report[3] != 0;
    return std::size_t(std::max<std::int64_t>(report[0], 0));
}

// The most a load may cost: its picture at 4 bytes a pixel and a fifth, and
// a picture whose pixels are all 0 in the surface (black, or transparent with
// a black key) its decoder's rows, well within 16 MB, none of its surface.
TEST(PictureCost, SmallFilesOfLargePicturesCostAtMostTheirPictureAndAFifth) {
    const std::string gif = QEL_TEST_DATA_DIR "/gif-35-bytes-4342x10486-screen.gif";
    const COLORREF magenta = QelRGB(255, 0, 255), black = QelRGB(0, 0, 0);
    const struct {
        const char* what;
        std::string path;
        COLORREF key;
        int width, height;
        bool zero;
    } files[] = {
        {"a 60-byte RLE8 BMP", QEL_TEST_DATA_DIR "/bmp-rle8-60-bytes-16384x4096.bmp", magenta, 16384, 4096, false},
        {"a 60-byte black RLE8 BMP", BlackRleBmp(), magenta, 16384, 4096, true},
        {"a 35-byte GIF with a large screen", gif, magenta, 4342, 10486, false},
        {"the GIF with a black key", gif, black, 4342, 10486, true},
        {"a Group 4 TIFF", FaxTiff(), magenta, 16384, 4096, false},
    };
    for (const auto& f : files) {
        for (int depth : {16, 32}) {
            SCOPED_TRACE(testing::Message() << f.what << " at " << depth << " bits");
            int width = 0, height = 0;
            bool loaded = false;
            const std::size_t peak = LoadPeak(f.path, depth, f.key, width, height, loaded);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(width, f.width);
            EXPECT_EQ(height, f.height);
            const std::size_t picture = std::size_t(f.width) * std::size_t(f.height) * 4;
            std::printf("%s at %d bits: %zu MB more at the peak, its picture %zu MB\n", f.what, depth, peak >> 20,
                        picture >> 20);
            EXPECT_LE(peak, f.zero ? std::size_t(16) << 20 : picture * 6 / 5);
        }
    }
}

}  // namespace
