// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker as sound: its bit-7 edges sampled into a mono 16-bit PCM WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace tobz::sim {

inline constexpr std::uint32_t default_sample_rate = 44100;

std::vector<std::int16_t> speaker_samples(const std::vector<SpeakerEdge>& edges,
                                          std::uint64_t end_tstate, std::uint64_t clock_hz,
                                          std::uint32_t sample_rate);
bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples,
               std::uint32_t sample_rate);

}  // namespace tobz::sim
