// SPDX-License-Identifier: GPL-2.0-or-later
// Linking: used modules appended once each in first-call order, every call patched, the symbol
// listing, and the unknown label.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codegen/emitter.h"
#include "codegen/module_linker.h"
#include "codegen/statement_compiler.h"
#include "scanner/compile_error.h"
#include "target/modules.h"
#include "tests/codegen/test_support.h"

namespace tobz {
namespace {

using testing_support::PreparedCompilation;

// Each test gets its own fixture object and so a fresh image, which is why the expected addresses
// can be written as constants starting at 0x0691.
class LinkerTest : public testing::Test {
  protected:
    // Compiles one source line and closes it, so that jumps to the line's end are resolved before
    // the next line starts. A failed ASSERT here leaves only this helper; the calling test goes
    // on.
    void compile(const std::string& source) {
        Compilation& compilation = prepared.get();
        ++compilation.line_number;
        // Must be set before the statements are compiled, since it is the address a jump to the
        // top of the line uses.
        compilation.line_top = compilation.image.current_address();
        SourceCursor cursor = source.c_str();
        ASSERT_EQ(compile_statements(compilation, cursor), 0) << source;
        ASSERT_EQ(close_line(compilation), 0);
    }
    // Ends the program with a jump to end_prog, so that execution does not run on into the modules
    // appended behind it, and then links. It uses EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    int link() {
        Compilation& compilation = prepared.get();
        EXPECT_EQ(emit(compilation, jp_end_prog()), 0);
        // Taken after the final jump and before linking, so it is the address where the first
        // module will be placed.
        end_of_code = compilation.image.current_address();
        return link_modules_and_list_symbols(compilation, failure);
    }
    // The image starts at address 0x0100 and words are stored low byte first: address 0x0694 reads
    // bytes 0x0594 and 0x0595.
    std::uint16_t word_at_address(std::uint16_t address) {
        const auto bytes = prepared.get().image.bytes();
        const std::size_t index = address - 0x0100u;
        return static_cast<std::uint16_t>(bytes[index] | bytes[index + 1] << 8);
    }
    // Returns the listing from the first line equal to the argument to the end, or an empty vector
    // if there is none. Callers that index the result must check its size first.
    std::vector<std::string> lines_from(const std::string& first) const {
        const auto lines = prepared.new_lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == first)
                return {lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end()};
        }
        return {};
    }

    PreparedCompilation prepared;
    LinkFailure failure;
    std::uint16_t end_of_code = 0;
};

// Module ids start at 1 but the table at 0, so id 0 must not be passed.
std::uint16_t module_length(int id) {
    return target::module_specs[id - 1].length;
}

// The operand of a call lies one byte after its opcode, hence 0x0694 for the call at 0x0693. The
// last call ends at 0x06A5 and the final jump takes three bytes, so print lands at 0x06A8 and mul
// directly behind it.
TEST_F(LinkerTest, EachModuleOnceInFirstCallOrderAndEveryCallPatched) {
    compile("PRINT 1");    // 0691: ld a,#1; 0693: call print
    compile("PRINT 2*3");  // 0696: ld a,#2; 0698: ld h,#3; 069A: call mul; 069D: call print
    compile("PRINT 4");    // 06A0: ld a,#4; 06A2: call print
    ASSERT_EQ(link(), 0);
    const std::uint16_t print_at = end_of_code;
    const std::uint16_t mul_at = static_cast<std::uint16_t>(print_at + module_length(30));
    EXPECT_EQ(word_at_address(0x0694), print_at);
    EXPECT_EQ(word_at_address(0x069B), mul_at);
    EXPECT_EQ(word_at_address(0x069E), print_at);
    EXPECT_EQ(word_at_address(0x06A3), print_at);
    const auto bytes = prepared.get().image.bytes();
    // The image ends where mul ends, which proves that three calls of print added just one copy.
    EXPECT_EQ(bytes.size(), mul_at + module_length(24) - 0x0100u);
    EXPECT_EQ(bytes[print_at - 0x0100u], 30);  // the fake runtime fills module n with n
    EXPECT_EQ(bytes[mul_at - 0x0100u], 24);
    char print_line[32];
    std::snprintf(print_line, sizeof print_line, "; print\t0x%04x", print_at);
    char mul_line[32];
    std::snprintf(mul_line, sizeof mul_line, "; mul\t0x%04x", mul_at);
    EXPECT_EQ(lines_from("; Symbols"),
              (std::vector<std::string>{"; Symbols", print_line, mul_line}));
}

TEST_F(LinkerTest, ModuleSectionListsNameAndBytes) {
    compile("STOP");
    ASSERT_EQ(link(), 0);
    const auto lines = lines_from("; Modules");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "stop:");
    EXPECT_EQ(lines[2], ".db 0x24,0x24,0x24,0x24,0x24,0x24,0x24,0x24");
}

TEST_F(LinkerTest, NoModulesMeansEmptySection) {
    compile("A=1");
    ASSERT_EQ(link(), 0);
    EXPECT_EQ(lines_from("; Modules"), (std::vector<std::string>{"; Modules", "; Symbols"}));
    EXPECT_EQ(prepared.get().image.current_address(), end_of_code);
}

// The label in the first line is used before it is defined. The GOTO takes three bytes, so the
// second line starts at 0x0691 + 3 = 0x0694.
TEST_F(LinkerTest, UserLabelsAreListedWithTheirSourceCharacters) {
    compile("#A GOTO $<");
    compile("$< RETURN");
    ASSERT_EQ(link(), 0);
    EXPECT_EQ(lines_from("; Symbols"),
              (std::vector<std::string>{"; Symbols", "; #A\t0x0691", "; $<\t0x0694"}));
}

// Both labels enter the table through their first use, but #Y gets its definition later, so #X is
// the one left open.
TEST_F(LinkerTest, FirstUndefinedLabelInTableOrderIsReported) {
    compile("GOTO #X");
    compile("GOSUB #Y");
    compile("#Y RETURN");
    EXPECT_EQ(link(), unknown_label);
    EXPECT_EQ(failure.label, (SymbolKey{'#', 'X'}));
}

TEST_F(LinkerTest, LabelUsedOnlyOnAnUnreachableLineMustStillBeDefined) {
    compile("END");
    compile("GOTO %Q");
    EXPECT_EQ(link(), unknown_label);
    EXPECT_EQ(failure.label, (SymbolKey{'%', 'Q'}));
}

// The call comes first so that the linker needs the module. One-byte returns then fill the image
// up to 53 bytes below the limit; the final jump takes three, leaving 50 for a module of 103. Even
// on failure the cursor must not pass the limit.
TEST_F(LinkerTest, ModuleThatDoesNotFitIsProgramTooLarge) {
    Compilation& compilation = prepared.get();
    ASSERT_EQ(emit_module_call(compilation, 20), 0);  // int, 103 bytes
    while (compilation.image.cursor() < CodeImage::limit - 3 - 50) {
        ASSERT_EQ(emit(compilation, ret()), 0);
    }
    EXPECT_EQ(link(), program_too_large);
    EXPECT_LE(compilation.image.cursor(), CodeImage::limit);
}

}  // namespace
}  // namespace tobz
