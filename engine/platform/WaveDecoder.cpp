// SPDX-License-Identifier: Zlib
// libsndfile decodes the samples: it reads every encoding a WAVE file carries
// in practice (PCM of 8 to 32 bits, 32- and 64-bit float, µ-law, A-law, IMA
// and MS ADPCM, GSM, WAVE_FORMAT_EXTENSIBLE) and, unlike SDL's loader, streams
// and rewinds without holding the whole file. It is given the chunks the
// engine found itself, so that a file whose sizes understate or overstate its
// data plays what the engine's own records say it holds.
//
// libsamplerate converts the rate: its sinc converters keep the images above
// the source's Nyquist frequency some 117 dB below the signal, where SDL's
// audio stream (2.26) leaves them at -16 dB. The medium converter passes 90%
// of the source's band at 2.6 times the speed of the best; the work is done
// at load for effects and ahead of need for music. Its arithmetic is plain
// floating point, and the source is fed to it in fixed blocks from the start,
// so the output does not depend on how the stream is read.
#include "platform/WaveDecoderInternal.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ByteReaderInternal.h"

namespace qel {

namespace {

constexpr sf_count_t BlockFrames = 1024;
constexpr std::uint16_t TagPcm = 0x0001;
constexpr std::uint16_t TagFloat = 0x0003;
constexpr std::uint16_t TagExtensible = 0xFFFE;
// No encoding libsndfile reads makes more than this many frames of a byte (GSM
// makes about five); a header that claims more is not believed.
constexpr sf_count_t MaxFramesPerByte = 16;

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

void PutId(std::vector<std::uint8_t>& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(id[i]));
}

// A WAVE file of the format chunk and a data chunk of the given length, whose
// data bytes come from the source: the chunks as the engine found them.
struct VirtualFile {
    std::vector<std::uint8_t> header;
    std::uint32_t dataLength = 0;
    WaveDecoder::DataReader read;
    sf_count_t at = 0;

    sf_count_t Size() const { return sf_count_t(header.size()) + dataLength; }

    static VirtualFile& Of(void* user) { return *static_cast<VirtualFile*>(user); }
    static sf_count_t Length(void* user) { return Of(user).Size(); }
    static sf_count_t Tell(void* user) { return Of(user).at; }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
        VirtualFile& f = Of(user);
        const sf_count_t base = whence == SEEK_CUR ? f.at : whence == SEEK_END ? f.Size() : 0;
        f.at = std::clamp<sf_count_t>(base + offset, 0, f.Size());
        return f.at;
    }

    static sf_count_t Read(void* destination, sf_count_t count, void* user) {
        VirtualFile& f = Of(user);
        auto* out = static_cast<std::uint8_t*>(destination);
        sf_count_t done = 0;
        count = std::clamp<sf_count_t>(count, 0, f.Size() - f.at);
        if (f.at < sf_count_t(f.header.size())) {
            done = std::min(count, sf_count_t(f.header.size()) - f.at);
            std::memcpy(out, f.header.data() + f.at, std::size_t(done));
        }
        if (done < count) {
            const std::uint64_t offset = std::uint64_t(f.at + done) - f.header.size();
            if (!f.read(offset, out + done, std::uint32_t(count - done))) count = done;
        }
        f.at += count;
        return count;
    }
};

VirtualFile MakeFile(const std::vector<std::uint8_t>& formatChunk, std::uint32_t dataLength) {
    VirtualFile f;
    f.header.reserve(28 + formatChunk.size());
    const std::uint32_t pad = formatChunk.size() & 1u;
    const std::uint64_t riff = 4 + 8 + formatChunk.size() + pad + 8 + std::uint64_t(dataLength) + (dataLength & 1u);
    PutId(f.header, "RIFF");
    Put32(f.header, std::uint32_t(std::min<std::uint64_t>(riff, 0xFFFFFFFFu)));
    PutId(f.header, "WAVE");
    PutId(f.header, "fmt ");
    Put32(f.header, std::uint32_t(formatChunk.size()));
    f.header.insert(f.header.end(), formatChunk.begin(), formatChunk.end());
    if (pad) f.header.push_back(0);
    PutId(f.header, "data");
    Put32(f.header, dataLength);
    f.dataLength = dataLength;
    return f;
}

