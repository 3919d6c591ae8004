// SPDX-License-Identifier: Zlib
#include "SoundFixture.h"
#include "platform/AudioBuffer.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"
#include "sound/WaveSource.h"

using namespace soundtest;

namespace {

// A format of another tag than PCM: its count of extra bytes (none) follows.
Bytes WithExtraSize(Bytes fmt) {
    // The two zero bytes are the 16-bit count of extra bytes, set to zero, so a format chunk from
    // FmtBody ends right after its own count field.
    fmt.insert(fmt.end(), {0, 0});
    return fmt;
}

class WaveReadingTest : public SoundTest {
protected:
    // Opens the bytes as an SFX file; the source's result.
    std::int32_t OpenBytes(WaveSource& source, const Bytes& bytes) {
        Sfx("w.wav", bytes);
        // Open takes the full path under the fixture's root. Sound and StreamedSound are given
        // only the bare name "w.wav", so a test can open the same bytes both ways.
        return source.Open((root / "SFX" / "w.wav").string());
    }
};

TEST_F(WaveReadingTest, PcmFormatsReadAsStored) {
    struct Case {
        std::uint16_t channels, bits;
        std::uint32_t rate;
    };
    for (Case c : {Case{1, 8, 11025}, Case{2, 8, 22050}, Case{1, 16, 44100}, Case{2, 16, 44100}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.bits << " bits");
        WaveSource source;
        // Each case holds 40 bytes of ramp. The test checks that they come back unchanged,
        // whatever the layout of channels and bits.
        ASSERT_EQ(OpenBytes(source, Wave(c.channels, c.bits, c.rate, Ramp(40))), WaveSource::Ok);
        const WaveFormat* f = source.Format();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->formatTag, 1);
        EXPECT_EQ(f->channels, c.channels);
        EXPECT_EQ(f->bitsPerSample, c.bits);
        EXPECT_EQ(f->samplesPerSecond, c.rate);
        // The block alignment is the bytes in one frame. For 2 channels of 16 bits that is 2 * 16
        // / 8 = 4.
        EXPECT_EQ(f->blockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(f->extraSize, 0);
        // A PCM format is stored as 18 bytes: 16 of fields and a 2-byte extra count of zero. The
        // non-PCM test below gets 20 from the same rule with 2 extra bytes.
        EXPECT_EQ(f->StoredSize(), 18u);
        ASSERT_EQ(source.SeekData(), WaveSource::Ok);
        EXPECT_EQ(source.DataLength(), 40u);
        Bytes got(40);
        std::uint32_t n = 0;
        // Asking for 100 bytes when only 40 remain gives 40, with Ok. A read is cut to the data
        // left and is not refused.
        EXPECT_EQ(source.Read(100, got.data(), &n), WaveSource::Ok);
        EXPECT_EQ(n, 40u);
        EXPECT_EQ(got, Ramp(40));
    }
}

TEST_F(WaveReadingTest, ReadAndSkipCountDownTheDataAndRewind) {
    WaveSource source;
    ASSERT_EQ(OpenBytes(source, Wave(1, 8, 8000, Ramp(10))), WaveSource::Ok);
    source.SeekData();
    Bytes got(4);
    std::uint32_t n = 0;
    source.Read(4, got.data(), &n);
    EXPECT_EQ(got, Ramp(4));
    // Read 4 and skip 3 leave 3 of the 10 bytes. The next read of 4 must stop at those 3: ramp
    // values 7, 8 and 9.
    source.Skip(3);
    EXPECT_EQ(source.DataLeft(), 3u);
    source.Read(4, got.data(), &n);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), Ramp(3, 7));
    source.Read(4, got.data(), &n);
    // At the end of the data a read gives zero bytes. SeekData then puts the full length of 10
    // back in DataLeft.
    EXPECT_EQ(n, 0u);
    source.SeekData();
    EXPECT_EQ(source.DataLeft(), 10u);
}

TEST_F(WaveReadingTest, ChunksAreFoundPastOthersAndOddPadding) {
    // An odd-sized chunk before "fmt " and another before "data", each padded.
    const Bytes bytes = Riff({Chunk("LIST", Bytes{1, 2, 3}), Chunk("fmt ", FmtBody(1, 8, 8000)),
                              Chunk("fact", Bytes{9}), Chunk("data", Ramp(5))});
    WaveSource source;
    ASSERT_EQ(OpenBytes(source, bytes), WaveSource::Ok);
    // The reader must step over the pad byte after the 3-byte LIST and the 1-byte fact chunk.
    // Without that it would land one byte off and never find "fmt " or "data".
    ASSERT_EQ(source.SeekData(), WaveSource::Ok);
    Bytes got(5);
    std::uint32_t n = 0;
    source.Read(5, got.data(), &n);
    EXPECT_EQ(got, Ramp(5));
}

