// The generated music and effects as the kit decodes them: track lengths and format, a loop
// seam without gap or click, effects that start at once, and broken MP3 files handled safely.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "kit/sound_stream.h"

namespace {

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
}

std::string GameFile(const std::string& relative) {
    return std::string(MILTVAN_GAME_DIR) + "/image/" + relative;
}

std::string TrackPath(int track) {
    char name[32];
    std::snprintf(name, sizeof name, "BGM/BGM%02d.mp3", track);
    return GameFile(name);
}

// Reads `frames` frames the way the kit's music hook does: a device buffer at a time.
std::vector<int16_t> ReadLikeTheDevice(kitsound::Mp3Stream& s, long long frames, bool loop) {
    const int device = 1024;
    std::vector<int16_t> out(size_t(frames) * size_t(s.Channels()));
    long long got = 0;
    while (got < frames) {
        int want = int(std::min<long long>(device, frames - got));
        int n = s.Read(out.data() + got * s.Channels(), want, loop);
        if (n <= 0) break;
        got += n;
    }
    out.resize(size_t(got) * size_t(s.Channels()));
    return out;
}

struct TrackCase {
    int track;
    double minSeconds;
    double barSeconds;  // one bar of the score's first and last sections
};

void PrintTo(const TrackCase& c, std::ostream* os) {
    *os << "track " << c.track << ", " << c.minSeconds << " s";
}

class MusicTrack : public testing::TestWithParam<TrackCase> {};

// Title and stage select run at least a minute; every stage track, a minute and a half. A bar
// is four beats at the score's tempo (seven eighths for track 6).
const TrackCase kTracks[] = {
    {1, 60, 4 * 60.0 / 96},  {2, 60, 4 * 60.0 / 90},  {3, 60, 4 * 60.0 / 116},
    {4, 90, 4 * 60.0 / 132}, {5, 90, 4 * 60.0 / 152}, {6, 90, 3.5 * 60.0 / 112},
    {7, 90, 4 * 60.0 / 168}, {8, 60, 4 * 60.0 / 76},  {9, 90, 4 * 60.0 / 138}};

// The level in dB of full scale of `frames` stereo frames from `first`.
double LevelDb(const std::vector<int16_t>& pcm, long long first, long long frames) {
    double sum = 0;
    for (long long i = first * 2; i < (first + frames) * 2; ++i)
        sum += double(pcm[size_t(i)]) * pcm[size_t(i)];
    const double rms = std::sqrt(sum / double(frames * 2)) / 32768.0;
    return 20 * std::log10(std::max(rms, 1e-9));
}

TEST_P(MusicTrack, IsLongStereoCdQualityAndExactlyAsLongAsItsTagSays) {
    kitsound::Mp3Stream s;
    ASSERT_TRUE(s.Open(ReadBytes(TrackPath(GetParam().track))));
    EXPECT_EQ(s.Rate(), 44100);
    EXPECT_EQ(s.Channels(), 2);
    const long long length = s.Length();
    EXPECT_GE(length, (long long)(GetParam().minSeconds * 44100));
    // One pass without looping gives exactly the tagged frames: no encoder delay or padding.
    std::vector<int16_t> pass = ReadLikeTheDevice(s, length + 44100, false);
    EXPECT_EQ((long long)pass.size() / 2, length);
}

