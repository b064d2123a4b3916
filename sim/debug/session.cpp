// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/debug/session.h"

#include <algorithm>

#include "codegen/listing_names.h"
#include "fileio/hex_text.h"
#include "target/memory_map.h"

namespace tobz::sim::debug {

namespace {

using state::Reading;
using state::Subject;

// Runs one machine forwards and backwards through a program and stops it at places that matter in
// the source. start() comes first: it restores the loaded state and begins a new history of
// snapshots. The forward commands share go(), while the backward ones replay from a snapshot,
// first with scan() to find the moment and then with land() to reach it. Their stops pass through
// finish_stop(), whose last_ decides whether the program may run on. A change made by the user is
// pinned as a snapshot, since a replay could not repeat it.
constexpr std::size_t none = static_cast<std::size_t>(-1);
constexpr std::size_t array_changes_shown = 8;

// The cells take_changes compares, from the note length to the array's end.
constexpr std::uint16_t seen_first = target::note_len;
// Exclusive end. The bytes between the two bounds are copied into a vector, so the cell at address
// a has index a - seen_first.
constexpr std::uint16_t seen_end = target::array_area + 256;

// The order here is the order in which take_changes() reports. '@' comes just before 'A' in ASCII,
// so each bank gives 27 cells. The array is left to take_changes(), which limits how many elements
// it lists.
std::vector<Reading> watched_cells() {
    std::vector<Reading> cells;
    for (char v = '@'; v <= 'Z'; ++v) cells.push_back({Subject::variable, v, 0, 0});
    for (Subject s :
         {Subject::cursor, Subject::data_pointer, Subject::note_length, Subject::vstack})
        cells.push_back({s, 'A', 0, 0});
    for (char v = '@'; v <= 'Z'; ++v) cells.push_back({Subject::second_bank, v, 0, 0});
    return cells;
}

// Reads a cell from a saved copy instead of the machine. The reading must have an address inside
// the copied range. Words are stored low byte first: the bytes 34h, 12h give 1234h.
std::uint16_t seen_value(const std::vector<std::uint8_t>& seen, const Reading& r) {
    const std::uint16_t at = static_cast<std::uint16_t>(*state::cell_of(r) - seen_first);
    const bool word = state::reads_address(r.subject);
    return static_cast<std::uint16_t>(seen[at] | (word ? seen[at + 1] << 8 : 0));
}

}  // namespace

// After these kinds go() and stepi() return the old stop without running. A pause or a key wait is
// not among them, so the program can be continued from there.
bool finished(StopKind kind) {
    return kind == StopKind::ended || kind == StopKind::fault || kind == StopKind::limit;
}

Session::Session(MachineConfig config, const HexImage& image, SourceMap map, KeyScript keys,
                 std::uint64_t limit)
    : machine_(config), map_(std::move(map)), limit_(limit) {
    machine_.keys() = std::move(keys);
    machine_.load(image);
    // Taken before anything has run, so that start() can bring the program back to this state any
    // number of times.
    loaded_ = machine_.snapshot();
    // The watched range is what lets current_line() name a line while PC is outside the program's
    // own text.
    machine_.watch_range(map_.user_start(), static_cast<std::uint16_t>(map_.user_end() + 3));
    // A line whose last is not above its top gets no stop point. break_at_line() skips lines by
    // the same test, so both agree on where a line can be stopped at.
    for (const auto& line : map_.lines())
        if (line.last > line.top) stop_points_.push_back(line.top);
    for (const auto& label : map_.labels()) stop_points_.push_back(label.address);
    for (const std::uint16_t back : map_.gosub_returns()) stop_points_.push_back(back);
    // is_stop_point() does a binary search and needs this order. Sorting also puts equal addresses
    // side by side, which unique() relies on, for example when a label stands at the start of a
    // line.
    std::sort(stop_points_.begin(), stop_points_.end());
    stop_points_.erase(std::unique(stop_points_.begin(), stop_points_.end()), stop_points_.end());
    last_.kind = StopKind::entry;
}

const SourceLine* Session::current_line() const {
    // When PC is in no mapped line, the last fetch from the watched range tells which line the
    // program was in. The result is null if there was no such fetch either.
    if (const SourceLine* line = map_.line_at(machine_.get(Reg::PC))) return line;
    const auto last = machine_.last_watched_fetch();
    return last ? map_.line_at(*last) : nullptr;
}

// --- breakpoints and watches

bool Session::add_breakpoint(Breakpoint b, std::string_view condition, Breakpoint& added,
                             std::string& error) {
    // The condition is parsed before an id is taken or the list is touched, so a bad one leaves
    // the session as it was.
    if (!condition.empty()) {
        state::Assertion c;
        if (!parse_condition(condition, c, error)) return false;
        b.condition = c;
        b.condition_text = std::string(condition);
    }
    // Breakpoints and watches draw on the same counter, so an id never belongs to one of each.
    b.id = next_id_++;
    breakpoints_.push_back(std::move(b));
    added = breakpoints_.back();
    return true;
}

bool Session::break_at_line(int line, std::string_view condition, Breakpoint& added,
                            std::string& error) {
    Breakpoint b;
    b.requested = line;
    for (const auto& l : map_.lines()) {
        if (l.number < line || l.last <= l.top) continue;
        b.line = l.number;
        b.address = l.top;
        break;
    }
    return add_breakpoint(std::move(b), condition, added, error);
}

bool Session::break_at_label(std::string_view label, std::string_view condition, Breakpoint& added,
                             std::string& error) {
    if (label.size() != 2 || std::string_view("#$%&").find(label[0]) == std::string_view::npos) {
        error = "'" + std::string(label) + "' is no label (a sigil # $ % & and one character)";
        return false;
    }
    const auto name =
        label_name(static_cast<std::uint8_t>(label[0]), static_cast<std::uint8_t>(label[1]));
    const SourceLabel* found = map_.label(name.view());
    if (!found) {
        error = "the program has no label " + std::string(label);
        return false;
    }
    Breakpoint b;
    b.label = std::string(label);
    b.address = found->address;
    const SourceLine* line = map_.line_at(found->address);
    b.line = line ? line->number : 0;
    return add_breakpoint(std::move(b), condition, added, error);
}

bool Session::remove_breakpoint(int id) {
    const auto it = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                                 [id](const Breakpoint& b) { return b.id == id; });
    if (it == breakpoints_.end()) return false;
    breakpoints_.erase(it);
    return true;
}