// Where each channel is heard, from the speaker positions of WAVE's channel
// mask (its bits in order: front left, front right, front centre, low
// frequency, back left, back right, front left and right of centre, back
// centre, side left and right, then the top positions).
enum class Side { Left, Right, Centre, SurroundLeft, SurroundRight, Silent };

Side SideOfSpeaker(int bit) {
    static constexpr Side sides[] = {Side::Left,         Side::Right,         Side::Centre,        Side::Silent,
                                     Side::SurroundLeft, Side::SurroundRight, Side::Left,          Side::Right,
                                     Side::Centre,       Side::SurroundLeft,  Side::SurroundRight, Side::Centre,
                                     Side::SurroundLeft, Side::Centre,        Side::SurroundRight, Side::SurroundLeft,
                                     Side::Centre,       Side::SurroundRight};
    return bit < int(std::size(sides)) ? sides[bit] : Side::Centre;
}

// The speakers of a file without a mask, by its channel count, as WAVE lays
// them out by default.
std::uint32_t DefaultMask(int channels) {
    switch (channels) {
        case 1: return 0x4;
        case 2: return 0x3;
        case 3: return 0x7;
        case 4: return 0x33;
        case 5: return 0x37;
        case 6: return 0x3F;
        case 7: return 0x70F;
        default: return 0x63F;
    }
}

// Gains of each source channel into the left and right outputs (stereo), as
// a downmix to two speakers takes them: the centre and the surround at -3 dB,
// the low-frequency channel left out, a channel of no known place in the
// centre; scaled so that no output adds up to more than full scale.
std::vector<float> StereoMatrix(int channels, std::uint32_t mask) {
    constexpr float Half = 0.70710678f;
    std::vector<float> m(std::size_t(channels) * 2, 0.0f);
    int bit = 0;
    for (int c = 0; c < channels; ++c) {
        while (bit < 32 && !(mask & (1u << bit))) ++bit;
        const Side side = bit < 32 ? SideOfSpeaker(bit++) : Side::Centre;
        float& left = m[std::size_t(c) * 2];
        float& right = m[std::size_t(c) * 2 + 1];
        switch (side) {
            case Side::Left: left = 1.0f; break;
            case Side::Right: right = 1.0f; break;
            case Side::Centre: left = right = Half; break;
            case Side::SurroundLeft: left = Half; break;
            case Side::SurroundRight: right = Half; break;
            case Side::Silent: break;
        }
    }
    float sumLeft = 0, sumRight = 0;
    for (int c = 0; c < channels; ++c) {
        sumLeft += m[std::size_t(c) * 2];
        sumRight += m[std::size_t(c) * 2 + 1];
    }
    const float scale = 1.0f / std::max({sumLeft, sumRight, 1.0f});
    for (float& g : m) g *= scale;
    return m;
}

std::int16_t ToSample(float v) {
    const float scaled = std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
    return std::int16_t(std::lrintf(scaled));
}

// What the file is, for a refusal: its format tag and name, and the sample
// size where the encoding has a choice of them.
std::string Describe(std::uint16_t tag, std::uint16_t inner, std::uint16_t bits) {
    char text[160];
    const int n = std::snprintf(text, sizeof text, "its format 0x%04X (%s%s)", unsigned(tag),
                                tag == TagExtensible ? "extensible, " : "", WaveFormatName(inner));
    if (inner == TagPcm || inner == TagFloat)
        std::snprintf(text + n, sizeof text - std::size_t(n), " of %u bits a sample", unsigned(bits));
    return text;
}

}  // namespace

const char* WaveFormatName(std::uint16_t tag) {
    switch (tag) {
        case 0x0001: return "PCM";
        case 0x0002: return "MS ADPCM";
        case 0x0003: return "IEEE float";
        case 0x0006: return "A-law";
        case 0x0007: return "\xB5-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0040: return "G.721 ADPCM";
        case 0x0050: return "MPEG";
        case 0x0055: return "MPEG Layer 3";
        case 0x0161: return "Windows Media Audio";
        case 0x0162: return "Windows Media Audio Pro";
        case 0x2000: return "AC-3";
        case 0x2001: return "DTS";
        case 0xF1AC: return "FLAC";
        default: return "unknown";
    }
}

