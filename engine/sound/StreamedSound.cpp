// SPDX-License-Identifier: Zlib
#include "sound/StreamedSound.h"

#include <algorithm>
#include <cstring>

#include "foundation/File.h"
#include "foundation/MessageTable.h"
#include "foundation/UserErrorInternal.h"
#include "sound/SoundNamesInternal.h"
#include "foundation/UserError.h"
#include "platform/AudioBuffer.h"
#include "runtime/EngineGlobals.h"
#include "runtime/GameNode.h"
#include "sound/SoundLoadsInternal.h"

CREATE StreamedSound::cr("StreamedSound", StreamedSound::CreateObject);

namespace {

constexpr int MsgStreamedSoundMissing = 25;
// A device that keeps losing the buffer gets this many restores per start or refill.
constexpr int LostAttempts = 100;

}  // namespace

// An unreadable file leaves SoundBase without a buffer, so the sound stays silent with no staging
// copy. Otherwise each half is half the buffer: a 352800-byte buffer gives halfSize 176400.
StreamedSound::StreamedSound(const char* name, const char* file, bool loop) : SoundBase(name, file, loop, true) {
    if (!buffer) return;
    halfSize = buffer->Size() / 2;
    PrimeStagingCopy();
}

StreamedSound::StreamedSound() = default;

StreamedSound::~StreamedSound() = default;

const char* StreamedSound::ClassName() const { return "StreamedSound"; }

node* StreamedSound::CreateObject() { return new StreamedSound(); }

// The silence fill comes first, so a source shorter than the buffer leaves silence after its end.
// The byte count read is not kept.
void StreamedSound::PrimeStagingCopy() {
    staging.assign(buffer->Size(), Silence());
    Reset();
    std::uint32_t read = 0;
    Read(std::uint32_t(staging.size()), staging.data(), &read);
}

// The buffer is filled from the start of the source, then the staging copy rewinds and reads the
// same start again, so both hold the same bytes for FillFromLostBuffer.
void StreamedSound::RewindAndPrime() {
    Reset();
    RestoreBuffer();
    FillBuffer();
    PrimeStagingCopy();
}

// The whole staging copy goes back at offset 0. This does nothing while there is no buffer or
// nothing has been staged yet.
void StreamedSound::FillFromLostBuffer() {
    if (!buffer || staging.empty()) return;
    buffer->Write(0, staging.data(), std::uint32_t(staging.size()));
}

// Each BufferLost result restores the buffer, rewrites all staged bytes and tries again. The
// result is true only on Ok; another error, or 100 losses in a row, gives false.
bool StreamedSound::WriteFromStaging(std::uint32_t offset, std::uint32_t n) {
    for (int attempt = 0; attempt < LostAttempts; ++attempt) {
        const qel::AudioResult result = buffer->Write(offset, staging.data() + offset, n);
        if (result != qel::AudioResult::BufferLost) return result == qel::AudioResult::Ok;
        RestoreBuffer();
        FillFromLostBuffer();
    }
    return false;
}

// The buffer always plays looping; the refills in UpdateBuffer decide what it holds. Only a lost
// buffer is retried, and any other result ends the call.
void StreamedSound::Play() {
    if (!buffer || IsPlaying()) return;
    MoveToSavedPlayPosition();
    for (int attempt = 0; attempt < LostAttempts; ++attempt) {
        if (buffer->Play(true) != qel::AudioResult::BufferLost) return;
        RestoreBuffer();
        FillFromLostBuffer();
    }
}

// Every position and the end state go back to zero, and the source is rewound, so the next Play
// starts from the beginning of the data.
void StreamedSound::Stop() {
    if (!buffer) return;
    buffer->Stop();
    savedPlayPosition = endPosition = lastPlayCursor = 0;
    ending = false;
    bytesToEnd = 0;
    buffer->SetPlayCursor(0);
    RewindAndPrime();
}

// A cursor in the first half means the second half has just played, and the reverse. With halfSize
// 176400, cursor 1000 refills offset 176400 and cursor 200000 refills offset 0.
void StreamedSound::RefillHalf(std::uint32_t cursor) {
    const std::uint32_t offset = cursor < halfSize ? halfSize : 0;
    const std::uint32_t length = halfSize;
    std::uint32_t got = 0;
    Read(length, staging.data() + offset, &got);
    streamedBytes += got;
    if (got < length) {
        if (!loop) {
            std::fill(staging.begin() + offset + got, staging.begin() + offset + length, Silence());
            endPosition = offset + got;
            ending = true;
            // Refilling the first half means the cursor is still in the second:
            // what is left there and the last bytes play before the stop.
            bytesToEnd = ForwardDistance(cursor, endPosition);
        } else {
            // A looping sound rewinds and fills the rest of the half from the start of the data,
            // so the loop has no gap.
            Reset();
            std::uint32_t more = 0;
            Read(length - got, staging.data() + offset + got, &more);
            streamedBytes += more;
            if (got + more < length)  // data shorter than the gap: the rest stays silent
                std::fill(staging.begin() + offset + got + more, staging.begin() + offset + length, Silence());
        }
    }
    // The staged half is copied into the buffer, and a lost buffer is restored first.
    WriteFromStaging(offset, length);
}