void Session::clear_breakpoints() {
    breakpoints_.clear();
}

bool Session::add_watch(std::string_view text, Watch& added, std::string& error) {
    Reading r;
    if (!parse_number_reading(text, r, error)) return false;
    // The present value is the starting point, so only changes from now on count.
    added = {next_id_++, r, value_of(r, machine_)};
    watches_.push_back(added);
    return true;
}

bool Session::remove_watch(int id) {
    const auto it =
        std::find_if(watches_.begin(), watches_.end(), [id](const Watch& w) { return w.id == id; });
    if (it == watches_.end()) return false;
    watches_.erase(it);
    return true;
}

bool Session::is_stop_point(std::uint16_t pc) const {
    return std::binary_search(stop_points_.begin(), stop_points_.end(), pc);
}

// Conditions are tested against machine_ as it stands, which during a replay is the replayed
// state. If several breakpoints fit, the one added first wins. The pointer is into breakpoints_
// and holds only until that list changes.
const Breakpoint* Session::hit(std::uint16_t pc) const {
    for (const auto& b : breakpoints_)
        if (b.verified() && b.address == pc && (!b.condition || holds(*b.condition, machine_)))
            return &b;
    return nullptr;
}

// Stores the new values while comparing, so a second call without running in between finds
// nothing. All changed watches are gathered into one text, separated by commas.
bool Session::watch_changed(std::string& detail) {
    bool changed = false;
    for (auto& w : watches_) {
        const std::uint16_t now = value_of(w.reading, machine_);
        if (now == w.value) continue;
        if (!detail.empty()) detail += ", ";
        detail += state::name_of(w.reading) + ": " + state::number_text(w.reading, w.value) +
                  " -> " + state::number_text(w.reading, now);
        w.value = now;
        changed = true;
    }
    return changed;
}