struct WaveDecoder::State {
    VirtualFile file;
    SF_VIRTUAL_IO io{};
    SNDFILE* sound = nullptr;
    // Made when the first block is decoded: an effect that takes over the
    // bytes a level left decoded never decodes, and a converter's tables
    // cost more to make than the rest of its opening.
    SRC_STATE* resampler = nullptr;
    bool resamples = false;
    int inChannels = 0;
    int outChannels = 0;
    // Gains of each input channel into each output, or empty when they pass as they are.
    std::vector<float> matrix;
    double ratio = 1.0;
    sf_count_t sourceFrames = 0;
    sf_count_t framesLeft = 0;
    std::uint64_t outFrames = 0;
    // Output frames the decoder has made since it last started from the top.
    std::uint64_t produced = 0;
    bool finished = false;
    std::vector<float> in, mixed, resampled;
    // The stream's first bytes, kept once made, so that a rewind followed by
    // reading the start (a streamed sound primes its buffer so) decodes
    // nothing again.
    std::vector<std::uint8_t> start;
    std::size_t startLimit = 0;
    // Bytes the decoder has made and nobody has read yet: stream bytes
    // [made - (queue.size() - head), made).
    std::vector<std::uint8_t> queue;
    std::size_t head = 0;
    std::uint64_t made = 0;

    ~State() {
        if (resampler) src_delete(resampler);
        if (sound) sf_close(sound);
    }

    std::size_t Queued() const { return queue.size() - head; }
    std::uint64_t QueueStart() const { return made - Queued(); }

    // Drops queued bytes before the stream offset.
    void DropBefore(std::uint64_t offset) {
        if (offset <= QueueStart()) return;
        head += std::size_t(std::min<std::uint64_t>(offset - QueueStart(), Queued()));
        if (head > Queued()) {
            queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(head));
            head = 0;
        }
    }

    // Back to the top of the source, as when opened.
    void Restart() {
        framesLeft = sf_seek(sound, 0, SEEK_SET) == 0 ? sourceFrames : 0;
        if (resampler) src_reset(resampler);
        queue.clear();
        head = 0;
        made = 0;
        produced = 0;
        finished = false;
    }

    // Appends frames as 16-bit samples, up to the stream's length.
    void Emit(const float* frames, std::uint64_t count) {
        count = std::min(count, outFrames - produced);
        produced += count;
        const std::size_t bytes = std::size_t(count) * std::size_t(outChannels) * 2;
        const std::size_t at = queue.size();
        queue.resize(at + bytes);
        for (std::size_t i = 0; i < bytes / 2; ++i) {
            const std::uint16_t s = std::uint16_t(ToSample(frames[i]));
            queue[at + 2 * i] = std::uint8_t(s & 0xFF);
            queue[at + 2 * i + 1] = std::uint8_t(s >> 8);
        }
        // Made from the top for the first time: the start is kept.
        if (start.size() == made && start.size() < startLimit) {
            const std::size_t keep = std::min(bytes, startLimit - start.size());
            start.insert(start.end(), queue.begin() + std::ptrdiff_t(at), queue.begin() + std::ptrdiff_t(at + keep));
        }
        made += bytes;
    }

    // The block's frames in the output's channels, clipped to full scale as
    // sox clips them; what is not a number is silence.
    void Mix(sf_count_t frames) {
        for (std::size_t i = 0; i < std::size_t(frames) * std::size_t(inChannels); ++i)
            in[i] = std::isfinite(in[i]) ? std::clamp(in[i], -1.0f, 1.0f) : 0.0f;
        if (matrix.empty()) {
            mixed.assign(in.begin(), in.begin() + std::ptrdiff_t(frames * inChannels));
            return;
        }
        mixed.assign(std::size_t(frames) * 2, 0.0f);
        for (sf_count_t f = 0; f < frames; ++f) {
            const float* source = &in[std::size_t(f) * std::size_t(inChannels)];
            float left = 0, right = 0;
            for (int c = 0; c < inChannels; ++c) {
                left += source[c] * matrix[std::size_t(c) * 2];
                right += source[c] * matrix[std::size_t(c) * 2 + 1];
            }
            mixed[std::size_t(f) * 2] = left;
            mixed[std::size_t(f) * 2 + 1] = right;
        }
    }

    void Resample(sf_count_t frames, bool last) {
        if (resampler == nullptr) {
            int error = 0;
            resampler = src_new(SRC_SINC_MEDIUM_QUALITY, outChannels, &error);
            if (resampler == nullptr) return;  // no memory for it: silence
        }
        SRC_DATA d{};
        d.data_in = mixed.data();
        d.input_frames = long(frames);
        d.src_ratio = ratio;
        d.end_of_input = last ? 1 : 0;
        for (;;) {
            d.data_out = resampled.data();
            d.output_frames = long(resampled.size() / std::size_t(outChannels));
            if (src_process(resampler, &d) != 0) return;
            Emit(resampled.data(), std::uint64_t(d.output_frames_gen));
            d.data_in += d.input_frames_used * outChannels;
            d.input_frames -= d.input_frames_used;
            if (d.input_frames_used == 0 && d.output_frames_gen == 0) return;
            if (d.input_frames == 0 && !last) return;
        }
    }

    // Decodes one block of the source (always the same blocks from the top,
    // so the same bytes whoever asks); false at the end.
    bool DecodeBlock() {
        if (finished) return false;
        const sf_count_t want = std::min(BlockFrames, framesLeft);
        sf_count_t got = want > 0 ? sf_readf_float(sound, in.data(), want) : 0;
        got = std::clamp<sf_count_t>(got, 0, want);
        // A source that ends before its stated length ends here; the rest is silence.
        framesLeft = got < want ? 0 : framesLeft - got;
        const bool last = framesLeft == 0;
        Mix(got);
        if (resamples)
            Resample(got, last);
        else
            Emit(mixed.data(), std::uint64_t(got));
        if (last) {
            const std::vector<float> silence(std::size_t(outChannels) * 256, 0.0f);
            while (produced < outFrames) Emit(silence.data(), 256);
            finished = true;
        }
        return true;
    }

    // Makes sure the decoder can still give the bytes from the offset on.
    void ReachBack(std::uint64_t offset) {
        if (QueueStart() > offset) Restart();
    }
};

