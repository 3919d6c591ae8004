// SPDX-License-Identifier: Zlib
// Small files that declare large pictures cost what the picture costs, once:
// a few bytes may stand for a screen of 45 million pixels, but the picture is
// decoded straight into its surface, with no second copy on the side.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// How many bytes more than it held before this process held at its peak while
// it loaded the file into a surface of `depth` bits; its size, and whether it
// loaded, through `width`, `height` and `loaded`. In a process of its own, so
// that the peak is the load's.
std::size_t LoadPeak(const std::string& path, int depth, int& width, int& height, bool& loaded) {
    int pipe_[2];
    if (pipe(pipe_) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_[0]);
        const std::size_t before = ResidentBytes();
        displayDepth = depth;
        currentAssetFolder = "";
        qel::Surface* surface = LoadImageFile(nullptr, path.c_str(), QelRGB(255, 0, 255));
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

TEST(PictureCost, SmallFilesOfLargePicturesCostAtMostTheirPictureAndAFifth) {
    const struct {
        const char* what;
        std::string path;
        int width, height;
    } files[] = {
        {"a 60-byte RLE8 BMP", QEL_TEST_DATA_DIR "/bmp-rle8-60-bytes-16384x4096.bmp", 16384, 4096},
        {"a 35-byte GIF with a large screen", QEL_TEST_DATA_DIR "/gif-35-bytes-4342x10486-screen.gif", 4342, 10486},
        {"a Group 4 TIFF", FaxTiff(), 16384, 4096},
    };
    for (const auto& f : files) {
        for (int depth : {16, 32}) {
            SCOPED_TRACE(testing::Message() << f.what << " at " << depth << " bits");
            int width = 0, height = 0;
            bool loaded = false;
            const std::size_t peak = LoadPeak(f.path, depth, width, height, loaded);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(width, f.width);
            EXPECT_EQ(height, f.height);
            const std::size_t picture = std::size_t(f.width) * std::size_t(f.height) * 4;
            std::printf("%s at %d bits: %zu MB more at the peak, its picture %zu MB\n", f.what, depth, peak >> 20,
                        picture >> 20);
            EXPECT_LE(peak, picture * 6 / 5);
        }
    }
}

}  // namespace
