// SPDX-License-Identifier: GPL-2.0-or-later
// The display controllers of the three model families, as lcd_address drives them. Each keeps its
// own page/column memory and address counter; the picture a person sees is rebuilt from that
// memory by the same column mapping the runtime uses, so the same program shows the same picture
// under every model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "target/machine.h"

namespace tobz::sim {

// What the display shows: one byte per logical column, bit 0 the top pixel.
using ScreenColumns = std::array<std::uint8_t, target::logical_columns>;

// One controller chip: pages of column bytes, a column counter that moves on after every data
// access, and the output latch that makes the first read after addressing a dummy.
class DisplayController {
  public:
    static constexpr int pages = 8;
    static constexpr int max_columns = 256;

    explicit DisplayController(int columns = 64) : columns_(columns) {}
    void set_page(int page) { page_ = page % pages; }
    void set_column(int column) { column_ = column % columns_; }
    void write(std::uint8_t value);
    std::uint8_t read();
    std::uint8_t at(int page, int column) const { return memory_[index(page, column)]; }
    void poke(int page, int column, std::uint8_t value) { memory_[index(page, column)] = value; }
    int page() const { return page_; }
    int column() const { return column_; }
    int columns() const { return columns_; }

  private:
    static int index(int page, int column) { return page * max_columns + column; }
    int columns_;
    int page_ = 0;
    int column_ = 0;
    std::uint8_t latch_ = 0;
    std::array<std::uint8_t, pages * max_columns> memory_{};
};

// Where one logical column (0 to target::logical_columns - 1) lives in the controllers of a model.
struct ColumnPlace {
    int chip;  // index into Display's controllers
    int page;
    int column;
};
ColumnPlace column_place(std::uint8_t model, int logical_column);

// The display of one model: its controllers and the ports that reach them.
class Display {
  public:
    explicit Display(std::uint8_t model);

    // Port accesses; `handled` tells whether the port belongs to this model's display.
    bool out(std::uint8_t port, std::uint8_t value, std::uint64_t now);
    bool in(std::uint8_t port, std::uint64_t now, std::uint8_t& value);

    std::uint8_t column_byte(int logical_column) const;  // as the controller holds it, bit 7 too
    void put_column(int logical_column, std::uint8_t value);  // what the ROM's drawing does
    const DisplayController& controller(int chip) const { return chips_[chip]; }
    int controller_count() const { return chip_count_; }

    // Bit 7 of port 0x40 reads 1 for this many T-states after each write to the controller of
    // the models 2 and up, so that the runtime's wait on it is exercised.
    static constexpr std::uint64_t busy_tstates = 12;

  private:
    void command(int chip_mask, std::uint8_t value);
    std::uint8_t model_;
    int chip_count_;
    std::array<DisplayController, 2> chips_;
    std::uint8_t low_nibble_ = 0;  // column being assembled from two commands (models 2 and up)
    std::uint64_t busy_until_ = 0;
};

// The 2 × 120 × 7 picture as text art: a frame of box-drawing characters around two blocks of
// four text rows, each character showing two pixel rows with half blocks.
std::string render_art(const ScreenColumns& columns);

}  // namespace tobz::sim
