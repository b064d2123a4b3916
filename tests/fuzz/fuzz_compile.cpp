// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a source file. Whatever they are, the compiler must not crash or leak,
// must end with the completion line or exactly one error report, and must give the same
// listing, image and messages when it compiles them again. The second reading (warnings) must
// keep the compiler's messages whole and stop where the compiler stops.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/compile_driver.h"
#include "lint/warning_report.h"
#include "tests/support/report_check.h"

namespace {

[[noreturn]] void fail(const char* what, const tobz::CompileOutcome& c) {
    std::fprintf(stderr, "fuzz_compile: %s\nstatus %d\n--- out\n%s--- err\n%s", what, c.status,
                 c.out.c_str(), c.err.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    tobz::CompileOutcome a = tobz::compile_text(source);
    std::string shape = tobz::harness::check_outcome_shape(a.status, a.out, a.err, "prog.bas");
    if (!shape.empty()) fail(shape.c_str(), a);
    if (a.status == 0) {
        if (a.image.size() < 1428 || a.image.size() > 30733) fail("image size out of range", a);
        char size_line[64];
        std::snprintf(size_line, sizeof size_line, "\n; Size=%zu (0x0100-0x%04zx)\n",
                      a.image.size(), 0x0100 + a.image.size() - 1);
        std::string_view l = a.listing;
        if (l.size() < std::strlen(size_line) ||
            l.substr(l.size() - std::strlen(size_line)) != size_line)
            fail("listing does not end with the image's size line", a);
    } else if (!a.image.empty()) {
        fail("an image after a failure", a);
    }
    tobz::CompileOutcome b = tobz::compile_text(source);
    if (a.status != b.status || a.out != b.out || a.err != b.err || a.listing != b.listing ||
        a.image != b.image)
        fail("a second compilation differs", b);
    const tobz::lint::SourceFacts facts = tobz::lint::read_source_facts(source);
    const std::string report = tobz::lint::warning_report(source, "prog.bas", facts, 0, a.err);
    if (report.find(a.err) == std::string::npos) fail("the warnings lose the compiler's text", a);
    if (!tobz::lint::stops_where_the_compiler_stops(facts, a.err, "prog.bas"))
        fail("the second reading stops elsewhere than the compiler", a);
    return 0;
}