// Equal positions give 0. For a 352800-byte buffer, going from 300000 to 1000 gives 52800 + 1000 =
// 53800.
std::uint32_t StreamedSound::ForwardDistance(std::uint32_t from, std::uint32_t to) const {
    const std::uint32_t size = buffer->Size();
    return to >= from ? to - from : size - from + to;
}

void StreamedSound::StopAtEnd() {
    buffer->Stop();
    endPosition = lastPlayCursor = bytesToEnd = 0;
    ending = false;
    buffer->SetPlayCursor(0);
    RewindAndPrime();
}

// The bytes played since the last frame are taken off the count. With 202800 left, a frame of
// 180000 leaves 22800, and the next 180000 stops the sound.
bool StreamedSound::StopIfEndPlayed(std::uint32_t cursor) {
    const std::uint32_t played = ForwardDistance(lastPlayCursor, cursor);
    if (played < bytesToEnd) {
        bytesToEnd -= played;
        return false;
    }
    StopAtEnd();
    return true;
}

// A refill happens when the cursor crosses into the second half (last 170000, now 180000) or wraps
// (last 340000, now 5000). When the end stops the sound, lastPlayCursor stays at the zero
// StopAtEnd gave it.
void StreamedSound::UpdateBuffer() {
    if (!buffer || !IsPlaying()) return;
    const std::uint32_t cursor = buffer->PlayCursor();
    if (ending) {
        if (StopIfEndPlayed(cursor)) return;
    } else if ((cursor >= halfSize && lastPlayCursor < halfSize) || cursor < lastPlayCursor) {
        RefillHalf(cursor);
    }
    lastPlayCursor = cursor;
    // A source decoded as it streams decodes the next refill a little each
    // frame rather than a second of sound at once.
    if (!ending) Prefetch(halfSize);
}

// The search walks the current level's streamed sounds until the list's end marker. A null name
// matches nothing, and with no level loaded the search only reports.
StreamedSound* StreamedSound::Search(const char* name) {
    if (gNode) {
        List& sounds = gNode->StreamedSounds();
        for (node* p = sounds.Head(); p && !p->EOList(); p = p->Next()) {
            StreamedSound* s = static_cast<StreamedSound*>(p);
            if (name && std::strcmp(s->Name(), name) == 0) return s;
        }
    }
    usererror::ReportWithDetail("StreamedSound* StreamedSound::Search(char *)",
                                sound::NoneNamed(name, "streamed sound", "AddMusic"),
                                MessageTable[MsgStreamedSoundMissing], name ? name : "");
    return nullptr;
}

// Load reads the fields back in exactly this order.
void StreamedSound::Save(File& f) {
    SoundBase::Save(f);
    f.Write(std::uint32_t(lastPlayCursor));
    f.Write(std::uint32_t(halfSize));
    f.Write(std::uint32_t(endPosition));
    f.Write(ending);
    f.Write(IsPlaying());
    f.Write(std::uint32_t(buffer ? buffer->PlayCursor() : 0));
}

// The saved half size is read only to move past it. Every buffer-side step goes through
// WhenLoaded, so it runs now or at Realize().
void StreamedSound::Load(File& f) {
    SoundBase::Load(f);
    std::uint32_t storedHalf = 0, position = 0;
    bool playing = false;
    f.Read(lastPlayCursor);
    f.Read(storedHalf);
    f.Read(endPosition);
    f.Read(ending);
    f.Read(playing);
    f.Read(position);
    sound::WhenLoaded([this, playing, position] {
        if (!buffer) return;
        // The half size follows the rebuilt buffer, whatever the record says.
        halfSize = buffer->Size() / 2;
        lastPlayCursor = std::min(lastPlayCursor, buffer->Size());
        endPosition = std::min(endPosition, buffer->Size());
        // The staging copy takes the same bytes as the buffer: those behind the
        // saved streamed count, which the buffer was just filled with. A lost
        // buffer holds none of them: they are read again.
        if (!IsBufferLost()) {
            staging.resize(buffer->Size());
            buffer->Read(0, staging.data(), std::uint32_t(staging.size()));
        } else {
            const std::uint32_t skipped = streamedBytes;
            staging.assign(buffer->Size(), Silence());
            Reset();
            Advance(skipped);
            std::uint32_t read = 0;
            Read(std::uint32_t(staging.size()), staging.data(), &read);
            streamedBytes = skipped;
            FillFromLostBuffer();
        }
        buffer->SetPlayCursor(position);
        // Worked from the clamped positions: for a 352800-byte buffer, last cursor 200000 and end
        // 50000 give 202800.
        bytesToEnd = ending ? ForwardDistance(lastPlayCursor, endPosition) : 0;
        if (playing) Play();
    });
}
