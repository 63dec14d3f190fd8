// Picture decoding beside the game: a small pool of worker threads takes the files in the order
// the game loaded them; the game thread decodes a picture itself when it needs one no worker
// has reached yet.
// SPDX-License-Identifier: MIT
#include "kit/sdl/sdl_decode.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace sdlkit {

namespace {

// Gives every fully clear pixel that touches a visible one that neighbour's colour, so that
// smooth scaling and rotation do not pull the key colour into a picture's edge.
void BleedIntoClearPixels(Uint32* px, int w, int h, int pitch) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32& p = px[size_t(y) * size_t(pitch) + size_t(x)];
            if (p >> 24) continue;
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                const Uint32 q = px[size_t(ny[k]) * size_t(pitch) + size_t(nx[k])];
                if (!(q >> 24)) continue;
                p = q & 0x00FFFFFFu;
                break;
            }
        }
}

}  // namespace

SDL_Surface* DecodePicture(const unsigned char* bytes, size_t size, uint32_t key, bool* opaque) {
    if (!bytes || size == 0 || size > size_t(INT32_MAX)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, int(size));
    if (!rw) return nullptr;
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    if (!raw) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return nullptr;
    if (SDL_LockSurface(s) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    auto* px = static_cast<Uint32*>(s->pixels);
    const int pitch = s->pitch / 4;
    bool allOpaque = true;
    for (int y = 0; y < s->h; ++y) {
        Uint32* row = px + size_t(y) * size_t(pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & 0x00FFFFFFu) == key) row[x] &= 0x00FFFFFFu;
            if ((row[x] >> 24) != 0xFF) allOpaque = false;
        }
    }
    if (!allOpaque) BleedIntoClearPixels(px, s->w, s->h, pitch);
    SDL_UnlockSurface(s);
    *opaque = allOpaque;
    return s;
}

bool PngSize(const std::vector<unsigned char>& b, int* w, int* h) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 33 || std::memcmp(b.data(), kSignature, 8) != 0 ||
        std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    auto u32 = [&](size_t at) {
        return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
               uint32_t(b[at + 3]);
    };
    const uint32_t pw = u32(16), ph = u32(20);
    // The kit's pictures are at most a few thousand pixels a side; a header that claims more
    // than this is no picture the game could show.
    constexpr uint32_t kMaxSide = 16384;
    if (pw == 0 || ph == 0 || pw > kMaxSide || ph > kMaxSide) return false;
    *w = int(pw);
    *h = int(ph);
    return true;
}

struct PictureJob {
    enum class State { Waiting, Working, Done, Dropped };
    std::vector<unsigned char> bytes;
    uint32_t key = 0xFFFFFFFFu;
    State state = State::Waiting;
    SDL_Surface* surface = nullptr;
    bool opaque = false;
};

namespace {

struct Pool {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<PictureJobRef> queue;
    std::vector<std::thread> workers;
    bool stopping = false;
    // A program that ends without KitEnd must not end with its workers still running.
    ~Pool() {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            changed.notify_all();
        }
        for (std::thread& t : workers)
            if (t.joinable()) t.join();
    }
} pool;

void Decode(PictureJob& job) {
    bool opaque = false;
    SDL_Surface* s = DecodePicture(job.bytes.data(), job.bytes.size(), job.key, &opaque);
    std::lock_guard<std::mutex> guard(pool.lock);
    std::vector<unsigned char>().swap(job.bytes);
    if (job.state == PictureJob::State::Dropped) {
        if (s) SDL_FreeSurface(s);
    } else {
        job.surface = s;
        job.opaque = opaque;
        job.state = PictureJob::State::Done;
    }
    pool.changed.notify_all();
}

void Work() {
    // A picture that fails to decode leaves SDL's error text in a buffer of this thread's own,
    // which SDL frees only when asked: a worker that ends asks, so nothing of it leaks.
    struct ThreadStateFreed {
        ~ThreadStateFreed() { SDL_TLSCleanup(); }
    } freed;
    for (;;) {
        PictureJobRef job;
        {
            std::unique_lock<std::mutex> guard(pool.lock);
            pool.changed.wait(guard, [] { return pool.stopping || !pool.queue.empty(); });
            if (pool.stopping) return;
            job = std::move(pool.queue.front());
            pool.queue.pop_front();
            if (job->state != PictureJob::State::Waiting) continue;
            job->state = PictureJob::State::Working;
        }
        Decode(*job);
    }
}

}  // namespace

PictureJobRef QueueDecode(std::vector<unsigned char> bytes, uint32_t key, bool soon) {
    auto job = std::make_shared<PictureJob>();
    job->bytes = std::move(bytes);
    job->key = key;
    if (!soon) return job;
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.workers.empty() && !pool.stopping) {
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (unsigned i = 0; i < n; ++i) pool.workers.emplace_back(Work);
    }
    if (!pool.workers.empty()) {
        pool.queue.push_back(job);
        pool.changed.notify_one();
    }
    return job;
}

SDL_Surface* TakeDecoded(const PictureJobRef& job, bool* opaque) {
    std::unique_lock<std::mutex> guard(pool.lock);
    if (job->state == PictureJob::State::Waiting) {
        job->state = PictureJob::State::Working;
        guard.unlock();
        Decode(*job);
        guard.lock();
    }
    pool.changed.wait(guard, [&] { return job->state != PictureJob::State::Working; });
    SDL_Surface* s = job->surface;
    *opaque = job->opaque;
    job->surface = nullptr;
    job->state = PictureJob::State::Dropped;  // taken: nothing more comes of it
    return s;
}

void DropDecode(const PictureJobRef& job) {
    if (!job) return;
    std::lock_guard<std::mutex> guard(pool.lock);
    if (job->surface) SDL_FreeSurface(job->surface);
    job->surface = nullptr;
    // A worker at it still reads the bytes; it frees them, and its result, when it is done.
    if (job->state != PictureJob::State::Working) std::vector<unsigned char>().swap(job->bytes);
    job->state = PictureJob::State::Dropped;
}

void StopDecoders() {
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.stopping = true;
        pool.changed.notify_all();
    }
    for (std::thread& t : pool.workers) t.join();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.workers.clear();
    pool.queue.clear();  // jobs no worker reached are decoded on use
    pool.stopping = false;
}

}  // namespace sdlkit
