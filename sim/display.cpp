// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/display.h"

#include <span>

namespace tobz::sim {

// Simulates the LCD controllers as a program sees them through its ports. An access is looked up
// in the port table of the model's family; a command then moves a chip's page or column, while a
// data access touches the byte there and steps the column, which wraps within its page. Drawing
// and inspection go another way: column_place turns a logical column into chip, page and column,
// and that memory is reached without moving any counter or latch. render_art needs no controller,
// only the finished columns.
void DisplayController::write(std::uint8_t value) {
    memory_[index(page_, column_)] = value;
    column_ = (column_ + 1) % columns_;
}

// The chip answers a read with what its latch held and then loads the latch from the current
// address, which is why the first read after addressing is a dummy.
std::uint8_t DisplayController::read() {
    // The old latch must be saved before it is reloaded. After column 5 is set, the first read
    // returns the stale latch, the second returns the byte of column 5, and the counter then
    // stands at 7.
    std::uint8_t out = latch_;
    latch_ = memory_[index(page_, column_)];
    column_ = (column_ + 1) % columns_;
    return out;
}

namespace {

enum class Kind { split_one_chip, two_chips, nibble_addressed };

// Every model byte other than the two tested counts as nibble addressed, unknown ones included.
Kind kind_of(std::uint8_t model) {
    if (model == target::model_split) return Kind::split_one_chip;
    if (model == target::model_two_chips) return Kind::two_chips;
    return Kind::nibble_addressed;
}

// For a command port `readable` has no effect, since out and in both deal with commands before
// they look at it.
struct PortRole {
    std::uint8_t port;
    int chip;   // -1: both chips (a shared command port)
    bool data;  // else commands (and status on read)
    bool readable;
};

constexpr PortRole split_ports[] = {{target::port_lcd0_command, 0, false, true},
                                    {target::port_lcd0_write, 0, true, false},
                                    {target::port_lcd0_read, 0, true, true}};
constexpr PortRole two_chip_ports[] = {{target::port_lcd1_command, -1, false, true},
                                       {target::port_lcd1_first_write, 0, true, false},
                                       {target::port_lcd1_first_read, 0, true, true},
                                       {target::port_lcd1_second_write, 1, true, false},
                                       {target::port_lcd1_second_read, 1, true, true}};
// One data port serves both directions here, which is why out does not ignore writes to a readable
// port of this family.
constexpr PortRole nibble_ports[] = {{target::port_lcd_command, 0, false, true},
                                     {target::port_lcd_data, 0, true, true}};

std::span<const PortRole> ports_of(Kind kind) {
    switch (kind) {
        case Kind::split_one_chip:
            return split_ports;
        case Kind::two_chips:
            return two_chip_ports;
        case Kind::nibble_addressed:
            return nibble_ports;
    }
    return {};
}

// The pointer leads into a constexpr table, so it stays valid. Null means the port is not the
// display's, and out and in then return false to their caller.
const PortRole* find_port(Kind kind, std::uint8_t port) {
    for (const auto& role : ports_of(kind))
        if (role.port == port) return &role;
    return nullptr;
}

}  // namespace

ColumnPlace column_place(std::uint8_t model, int logical_column) {
    using namespace target;
    const int line = logical_column >= line_columns ? 1 : 0;
    const int i = logical_column - line_columns * line;
    const int p = physical_column(i);
    switch (kind_of(model)) {
        case Kind::split_one_chip:
            if (i < split_columns) return {0, line, i};
            // The right part of a line is stored backwards, four pages further on: the last
            // column, i = 119, lands in column 0.
            return {0, line + 4, line_columns - 1 - i};
        case Kind::two_chips:
            if (p < split_columns) return {0, line, p};
            if (p < lcd1_second_forward_end) return {1, line, p - split_columns};
            // This run and the next also go backwards but end at column 1, not 0, because the
            // subtraction starts from the exclusive end.
            if (p < lcd1_second_backward_end) return {1, line + 4, lcd1_second_backward_end - p};
            return {0, line + 4, glass_columns - p};
        case Kind::nibble_addressed:
            return {0, line, p};
    }
    return {0, 0, 0};
}

// Both chips are always built; chip_count_ keeps commands from the second one where the model has
// only one. The column count sets where a chip's counter wraps.
Display::Display(std::uint8_t model)
    : model_(model),
      chip_count_(kind_of(model) == Kind::two_chips ? 2 : 1),
      chips_{DisplayController(kind_of(model) == Kind::nibble_addressed ? 256 : 64),
             DisplayController(64)} {}

// Bit n of the mask selects chip n, so one command can set the same address in both chips.
void Display::command(int chip_mask, std::uint8_t value) {
    for (int chip = 0; chip < chip_count_; ++chip) {
        if (!(chip_mask & (1 << chip))) continue;
        auto& c = chips_[chip];
        if (kind_of(model_) == Kind::nibble_addressed) {
            // Each command replaces one nibble and keeps the other, so their order is free: 0x05
            // and 0x13 together set column 0x35. For pages, set_page wraps what exceeds 7.
            if (value < 0x10)
                c.set_column((c.column() & 0xF0) | value);
            else if (value < 0x20)
                c.set_column(((value & 0x0F) << 4) | (c.column() & 0x0F));
            else if ((value & 0xF0) == 0xB0)
                c.set_page(value & 0x0F);
            continue;  // other commands (0x70 and the like) set nothing we model
        }
        // The top two bits choose the register: 0x45 sets column 5 and 0x81 sets page 1.
        if ((value & 0xC0) == 0x40)
            c.set_column(value & 0x3F);
        else if ((value & 0xC0) == 0x80)
            c.set_page(value & 0x07);
        // 0xF8 and other commands set nothing we model
    }
}

bool Display::out(std::uint8_t port, std::uint8_t value, std::uint64_t now) {
    const Kind kind = kind_of(model_);
    const PortRole* role = find_port(kind, port);
    if (!role) return false;
    // Commands and data both restart the wait. A write at 100 keeps the status at 0x80 through
    // 111, and it reads 0 from 112. A write during the wait still takes effect.
    if (kind == Kind::nibble_addressed) busy_until_ = now + busy_tstates;
    if (!role->data) {
        // A shared port's -1 becomes mask 3, both chips; chip 1 alone becomes mask 2.
        command(role->chip < 0 ? 3 : 1 << role->chip, value);
        return true;
    }
    if (role->readable && kind != Kind::nibble_addressed) return true;  // a read port: ignored
    // chip is a valid index here, as -1 occurs only on a command port.
    chips_[role->chip].write(value);
    return true;
}

bool Display::in(std::uint8_t port, std::uint64_t now, std::uint8_t& value) {
    const Kind kind = kind_of(model_);
    const PortRole* role = find_port(kind, port);
    if (!role) return false;
    if (!role->data) {
        value = kind == Kind::nibble_addressed && now < busy_until_ ? 0x80 : 0x00;
        return true;
    }
    // Reading a write-only port leaves the latch and the counter alone.
    if (!role->readable) {
        value = 0xFF;
        return true;
    }
    value = chips_[role->chip].read();
    return true;
}

// The column must lie in 0 to logical_columns - 1; nothing checks it here.
std::uint8_t Display::column_byte(int logical_column) const {
    const ColumnPlace at = column_place(model_, logical_column);
    return chips_[at.chip].at(at.page, at.column);
}

void Display::put_column(int logical_column, std::uint8_t value) {
    const ColumnPlace at = column_place(model_, logical_column);
    chips_[at.chip].poke(at.page, at.column, value);
}

std::string render_art(const ScreenColumns& columns) {
    // Indexed by two pixels: bit 0 is the upper one, bit 1 the lower.
    static constexpr const char* cell[4] = {" ", "\u2580", "\u2584", "\u2588"};
    auto rule = [](const char* left, const char* right) {
        std::string s = left;
        for (int i = 0; i < target::line_columns; ++i) s += "\u2500";
        return s + right + "\n";
    };
    std::string out = rule("\u250C", "\u2510");
    for (int line = 0; line < target::display_lines; ++line) {
        if (line == 1) out += rule("\u251C", "\u2524");
        for (int row = 0; row < target::line_rows; row += 2) {
            out += "\u2502";
            for (int x = 0; x < target::line_columns; ++x) {
                const std::uint8_t byte = columns[target::line_columns * line + x];
                const int top = (byte >> row) & 1;
                // The seventh row has no partner, so its lower half stays blank and bit 7 is never
                // drawn. Byte 0x41 gives an upper half block in the first and the fourth text row.
                const int bottom = row + 1 < target::line_rows ? (byte >> (row + 1)) & 1 : 0;
                out += cell[top | (bottom << 1)];
            }
            out += "\u2502\n";
        }
    }
    return out + rule("\u2514", "\u2518");
}

}  // namespace tobz::sim