// A rewind finds the data chunk where the source found it first, without
// walking the chunks again: whatever was read, skipped or read at an offset
// before, and whether the source was opened on another file before, it reads
// what a source just opened reads after walking the chunks.
TEST_F(WaveReadingTest, ARewindReadsWhatAFreshSourceReads) {
    const Bytes fmt = Chunk("fmt ", FmtBody(1, 8, 8000));
    struct Case {
        const char* name;
        Bytes wave;
    };
    // Every case opens Ok, even the ones with no data chunk or an empty one. Their failure, if
    // any, shows in SeekData's result, which readFromTheTop records. The junk chunk is 6001 bytes,
    // so data starts past 4 KB. "stated beyond the file" claims 100000 bytes but holds 900.
    const Case cases[] = {
        {"data after fmt", Riff({fmt, Chunk("data", Ramp(3000))})},
        {"past odd chunks",
         Riff({Chunk("LIST", Bytes{1, 2, 3}), fmt, Chunk("fact", Bytes{9}), Chunk("data", Ramp(301))})},
        {"past a chunk beyond the first 4 KB", Riff({fmt, Chunk("junk", Bytes(6001, 7)), Chunk("data", Ramp(5000))})},
        {"the first of two", Riff({fmt, Chunk("data", Ramp(50)), Chunk("data", Ramp(70, 9))})},
        {"stated beyond the file", Riff({fmt, Chunk("data", Ramp(900), 100000)})},
        {"no data", Riff({fmt, Chunk("LIST", Bytes(20, 1))})},
        {"empty data", Riff({fmt, Chunk("data", Bytes{})})},
    };
    // Everything a source reads after a rewind, with the rewind's result.
    const auto readFromTheTop = [](WaveSource& source) {
        Bytes out;
        // The rewind's result and the data length go into the output first. A case where SeekData
        // fails must then fail the same way on the reused source for the outputs to match.
        Put32(out, std::uint32_t(source.SeekData()));
        Put32(out, source.DataLength());
        Bytes b(1000);
        std::uint32_t n = 0;
        // Reads in 1000-byte steps and stops at the first read that yields nothing. For a
        // 3000-byte data chunk that is three full reads and one empty one.
        do {
            source.Read(std::uint32_t(b.size()), b.data(), &n);
            out.insert(out.end(), b.begin(), b.begin() + n);
        } while (n > 0);
        return out;
    };
    // Moves the position by each means the source offers: a plain read, a skip, a read at an
    // offset and another read. This leaves a rewind something to undo.
    const auto wander = [](WaveSource& source) {
        Bytes b(700);
        std::uint32_t n = 0;
        source.Read(123, b.data(), &n);
        source.Skip(77);
        source.ReadDataAt(5, b.data(), 9);
        source.Read(700, b.data(), &n);
    };
    // All 49 ordered pairs run. The reused source is opened on one file, read and moved about,
    // then opened on another. Any position or chunk state carried over from the first file would
    // show as a difference from the fresh source.
    for (const Case& before : cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " after a source of " + before.name);
            WaveSource fresh;
            ASSERT_EQ(OpenBytes(fresh, c.wave), WaveSource::Ok);
            const Bytes expected = readFromTheTop(fresh);
            WaveSource reused;
            ASSERT_EQ(OpenBytes(reused, before.wave), WaveSource::Ok);
            readFromTheTop(reused);
            wander(reused);
            ASSERT_EQ(OpenBytes(reused, c.wave), WaveSource::Ok);
            EXPECT_EQ(readFromTheTop(reused), expected);
            wander(reused);
            // A rewind after wandering must match. So must a second rewind straight after the
            // first, which shows that the first rewind left nothing behind.
            EXPECT_EQ(readFromTheTop(reused), expected);
            EXPECT_EQ(readFromTheTop(reused), expected);
        }
    }
    WaveSource closed;
    ASSERT_EQ(OpenBytes(closed, cases[0].wave), WaveSource::Ok);
    closed.SeekData();
    closed.Close();
    // After Close there is no file to seek in. SeekData fails and DataLeft reports nothing left.
    EXPECT_EQ(closed.SeekData(), WaveSource::Fail);
    EXPECT_EQ(closed.DataLeft(), 0u);
}

