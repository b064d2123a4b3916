// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker as sound: its bit-7 edges sampled into a mono 16-bit PCM WAV file, centred on zero
// (the speaker's resting level, high or low, is silence).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace tobz::sim {

inline constexpr std::uint32_t default_sample_rate = 44100;

// One-pole DC blocker: follows every change of level and decays back to zero, so a tone swings
// around zero and a speaker that rests, high or low, is silence.
class DcBlocker {
  public:
    explicit DcBlocker(std::uint32_t sample_rate);
    std::int16_t next(double level);

  private:
    double keep_;
    double last_ = 0.0;
    double out_ = 0.0;
};

// The same sampling as the edges come, for sound played while the run goes on: fed in pieces it
// gives exactly the samples that speaker_samples gives for the whole run.
class SpeakerSampler {
  public:
    SpeakerSampler(std::uint64_t clock_hz, std::uint32_t sample_rate)
        : clock_(clock_hz), rate_(sample_rate), filter_(sample_rate) {}
    void add(const std::vector<SpeakerEdge>& edges);
    // Appends the samples whose moment lies before T-state `until`.
    void sample_until(std::uint64_t until, std::vector<std::int16_t>& out);

  private:
    std::uint64_t moment(std::uint64_t sample) const;
    std::uint64_t clock_;
    std::uint32_t rate_;
    std::vector<SpeakerEdge> edges_;
    std::size_t next_edge_ = 0;
    std::uint64_t next_sample_ = 0;
    bool high_ = false;
    DcBlocker filter_;
};

std::vector<std::int16_t> speaker_samples(const std::vector<SpeakerEdge>& edges,
                                          std::uint64_t end_tstate, std::uint64_t clock_hz,
                                          std::uint32_t sample_rate);
bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples,
               std::uint32_t sample_rate);

}  // namespace tobz::sim