WaveDecoder::WaveDecoder() : state(std::make_unique<State>()) {}

WaveDecoder::~WaveDecoder() = default;

std::unique_ptr<WaveDecoder> WaveDecoder::Open(const std::vector<std::uint8_t>& formatChunk, std::uint32_t dataLength,
                                               DataReader read, std::uint32_t outputRate, std::uint32_t keepStart,
                                               std::string& why) {
    if (formatChunk.size() < 16) {
        why = "its \"fmt \" chunk is cut short";
        return nullptr;
    }
    ByteReader in(formatChunk.data(), formatChunk.size());
    const std::uint16_t tag = in.U16();
    const std::uint16_t channels = in.U16();
    const std::uint32_t rate = in.U32();
    in.Skip(6);  // bytes a second, block size
    const std::uint16_t bits = in.U16();
    in.Skip(4);  // extra size, valid bits
    const std::uint32_t speakers = in.U32();
    // The extensible format's sub-format begins with the tag it stands for.
    const std::uint16_t subFormat = in.U16();
    const bool extensible = tag == TagExtensible && in.Ok();
    const std::uint16_t inner = extensible ? subFormat : tag;
    const std::uint32_t mask = extensible ? speakers : 0;
    char text[128];
    if (channels == 0) {
        why = "it has no channels";
        return nullptr;
    }
    if (rate < MinWaveRate || rate > MaxWaveRate) {
        std::snprintf(text, sizeof text, "its rate of %u Hz is outside %u to %u Hz", unsigned(rate),
                      unsigned(MinWaveRate), unsigned(MaxWaveRate));
        why = text;
        return nullptr;
    }
    std::unique_ptr<WaveDecoder> decoder(new WaveDecoder());
    State& s = *decoder->state;
    s.file = MakeFile(formatChunk, dataLength);
    s.file.read = std::move(read);
    s.io.get_filelen = VirtualFile::Length;
    s.io.seek = VirtualFile::Seek;
    s.io.read = VirtualFile::Read;
    s.io.write = VirtualFile::Write;
    s.io.tell = VirtualFile::Tell;
    SF_INFO info{};
    s.sound = sf_open_virtual(&s.io, SFM_READ, &info, &s.file);
    if (!s.sound || info.channels <= 0 || info.samplerate <= 0) {
        why = Describe(tag, inner, bits) + " is not read";
        return nullptr;
    }
    s.inChannels = info.channels;
    s.outChannels = info.channels == 1 ? 1 : 2;
    if (info.channels > 2 || (mask != 0 && mask != DefaultMask(info.channels) && info.channels == 2))
        s.matrix = StereoMatrix(info.channels, mask != 0 ? mask : DefaultMask(info.channels));
    s.sourceFrames = std::clamp<sf_count_t>(info.frames, 0, sf_count_t(dataLength) * MaxFramesPerByte);
    const std::uint64_t sourceRate = std::uint64_t(info.samplerate);
    s.outFrames = (std::uint64_t(s.sourceFrames) * outputRate + sourceRate - 1) / sourceRate;
    const std::uint64_t bytes = s.outFrames * std::uint64_t(s.outChannels) * 2;
    if (bytes > 0xFFFFFFFFu) {
        why = "it is longer than a sound may be (4 GB at the device's rate)";
        return nullptr;
    }
    if (sourceRate != outputRate) {
        s.resamples = true;
        s.ratio = double(outputRate) / double(sourceRate);
        if (!src_is_valid_ratio(s.ratio)) {
            why = "its rate cannot be converted";
            return nullptr;
        }
        s.resampled.resize(std::size_t(std::ceil(double(BlockFrames) * s.ratio) + 16) * std::size_t(s.outChannels));
    }
    s.in.resize(std::size_t(BlockFrames) * std::size_t(s.inChannels));
    decoder->output.formatTag = TagPcm;
    decoder->output.channels = std::uint16_t(s.outChannels);
    decoder->output.samplesPerSecond = outputRate;
    decoder->output.bitsPerSample = 16;
    decoder->output.blockAlign = std::uint16_t(2 * s.outChannels);
    decoder->output.avgBytesPerSecond = outputRate * decoder->output.blockAlign;
    decoder->length = std::uint32_t(bytes);
    s.startLimit = std::min<std::size_t>(keepStart, decoder->length);
    s.Restart();
    return decoder;
}