void Session::refresh_watches() {
    for (auto& w : watches_) w.value = value_of(w.reading, machine_);
}

// Stop points are added only on request, so that a plain run is not halted at each source line.
void Session::install(bool with_stop_points) {
    std::vector<std::uint16_t> addresses;
    if (with_stop_points) addresses = stop_points_;
    for (const auto& b : breakpoints_)
        if (b.verified()) addresses.push_back(b.address);
    machine_.set_breakpoints(addresses);
}

// --- running forward

Stop Session::start(bool stop_on_entry) {
    // The first snapshot is taken after start_program(), so the front of the history is the
    // program's start, where back() ends up when it finds nothing earlier.
    machine_.restore(loaded_);
    machine_.start_program();
    snapshots_.clear();
    interval_ = first_snapshot_interval;
    snapshots_.push_back({machine_.snapshot(), false});
    // Clears the result of an earlier run. If that had ended, go() would otherwise return it at
    // once.
    last_ = Stop{};
    // Called for its side effect: it saves the cells as they are now, so that the next call
    // reports only what the program changed.
    take_changes();
    refresh_watches();
    if (!stop_on_entry) return go(Mode::run);
    Stop first = go(Mode::step);
    // Only an ordinary step is renamed. A breakpoint, a fault or an end met on the way keeps its
    // own kind. last_ is written again because finish_stop() saved the stop under its former kind.
    if (first.kind == StopKind::step) first.kind = StopKind::entry;
    last_ = first;
    return first;
}

Stop Session::finish_stop(Stop stop) {
    stop.result.pc = machine_.get(Reg::PC);
    // The next run then compares the watches with their values at this stop, including those that
    // changed without being reported.
    refresh_watches();
    last_ = stop;
    return stop;
}

Stop Session::go(Mode mode) {
    if (finished(last_.kind)) return last_;
    const std::uint16_t start_sp = machine_.get(Reg::SP);
    // Watches are compared only at stop points, so even a plain run needs those points once there
    // is a watch.
    const bool points = mode != Mode::run || !watches_.empty();
    install(points);
    for (;;) {
        const std::uint64_t now = machine_.tstates();
        if (now >= limit_) return finish_stop({StopKind::limit, {StopReason::tstate_limit, 0, 0}});
        // The next multiple of the interval, strictly ahead of now: with an interval of 1000, 2500
        // gives 3000 and 3000 gives 4000. The distance to it is therefore never zero.
        const std::uint64_t boundary = (now / interval_ + 1) * interval_;
        // The nearest of three ends: the T-state limit, the slice after which a pause is looked
        // for, and the next snapshot boundary.
        RunResult r = machine_.resume(std::min({limit_ - now, run_slice, boundary - now}));
        maybe_snapshot();
        const std::uint16_t pc = machine_.get(Reg::PC);
        const bool at_point = points && is_stop_point(pc);
        // A slice can end right before a break address, whose instruction then is not checked.
        const bool at_break = r.reason == StopReason::breakpoint ||
                              (r.reason == StopReason::tstate_limit && (at_point || hit(pc)));
        // From here on a slice that ended on a break address is treated like a real break, so the
        // checks below need no second form.
        if (at_break) r.reason = StopReason::breakpoint;
        if (r.reason == StopReason::tstate_limit) {
            if (pause_check_ && pause_check_()) return finish_stop({StopKind::pause, r});
            continue;
        }
        if (r.reason == StopReason::returned) return finish_stop({StopKind::ended, r});
        if (r.reason == StopReason::key_wait) return finish_stop({StopKind::key_wait, r});
        if (r.reason != StopReason::breakpoint) return finish_stop({StopKind::fault, r});
        // Tested before watches and steps, so a breakpoint inside a subroutine stops next and
        // finish too, whatever the stack depth.
        if (const Breakpoint* b = hit(pc)) return finish_stop({StopKind::breakpoint, r, b->id});
        // Reached when a breakpoint's condition does not hold and its address is no stop point.
        if (!at_point) continue;
        std::string detail;
        if (watch_changed(detail)) return finish_stop({StopKind::watch, r, 0, detail});
        // The stack grows downwards, so SP tells the call depth. If next starts at SP FF00h, a
        // called routine runs at FEFEh or lower and is passed over until SP is back at FF00h.
        // finish wants a value above FF00h, which means that the routine has returned.
        const std::uint16_t sp = machine_.get(Reg::SP);
        if (mode == Mode::step || (mode == Mode::next && sp >= start_sp) ||
            (mode == Mode::finish && sp > start_sp))
            return finish_stop({StopKind::step, r});
    }
}

