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

}  // namespace

DcBlocker::DcBlocker(std::uint32_t sample_rate)
    : keep_(sample_rate == 0 ? 0.0 : std::exp(-2.0 * std::numbers::pi * corner_hz / sample_rate)) {}

std::int16_t DcBlocker::next(double level) {
    out_ = level - last_ + keep_ * out_;
    last_ = level;
    return static_cast<std::int16_t>(std::lround(std::clamp(out_, -32767.0, 32767.0)));
}

void SpeakerSampler::add(const std::vector<SpeakerEdge>& edges) {
    if (next_edge_ > 4096) {  // forget what has been sampled, so a long run keeps little
        edges_.erase(edges_.begin(), edges_.begin() + static_cast<std::ptrdiff_t>(next_edge_));
        next_edge_ = 0;
    }
    edges_.insert(edges_.end(), edges.begin(), edges.end());
}

// Split into whole seconds and the rest so that long runs cannot overflow.
std::uint64_t SpeakerSampler::moment(std::uint64_t s) const {
    return s / rate_ * clock_ + (s % rate_) * clock_ / rate_;
}

void SpeakerSampler::sample_until(std::uint64_t until, std::vector<std::int16_t>& out) {
    if (clock_ == 0 || rate_ == 0) return;
    for (;; ++next_sample_) {
        const std::uint64_t t = moment(next_sample_);
        if (t >= until) return;
        while (next_edge_ < edges_.size() && edges_[next_edge_].tstate <= t)
            high_ = edges_[next_edge_++].high;
        out.push_back(filter_.next(high_ ? swing : 0.0));
    }
}

std::vector<std::int16_t> speaker_samples(const std::vector<SpeakerEdge>& edges,
                                          std::uint64_t end_tstate, std::uint64_t clock_hz,
                                          std::uint32_t sample_rate) {
    std::vector<std::int16_t> samples;
    SpeakerSampler sampler(clock_hz, sample_rate);
    sampler.add(edges);
    sampler.sample_until(end_tstate, samples);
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