TEST_F(WaveReadingTest, NonPcmFormatKeepsItsExtraBytes) {
    // Format tag 2 with 4 bits a sample. The extra count of 2 and the bytes 0xAB 0xCD follow, so
    // StoredSize is 18 + 2 = 20.
    Bytes fmt = FmtBody(1, 4, 8000, 2);
    Put16(fmt, 2);
    fmt.insert(fmt.end(), {0xAB, 0xCD});
    WaveSource source;
    ASSERT_EQ(OpenBytes(source, Riff({Chunk("fmt ", fmt), Chunk("data", Ramp(8))})), WaveSource::Ok);
    EXPECT_EQ(source.Format()->formatTag, 2);
    EXPECT_EQ(source.Format()->extraSize, 2);
    EXPECT_EQ(source.Format()->StoredSize(), 20u);
    EXPECT_EQ(source.Format()->extra, (Bytes{0xAB, 0xCD}));
}

TEST_F(WaveReadingTest, MalformedSourcesAreRefused) {
    Bytes fmt14 = FmtBody(1, 8, 8000);
    // Cutting to 14 bytes drops the bits-per-sample field, the last one of the 16-byte PCM layout.
    fmt14.resize(14);
    Bytes extraBeyondChunk = FmtBody(1, 4, 8000, 2);
    Put16(extraBeyondChunk, 500);  // 500 extra bytes claimed, none present in the chunk
    Bytes notWave = Wave(1, 8, 8000, Ramp(4));
    // Bytes 8 to 11 of the RIFF header hold the form type. This replaces "WAVE" while the rest of
    // the file stays valid.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    Bytes notRiff = Wave(1, 8, 8000, Ramp(4));
    std::memcpy(notRiff.data(), "RIFX", 4);
    Bytes truncatedFmt = Wave(1, 8, 8000, Ramp(4));
    // Keeps the 12-byte RIFF header, the 8-byte fmt chunk header and 10 of its 16 body bytes.
    truncatedFmt.resize(12 + 8 + 10);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", Bytes(notRiff.begin(), notRiff.begin() + 8)},
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", fmt14), Chunk("data", Ramp(4))})},
        {"no fmt", Riff({Chunk("data", Ramp(4))})},
        {"fmt cut by the end of the file", truncatedFmt},
        {"extra bytes beyond the fmt chunk", Riff({Chunk("fmt ", extraBeyondChunk), Chunk("data", Ramp(4))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaveSource source;
        EXPECT_EQ(OpenBytes(source, c.bytes), WaveSource::Fail);
        // A refused source exposes no format at all, not a partly filled one.
        EXPECT_EQ(source.Format(), nullptr);
    }
    WaveSource missing;
    EXPECT_EQ(missing.Open((root / "SFX" / "none.wav").string()), WaveSource::Fail);
}

TEST_F(WaveReadingTest, ChunkSizesBeyondTheFileAreCutToWhatIsThere) {
    // A hostile data size must not make the sound hold gigabytes.
    const Bytes bytes = Riff({Chunk("fmt ", FmtBody(1, 8, 44100)), Chunk("data", Ramp(6), 0xFFFFFFF0)}, 0x7FFFFFF0);
    WaveSource source;
    ASSERT_EQ(OpenBytes(source, bytes), WaveSource::Ok);
    ASSERT_EQ(source.SeekData(), WaveSource::Ok);
    EXPECT_EQ(source.DataLength(), 6u);
    Sound sound("s", "w.wav", false, 0);
    ASSERT_TRUE(sound.HasBuffer());
    // At 44100 Hz with 8 bits the buffer holds the data as it is, so it stays at the 6 bytes that
    // exist.
    EXPECT_EQ(sound.BufferSize(), 6u);

    // A truncated data chunk plays what it has.
    Bytes cut = Wave(1, 8, 44100, Ramp(100));
    // Removing the last 60 of the 100 data bytes leaves 40 inside the data chunk. The buffer takes
    // those 40.
    cut.resize(cut.size() - 60);
    Sfx("cut.wav", cut);
    Sound truncated("t", "cut.wav", false, 0);
    ASSERT_TRUE(truncated.HasBuffer());
    EXPECT_EQ(truncated.BufferSize(), 40u);
}

TEST_F(WaveReadingTest, SourcesWithoutPlayableDataAreSilent) {
    Bytes badAlign = FmtBody(2, 16, 44100);
    badAlign[12] = 3;  // block alignment that does not match 2 x 16 bits
    // A playable format without data still gets a streaming buffer (of silence).
    const struct {
        const char* what;
        Bytes bytes;
        // False means neither Sound nor StreamedSound gets a buffer. True means only the Sound is
        // silent, since streamed music keeps a buffer of silence.
        bool formatPlayable = false;
    } cases[] = {
        {"no data chunk", Riff({Chunk("fmt ", FmtBody(1, 8, 8000))}), true},
        {"empty data", Wave(1, 8, 8000, {}), true},
        {"an encoding nobody knows",
         Riff({Chunk("fmt ", WithExtraSize(FmtBody(1, 16, 8000, 0x1234))), Chunk("data", Ramp(8))})},
        {"no channels", Riff({Chunk("fmt ", FmtBody(0, 16, 8000)), Chunk("data", Ramp(8))})},
        {"a rate of 10 Hz", Riff({Chunk("fmt ", FmtBody(1, 16, 10)), Chunk("data", Ramp(8))})},
        {"garbage", Ramp(64)},
        {"fmt size hiding the data", Riff({Chunk("fmt ", FmtBody(1, 8, 8000), 0xFFFFFFF0), Chunk("data", Ramp(8))}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sfx("x.wav", c.bytes);
        Music("x.wav", c.bytes);
        Sound sound("s", "x.wav", true, 50);
        StreamedSound music("m", "x.wav", true);
        std::vector<SoundBase*> silent{&sound};
        if (!c.formatPlayable) silent.push_back(&music);
        // Each call on a silent sound must do nothing harmful. Play leaves it stopped, a volume of
        // -100 reads back as 0, and the buffer counts as lost and cannot be restored.
        for (SoundBase* s : silent) {
            EXPECT_FALSE(s->HasBuffer());
            s->Play();
            EXPECT_FALSE(s->IsPlaying());
            s->Pause();
            s->Stop();
            s->SetVolume(-100);
            EXPECT_EQ(s->Volume(), 0);
            EXPECT_TRUE(s->IsBufferLost());
            EXPECT_FALSE(s->RestoreBuffer());
        }
        // Runs for every case, whether the music has a buffer or not.
        music.UpdateBuffer();
    }
    // A block alignment that does not match the samples is read as the samples say.
    Sfx("align.wav", Riff({Chunk("fmt ", badAlign), Chunk("data", Ramp(8))}));
    Sound aligned("s", "align.wav", false, 0);
    EXPECT_TRUE(aligned.HasBuffer());
    // The alignment of 3 is ignored. Two channels of 16 bits give 4-byte frames, and 8 bytes at
    // 44100 Hz fill an 8-byte buffer.
    EXPECT_EQ(aligned.BufferSize(), 8u);
}

// A silent sound is reported once, under its own name, with the path and why.
TEST_F(WaveReadingTest, ASoundThatCannotBeReadOrPlayedIsReportedWithItsPathAndWhy) {
    Bytes notWave = Wave(1, 8, 8000, Ramp(4));
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    const std::string sfx = (root / "SFX").string() + "/";
    const struct {
        const char* name;
        Bytes bytes;  // empty: no file at all
        bool streamed;
        std::string message;  // empty: nothing reported
    } cases[] = {
        {"gone", {}, false, "The sound file " + sfx + "gone.wav cannot be read: No such file or directory."},
        {"avi", notWave, false, "The sound file " + sfx + "avi.wav cannot be read: it is not a RIFF WAVE file."},
        {"nofmt", Riff({Chunk("data", Ramp(4))}), false,
         "The sound file " + sfx + "nofmt.wav cannot be read: it has no \"fmt \" chunk of 16 bytes or more."},
        {"nodata", Riff({Chunk("fmt ", FmtBody(1, 8, 8000))}), false,
         "The sound file " + sfx + "nodata.wav cannot be read: it has no \"data\" chunk."},
        {"empty", Wave(1, 8, 8000, {}), false,
         "The sound file " + sfx + "empty.wav cannot be played: it holds no sound data."},
        {"mp3", Riff({Chunk("fmt ", WithExtraSize(FmtBody(1, 0, 8000, 0x55))), Chunk("data", Ramp(8))}), true,
         "The sound file " + (root / "Music").string() +
             "/mp3.wav cannot be played: its format 0x0055 (MPEG Layer 3) is not read; PCM of 8 to 32 bits, 32- and "
             "64-bit float, \xB5-law, A-law, IMA and MS ADPCM are read: convert it to 16-bit PCM."},
        {"float16", Riff({Chunk("fmt ", WithExtraSize(FmtBody(1, 16, 8000, 3))), Chunk("data", Ramp(8))}), false,
         "The sound file " + sfx +
             "float16.wav cannot be played: its format 0x0003 (IEEE float) of 16 bits a sample is not read; PCM of 8 "
             "to 32 bits, 32- and 64-bit float, \xB5-law, A-law, IMA and MS ADPCM are read: convert it to 16-bit "
             "PCM."},
        {"fine", Wave(1, 8, 8000, Ramp(4)), false, ""},
        {"fine music", Wave(1, 8, 8000, Ramp(4)), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".wav";
        // An empty byte list writes no file, which is how the "gone" case comes to be missing.
        // Streamed cases go under Music, so their messages name that folder.
        if (!c.bytes.empty()) (c.streamed ? Music(file.c_str(), c.bytes) : Sfx(file.c_str(), c.bytes));
        const unsigned before = UserError::Errors.Size();
        // Each sound is built twice, but the count may grow by at most one. A second load of the
        // same broken file must not report it again.
        for (int twice = 0; twice < 2; ++twice) {
            if (c.streamed)
                StreamedSound(c.name, file.c_str(), false);
            else
                Sound(c.name, file.c_str(), false, 100);
        }
        // Cases with an empty message must add no report at all.
        ASSERT_EQ(UserError::Errors.Size(), before + (c.message.empty() ? 0 : 1));
        if (c.message.empty()) continue;
        const UserError& report = UserError::Errors[before];
        EXPECT_STREQ(report.ObjectType, c.streamed ? "StreamedSound" : "Sound");
        EXPECT_STREQ(report.ObjectName, c.name);
        EXPECT_EQ(report.ErrorMessage, c.message);
    }
}

TEST_F(WaveReadingTest, ProgramResourceWinsOverAFileOfTheSameName) {
    Sfx("boom.wav", Wave(1, 8, 44100, Ramp(10)));
    // The resource holds 4 bytes starting at 100, and the file holds 10 starting at 0. The
    // buffer's size and content show which one was loaded.
    Resources({{"WAVE", "boom.wav"}}, {Wave(1, 8, 44100, Ramp(4, 100))});
    Sound sound("boom", "boom.wav", false, 0);
    ASSERT_TRUE(sound.HasBuffer());
    Bytes got(4);
    sound.Buffer()->Read(0, got.data(), 4);
    EXPECT_EQ(sound.BufferSize(), 4u);
    EXPECT_EQ(got, Ramp(4, 100));
}

TEST_F(WaveReadingTest, BuffersArePaddedWithTheFormatsSilence) {
    // A streamed buffer is two seconds; a short source leaves silence behind its data.
    for (std::uint16_t bits : {8, 16}) {
        SCOPED_TRACE(bits);
        Music("short.wav", Wave(1, bits, 44100, Ramp(10, 1)));
        StreamedSound music("m", "short.wav", false);
        ASSERT_TRUE(music.HasBuffer());
        // Two seconds of mono: 2 * 44100 * 1 = 88200 bytes at 8 bits, and 176400 at 16.
        const std::uint32_t size = 2 * 44100 * (bits / 8);
        ASSERT_EQ(music.BufferSize(), size);
        Bytes content(size);
        music.Buffer()->Read(0, content.data(), size);
        Bytes expected = Ramp(10, 1);
        // Silence is 0x80 for unsigned 8-bit samples and zero for signed 16-bit ones. The staging
        // copy must hold the same padding as the buffer.
        expected.resize(size, bits == 8 ? 0x80 : 0x00);
        EXPECT_EQ(content, expected);
        EXPECT_EQ(music.StagingCopy(), expected);
    }
}

TEST_F(WaveReadingTest, BufferSizes) {
    Sfx("fx.wav", Wave(2, 16, 44100, Ramp(1000)));
    Music("song.wav", Wave(2, 16, 44100, Ramp(4000)));
    Sound fx("fx", "fx.wav", false, 0);
    StreamedSound song("song", "song.wav", false);
    EXPECT_EQ(fx.BufferSize(), 1000u);
    // The streamed buffer is two seconds however short the song is: 2 * 44100 * 2 channels * 2
    // bytes = 352800. Half of it is 176400. A Sound's buffer is just its 1000 data bytes.
    EXPECT_EQ(song.BufferSize(), 352800u);
    EXPECT_EQ(song.HalfSize(), 176400u);
}

}  // namespace