// Plays the seam as the game does and compares it with the start: the same samples, no run of
// silence, and no step larger than the music's own largest step near the seam.
TEST_P(MusicTrack, LoopsWithoutAGapOrAClick) {
    kitsound::Mp3Stream s;
    ASSERT_TRUE(s.Open(ReadBytes(TrackPath(GetParam().track))));
    const long long length = s.Length();
    ASSERT_GT(length, 44100);
    const long long after = 22050;
    std::vector<int16_t> played = ReadLikeTheDevice(s, length + after, true);
    ASSERT_EQ((long long)played.size(), (length + after) * 2);

    // The second time round is the first, sample for sample.
    EXPECT_TRUE(std::equal(played.begin() + length * 2, played.end(), played.begin()));

    const long long window = 441;  // 10 ms either side of the seam
    for (int c = 0; c < 2; ++c) {
        auto at = [&](long long f) { return int(played[size_t(f * 2 + c)]); };
        int largestNear = 0;
        for (long long f = length - window; f < length + window; ++f)
            if (f + 1 != length) largestNear = std::max(largestNear, std::abs(at(f + 1) - at(f)));
        int seamStep = std::abs(at(length) - at(length - 1));
        EXPECT_LE(seamStep, largestNear) << "channel " << c;
        // No 5 ms of silence around the seam: the music runs on through it.
        long long quiet = 0, longestQuiet = 0;
        for (long long f = length - 4 * window; f < length + 4 * window; ++f) {
            quiet = std::abs(at(f)) < 8 ? quiet + 1 : 0;
            longestQuiet = std::max(longestQuiet, quiet);
        }
        EXPECT_LT(longestQuiet, 220) << "channel " << c;
    }
}

// A loop is heard as going on, not as starting again, when its last bar is about as loud as
// its first: a fade or a thin ending before a full start (or the other way round) is a jump.
TEST_P(MusicTrack, EndsAtTheLevelItStartsWith) {
    kitsound::Mp3Stream s;
    ASSERT_TRUE(s.Open(ReadBytes(TrackPath(GetParam().track))));
    const long long length = s.Length();
    const long long bar = (long long)(GetParam().barSeconds * 44100);
    ASSERT_GT(length, 4 * bar);
    const std::vector<int16_t> pcm = ReadLikeTheDevice(s, length, false);
    ASSERT_EQ((long long)pcm.size(), length * 2);
    const double first = LevelDb(pcm, 0, bar), last = LevelDb(pcm, length - bar, bar);
    EXPECT_NEAR(last, first, 3.0) << "first bar " << first << " dB, last bar " << last << " dB";
}

// A pass may end exactly where a device buffer does; the next read must still come round.
TEST(MusicLoop, GoesOnWhenAPassEndsExactlyAtTheEndOfARead) {
    kitsound::Mp3Stream s;
    ASSERT_TRUE(s.Open(ReadBytes(TrackPath(4))));
    const long long length = s.Length();
    std::vector<int16_t> pass(size_t(length) * 2), next(2048 * 2), first(2048 * 2);
    ASSERT_EQ(s.Read(pass.data(), int(length), true), length);
    ASSERT_EQ(s.Read(next.data(), 2048, true), 2048);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), pass.begin()));
    // Played once, the same track stops at its end and says so.
    ASSERT_TRUE(s.Rewind());
    ASSERT_EQ(s.Read(pass.data(), int(length), false), length);
    EXPECT_EQ(s.Read(first.data(), 2048, false), 0);
}

INSTANTIATE_TEST_SUITE_P(Tracks, MusicTrack, testing::ValuesIn(kTracks),
                         [](const testing::TestParamInfo<TrackCase>& i) {
                             return "BGM" + std::to_string(i.param.track);
                         });

// The 16-bit samples of one of the generator's WAVE files (a plain 44-byte header).
bool ReadWave(const std::vector<unsigned char>& b, std::vector<int16_t>* samples, int* rate,
              int* channels) {
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 36, "data", 4))
        return false;
    *channels = b[22] | b[23] << 8;
    *rate = b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24;
    samples->clear();
    for (size_t i = 44; i + 1 < b.size(); i += 2) samples->push_back(int16_t(b[i] | b[i + 1] << 8));
    return *channels > 0 && *rate > 0;
}

