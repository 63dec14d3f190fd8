// Replays: the recorder that every run of a stage goes through, the replay file (writing it and
// reading it back with every count checked), the play-state digest and the playback cursor.
// SPDX-License-Identifier: MIT
#include "play/replay.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "base/records.h"
#include "base/scene.h"
#include "base/settings.h"
#include "bullets/bullets.h"
#include "kit/folders.h"
#include "kit/host_files.h"
#include "kit/kit.h"
#include "play/damage.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

// The one recorder every run of a stage passes through. StartRecording arms it, RecordPlayPass
// feeds it one frame per pass, and FinishRun closes it, reached through RecordPlayPass when the
// scene leaves play or through CutRecording. KeepLastRun and KeepBestRun write only a run it has
// marked finished.
RecorderState recorder;
// Playback state. It is active only between StartWatching and StopWatching, and it holds its own
// copy of the replay, so the caller's copy may go away.
WatchState watch;

namespace {

// ---- limits: a damaged or hostile file never makes us allocate or loop without bound ----

constexpr char kMagic[4] = {'M', 'T', 'V', 'R'};
// 2 added the pad's stick, 3 the stage result; 1 and 2 are still read
constexpr uint16_t kFormatVersion = 3;
// The game version's text field, padded with zero bytes. The encoder writes at most 15 characters,
// and the decoder rejects a field whose 16th byte is not zero.
constexpr size_t kVersionField = 16;
constexpr size_t kHeaderSize = 164;                // up to the held keys; 160 before format 3
constexpr int32_t kMaxFrames = 40 * 60 * 60 * 24;  // a day of play at 40 frames a second
// Cap on the encoded input stream: 64 MiB.
constexpr size_t kMaxInputBytes = size_t(64) << 20;
// The largest file that can decode. It is the header, plus 256 held keys of 5 bytes each, plus one
// 8-byte digest per frame (interval 1, the worst case), plus a full input stream: 94,758,308
// bytes. ReadReplayFile stops reading past it.
constexpr size_t kMaxFileBytes = kHeaderSize + 256 * 5 + size_t(kMaxFrames) * 8 + kMaxInputBytes;
// The interval is stored as a u32. It is bounded here so that the digest count check in
// DecodeReplay stays meaningful.
constexpr int32_t kMaxDigestInterval = 65535;
// Largest held-key counter a file may carry in.
constexpr int32_t kMaxHeldCount = 1 << 30;

// ---- the input encoding (docs/replay-format.md) ----

constexpr uint8_t kRepeatMax = 64;    // tags 0x00..0x3F: the previous snapshot 1..64 more times
constexpr uint8_t kChangeTag = 0x40;  // tags 0x40..0x7F: one frame that differs, flags below
// Flag bits in a change tag's low six bits. The fields they mark follow the tag in this order:
// mouse X, mouse Y, buttons, sound, toggled keys, stick. PutChange writes them in that order and
// TakeChange reads them in the same order.
constexpr uint8_t kMouseXChanged = 0x01;
constexpr uint8_t kMouseYChanged = 0x02;
constexpr uint8_t kButtonsChanged = 0x04;
constexpr uint8_t kSoundChanged = 0x08;
constexpr uint8_t kKeysToggled = 0x10;
constexpr uint8_t kStickChanged = 0x20;  // format 2 on
constexpr uint8_t kChangeFlags = 0x3F;

// The snapshot every recording starts from: nothing held, the mouse at the origin.
InputSnapshot StartSnapshot() {
    // The recorder's previous snapshot and the playback cursor both start from this. So the first
    // frame's change is encoded and decoded against the same base.
    InputSnapshot s;
    s.fromReplay = true;
    return s;
}

// A snapshot as it is stored: key bytes 0 or 1, the sound answer 0 or 1.
InputSnapshot Stored(const InputSnapshot& in) {
    // Normalises a snapshot so that frames which play the same compare equal and encode the same
    // way. For example, a key counter of 3 and one of 1 both become 1, and mouse button bits
    // outside the three known ones are dropped.
    InputSnapshot s = in;
    // Eight keys at a look: a group that is all up is stored as it is.
    static_assert(sizeof s.keys % 8 == 0, "the keys go by whole words");
    for (size_t i = 0; i < sizeof s.keys; i += 8) {
        uint64_t down;
        std::memcpy(&down, &s.keys[i], sizeof down);
        if (down == 0) continue;
        for (size_t j = i; j < i + 8; ++j) s.keys[j] = s.keys[j] != 0 ? 1 : 0;
    }
    s.mouseButtons &= kMouseLeft | kMouseRight | kMouseMiddle;
    s.soundPlaying = in.soundPlaying == 1 ? 1 : 0;
    s.padLastUsed = 0;  // only picks the hints on screen
    s.fromReplay = true;
    return s;
}

// Compares only the fields the encoding carries. padLastUsed and fromReplay never break a run of
// repeats.
bool SameInput(const InputSnapshot& a, const InputSnapshot& b) {
    return std::memcmp(a.keys, b.keys, sizeof a.keys) == 0 && a.mouseX == b.mouseX &&
           a.mouseY == b.mouseY && a.mouseButtons == b.mouseButtons &&
           a.soundPlaying == b.soundPlaying && a.stickX == b.stickX && a.stickY == b.stickY;
}

// Seven bits per byte, lowest first, with the high bit set on every byte but the last. For
// example, 300 becomes 0xAC 0x02.
void PutVarint(std::vector<uint8_t>* out, uint64_t v) {
    while (v >= 0x80) {
        out->push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out->push_back(uint8_t(v));
}

// Signed deltas as zigzag varints: small moves either way take one byte.
void PutDelta(std::vector<uint8_t>* out, int32_t from, int32_t to) {
    // Zigzag mapping: 0→0, -1→1, 1→2, -3→5. The subtraction is done in 64 bits, so a move from
    // INT32_MIN to INT32_MAX still fits.
    const int64_t d = int64_t(to) - int64_t(from);
    PutVarint(out, d >= 0 ? uint64_t(d) << 1 : ((uint64_t(-(d + 1))) << 1) | 1u);
}

// Writes the pending repeat count as repeat tags of at most 64 frames each. For example, 70
// pending frames give tag 63 (64 frames) and then tag 5 (6 frames), and pending ends at 0.
void FlushRepeats(std::vector<uint8_t>* out, int32_t* pending) {
    while (*pending > 0) {
        const int32_t n = *pending < kRepeatMax ? *pending : kRepeatMax;
        out->push_back(uint8_t(n - 1));
        *pending -= n;
    }
}

// Encodes one frame that differs from the previous one: a tag carrying the changed-field flags,
// then only those fields. The mouse and stick are deltas, buttons and sound are raw bytes, and
// keys are a count followed by the index of each key that flipped.
void PutChange(std::vector<uint8_t>* out, const InputSnapshot& was, const InputSnapshot& now) {
    uint8_t flags = 0;
    if (now.mouseX != was.mouseX) flags |= kMouseXChanged;
    if (now.mouseY != was.mouseY) flags |= kMouseYChanged;
    if (now.mouseButtons != was.mouseButtons) flags |= kButtonsChanged;
    if (now.soundPlaying != was.soundPlaying) flags |= kSoundChanged;
    int toggled = 0;
    for (int k = 0; k < 256; ++k) toggled += now.keys[k] != was.keys[k];
    if (toggled > 0) flags |= kKeysToggled;
    if (now.stickX != was.stickX || now.stickY != was.stickY) flags |= kStickChanged;
    out->push_back(uint8_t(kChangeTag | flags));
    if (flags & kMouseXChanged) PutDelta(out, was.mouseX, now.mouseX);
    if (flags & kMouseYChanged) PutDelta(out, was.mouseY, now.mouseY);
    if (flags & kButtonsChanged) out->push_back(uint8_t(now.mouseButtons));
    if (flags & kSoundChanged) out->push_back(now.soundPlaying);
    if (toggled > 0) {
        out->push_back(uint8_t(toggled - 1));  // 1..256 keys
        for (int k = 0; k < 256; ++k)
            if (now.keys[k] != was.keys[k]) out->push_back(uint8_t(k));
    }
    if (flags & kStickChanged) {
        PutDelta(out, was.stickX, now.stickX);
        PutDelta(out, was.stickY, now.stickY);
    }
}

// Bounded reads from the input; false past its end.
bool TakeByte(const std::vector<uint8_t>& in, size_t* at, uint8_t* b) {
    // Advances the position only when a byte was read. Every decoder read goes through here, so a
    // short input ends in false rather than a read past the end.
    if (*at >= in.size()) return false;
    *b = in[(*at)++];
    return true;
}

bool TakeDelta(const std::vector<uint8_t>& in, size_t* at, int32_t* value) {
    // Reads a zigzag varint of up to ten bytes and adds it to *value. Neither an oversized move
    // nor a result outside int32 is taken, and *value is left unchanged on failure.
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        uint8_t b = 0;
        if (!TakeByte(in, at, &b)) return false;
        v |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            if (v > (uint64_t(1) << 33)) return false;  // no int32 move is that large
            // Undoes the zigzag. For example, v = 5 is odd, so d = -(2) - 1 = -3, and v = 4 gives
            // 2.
            const int64_t d = (v & 1u) ? -int64_t(v >> 1) - 1 : int64_t(v >> 1);
            const int64_t next = int64_t(*value) + d;
            if (next < INT32_MIN || next > INT32_MAX) return false;
            *value = int32_t(next);
            return true;
        }
    }
    return false;
}