void WaveDecoder::Rewind() { position = 0; }

std::uint32_t WaveDecoder::Read(void* destination, std::uint32_t n) {
    State& s = *state;
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t done = 0;
    while (done < n && position < length) {
        std::size_t take = 0;
        if (position < s.start.size()) {
            take = std::min<std::size_t>(n - done, s.start.size() - position);
            std::memcpy(out + done, &s.start[position], take);
        } else {
            s.ReachBack(position);
            s.DropBefore(position);
            if (s.Queued() == 0 || s.QueueStart() > position) {
                if (!s.DecodeBlock()) break;
                continue;
            }
            take = std::min<std::size_t>(n - done, s.Queued());
            std::memcpy(out + done, &s.queue[s.head], take);
        }
        done += std::uint32_t(take);
        position += std::uint32_t(take);
    }
    s.DropBefore(std::max<std::uint64_t>(position, s.start.size()));
    return done;
}

void WaveDecoder::ReadThrough(DataReader read) { state->file.read = std::move(read); }

void WaveDecoder::DropWork() {
    State& s = *state;
    if (s.resampler) src_delete(s.resampler);
    s.resampler = nullptr;
    s.Restart();
    s.queue.shrink_to_fit();
    s.mixed.clear();
    s.mixed.shrink_to_fit();
}

void WaveDecoder::Skip(std::uint32_t n) { position += std::min(n, Left()); }

void WaveDecoder::Prefetch(std::uint32_t ahead) {
    State& s = *state;
    const std::uint64_t from = std::max<std::uint64_t>(position, s.start.size());
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t(position) + ahead, length);
    if (from >= to) return;
    s.ReachBack(from);
    const std::uint64_t budget = s.made + output.avgBytesPerSecond / 10;
    while (s.made < to && s.made < budget) {
        if (!s.DecodeBlock()) break;
        s.DropBefore(from);
    }
}

}  // namespace qel