TEST(SoundEffects, StartWithinFiveMillisecondsOfTheirFirstSample) {
    std::vector<std::string> files;
    char name[32];
    for (int n = 1; n <= 13; ++n) {
        bool wave = n == 1 || n == 4 || n == 5 || n == 7 || n == 11;
        std::snprintf(name, sizeof name, "MSE/SE%03d.%s", n, wave ? "wav" : "mp3");
        files.push_back(name);
    }
    files.push_back("NSE/NoMemSE01.mp3");
    for (const std::string& f : files) {
        std::vector<unsigned char> bytes = ReadBytes(GameFile(f));
        std::vector<int16_t> pcm;
        int rate = 0, channels = 0;
        bool mp3 = kitsound::LooksLikeMp3(bytes.data(), bytes.size());
        EXPECT_EQ(mp3, f.substr(f.size() - 3) == "mp3") << f;
        bool ok = mp3 ? kitsound::DecodeMp3(bytes.data(), bytes.size(), &pcm, &rate, &channels)
                      : ReadWave(bytes, &pcm, &rate, &channels);
        ASSERT_TRUE(ok) << f;
        size_t first = pcm.size();
        for (size_t i = 0; i < pcm.size(); ++i)
            if (std::abs(int(pcm[i])) >= 33) {  // -60 dB of full scale
                first = i / size_t(channels);
                break;
            }
        EXPECT_LE(first, size_t(rate) * 5 / 1000) << f;
    }
}

TEST(Mp3Decoder, TellsMp3FromTheMixersOwnFormats) {
    struct Case {
        const char* name;
        std::vector<unsigned char> head;
        bool mp3;
    } cases[] = {
        {"ID3 tag", {'I', 'D', '3', 4, 0, 0, 0, 0}, true},
        {"MPEG-1 layer III frame", {0xFF, 0xFB, 0x90, 0x64}, true},
        {"MPEG-2 layer III frame", {0xFF, 0xF3, 0x88, 0xC4}, true},
        {"RIFF WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, false},
        {"Ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0}, false},
        {"sync with a reserved sample rate", {0xFF, 0xFB, 0x9C, 0x64}, false},
        {"too short", {0xFF, 0xFB}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kitsound::LooksLikeMp3(c.head.data(), c.head.size()), c.mp3) << c.name;
}

// A stage maker's archive may hold any bytes under a music name: cut, damaged or foreign files
// open cleanly or not at all, and never read past what they hold.
TEST(Mp3Decoder, BrokenFilesNeitherCrashNorLoopForEver) {
    const std::vector<unsigned char> good = ReadBytes(GameFile("MSE/SE002.mp3"));
    ASSERT_GT(good.size(), 1000u);
    std::vector<std::vector<unsigned char>> inputs;
    for (size_t cut :
         {size_t(0), size_t(3), size_t(4), size_t(100), size_t(417), size_t(418), good.size() / 2})
        inputs.emplace_back(good.begin(), good.begin() + long(cut));
    std::vector<unsigned char> noisy = good;
    uint32_t seed = 7;
    for (size_t i = 200; i < noisy.size(); i += 7) {
        seed = seed * 1664525u + 1013904223u;
        noisy[i] = uint8_t(seed >> 24);
    }
    inputs.push_back(noisy);
    std::vector<unsigned char> syncOnly(4000, 0);
    syncOnly[0] = 0xFF;
    syncOnly[1] = 0xFB;
    syncOnly[2] = 0x90;
    inputs.push_back(syncOnly);
    for (size_t k = 0; k < inputs.size(); ++k) {
        kitsound::Mp3Stream s;
        if (!s.Open(inputs[k])) continue;
        // Looping a file that decodes to little or nothing must come back, not spin.
        std::vector<int16_t> out(size_t(44100) * 2);
        int n = s.Read(out.data(), 44100, true);
        EXPECT_GE(n, 0) << "input " << k;
        EXPECT_LE(n, 44100) << "input " << k;
        std::vector<int16_t> pcm;
        int rate = 0, channels = 0;
        kitsound::DecodeMp3(inputs[k].data(), inputs[k].size(), &pcm, &rate, &channels);
        EXPECT_LE(pcm.size(), good.size() * 64) << "input " << k;
    }
}

}  // namespace
