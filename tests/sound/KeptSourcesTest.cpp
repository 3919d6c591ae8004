// SPDX-License-Identifier: Zlib
// A sound made while the level left's sounds are kept (sound::KeepingEffects)
// takes over the open source of one that read the same file, unchanged since,
// instead of opening it: it must play exactly what a sound that opened the
// file afresh plays, however the sound left had been read and however the new
// one is made and read.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "SoundFixture.h"
#include "platform/AudioBuffer.h"
#include "sound/Sound.h"
#include "sound/SoundLoadsInternal.h"
#include "sound/StreamedSound.h"

using namespace soundtest;

namespace {

// 32-bit float samples, decoded whatever the rate.
Bytes FloatWave(std::uint32_t rate, std::size_t frames) {
    Bytes data;
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = float(int(i % 200) - 100) / 128.0f;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        Put32(data, bits);
    }
    Bytes format = FmtBody(1, 32, rate, 3);
    Put16(format, 0);  // no extra format bytes
    return Riff({Chunk("fmt ", format), Chunk("data", data)});
}

struct Format {
    const char* name;
    Bytes wave;
};

const Format Formats[] = {
    {"as stored", Wave(2, 16, 44100, Ramp(40000))},
    {"resampled", Wave(1, 8, 22050, Ramp(30001))},
    {"float", FloatWave(48000, 12000)},
};

// What the sound left did with its source before it went.
enum class Left { Untouched, ReadPartWay, Played };

class KeptSourcesTest : public SoundTest {
protected:
    // A sound of the file, made, or loaded from the record (within a
    // deferred load's scope, as a save's sounds are).
    std::unique_ptr<SoundBase> Make(bool streamed, const Bytes* record = nullptr) {
        if (streamed) {
            if (record == nullptr) return std::make_unique<StreamedSound>("s", "kept.wav", true);
            auto sound = std::make_unique<StreamedSound>();
            LoadDeferred(*sound, *record);
            return sound;
        }
        if (record == nullptr) return std::make_unique<Sound>("s", "kept.wav", false, 100);
        auto sound = std::make_unique<Sound>();
        LoadDeferred(*sound, *record);
        return sound;
    }
    template <class T>
    void LoadDeferred(T& sound, const Bytes& record) {
        sound::DeferredSoundLoads scope;
        LoadInto(sound, record);
        scope.Realize();
    }
    // The record of a sound that played a while.
    Bytes RecordOf(bool streamed) {
        const std::unique_ptr<SoundBase> playing = Make(streamed);
        Use(*playing, Left::Played);
        if (streamed) return Saved(static_cast<StreamedSound&>(*playing));
        return Saved(static_cast<Sound&>(*playing));
    }
    void Place(bool streamed, const Bytes& wave) { streamed ? Music("kept.wav", wave) : Sfx("kept.wav", wave); }
    std::filesystem::path PathOf(bool streamed) const { return root / (streamed ? "Music" : "SFX") / "kept.wav"; }

    static void Use(SoundBase& s, Left left) {
        Bytes scratch(5000);
        std::uint32_t read = 0;
        switch (left) {
            case Left::Untouched: break;
            case Left::ReadPartWay:
                s.Read(1234, scratch.data(), &read);
                s.Advance(2001);
                s.Read(777, scratch.data(), &read);
                break;
            case Left::Played:
                s.Play();
                Render(3000);
                if (auto* music = dynamic_cast<StreamedSound*>(&s)) {
                    for (const std::uint32_t at : {music->BufferSize() / 2 + 4, 8u, music->BufferSize() / 2 + 8}) {
                        music->Buffer()->SetPlayCursor(at);
                        music->UpdateBuffer();
                    }
                }
                break;
        }
    }

    // Everything the sound gives: its formats, its buffer, then its source
    // read through in steps, skipped over, rewound and read again. An effect
    // reads its source from the top only (its buffer holds it whole, and one
    // that took over the bytes of an effect the level left read nothing).
    static Bytes Played(SoundBase& s) {
        if (!s.Streamed()) s.Reset();
        Bytes out;
        const WaveFormat* play = s.PlayFormat();
        if (play != nullptr) {
            Put32(out, play->formatTag);
            Put32(out, play->channels);
            Put32(out, play->samplesPerSecond);
            Put32(out, play->bitsPerSample);
        }
        Put32(out, s.PlayLength());
        Put32(out, s.StreamedBytes());
        Bytes buffer(s.BufferSize());
        if (s.HasBuffer()) s.Buffer()->Read(0, buffer.data(), std::uint32_t(buffer.size()));
        out.insert(out.end(), buffer.begin(), buffer.end());
        const auto read = [&](std::uint32_t n) {
            Bytes b(n);
            std::uint32_t got = 0;
            s.Read(n, b.data(), &got);
            b.resize(got);
            out.insert(out.end(), b.begin(), b.end());
        };
        read(999);
        s.Advance(3001);
        read(4096);
        s.Reset();
        read(500);
        s.Advance(100);
        for (int i = 0; i < 40; ++i) read(7919);
        return out;
    }
};

