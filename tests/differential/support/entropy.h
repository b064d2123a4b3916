// SPDX-License-Identifier: GPL-2.0-or-later
// Where random choices come from: a seeded generator for the tests, the fuzzer's bytes for the
// fuzz targets. Both answer the same question, so one program generator serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tobz::harness {

class Entropy {
  public:
    virtual ~Entropy() = default;
    // A value in [0, bound); bound 0 or 1 gives 0.
    virtual std::uint32_t below(std::uint32_t bound) = 0;

    bool chance(std::uint32_t percent) { return below(100) < percent; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
};

// splitmix64: tiny, fast, and the same sequence on every host for a given seed.
class SeededEntropy final : public Entropy {
  public:
    explicit SeededEntropy(std::uint64_t seed) : state_(seed) {}
    std::uint32_t below(std::uint32_t bound) override {
        if (bound <= 1) return 0;
        return static_cast<std::uint32_t>(next() % bound);
    }

  private:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// Reads choices from fuzzer input; once the bytes run out every choice is 0, which the
// generators treat as "the simplest thing", so every input still gives a finite program.
class ByteEntropy final : public Entropy {
  public:
    explicit ByteEntropy(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint32_t below(std::uint32_t bound) override {
        if (bound <= 1) return 0;
        std::uint32_t v = 0;
        int need = bound > 0xFFFF ? 3 : (bound > 0xFF ? 2 : 1);
        for (int i = 0; i < need; ++i) {
            v = (v << 8) | (pos_ < bytes_.size() ? bytes_[pos_++] : 0u);
        }
        return v % bound;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace tobz::harness
