// MP3 decoding through libmpg123 with gapless trimming, from memory, for streamed music and
// whole effects alike.
// SPDX-License-Identifier: MIT
#include "kit/sound_stream.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kitsound {

bool LooksLikeMp3(const unsigned char* data, size_t size) {
    if (!data || size < 4) return false;
    if (!std::memcmp(data, "ID3", 3)) return true;
    // Frame sync, a layer, and a bit rate and sample rate that are not the reserved values.
    return data[0] == 0xFF && (data[1] & 0xE0) == 0xE0 && (data[1] & 0x06) != 0 &&
           (data[2] & 0xF0) != 0xF0 && (data[2] & 0x0C) != 0x0C;
}

struct Mp3Stream::Impl {
    std::vector<unsigned char> bytes;
    size_t pos = 0;
    mpg123_handle* mh = nullptr;
    bool broken = false;
    // Bytes decoded since the last rewind: a pass that gives nothing must not loop for ever.
    // Kept across reads, since a pass may end exactly where a read does.
    size_t passBytes = 0;

    ~Impl() {
        if (mh) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
    }

    static mpg123_ssize_t ReadBytes(void* handle, void* to, size_t n) {
        Impl* m = static_cast<Impl*>(handle);
        size_t left = m->bytes.size() - m->pos;
        n = std::min(n, left);
        std::memcpy(to, m->bytes.data() + m->pos, n);
        m->pos += n;
        return mpg123_ssize_t(n);
    }
    static off_t SeekBytes(void* handle, off_t offset, int whence) {
        Impl* m = static_cast<Impl*>(handle);
        off_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? off_t(m->pos)
                                          : off_t(m->bytes.size());
        off_t to = base + offset;
        if (to < 0 || to > off_t(m->bytes.size())) return -1;
        m->pos = size_t(to);
        return to;
    }
};

Mp3Stream::Mp3Stream() : impl_(new Impl) {}
Mp3Stream::~Mp3Stream() = default;

bool Mp3Stream::Open(std::vector<unsigned char> bytes) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    impl_.reset(new Impl);
    Impl& m = *impl_;
    rate_ = channels_ = 0;
    if (!LooksLikeMp3(bytes.data(), bytes.size())) return false;
    m.bytes = std::move(bytes);
    int err = MPG123_OK;
    m.mh = mpg123_new(nullptr, &err);
    if (!m.mh) return false;
    // Gapless: drop the encoder delay and padding the LAME/Info tag announces.
    mpg123_param(m.mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(m.mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(m.mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(m.mh, &Impl::ReadBytes, &Impl::SeekBytes, nullptr) !=
            MPG123_OK ||
        mpg123_open_handle(m.mh, &m) != MPG123_OK)
        return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(m.mh, &rate, &channels, &encoding) != MPG123_OK) return false;
    if ((channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16 || rate <= 0)
        return false;
    mpg123_format_none(m.mh);  // a later frame of another kind ends the stream, not the format
    mpg123_format(m.mh, rate, channels, MPG123_ENC_SIGNED_16);
    rate_ = int(rate);
    channels_ = channels;
    return true;
}

long long Mp3Stream::Length() const {
    if (!impl_->mh || !rate_) return -1;
    off_t n = mpg123_length(impl_->mh);
    return n < 0 ? -1 : (long long)n;
}

bool Mp3Stream::Rewind() {
    Impl& m = *impl_;
    if (!m.mh || m.broken) return false;
    if (mpg123_seek(m.mh, 0, SEEK_SET) < 0) {
        m.broken = true;
        return false;
    }
    m.passBytes = 0;
    return true;
}

int Mp3Stream::Read(int16_t* out, int frames, bool loop) {
    Impl& m = *impl_;
    if (!m.mh || m.broken || frames <= 0 || !channels_) return 0;
    const size_t frameBytes = sizeof(int16_t) * size_t(channels_);
    unsigned char* to = reinterpret_cast<unsigned char*>(out);
    size_t want = size_t(frames) * frameBytes, got = 0;
    int idle = 0;  // a decoder that keeps answering with nothing is broken
    while (got < want) {
        size_t done = 0;
        int r = mpg123_read(m.mh, to + got, want - got, &done);
        got += done;
        m.passBytes += done;
        idle = done ? 0 : idle + 1;
        if (idle > 4096) {
            m.broken = true;
            break;
        }
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
            if (r == MPG123_NEW_FORMAT) {
                long rate;
                int ch, enc;
                if (mpg123_getformat(m.mh, &rate, &ch, &enc) != MPG123_OK || rate != rate_ ||
                    ch != channels_) {
                    m.broken = true;
                    break;
                }
            }
            continue;
        }
        if (r == MPG123_DONE && loop && m.passBytes > 0) {
            if (!Rewind()) break;
            continue;
        }
        if (r != MPG123_DONE) m.broken = true;
        break;
    }
    // A frame cut in half by a broken file is not played.
    return int(got / frameBytes);
}

bool DecodeMp3(const unsigned char* data, size_t size, std::vector<int16_t>* samples, int* rate,
               int* channels, size_t maxFrames) {
    Mp3Stream s;
    if (!data || !s.Open(std::vector<unsigned char>(data, data + size))) return false;
    samples->clear();
    const int chunk = 4096;
    std::vector<int16_t> buf(size_t(chunk) * size_t(s.Channels()));
    size_t frames = 0;
    while (frames < maxFrames) {
        int n = s.Read(buf.data(), chunk, false);
        if (n <= 0) break;
        n = int(std::min<size_t>(size_t(n), maxFrames - frames));
        samples->insert(samples->end(), buf.begin(), buf.begin() + long(n) * s.Channels());
        frames += size_t(n);
    }
    *rate = s.Rate();
    *channels = s.Channels();
    return frames > 0;
}

}  // namespace kitsound