TEST_F(KeptSourcesTest, ASoundTakingTheLeftSoundsSourcePlaysWhatAFreshOnePlays) {
    for (const Format& format : Formats) {
        for (const bool streamed : {false, true}) {
            for (const Left left : {Left::Untouched, Left::ReadPartWay, Left::Played}) {
                for (const bool loaded : {false, true}) {
                    SCOPED_TRACE(std::string(format.name) + (streamed ? " streamed" : " effect") + " left " +
                                 std::to_string(int(left)) + (loaded ? " loaded" : " made"));
                    Place(streamed, format.wave);
                    const Bytes record = RecordOf(streamed);
                    const Bytes* from = loaded ? &record : nullptr;
                    const Bytes fresh = Played(*Make(streamed, from));
                    ASSERT_EQ(sound::KeptSources(), 0u);
                    std::unique_ptr<SoundBase> leaving = Make(streamed);
                    Use(*leaving, left);
                    {
                        const sound::KeepingEffects keep;
                        leaving.reset();
                    }
                    ASSERT_EQ(sound::KeptSources(), 1u);
                    const std::size_t takenBefore = sound::SourcesTakenFromKept();
                    std::unique_ptr<SoundBase> taking = Make(streamed, from);
                    EXPECT_EQ(sound::SourcesTakenFromKept() - takenBefore, 1u);
                    EXPECT_EQ(sound::KeptSources(), 0u);
                    EXPECT_EQ(Played(*taking), fresh);
                    sound::DropKeptEffects();
                }
            }
        }
    }
}

// Whatever names another file now, or the same file changed since the
// source was opened, is opened afresh; a source nobody took is closed once the
// level entered is built.
TEST_F(KeptSourcesTest, AFileChangedOrReplacedIsOpenedAfresh) {
    enum class Then { WrittenInPlace, Replaced, ChangedWhileOpen, AnotherFile, Nothing };
    const Bytes first = Wave(1, 16, 44100, Ramp(6000)), second = Wave(1, 16, 44100, Ramp(6000, 77));
    for (const bool streamed : {false, true}) {
        for (const Then then :
             {Then::WrittenInPlace, Then::Replaced, Then::ChangedWhileOpen, Then::AnotherFile, Then::Nothing}) {
            SCOPED_TRACE(std::string(streamed ? "streamed " : "effect ") + std::to_string(int(then)));
            Place(streamed, first);
            std::unique_ptr<SoundBase> leaving = Make(streamed);
            const std::filesystem::path path = PathOf(streamed);
            // The same size, stamped a second later, as the next write of the
            // file would be whatever the clock's grain.
            const auto rewrite = [&] {
                const auto stamp = std::filesystem::last_write_time(path);
                std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
                    .write(reinterpret_cast<const char*>(second.data()), std::streamsize(second.size()));
                std::filesystem::last_write_time(path, stamp + std::chrono::seconds(1));
            };
            if (then == Then::ChangedWhileOpen) rewrite();
            {
                const sound::KeepingEffects keep;
                leaving.reset();
            }
            EXPECT_EQ(sound::KeptSources(), then == Then::ChangedWhileOpen ? 0u : 1u);
            if (then == Then::WrittenInPlace) rewrite();
            if (then == Then::Replaced) {
                std::filesystem::remove(path);
                Place(streamed, second);
            }
            if (then == Then::AnotherFile) {
                std::filesystem::rename(path, root / "moved.wav");
                Place(streamed, first);
            }
            const std::size_t takenBefore = sound::SourcesTakenFromKept();
            std::unique_ptr<SoundBase> made = Make(streamed);
            EXPECT_EQ(sound::SourcesTakenFromKept() - takenBefore, then == Then::Nothing ? 1u : 0u);
            const Bytes got = Played(*made);
            sound::DropKeptEffects();
            EXPECT_EQ(sound::KeptSources(), 0u);
            EXPECT_EQ(got, Played(*Make(streamed)));
        }
    }
}

}  // namespace