Stop Session::cont() {
    return go(Mode::run);
}
Stop Session::step() {
    return go(Mode::step);
}
Stop Session::next() {
    return go(Mode::next);
}
Stop Session::finish() {
    return go(Mode::finish);
}

Stop Session::stepi() {
    if (finished(last_.kind)) return last_;
    machine_.set_breakpoints({});
    // One instruction takes more than one T-state, so this budget is used up by the first.
    // Reaching the limit is thus the normal outcome here and counts as a step. Breakpoints are
    // cleared beforehand, and go() installs them again.
    RunResult r = machine_.resume(1);
    maybe_snapshot();
    switch (r.reason) {
        case StopReason::tstate_limit:
            return finish_stop({StopKind::step, r});
        case StopReason::returned:
            return finish_stop({StopKind::ended, r});
        case StopReason::key_wait:
            return finish_stop({StopKind::key_wait, r});
        default:
            return finish_stop({StopKind::fault, r});
    }
}

// --- snapshots

void Session::maybe_snapshot() {
    const std::uint64_t now = machine_.tstates();
    // The last multiple of the interval up to now: 2507 with an interval of 1000 gives 2000. A
    // snapshot between 2000 and 2507 means that this stretch already has one.
    const std::uint64_t boundary = now / interval_ * interval_;
    const auto it =
        std::lower_bound(snapshots_.begin(), snapshots_.end(), boundary,
                         [](const Moment& m, std::uint64_t t) { return m.state.now < t; });
    if (it != snapshots_.end() && it->state.now <= now) return;
    // Inserted in time order instead of appended, because after going back the history can still
    // hold later snapshots. The binary searches depend on that order.
    snapshots_.insert(it, {machine_.snapshot(), false});
    // Pinned snapshots do not count here, as thin_out() cannot drop them.
    const auto unpinned = std::count_if(snapshots_.begin(), snapshots_.end(),
                                        [](const Moment& m) { return !m.pinned; });
    if (static_cast<std::size_t>(unpinned) > max_snapshots) thin_out();
}

// Keeps the first, the pinned and every other one of the rest.
void Session::thin_out() {
    // New snapshots must become as sparse as the ones that are kept, or the history would soon be
    // full again.
    interval_ *= 2;
    std::vector<Moment> kept;
    bool keep = true;
    for (std::size_t i = 0; i < snapshots_.size(); ++i) {
        if (i == 0 || snapshots_[i].pinned || keep) kept.push_back(std::move(snapshots_[i]));
        // Only unpinned snapshots after the first flip the switch. Of five unpinned ones, 0, 1 and
        // 3 stay while 2 and 4 go.
        if (i > 0 && !snapshots_[i].pinned) keep = !keep;
    }
    snapshots_ = std::move(kept);
}

// The moments after this one belong to a run that will not happen now.
void Session::pin_moment() {
    const std::uint64_t now = machine_.tstates();
    while (!snapshots_.empty() && snapshots_.back().state.now >= now) snapshots_.pop_back();
    // A snapshot of this same moment was dropped above too, as it held the state before the
    // change. The new one is therefore the latest and belongs at the back.
    snapshots_.push_back({machine_.snapshot(), true});
    const auto pinned = std::count_if(snapshots_.begin(), snapshots_.end(),
                                      [](const Moment& m) { return m.pinned; });
    if (static_cast<std::size_t>(pinned) <= max_pinned) return;
    // Going back past the oldest change would replay the run without it: forget what lies before
    // the next one.
    const auto second = std::find_if(std::find_if(snapshots_.begin(), snapshots_.end(),
                                                  [](const Moment& m) { return m.pinned; }) +
                                         1,
                                     snapshots_.end(), [](const Moment& m) { return m.pinned; });
    // With s0, P1, s2, P3, where P is pinned, only P3 is left. It becomes the front and so the
    // earliest moment that can be gone back to.
    snapshots_.erase(snapshots_.begin(), second);
}

