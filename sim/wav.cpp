// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace tobz::sim {

namespace {

// The speaker's swing, a quarter of full scale either way once the level has settled.
constexpr double swing = 16000.0;
// The corner of the filter that takes out the speaker's DC level, far below every tone the
// runtime plays.
constexpr double corner_hz = 20.0;

// One-pole DC blocker: follows every change of level and decays back to zero, so a tone swings
// around zero and a speaker that rests, high or low, is silence.
class DcBlocker {
  public:
    explicit DcBlocker(std::uint32_t sample_rate)
        : keep_(std::exp(-2.0 * std::numbers::pi * corner_hz / sample_rate)) {}
    std::int16_t next(double level) {
        out_ = level - last_ + keep_ * out_;
        last_ = level;
        return static_cast<std::int16_t>(std::lround(std::clamp(out_, -32767.0, 32767.0)));
    }

  private:
    double keep_;
    double last_ = 0.0;
    double out_ = 0.0;
};

}  // namespace

std::vector<std::int16_t> speaker_samples(const std::vector<SpeakerEdge>& edges,
                                          std::uint64_t end_tstate, std::uint64_t clock_hz,
                                          std::uint32_t sample_rate) {
    std::vector<std::int16_t> samples;
    if (clock_hz == 0 || sample_rate == 0) return samples;
    // Split into whole seconds and the rest so that long runs cannot overflow.
    const std::uint64_t count64 = end_tstate / clock_hz * sample_rate +
                                  ((end_tstate % clock_hz) * sample_rate + clock_hz - 1) / clock_hz;
    const auto count = static_cast<std::size_t>(count64);
    samples.reserve(count);
    DcBlocker filter(sample_rate);
    std::size_t next = 0;
    bool high = false;
    for (std::size_t s = 0; s < count; ++s) {
        const std::uint64_t t =
            s / sample_rate * clock_hz + (s % sample_rate) * clock_hz / sample_rate;
        while (next < edges.size() && edges[next].tstate <= t) high = edges[next++].high;
        samples.push_back(filter.next(high ? swing : 0.0));
    }
    return samples;
}

namespace {

void put32(std::ofstream& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
}

}  // namespace

bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples,
               std::uint32_t sample_rate) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, sample_rate);
    put32(out, sample_rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, data_bytes);
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}

}  // namespace tobz::sim