// Applies one change record to the snapshot in place, in PutChange's field order. On false the
// snapshot may already be partly changed, but the caller stops decoding then. Stick flags are
// refused before format 2.
bool TakeChange(const std::vector<uint8_t>& in, size_t* at, uint8_t flags, uint16_t format,
                InputSnapshot* s) {
    if (flags & ~kChangeFlags) return false;
    if ((flags & kStickChanged) && format < 2) return false;
    if ((flags & kMouseXChanged) && !TakeDelta(in, at, &s->mouseX)) return false;
    if ((flags & kMouseYChanged) && !TakeDelta(in, at, &s->mouseY)) return false;
    uint8_t b = 0;
    if (flags & kButtonsChanged) {
        if (!TakeByte(in, at, &b) || b > (kMouseLeft | kMouseRight | kMouseMiddle)) return false;
        s->mouseButtons = b;
    }
    if (flags & kSoundChanged) {
        if (!TakeByte(in, at, &b) || b > 1) return false;
        s->soundPlaying = b;
    }
    if (flags & kKeysToggled) {
        if (!TakeByte(in, at, &b)) return false;
        // The count byte is one less than the number of keys, so a byte of 0 reads one key index
        // and 255 reads 256. Stored keys are only 0 or 1, so XOR with 1 flips each listed key.
        for (int n = 0; n <= b; ++n) {
            uint8_t key = 0;
            if (!TakeByte(in, at, &key)) return false;
            s->keys[key] ^= 1;
        }
    }
    if (flags & kStickChanged) {
        if (!TakeDelta(in, at, &s->stickX) || !TakeDelta(in, at, &s->stickY)) return false;
        // Only what a pad can give, past its dead zone.
        for (int32_t v : {s->stickX, s->stickY})
            if (v < -kPadStickMax || v > kPadStickMax ||
                (v != 0 && v > -kStickDeadZone && v < kStickDeadZone))
                return false;
    }
    return true;
}

