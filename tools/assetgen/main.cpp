// SPDX-License-Identifier: Zlib
// assetgen <folder>: writes every bitmap and sound the game names into
// <folder>/Art Assets/{Actors,Maps,Sounds/SFX,Sounds/Music}. Level maps are
// drawn from each level's own collision segments; beside them, in
// <folder>/Map Masks, each map's mask of what it draws as solid (for the
// tests, not part of the game's data); in <folder>/Icons, the program's icon
// at the sizes desktops ask for, laid out as in the hicolor icon theme.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include "Icon.h"
#include "Music.h"
#include "Painters.h"
#include "Wave.h"
#include "actors/ActorBitmaps.h"
#include "platform/Text1252.h"
#include "levels/LevelData.h"

namespace fs = std::filesystem;

namespace {

// The standard jump and shot effects that every playing level registers.
constexpr const char* StandardEffects[] = {"Jump1.wav",  "Jump2.wav",  "Jump3.wav",  "Jump4.wav",
                                           "Shoot1.wav", "Shoot2.wav", "Shoot3.wav", "Shoot4.wav"};

// The desktop's name for the program's icon, and the sizes it comes in.
constexpr const char* IconName = "org.qelengine.nolt";
constexpr int IconSizes[] = {32, 48, 64, 128, 256};
// The window's icon, beside the Icons folder: an icon file holding the 64 x 64 picture.
constexpr const char* WindowIconName = "WindowIcon.ico";

bool failed = false;

void Check(bool ok, const fs::path& path) {
    if (ok) return;
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
    failed = true;
}

std::vector<std::int16_t> Effect(const std::string& file) {
    // Jumps rise, shots fall; the numbered variants differ a little in pitch.
    // Played over the music, neither takes the mix past full scale.
    const bool jump = file.rfind("Jump", 0) == 0;
    const char digit = file.size() > 4 ? file[jump ? 4 : 5] : '.';
    const double shift = (digit >= '1' && digit <= '4') ? 1.0 + 0.08 * (digit - '0') : 1.0;
    return jump ? wave::Sweep(320 * shift, 760 * shift, 0.16, 0.38)
                : wave::Sweep(1400 * shift, 380 * shift, 0.12, 0.34);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen <output folder>\n");
        return 2;
    }
    const fs::path root = fs::path(argv[1]) / "Art Assets";
    const fs::path actors = root / "Actors", maps = root / "Maps";
    const fs::path sfx = root / "Sounds" / "SFX", music = root / "Sounds" / "Music";
    std::error_code error;
    const fs::path masks = fs::path(argv[1]) / "Map Masks";
    for (const fs::path& folder : {actors, maps, sfx, music, masks}) fs::create_directories(folder, error);

    std::set<std::string> effects(std::begin(StandardEffects), std::end(StandardEffects));
    std::set<std::string> tunes;
    // The pieces a level starts itself and lets end (the Menu waits for its
    // fanfare): they ring out; every other piece loops.
    std::set<std::string> endings;
    for (int k = 0; k < nolt::LevelCount; ++k) {
        const nolt::LevelRecord& level = nolt::LevelRecordOf(k);
        const fs::path path = maps / level.mapBitmap;
        const MapPicture map = PaintMap(level);
        Check(map.picture.WriteBmp(path.string()), path);
        const fs::path maskPath = masks / (level.mapBitmap + ".mask");
        Check(map.mask.Write(maskPath.string()), maskPath);
        for (const nolt::SoundEntry& s : level.sounds) {
            (s.kind == nolt::SoundEntry::Music ? tunes : effects).insert(s.file);
            if (s.name == level.streamedStart) endings.insert(s.file);
        }
    }
    for (const ActorBitmap& a : ActorBitmaps) {
        const fs::path path = actors / a.fileName;
        Check(PaintActor(a).WriteBmp(path.string()), path);
    }
    for (const std::string& file : effects) Check(wave::Write((sfx / file).string(), Effect(file)), sfx / file);
    music::Renderer renderer(wave::MusicRate);
    if (!renderer.Ready()) {
        std::fprintf(stderr, "assetgen: no General MIDI soundfont to play the music with\n");
        return 1;
    }
    // The game names its tunes in code page 1252; the files carry the names in
    // UTF-8, as this system names files, and the engine finds them so.
    for (const std::string& file : tunes) {
        const fs::path path = music / qel::Cp1252ToUtf8(file);
        const bool loops = endings.count(file) == 0;
        Check(wave::Write(path.string(), renderer.Render(music::ComposeSong(file), loops), wave::MusicRate), path);
    }

    for (int size : IconSizes) {
        const std::string box = std::to_string(size) + "x" + std::to_string(size);
        const fs::path folder = fs::path(argv[1]) / "Icons" / box / "apps";
        fs::create_directories(folder, error);
        const fs::path path = folder / (std::string(IconName) + ".png");
        Check(WriteIcon(path.string(), size), path);
    }
    // The window's own icon is the installed one: the program embeds it.
    const fs::path windowIcon = fs::path(argv[1]) / WindowIconName;
    const fs::path windowIconPicture =
        fs::path(argv[1]) / "Icons" / "64x64" / "apps" / (std::string(IconName) + ".png");
    Check(WriteWindowIcon(windowIcon.string(), windowIconPicture.string()), windowIcon);

    const fs::path stamp = root / "assetgen.stamp";
    std::ofstream(stamp) << "generated\n";
    return failed ? 1 : 0;
}
