// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker through SDL's audio: the edges sampled as the WAV writer samples them, queued a
// little ahead of the device so that a sound is heard within the buffer's time of being made.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <ostream>

#include "sim/live/faces/faces.h"
#include "sim/wav.h"

namespace tobz::sim::live {

namespace {

class SdlSound : public Sound {
  public:
    SdlSound(SDL_AudioDeviceID device, const SoundConfig& c)
        : device_(device),
          sampler_(c.clock_hz, c.sample_rate),
          buffer_bytes_(static_cast<std::uint32_t>(c.sample_rate) * 2u *
                        static_cast<std::uint32_t>(c.buffer_ms) / 1000u),
          rate_(static_cast<double>(c.sample_rate)) {}
    ~SdlSound() override {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void play(const std::vector<SpeakerEdge>& edges, std::uint64_t until) override {
        sampler_.add(edges);
        samples_.clear();
        sampler_.sample_until(until, samples_);
        if (samples_.empty()) return;
        const auto bytes = static_cast<std::uint32_t>(samples_.size() * 2);
        // Far ahead of the device (a run faster than real time): what is new is not heard, so
        // that what is heard stays close to what is shown.
        if (SDL_GetQueuedAudioSize(device_) > 4 * buffer_bytes_) return;
        SDL_QueueAudio(device_, samples_.data(), bytes);
        if (!started_ && SDL_GetQueuedAudioSize(device_) >= buffer_bytes_) start();
    }

    void drain() override {
        start();
        // At most the queue's own length and a second more.
        const Uint32 queued = SDL_GetQueuedAudioSize(device_);
        const Uint64 deadline = SDL_GetTicks64() + 1000 + queued / 88;
        while (SDL_GetQueuedAudioSize(device_) > 0 && SDL_GetTicks64() < deadline) SDL_Delay(5);
        SDL_Delay(50);  // the device's own buffer
    }

    double latency_ms() const override {
        const double queued = SDL_GetQueuedAudioSize(device_) / 2.0;
        return (queued + device_samples_) * 1000.0 / rate_;
    }

  private:
    void start() {
        if (started_) return;
        started_ = true;
        SDL_PauseAudioDevice(device_, 0);
    }
    SDL_AudioDeviceID device_;
    SpeakerSampler sampler_;
    std::uint32_t buffer_bytes_;
    std::vector<std::int16_t> samples_;
    bool started_ = false;
    double rate_;
    static constexpr double device_samples_ = 512;  // the buffer SDL's device is opened with
};

// The sound libraries under SDL (ALSA's above all) write their own complaints to standard error
// when there is no device; while SDL looks for one, those go nowhere, so that the one warning
// below is all a person sees.
class QuietStderr {
  public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
};

SDL_AudioDeviceID open_device(const SoundConfig& c) {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(c.sample_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms at 44100 Hz; latency_ms counts it
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

}  // namespace

std::unique_ptr<Sound> open_sdl_sound(const SoundConfig& c, std::ostream& err) {
    const SDL_AudioDeviceID device = open_device(c);
    if (device == 0) {
        err << "tobz-sim: warning: no sound device (" << SDL_GetError()
            << "); the run goes on silently\n";
        return nullptr;
    }
    return std::make_unique<SdlSound>(device, c);
}

}  // namespace tobz::sim::live