// ---- the header's little-endian fields ----

struct Writer {
    // Appends fixed-width fields in little-endian order whatever the machine, so a file reads the
    // same everywhere.
    std::vector<uint8_t>* out;
    void U8(uint8_t v) { out->push_back(v); }
    void U16(uint16_t v) {
        for (int k = 0; k < 2; ++k) out->push_back(uint8_t(v >> (8 * k)));
    }
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) out->push_back(uint8_t(v >> (8 * k)));
    }
    void U64(uint64_t v) {
        for (int k = 0; k < 8; ++k) out->push_back(uint8_t(v >> (8 * k)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
};

// Reads fields from a span whose length the caller has already checked.
struct Reader {
    // Reads without a bounds check. DecodeReplay compares the file's size to the full expected
    // length before reading the fields after the counts.
    const uint8_t* p;
    uint8_t U8() { return *p++; }
    uint16_t U16() {
        uint16_t v = uint16_t(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= uint32_t(p[k]) << (8 * k);
        p += 4;
        return v;
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v |= uint64_t(p[k]) << (8 * k);
        p += 8;
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

// FNV-1a over little-endian bytes, so that the digest is the same on every machine.
struct Digest {
    static constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t h = 14695981039346656037ull;
    void Byte(uint8_t b) {
        h ^= b;
        h *= kPrime;
    }
    // A zero byte only multiplies by the prime, so a run of n of them is one multiplication by
    // the prime's n-th power: most of the state is zero (empty slots, blocks at rest), and the
    // byte-at-a-time chain of multiplications was most of what a digest cost.
    void ZeroBytes(uint64_t n) {
        // Raises the prime to the n-th power by squaring, in about log2(n) steps. For example, n =
        // 5 (binary 101) multiplies together prime^1 and prime^4. The result matches n calls of
        // Byte(0), because h ^ 0 is h.
        uint64_t factor = 1;
        for (uint64_t power = kPrime; n != 0; n >>= 1, power *= power)
            if (n & 1) factor *= power;
        h *= factor;
    }
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) Byte(uint8_t(v >> (8 * k)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    // Values whose bits are all zero are counted and folded in as one run of zero bytes.
    template <typename T, size_t N>
    void Values(const T (&a)[N]) {
        using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, uint32_t>;
        static_assert(sizeof(T) == sizeof(Bits), "the digest takes values of 1 or 4 bytes");
        // Values per 64-bit word: 8 for one-byte values, 2 for four-byte ones.
        constexpr size_t kPerWord = sizeof(uint64_t) / sizeof(T);
        uint64_t zeros = 0;
        for (size_t i = 0; i < N; ++i) {
            // A whole word of zero values at one look.
            if (i % kPerWord == 0 && i + kPerWord <= N) {
                uint64_t word;
                std::memcpy(&word, &a[i], sizeof word);
                if (word == 0) {
                    zeros += sizeof word;
                    i += kPerWord - 1;
                    continue;
                }
            }
            Bits u;
            std::memcpy(&u, &a[i], sizeof u);
            if (u == 0) {
                zeros += sizeof u;
                continue;
            }
            // A nonzero value first folds in the zeros counted before it, so the bytes reach the
            // hash in array order. The result is the same as feeding every byte one at a time.
            if (zeros) ZeroBytes(zeros);
            zeros = 0;
            if constexpr (sizeof u == 1)
                Byte(u);
            else
                U32(u);
        }
        if (zeros) ZeroBytes(zeros);
    }
    template <size_t N>
    void I32s(const int32_t (&a)[N]) {
        Values(a);
    }
    template <size_t N>
    void F32s(const float (&a)[N]) {
        Values(a);
    }
    template <size_t N>
    void U8s(const uint8_t (&a)[N]) {
        Values(a);
    }
};
// Fills the reason only when the caller asked for one, and always returns false, so a check can
// end with return Fail(...).
bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// Also false for a value that is no number.
bool Within(float f, float low, float high) { return f >= low && f <= high; }

// ---- recording ----

// Pairs every value a stage inherits from before it with its place in the live state, so that
// recording and playback always carry the same list: visit(kept, live).
template <typename Visit>
void CarriedIn(RunStart& s, Visit visit) {
    // Same order for both directions: StartRecording copies live values into the run's start, and
    // ApplyRunStart copies them back.
    visit(s.keyboardSteering, play.keyboardSteering);
    visit(s.paddleX, play.paddleX);
    visit(s.paddleY, play.paddleY);
    visit(s.mouseX, play.mouseX);
    visit(s.mouseY, play.mouseY);
    visit(s.backdropAngle, play.backdropAngle);
    visit(s.introPage, play.introPage);
    visit(s.nextBulletSlot, bullets.nextBulletSlot);
    for (int k = 0; k < 4; ++k) {
        visit(s.orbitAngle[k], play.orbitAngle[k]);
        visit(s.orbitX[k], play.orbitX[k]);
        visit(s.orbitY[k], play.orbitY[k]);
    }
    visit(s.resultAngle, stageRun.resultAngle);
    // The hold counters come along so that a key already held when the stage starts counts on from
    // the same number in playback. A test such as KeyHold[key] == 1 (a fresh press) then answers
    // the same way.
    for (int k = 0; k < 256; ++k) visit(s.keyHold[k], KeyHold[k]);
}

// Closes the run. A run counts as cleared only when play was left normally (not cut) after the
// clear picture was seen. The final digest is taken from the state at this moment.
void FinishRun(bool leftPlay) {
    Replay& run = recorder.run;
    FlushRepeats(&run.input, &recorder.pendingRepeat);
    run.outcome.cleared = leftPlay && recorder.clearSeen;
    run.outcome.score = stageRun.blocksDestroyed;
    run.outcome.finalDigest = PlayStateDigest();
    // The stage end has just given the run's result to the records.
    run.outcome.result = run.outcome.cleared && records.last.valid ? records.last.result.total : 0;
    recorder.recording = false;
    recorder.finished = true;
}

// The Replays folder beside System in the game folder, or in the player's folder; made when
// it is not there. Empty when it cannot be made.
std::string ReplaysFolder() {
    const std::string folder = PlayerFilePath("Replays", "Replays");
    if (!MakePlayerFolder() || !MakeHostFolders(folder, 0755)) return std::string();
    return folder;
}

// A run longer than a file may hold is no longer recorded (and so not kept).
void DropRun() {
    // finished stays false, so neither KeepLastRun nor KeepBestRun writes the partial run.
    recorder.recording = false;
    recorder.finished = false;
    recorder.run.input.clear();
    recorder.run.digests.clear();
}

}  // namespace

// ---- the play state's digest ----

uint64_t PlayStateDigest() {
    // Hashes the play state in a fixed order. Any change to this list or its order changes every
    // digest, so replays recorded earlier would differ at their first checked frame.
    Digest d;
    d.F32(play.paddleX);
    d.F32(play.paddleY);
    d.I32(play.keyboardSteering);
    d.I32(play.mouseX);
    d.I32(play.mouseY);
    d.F32(play.backdropAngle);
    d.I32(play.introPage);
    for (int s = 0; s < kBallSlots; ++s) {
        d.F32(stageRun.ballX[s]);
        d.F32(stageRun.ballY[s]);
        d.F32(stageRun.ballAngle[s]);
        d.I32(stageRun.ballActive[s]);
    }
    d.I32(stageRun.ballsInPlay);
    d.F32(stageRun.viewX);
    d.F32(stageRun.viewY);
    d.Byte(stageRun.scrolling);
    d.I32s(stageRun.scrollStep);
    d.I32s(stageRun.scrollVelocity);
    d.I32s(stageRun.scrollDone);
    d.I32s(stageRun.scrollTarget);
    d.Byte(stageRun.paused);
    d.Byte(stageRun.bounceSoundRequest);
    d.F32s(stageRun.blockAnim);
    d.F32s(stageRun.blockSpin);
    d.I32(stageRun.blocksDestroyed);
    d.I32s(stageRun.classAtStart);
    d.I32s(stageRun.classLeft);
    d.I32(stageRun.stageReady);
    d.I32(stageRun.playPhase);
    d.I32(stageRun.lastTrigger);
    d.I32(stageRun.damageState);
    d.I32(stageRun.damageCount);

    d.U8s(stageRun.live.blockUsed);
    d.I32s(stageRun.live.triggerKind);
    d.I32s(stageRun.live.triggerHits);
    d.I32(stageRun.live.lives);
    d.I32(stageRun.live.bombs);
    d.I32(stageRun.live.ballStock);

    uint64_t freeSlots = 0;  // zero active bytes not yet folded in
    for (const Bullet& b : bullets.pool) {
        if (b.active == 0) {
            freeSlots += 1;
            continue;
        }
        if (freeSlots) d.ZeroBytes(freeSlots);
        freeSlots = 0;
        // Only an active bullet contributes its fields. A run of free slots goes in as one zero
        // byte per slot.
        d.Byte(b.active);
        if (b.active != 1) continue;  // a free slot's leftovers never act again
        d.I32(b.kind);
        d.I32(b.image);
        d.F32(b.x);
        d.F32(b.y);
        d.F32(b.angle);
        d.F32(b.speed);
        d.F32(b.spin);
        d.I32(b.counter);
    }
    if (freeSlots) d.ZeroBytes(freeSlots);
    d.I32(bullets.nextBulletSlot);

    d.I32(stageRun.damageX);
    d.I32(stageRun.damageY);
    for (int k = 0; k < 4; ++k) {
        d.I32(stageRun.ringAlpha[k]);
        d.F32(stageRun.ringScale[k]);
    }
    d.I32(stageRun.bombState);
    d.I32(stageRun.bombTimer);
    d.I32(stageRun.bombAlpha);
    d.F32(stageRun.bombSlide);
    d.F32s(play.orbitAngle);
    d.F32s(play.orbitX);
    d.F32s(play.orbitY);

    d.I32(stageRun.bannerY);
    d.I32(stageRun.resultAlpha);
    d.F32(stageRun.resultAngle);
    d.I32(stageRun.jingleWaitFrames);
    // The fade level is part of the state, so a fade that runs differently shows up as a differing
    // digest.
    d.I32(TransitionAlpha);
    return d.h;
}

// Hashes the record's raw bytes, so the digest follows every byte of the stage, not just the
// fields the check sum covers.
uint64_t StageRecordDigest(const StageRecord& record) {
    Digest d;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    // Eight bytes at a time, so that the record's empty slots go by as runs of zeros.
    uint64_t zeros = 0;
    size_t k = 0;
    for (; k + 8 <= sizeof record; k += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + k, 8);
        if (word == 0) {
            zeros += 8;
            continue;
        }
        if (zeros) d.ZeroBytes(zeros);
        zeros = 0;
        for (size_t j = 0; j < 8; ++j) d.Byte(bytes[k + j]);
    }
    if (zeros) d.ZeroBytes(zeros);
    // Bytes after the last whole word go in one at a time.
    for (; k < sizeof record; ++k) d.Byte(bytes[k]);
    return d.h;
}

// ---- recording ----

void StartRecording(const PlaySource& source, uint32_t seed) {
    // Arms the recorder for a new run. It stamps the run with the current stage's check sum and
    // digest, the game speed and the seed, and copies in what the live state carries into the
    // stage. Call it before the first RecordPlayPass.
    Replay& run = recorder.run;
    run.gameVersion = kGameVersion;
    run.stageCheckSum = ComputeCheckSum(stage);
    run.stageDigest = StageRecordDigest(stage);
    run.source = source;
    run.speed = settings.gameSpeed;
    run.start.seed = seed;
    CarriedIn(run.start, [](auto& kept, const auto& live) { kept = live; });
    run.outcome = RunOutcome();
    run.digestInterval = kDigestInterval;
    run.digests.clear();
    run.input.clear();
    // Room for an hour of play up front, so that a run does not allocate as it goes.
    run.digests.reserve(size_t(40 * 3600 / kDigestInterval));
    run.input.reserve(size_t(1) << 20);
    recorder.recording = true;
    recorder.finished = false;
    recorder.clearSeen = false;
    recorder.previous = StartSnapshot();
    recorder.pendingRepeat = 0;
}

// Records one pass's input. It extends the pending repeat run when nothing changed, or flushes the
// repeats and writes a change record. It returns true only on the pass that finishes the run
// because the scene has left play.
bool RecordPlayPass(const InputSnapshot& input) {
    if (!recorder.recording) return false;
    Replay& run = recorder.run;
    // Once the run reaches the frame limit, or its input comes within 1 KiB of the byte limit,
    // recording stops and the run is discarded.
    if (run.outcome.frames >= kMaxFrames || run.input.size() > kMaxInputBytes - 1024) {
        DropRun();
        return false;
    }
    const InputSnapshot now = Stored(input);
    if (SameInput(now, recorder.previous)) {
        recorder.pendingRepeat += 1;
    } else {
        FlushRepeats(&run.input, &recorder.pendingRepeat);
        PutChange(&run.input, recorder.previous, now);
        recorder.previous = now;
    }
    run.outcome.frames += 1;
    // Once seen, clearSeen stays set for the rest of the run.
    if (stageRun.playPhase == kPhaseClearPicture || stageRun.playPhase == kPhaseClearShown)
        recorder.clearSeen = true;
    // The frame count has already been raised, so digest k is taken after frame k × interval.
    // WatchedPassDiffers uses the same indexing.
    if (run.outcome.frames % run.digestInterval == 0) run.digests.push_back(PlayStateDigest());
    // This pass's frame and digest are recorded before the run is finished. So the frame on which
    // play was left belongs to the run.
    if (SceneId != kScenePlay) {
        FinishRun(true);
        return true;
    }
    return false;
}

bool CutRecording() {
    if (!recorder.recording) return false;
    FinishRun(false);
    return true;
}

// Writes the last finished run under a name built from its source. For example, kind 1, area 3,
// stage 2 gives "/1032.mtvr". A new run from the same source replaces the old file. Runs from
// stage files are not kept here.
bool KeepLastRun() {
    const Replay& run = recorder.run;
    if (!recorder.finished || run.source.IsStageFile()) return false;
    char name[32];
    std::snprintf(name, sizeof name, "/%d%02d%d.mtvr", run.source.kind, run.source.area,
                  run.source.stageNo);
    // Beside System in the game folder, or in the player's folder of an installed game.
    const std::string folder = ReplaysFolder();
    if (folder.empty()) return false;
    std::vector<uint8_t> bytes;
    return EncodeReplay(run, &bytes, nullptr) &&
           WriteBytesAtomic(folder + name, bytes.data(), bytes.size());
}

// One best-run file per stage content: the name is the stage digest as 16 hex digits, so an edited
// stage gets a different file.
std::string BestRunPath(uint64_t stageDigest) {
    char name[40];
    std::snprintf(name, sizeof name, "/best-%016llx.mtvr",
                  static_cast<unsigned long long>(stageDigest));
    return PlayerFilePath("Replays", "Replays") + name;
}

// Keeps only a finished, cleared run that is not an editor test. ReplaysFolder is called first so
// that the folder exists before the write.
bool KeepBestRun() {
    const Replay& run = recorder.run;
    if (!recorder.finished || !run.outcome.cleared || run.source.IsEditorTest()) return false;
    if (ReplaysFolder().empty()) return false;
    std::vector<uint8_t> bytes;
    const std::string path = BestRunPath(run.stageDigest);
    return EncodeReplay(run, &bytes, nullptr) && WriteBytesAtomic(path, bytes.data(), bytes.size());
}

// ---- the file ----

bool EncodeReplay(const Replay& replay, std::vector<uint8_t>* bytes, std::string* why) {
    // Lays out the file: the fixed header, then each held key, then the digests, then the input
    // stream. It fails only when the run is longer than a file may hold.
    const Replay& r = replay;
    if (r.outcome.frames < 0 || r.outcome.frames > kMaxFrames || r.input.size() > kMaxInputBytes)
        return Fail(why, "the run is too long to store");
    // Only keys with a positive counter are stored, so held is at most 256.
    int held = 0;
    for (int32_t h : r.start.keyHold) held += h > 0;
    bytes->clear();
    bytes->reserve(kHeaderSize + size_t(held) * 5 + r.digests.size() * 8 + r.input.size());
    Writer w{bytes};
    for (char c : kMagic) w.U8(uint8_t(c));
    w.U16(kFormatVersion);
    w.U16(uint16_t(r.speed));
    // At most 15 characters of the version, so the last byte of the field is always zero.
    for (size_t k = 0; k < kVersionField; ++k)
        w.U8(k < r.gameVersion.size() && k + 1 < kVersionField ? uint8_t(r.gameVersion[k]) : 0);
    w.I32(r.stageCheckSum);
    w.U64(r.stageDigest);
    // Kind is written as a signed byte: -1 goes into the file as 0xFF and reads back as -1.
    w.U8(uint8_t(int8_t(r.source.kind)));
    w.U8(uint8_t(r.source.area));
    w.U8(uint8_t(r.source.stageNo));
    w.U8(r.outcome.cleared ? 1 : 0);
    w.U32(r.start.seed);
    w.I32(r.outcome.score);
    w.I32(r.outcome.frames);
    w.U64(r.outcome.finalDigest);
    w.U32(uint32_t(r.digestInterval));
    w.U32(uint32_t(r.digests.size()));
    w.U32(uint32_t(r.input.size()));
    w.U32(uint32_t(held));
    const RunStart& s = r.start;
    w.I32(s.keyboardSteering);
    w.F32(s.paddleX);
    w.F32(s.paddleY);
    w.I32(s.mouseX);
    w.I32(s.mouseY);
    w.F32(s.backdropAngle);
    w.I32(s.introPage);
    w.I32(s.nextBulletSlot);
    for (float f : s.orbitAngle) w.F32(f);
    for (float f : s.orbitX) w.F32(f);
    for (float f : s.orbitY) w.F32(f);
    w.F32(s.resultAngle);
    w.I32(r.outcome.result);
    // Each held key takes 5 bytes: the key's index, then its counter.
    for (int k = 0; k < 256; ++k) {
        if (s.keyHold[k] <= 0) continue;
        w.U8(uint8_t(k));
        w.I32(s.keyHold[k]);
    }
    for (uint64_t d : r.digests) w.U64(d);
    bytes->insert(bytes->end(), r.input.begin(), r.input.end());
    return true;
}

bool DecodeReplay(const std::vector<uint8_t>& bytes, Replay* replay, std::string* why) {
    // 160 bytes is the smallest header of any format, which is enough to read the format safely
    // before its own header size is known.
    if (bytes.size() < kHeaderSize - 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return Fail(why, "not a replay file");
    Reader in{bytes.data() + 4};
    const uint16_t format = in.U16();
    if (format < 1 || format > kFormatVersion)
        return Fail(why, "replay format " + std::to_string(format) +
                             " is not known (this game reads " + std::to_string(kFormatVersion) +
                             ")");
    // Format 3 added the 4-byte result at the end of the header.
    const size_t headerSize = format >= 3 ? kHeaderSize : kHeaderSize - 4;
    if (bytes.size() < headerSize) return Fail(why, "the replay is cut short");
    const uint16_t speed = in.U16();
    Replay r;
    r.format = format;
    // A speed of 0 reads as 100.
    r.speed = speed == 0 ? 100 : speed;
    if (!IsGameSpeed(r.speed)) return Fail(why, "the replay is damaged (game speed)");
    r.gameVersion.clear();
    for (size_t k = 0; k < kVersionField; ++k) {
        const uint8_t c = in.U8();
        if (c == 0) {
            // Skips the rest of the zero padding. For example, a zero at k = 5 has used 6 of the
            // 16 bytes, so 10 are skipped.
            in.p += kVersionField - 1 - k;
            break;
        }
        // Printable ASCII only. A 16th byte that is not zero means the text has no terminator.
        if (c < 0x20 || c > 0x7E || k + 1 == kVersionField)
            return Fail(why, "the replay is damaged (game version)");
        r.gameVersion.push_back(char(c));
    }
    r.stageCheckSum = in.I32();
    r.stageDigest = in.U64();
    r.source.kind = int8_t(in.U8());
    r.source.area = in.U8();
    r.source.stageNo = in.U8();
    // Kind -1..9, area 0..99 and stage 0..9. These are the ranges the file name in KeepLastRun
    // lays out as one, two and one digits.
    if (r.source.kind < -1 || r.source.kind > 9 || r.source.area > 99 || r.source.stageNo > 9)
        return Fail(why, "the replay is damaged (stage)");
    r.outcome.cleared = (in.U8() & 1) != 0;
    r.start.seed = in.U32();
    r.outcome.score = in.I32();
    r.outcome.frames = in.I32();
    r.outcome.finalDigest = in.U64();
    const uint32_t interval = in.U32();
    const uint32_t digestCount = in.U32();
    const uint32_t inputLength = in.U32();
    const uint32_t held = in.U32();
    if (r.outcome.frames < 0 || r.outcome.frames > kMaxFrames)
        return Fail(why, "the replay is damaged (frame count)");
    if (interval < 1 || interval > uint32_t(kMaxDigestInterval))
        return Fail(why, "the replay is damaged (digest interval)");
    r.digestInterval = int32_t(interval);
    // The count must match what recording produced. For example, 1000 frames at an interval of 60
    // give 16 digests.
    if (digestCount != uint32_t(r.outcome.frames) / interval)
        return Fail(why, "the replay is damaged (digest count)");
    if (held > 256 || inputLength > kMaxInputBytes)
        return Fail(why, "the replay is damaged (counts)");
    // The file must be exactly this long. This also guarantees that the Reader's unchecked reads
    // below stay inside it.
    const uint64_t expected = uint64_t(headerSize) + uint64_t(held) * 5 +
                              uint64_t(digestCount) * 8 + uint64_t(inputLength);
    if (bytes.size() != expected)
        return Fail(why, bytes.size() < expected ? "the replay is cut short"
                                                 : "the replay has bytes past its end");
    RunStart& s = r.start;
    s.keyboardSteering = in.I32();
    s.paddleX = in.F32();
    s.paddleY = in.F32();
    s.mouseX = in.I32();
    s.mouseY = in.I32();
    s.backdropAngle = in.F32();
    s.introPage = in.I32();
    s.nextBulletSlot = in.I32();
    for (float& f : s.orbitAngle) f = in.F32();
    for (float& f : s.orbitX) f = in.F32();
    for (float& f : s.orbitY) f = in.F32();
    s.resultAngle = in.F32();
    // Only what play itself can leave behind: the values go straight into the play state and
    // on to the drawing, so a hostile file must not reach either with a huge or broken number.
    bool plausible = Within(s.paddleX, 0, 800) && Within(s.paddleY, 0, 768) &&
                     Within(s.backdropAngle, 0, 360) && Within(s.resultAngle, -360, 360) &&
                     (s.keyboardSteering == 0 || s.keyboardSteering == 1) &&
                     s.nextBulletSlot >= 0 && s.nextBulletSlot < kBulletSlots;
    // The orbit values are checked too, since they also go straight into the state.
    for (int k = 0; k < 4; ++k)
        plausible = plausible && Within(s.orbitAngle[k], -720, 720) &&
                    Within(s.orbitX[k], -2000, 2000) && Within(s.orbitY[k], -2000, 2000);
    if (!plausible) return Fail(why, "the replay is damaged (start state)");
    if (format >= 3) {
        // A result may be nonzero only on a cleared run.
        r.outcome.result = in.I32();
        if (r.outcome.result < 0 || (r.outcome.result > 0 && !r.outcome.cleared))
            return Fail(why, "the replay is damaged (result)");
    }
    for (uint32_t n = 0; n < held; ++n) {
        const uint8_t key = in.U8();
        const int32_t count = in.I32();
        // The hold counters count on from here: far from overflowing in any run a file holds.
        if (count <= 0 || count > kMaxHeldCount)
            return Fail(why, "the replay is damaged (held keys)");
        s.keyHold[key] = count;
    }
    r.digests.resize(digestCount);
    for (uint64_t& d : r.digests) d = in.U64();
    r.input.assign(in.p, in.p + inputLength);

    // Every frame decodes, and the input ends with the last one.
    ReplayCursor cursor;
    // Decodes the whole input once at load, so playback can never meet a broken frame partway
    // through. The input must also end exactly at the last frame, with no repeats or bytes left
    // over.
    StartCursor(r, &cursor);
    InputSnapshot frame;
    while (cursor.frame < r.outcome.frames)
        if (!NextFrame(r, &cursor, &frame)) return Fail(why, "the replay is damaged (input)");
    if (cursor.repeatLeft != 0 || cursor.at != r.input.size())
        return Fail(why, "the replay is damaged (input runs past the last frame)");
    *replay = std::move(r);
    return true;
}

bool ReadReplayFile(const std::string& hostPath, Replay* replay, std::string* why) {
    // A pipe or a device would block the read or never end it.
    struct stat st;
    // stat first so that a path that is not a regular file is refused before it is opened.
    if (stat(hostPath.c_str(), &st) != 0) return Fail(why, "the replay cannot be opened");
    if (!S_ISREG(st.st_mode)) return Fail(why, "the replay is not a plain file");
    std::FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return Fail(why, "the replay cannot be opened");
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    bool tooLarge = false;
    // Reads in 64 KiB chunks and stops as soon as the total would pass the largest valid file.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (bytes.size() + n > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge) return Fail(why, "the file is too large to be a replay");
    if (failed) return Fail(why, "the replay cannot be read");
    return DecodeReplay(bytes, replay, why);
}

bool WriteReplayFile(const std::string& gamePath, const Replay& replay, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!EncodeReplay(replay, &bytes, why)) return false;
    if (!WriteBytesAtomic(HostPath(gamePath.c_str()), bytes.data(), bytes.size()))
        return Fail(why, "the replay cannot be written");
    return true;
}

// Three checks in turn: the game version, the stage's check sum, then its full digest. The first
// two give the player a more specific reason.
bool ReplayFitsStage(const Replay& replay, const StageRecord& record, std::string* why) {
    if (replay.gameVersion != kGameVersion)
        return Fail(why, "the replay was recorded by Miltvan " + replay.gameVersion +
                             ", this is Miltvan " + kGameVersion);
    const int32_t sum = ComputeCheckSum(record);
    if (replay.stageCheckSum != sum)
        return Fail(why, "the replay was recorded on another stage (check sum " +
                             std::to_string(replay.stageCheckSum) + ", this stage's is " +
                             std::to_string(sum) + ")");
    if (replay.stageDigest != StageRecordDigest(record))
        return Fail(why, "the stage has been changed since the replay was recorded");
    return true;
}

std::string ReplayDiffersText(int32_t frame) {
    return "this replay differs from the game at frame " + std::to_string(frame);
}

// ---- playback ----

void StartCursor(const Replay&, ReplayCursor* cursor) {
    *cursor = ReplayCursor();
    // Same start as the recorder's previous snapshot, so the first change record applies to the
    // same base it was written against.
    cursor->current = StartSnapshot();
}

// Gives the next frame's input. A frame inside a repeat run reuses the current snapshot unchanged;
// otherwise one tag is read, either starting a run or applying a change. False past the last frame
// or on bad input.
bool NextFrame(const Replay& replay, ReplayCursor* c, InputSnapshot* out) {
    if (c->frame >= replay.outcome.frames) return false;
    if (c->repeatLeft > 0) {
        c->repeatLeft -= 1;
    } else {
        uint8_t tag = 0;
        if (!TakeByte(replay.input, &c->at, &tag)) return false;
        if (tag < kRepeatMax) {
            c->repeatLeft = tag;  // this frame is the first of tag + 1
        } else if ((tag & 0xC0) == kChangeTag) {
            if (!TakeChange(replay.input, &c->at, uint8_t(tag & kChangeFlags), replay.format,
                            &c->current))
                return false;
        } else {
            // Tags 0x80..0xFF have no meaning.
            return false;
        }
    }
    // A repeat run must not reach past the last frame. For example, with 10 frames and this being
    // frame 9 of 10 (frame 8 before the step), at most 1 repeat may remain.
    if (c->repeatLeft > replay.outcome.frames - c->frame - 1) return false;
    c->frame += 1;
    *out = c->current;
    return true;
}

// Seeds the random numbers and puts back the carried-in state, then starts a fresh recording. The
// watched pass is itself recorded as a new run, at the replay's speed rather than the current
// setting.
void ApplyRunStart(const Replay& replay) {
    RunStart start = replay.start;
    SeedRandom(start.seed);
    CarriedIn(start, [](const auto& kept, auto& live) { live = kept; });
    StartRecording(replay.source, start.seed);
    recorder.run.speed = replay.speed;
}

// ---- watching ----

void StartWatching(const Replay& replay) {
    // The run start is applied before the cursor is reset. Both work on the copy held in watch.
    watch.replay = replay;
    watch.active = true;
    ApplyRunStart(watch.replay);
    StartCursor(watch.replay, &watch.cursor);
}

// False once watching has stopped or the replay has run out.
bool NextWatchedFrame(InputSnapshot* out) {
    return watch.active && NextFrame(watch.replay, &watch.cursor, out);
}

// Returns the frame at which the watched pass first differs, or -1. At a digest frame the live
// digest is compared with the stored one. For example, with an interval of 60, frame 120 checks
// digests[1].
int32_t WatchedPassDiffers() {
    const Replay& r = watch.replay;
    const int32_t f = watch.cursor.frame;
    if (f > 0 && f % r.digestInterval == 0 && size_t(f / r.digestInterval) <= r.digests.size() &&
        PlayStateDigest() != r.digests[size_t(f / r.digestInterval - 1)])
        return f;
    // Play was left before the recording's last frame (a recording that leaves later shows
    // in its outcome).
    if (SceneId != kScenePlay && f < r.outcome.frames) return f;
    return -1;
}

// Compares the re-recorded outcome with the stored one. A frame-count mismatch reports the shorter
// count; for example, 900 run against 1000 recorded gives 900. Any other mismatch reports the last
// frame.
int32_t WatchedOutcomeDiffers(const RunOutcome& got) {
    const RunOutcome& want = watch.replay.outcome;
    if (got.frames != want.frames) return got.frames < want.frames ? got.frames : want.frames;
    // Files before the result was kept say nothing of it.
    const bool resultDiffers = watch.replay.format >= 3 && got.result != want.result;
    if (got.finalDigest != want.finalDigest || got.cleared != want.cleared ||
        got.score != want.score || resultDiffers)
        return got.frames;
    return -1;
}

// Resets the watch state to empty, dropping the copied replay's input and digests.
void StopWatching() {
    watch.active = false;
    watch.replay = Replay();
    watch.cursor = ReplayCursor();
}