// Strictly before: with snapshots at 0, 1000 and 2000, a time of 2000 gives index 1, and a time of
// 0 gives none. Going back from a snapshot's own moment thus starts at an earlier one.
std::size_t Session::last_before(std::uint64_t t) const {
    const auto it =
        std::lower_bound(snapshots_.begin(), snapshots_.end(), t,
                         [](const Moment& m, std::uint64_t at) { return m.state.now < at; });
    return it == snapshots_.begin() ? none : static_cast<std::size_t>(it - snapshots_.begin() - 1);
}

std::size_t Session::snapshot_bytes() const {
    std::size_t bytes = 0;
    for (const auto& m : snapshots_) bytes += sizeof m + m.state.ram.size();
    return bytes;
}

// --- running backward

// The last moment before `bound` at which `found` holds, running from snapshot `from`; `found` is
// asked at the snapshot's moment and at every break address reached.
std::optional<std::uint64_t> Session::scan(std::size_t from, std::uint64_t bound, bool stop_points,
                                           const Found& found) {
    machine_.restore(snapshots_[from].state);
    install(stop_points);
    std::optional<std::uint64_t> last;
    // The snapshot's own moment is asked about separately, since the loop looks only after the
    // machine has run on.
    if (machine_.tstates() < bound && found(machine_)) last = machine_.tstates();
    while (machine_.tstates() < bound) {
        const RunResult r = machine_.resume(bound - machine_.tstates());
        // The bound itself does not count: it is the present moment or the start of a segment
        // already searched. Stops other than a break address end the search of this segment.
        if (machine_.tstates() >= bound || r.reason != StopReason::breakpoint) break;
        // Later finds overwrite earlier ones. With finds at 1200, 3100 and 4800 before a bound of
        // 5000, the result is 4800.
        if (found(machine_)) last = machine_.tstates();
    }
    return last;
}

void Session::land(std::size_t from, std::uint64_t at, bool stop_points) {
    machine_.restore(snapshots_[from].state);
    // This must be the same choice as in the scan() that found the moment, so that the same break
    // addresses are in place.
    install(stop_points);
    while (machine_.tstates() < at) {
        // One T-state more than the distance, so the budget is not yet used up on reaching `at`
        // and the break address there ends the run. Break addresses before it only send the loop
        // round again.
        const RunResult r = machine_.resume(at + 1 - machine_.tstates());
        if (r.reason != StopReason::breakpoint && r.reason != StopReason::tstate_limit) break;
    }
}

Stop Session::back() {
    const std::uint64_t now = machine_.tstates();
    const Found point = [this](const Machine& m) { return is_stop_point(m.get(Reg::PC)); };
    std::uint64_t bound = now;
    // Searches the newest segment first. With snapshots at 0, 1000 and 2000 and the present at
    // 2300, it tries 2000 to 2300, then 1000 to 2000, then 0 to 1000, so the first find is the
    // nearest.
    for (std::size_t i = last_before(now); i != none; --i) {
        if (const auto at = scan(i, bound, true, point)) {
            land(i, *at, true);
            // This replaces a finished last_, so the program can run forward again after going
            // back from its end or from a fault.
            return finish_stop({StopKind::step, {StopReason::breakpoint, 0, 0}});
        }
        bound = snapshots_[i].state.now;
        if (i == 0) break;
    }
    if (!snapshots_.empty()) machine_.restore(snapshots_.front().state);
    return finish_stop({StopKind::start, {StopReason::breakpoint, 0, 0}});
}

