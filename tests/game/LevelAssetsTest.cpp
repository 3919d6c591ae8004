// SPDX-License-Identifier: Zlib
// The generated game data beside the built program: every bitmap and sound
// that the levels and actor tables name exists, pictures at their sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "actors/ActorBitmaps.h"
#include "levels/LevelData.h"
#include "platform/Paths.h"
#include "platform/Resources.h"

namespace {

namespace fs = std::filesystem;
// Every path below is built from the build folder's game assets, so these tests check the
// generated files themselves and not the copies a run's scratch folder links to.
const fs::path Assets = fs::path(QEL_BINARY_DIR) / "game" / "Art Assets";

// Both sizes start at -1, so a missing, short or non-BMP file never matches a real size and the
// size checks fail.
struct BmpSize {
    std::int32_t width = -1, height = -1;
};

// Only the first 26 bytes are read: the "BM" signature, then the width at offset 18 and the height
// at offset 22, both little-endian 32-bit. A file shorter than that gives the default -1 sizes.
BmpSize ReadBmpSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[26] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 'B' || header[1] != 'M') return {};
    // The top byte is widened to unsigned before the 24-bit shift so it stays in range. Casting
    // back to a signed 32-bit value keeps a negative height negative.
    auto get32 = [&](int at) {
        return std::int32_t(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                            std::uint32_t(header[at + 3]) << 24);
    };
    return {get32(18), get32(22)};
}

// The file counts as a wave only if it starts with a RIFF container whose form type at byte 8 is
// WAVE. The size field in bytes 4 to 7 is skipped, and a file under 12 bytes fails the read.
bool IsWave(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char riff[12] = {};
    return in.read(riff, sizeof riff) && std::string(riff, 4) == "RIFF" && std::string(riff + 8, 4) == "WAVE";
}

TEST(LevelAssets, EveryLevelMapAndSoundIsGenerated) {
    for (int k = 0; k < nolt::LevelCount; ++k) {
        const nolt::LevelRecord& level = nolt::LevelRecordOf(k);
        const BmpSize size = ReadBmpSize(Assets / "Maps" / level.mapBitmap);
        EXPECT_EQ(size.width, level.BitmapWidth()) << level.mapBitmap;
        EXPECT_EQ(size.height, level.BitmapHeight()) << level.mapBitmap;
        for (const nolt::SoundEntry& s : level.sounds) {
            // Music entries are looked for under Music and every other kind under SFX.
            const fs::path folder = Assets / "Sounds" / (s.kind == nolt::SoundEntry::Music ? "Music" : "SFX");
            EXPECT_TRUE(IsWave(qel::NamedFilePath((folder / s.file).string()))) << level.name << ": " << s.file;
        }
    }
    // These eight standard jump and shot effects are named by no level record, so they are checked
    // by their plain paths.
    for (const char* file :
         {"Jump1.wav", "Jump2.wav", "Jump3.wav", "Jump4.wav", "Shoot1.wav", "Shoot2.wav", "Shoot3.wav", "Shoot4.wav"})
        EXPECT_TRUE(IsWave(Assets / "Sounds" / "SFX" / file)) << file;
    // The third world's tune, named in code page 1252 by the game, lies under
    // its UTF-8 name, where the engine finds it.
    EXPECT_TRUE(IsWave(qel::NamedFilePath((Assets / "Sounds" / "Music" /
                                           "Folie impos\xE9"
                                           "e.wav")
                                              .string())));
    // Checked again by its UTF-8 name and without the lookup, so the file really lies under that
    // name on disk.
    EXPECT_TRUE(IsWave(Assets / "Sounds" / "Music" /
                       "Folie impos\xC3\xA9"
                       "e.wav"));
}

TEST(LevelAssets, EveryActorFrameBitmapHasItsSize) {
    for (const ActorBitmap& a : ActorBitmaps) {
        const BmpSize size = ReadBmpSize(Assets / "Actors" / a.fileName);
        EXPECT_EQ(size.width, a.width) << a.fileName;
        EXPECT_EQ(size.height, a.height) << a.fileName;
    }
}

}  // namespace

extern const qel::ResourceTable noltResources;

// The window shows the picture the desktop's menu and taskbar show: the
// program's icon resource holds the installed 64 x 64 icon, byte for byte.
TEST(LevelAssets, TheWindowsIconIsTheInstalledIcon) {
    // The current table is kept and put back right after the lookup, so the swap to the game's own
    // resources touches only this one search.
    const qel::ResourceTable* before = qel::ProgramResources();
    qel::SetProgramResources(&noltResources);
    const qel::ResourceEntry* icon = qel::FindProgramResource("ICON", "ICON");
    qel::SetProgramResources(before);
    ASSERT_NE(icon, nullptr);
    // 22 bytes is the smallest icon that can be read: a 6-byte header plus one 16-byte directory
    // entry.
    ASSERT_GE(icon->size, 22u);
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(icon->data[at]) | std::uint32_t(icon->data[at + 1]) << 8 |
               std::uint32_t(icon->data[at + 2]) << 16 | std::uint32_t(icon->data[at + 3]) << 24;
    };
    EXPECT_EQ(icon->data[4], 1u) << "one picture";
    // The first directory entry starts at byte 6. Its image size is at entry byte 8 (file byte 14)
    // and its data offset at entry byte 12 (file byte 18).
    const std::uint32_t size = u32(14), offset = u32(18);
    // The bound is summed in 64 bits, so a large offset plus size cannot wrap around and pass.
    ASSERT_LE(std::uint64_t(offset) + size, icon->size);
    const std::string picture(reinterpret_cast<const char*>(icon->data) + offset, size);
    std::ifstream in(fs::path(QEL_BINARY_DIR) / "game" / "Icons" / "64x64" / "apps" / "org.qelengine.nolt.png",
                     std::ios::binary);
    const std::string installed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(installed.empty());
    // Both are whole byte strings, so any difference in length or content fails.
    EXPECT_TRUE(picture == installed) << "the window's icon differs from the installed one";
}