Stop Session::reverse_continue() {
    const std::uint64_t now = machine_.tstates();
    const bool watching = !watches_.empty();
    std::uint64_t bound = now;
    for (std::size_t i = last_before(now); i != none; --i) {
        // Each segment compares the watched values from its own snapshot on.
        std::vector<std::uint16_t> before;
        // scan() asks first at the snapshot's moment, and that call fills `before`. The snapshot
        // itself therefore never counts as a watch change, though a breakpoint there does count.
        bool fresh = true;
        const Found found = [&](const Machine& m) {
            if (fresh) {
                for (const auto& w : watches_) before.push_back(value_of(w.reading, m));
                fresh = false;
            }
            const std::uint16_t pc = m.get(Reg::PC);
            bool changed = false;
            if (watching && is_stop_point(pc))
                for (std::size_t k = 0; k < watches_.size(); ++k) {
                    const std::uint16_t v = value_of(watches_[k].reading, m);
                    changed = changed || v != before[k];
                    // Updated for each watch even after one has changed, so that the next stop
                    // point is compared with this one.
                    before[k] = v;
                }
            return hit(pc) != nullptr || changed;
        };
        if (const auto at = scan(i, bound, watching, found)) {
            land(i, *at, watching);
            // scan() returns only a time, so the cause is worked out again after landing. A
            // breakpoint takes precedence; without one, it was a watch.
            const Breakpoint* b = hit(machine_.get(Reg::PC));
            return finish_stop({b ? StopKind::breakpoint : StopKind::watch,
                                {StopReason::breakpoint, 0, 0},
                                b ? b->id : 0});
        }
        bound = snapshots_[i].state.now;
        if (i == 0) break;
    }
    if (!snapshots_.empty()) machine_.restore(snapshots_.front().state);
    return finish_stop({StopKind::start, {StopReason::breakpoint, 0, 0}});
}

// --- changes

bool Session::set(std::string_view assignment, std::string& error) {
    if (!assign(assignment, machine_, error)) return false;
    // A replay from an older snapshot would not contain the change, so the changed state is saved
    // as a starting point of its own. A failed assignment returns before this and leaves the
    // history alone.
    pin_moment();
    refresh_watches();  // the user's own change is no change to stop at
    return true;
}

void Session::press_key(std::uint8_t code) {
    const std::uint64_t now = machine_.tstates();
    machine_.keys().hold_key(code, now, now + key_hold_tstates);
    pressed_.push_back("key " + fileio::hex_number(code, 2) + " " + std::to_string(now) + " +" +
                       std::to_string(key_hold_tstates));
    pin_moment();
    // The machine now has a key to read, so the last stop no longer stands as a key wait.
    if (last_.kind == StopKind::key_wait) last_.kind = StopKind::step;
}

std::vector<std::string> Session::take_changes() {
    std::vector<std::uint8_t> now;
    for (std::uint16_t a = seen_first; a < seen_end; ++a) now.push_back(machine_.read(a));
    std::vector<std::string> changes;
    // On the very first call there is no earlier copy, so nothing is reported and the cells are
    // only saved.
    if (seen_.size() == now.size()) {
        for (const Reading& r : watched_cells()) {
            const std::uint16_t was = seen_value(seen_, r), is = seen_value(now, r);
            if (was != is)
                changes.push_back(state::name_of(r) + ": " + state::number_text(r, was) + " -> " +
                                  state::number_text(r, is));
        }
        std::size_t array_changes = 0;
        for (unsigned e = 0; e < 256; ++e) {
            const Reading r{Subject::array, 'A', static_cast<std::uint16_t>(e),
                            static_cast<std::uint16_t>(e)};
            const std::uint16_t was = seen_value(seen_, r), is = seen_value(now, r);
            if (was == is) continue;
            // The count goes on past the listed ones. With 11 changed elements, 8 are listed and
            // the closing text says "and 3 more array elements".
            if (array_changes++ < array_changes_shown)
                changes.push_back(state::name_of(r) + ": " + std::to_string(was) + " -> " +
                                  std::to_string(is));
        }
        if (array_changes > array_changes_shown)
            changes.push_back("and " + std::to_string(array_changes - array_changes_shown) +
                              " more array elements");
    }
    // Replaced on each call, so the next report covers the time since this call, however many
    // stops lie between.
    seen_ = std::move(now);
    return changes;
}

}  // namespace tobz::sim::debug
