// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/compile_driver.h"

#include <cstdio>
#include <initializer_list>
#include <memory>

#include "codegen/compilation.h"
#include "codegen/emitter.h"
#include "codegen/module_linker.h"
#include "codegen/statement_compiler.h"
#include "codegen/symbol_table.h"
#include "driver/command_options.h"
#include "driver/source_lines.h"
#include "fileio/paths.h"
#include "fileio/whole_file.h"
#include "lint/warning_report.h"
#include "output/hex_writer.h"
#include "output/listing.h"
#include "output/output_file.h"
#include "scanner/compile_error.h"
#include "scanner/source_cursor.h"

#ifndef TOBZ_VERSION
// Must be a string literal, because run_tobz joins it to its neighbours at compile time.
#define TOBZ_VERSION "0"
#endif

namespace tobz {

namespace {

constexpr std::string_view usage_line = "USAGE: tobz [source file]\n";

constexpr std::string_view help_text =
    "USAGE: tobz [source file]\n"
    "\n"
    "Compiles a program in tobz BASIC into a Z80 image for the pocket computer.\n"
    "Writes two files next to the source, named after it without its last extension:\n"
    "  <base>.asm  the assembly listing, each source line repeated as a comment\n"
    "  <base>.ihx  the program image from 0x0100 in Intel HEX format\n"
    "On success prints \"Completed. <base>.ihx 0100-<last address>\" and exits with 0;\n"
    "errors go to standard error as path:line:column:message and the exit status is 1.\n"
    "\n"
    "  --help     show this text (as the only argument)\n"
    "  --version  show the version (as the only argument)\n"
    "  --warn     also write warnings about habits of other BASICs, and notes on errors,\n"
    "             to standard error; --warn=no-KIND,no-KIND leaves those kinds out\n"
    "Options stand before the source path; -- ends them.\n";

// Messages name the source path, which may be long; only failures and the last line use this.
template <typename... Args>
std::string printed(const char* format, Args... args) {
    // The first call only measures. The second needs one more byte for the terminating NUL, which
    // is then removed from the string. A failed or empty format gives an empty string.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

// One compilation of one source text, its listing kept in memory or streamed to a file.
class CompileRun {
  public:
    CompileRun(std::string_view source, std::string_view source_path, const RuntimeImage& runtime)
        : source_(source),
          path_(source_path),
          compilation_(std::make_unique<Compilation>(runtime)) {}
    CompileRun(std::string_view source, std::string_view source_path, const RuntimeImage& runtime,
               OutputFile& listing_file)
        : source_(source),
          path_(source_path),
          compilation_(std::make_unique<Compilation>(runtime, listing_file)) {}

    // Meant to be called once per object: the image, line count and error text carry over, and the
    // error text is moved out.
    CompileOutcome run();

  private:
    int start_image();
    int compile_lines();
    int compile_line(std::string_view line);
    int finish_image();
    int fail_at(std::string_view line, std::size_t offset, int code);
    int fail_whole(int code, const std::string& message);
    void echo_ignored(std::string_view line);

    // A view, so the caller keeps the source text alive until run returns.
    std::string_view source_;
    std::string path_;
    std::unique_ptr<Compilation> compilation_;
    LineBuffer buffer_;
    // Set by the end marker; from the next line on, source is echoed and no longer compiled.
    bool ignoring_ = false;
    std::string err_;
};

CompileOutcome CompileRun::run() {
    // The status starts as failure and becomes 0 only when all three stages succeed.
    CompileOutcome outcome{1, {}, {}, {}, {}};
    Compilation& c = *compilation_;
    // Each stage runs only if the one before it succeeded, so the error text comes from the first
    // failure.
    const bool compiled = start_image() >= 0 && compile_lines() >= 0 && finish_image() >= 0;
    outcome.err = std::move(err_);
    if (compiled) {
        const std::span<const std::uint8_t> bytes = c.image.bytes();
        outcome.status = 0;
        outcome.image.assign(bytes.begin(), bytes.end());
        // The address of the last byte, not the one after it: 0x300 bytes loaded at 0x0100 end at
        // 0x03FF.
        const unsigned last = (target::load_address + bytes.size() - 1) & 0xFFFFu;
        outcome.out = printed("Completed. %s.ihx %04X-%04x\n", fileio::base_name(path_).c_str(),
                              unsigned{target::load_address}, last);
    }
    // Done after a failure too, so the listing keeps what was written up to the error.
    c.listing.flush();
    outcome.listing = c.listing.take();
    return outcome;
}

// The common module has to be the first thing in the image, since it belongs at index 0 and
// everything compiled later follows it.
int CompileRun::start_image() {
    Compilation& c = *compilation_;
    write_listing_header(c.listing);
    if (!c.image.append(c.runtime.common)) {
        return fail_whole(program_too_large, path_ + ":program too large\n");
    }
    c.listing.write("\t; Common module\n");
    c.listing.write_db_block(c.runtime.common);
    return 0;
}

// Stops at the first line that fails, so one run reports at most one compile error.
int CompileRun::compile_lines() {
    SourceLines lines(source_);
    std::string_view line;
    while (lines.next(line)) {
        if (ignoring_) {
            echo_ignored(line);
            continue;
        }
        if (int result = compile_line(line); result < 0) return result;
    }
    return 0;
}

// Keeps the leading blanks, unlike the echo of a compiled line, and leaves the line count alone.
void CompileRun::echo_ignored(std::string_view line) {
    Listing& listing = compilation_->listing;
    listing.write("; ", without_newline(up_to_nul(line)), "\n");
}

int CompileRun::compile_line(std::string_view line) {
    Compilation& c = *compilation_;
    // Counted before anything can fail, so messages and the generated line labels both start at 1.
    // A number written in the source plays no part in it.
    ++c.line_number;
    // Tested before the line is loaded into the buffer. The caret goes to the first character
    // beyond the limit.
    if (line_length(line) > max_line_length) return fail_at(line, max_line_length, line_too_long);
    buffer_.load(line);
    SourceCursor cursor = buffer_.start();
    skip_blanks(cursor);
    const std::string_view text = without_newline(up_to_nul(line));
    const auto blanks = static_cast<std::size_t>(cursor - buffer_.start());
    // The start is limited to the text's size because substr throws when it lies beyond the end.
    c.listing.write("; ", text.substr(blanks < text.size() ? blanks : text.size()), "\n");
    // A leading line number is skipped and its value is not kept; jumps go to labels or to "^".
    if (is_decimal_digit(*cursor)) {
        while (is_decimal_digit(*cursor)) ++cursor;
        skip_blanks(cursor);
    }
    // Must be set before the statements are compiled, since "^" jumps to this address.
    c.line_top = c.image.current_address();
    c.listing.write("line", Decimal(c.line_number), "_top:\n");
    const int result = compile_statements(c, cursor);
    // Taken once, right after the statements, so an error from closing the line is reported at the
    // point where compiling stopped.
    const auto offset = static_cast<std::size_t>(cursor - buffer_.start());
    if (result < 0) return fail_at(line, offset, result);
    // Also runs for a line that holds the end marker, as that result is not negative.
    if (int closed = close_line(c); closed < 0) return fail_at(line, offset, closed);
    if (result == end_marker_reached) ignoring_ = true;
    return 0;
}

int CompileRun::finish_image() {
    Compilation& c = *compilation_;
    // Placed before the modules are appended, so a program that runs past its last statement ends
    // instead of running into module code.
    if (int result = emit(c, jp_end_prog()); result < 0) {
        return fail_whole(result, path_ + ":" + std::string(error_message(result)) + "\n");
    }
    c.listing.write("\n");
    LinkFailure failure;
    const int linked = link_modules_and_list_symbols(c, failure);
    // This message names the label by its two characters and has no line number, because the
    // symbol table does not record where a label was used.
    if (linked == unknown_label) {
        return fail_whole(linked, printed("%s:%c%c:%s\n", path_.c_str(), failure.label.first,
                                          failure.label.second, "unknown label"));
    }
    if (linked < 0)
        return fail_whole(linked, path_ + ":" + std::string(error_message(linked)) + "\n");
    // Written last, when the cursor also covers the appended modules.
    write_size_line(c.listing, c.image.cursor());
    return 0;
}

// path:line:column:message, the line, and a caret under the column (at least one blank before it).
int CompileRun::fail_at(std::string_view line, std::size_t offset, int code) {
    // The offset counts from 0 and the column from 1: offset 4 is shown as column 5, with four
    // blanks before the caret.
    err_ += printed("%s:%d:%zu:", path_.c_str(), compilation_->line_number, offset + 1);
    err_ += error_message(code);
    err_ += '\n';
    const std::string_view shown = up_to_nul(line);
    err_ += shown;
    // The last line of a source, or one cut at a NUL, may lack a newline; without this the caret
    // would land on the same line.
    if (shown.empty() || shown.back() != '\n') err_ += '\n';
    err_.append(offset > 0 ? offset : 1, ' ');
    err_ += "^\n";
    // Hands the code back so that callers can report and return in one statement.
    return code;
}

// For failures that belong to no single line; the message arrives complete, with its path and
// newline.
int CompileRun::fail_whole(int code, const std::string& message) {
    err_ += message;
    return code;
}

// Returns the exit status, so callers can return the call itself. Any result other than
// cannot_open is worded as a write failure.
int report_file_failure(std::string& err, FileResult result, std::string_view path) {
    err += result == FileResult::cannot_open ? "Cannot open " : "Cannot write ";
    err += path;
    err += '\n';
    return 1;
}

// An output that would overwrite the source is refused before any file is touched.
bool refused_as_source(std::string& err, const std::string& output_path,
                       const fileio::FileIdentity& source) {
    // Compares against the identity obtained when the source was read, so the source has to be
    // read before this is called.
    if (!fileio::names_file(output_path, source)) return false;
    err += "Cannot write " + output_path + ": it is the source file\n";
    return true;
}

}  // namespace

// The command once the options are read: the source at source_path, compiled to files.
int run_tobz_on(const char* source_path, const CommandOptions& options, std::string& out,
                std::string& err);

CompileOutcome compile_text(std::string_view source, std::string_view source_path) {
    return compile_text(source, source_path, embedded_runtime());
}

CompileOutcome compile_text(std::string_view source, std::string_view source_path,
                            const RuntimeImage& runtime) {
    CompileRun run(source, source_path, runtime);
    return run.run();
}

// Returns the exit status and appends its text to out and err instead of printing it.
int run_tobz(int argc, const char* const* argv, std::string& out, std::string& err) {
    if (argc < 2 || argv[1] == nullptr) {
        err += usage_line;
        return 1;
    }
    const std::string_view argument = argv[1];
    // Counts only as the sole argument. Next to others, "--help" is no known option and would be
    // taken for the source path.
    if (argc == 2 && argument == "--help") {
        out += help_text;
        return 0;
    }
    if (argc == 2 && argument == "--version") {
        out += "tobz " TOBZ_VERSION "\n";
        return 0;
    }
    const CommandOptions options = parse_command_options(argc, argv);
    // Must come before source_index is used, which after a bad option does not point at a source.
    if (!options.error.empty()) {
        err += options.error;
        return 1;
    }
    // Reached when there are options but no path after them.
    if (options.source_index >= argc || argv[options.source_index] == nullptr) {
        err += usage_line;
        return 1;
    }
    return run_tobz_on(argv[options.source_index], options, out, err);
}

int run_tobz_on(const char* source_path, const CommandOptions& options, std::string& out,
                std::string& err) {
    const std::string_view argument = source_path;
    std::string source;
    fileio::FileIdentity source_file;
    // The whole source is in memory before any output is opened.
    if (!fileio::read_whole_file(source_path, source, &source_file))
        return report_file_failure(err, FileResult::cannot_open, source_path);
    const std::string base = fileio::base_name(argument);
    const std::string listing_path = base + ".asm";
    const std::string hex_path = base + ".ihx";
    // The temporary name used for the hex file is checked as well, as writing it could destroy the
    // source just like the two final names.
    for (const std::string& output : {listing_path, hex_path, hex_temporary_path(hex_path)}) {
        if (refused_as_source(err, output, source_file)) return 1;
    }
    // Declared before the run that writes to it, so it outlives that run.
    OutputFile listing;
    if (!listing.open(listing_path))
        return report_file_failure(err, FileResult::cannot_open, listing_path);
    CompileRun run(source, argument, embedded_runtime(), listing);
    const CompileOutcome outcome = run.run();
    // The result is kept for later, so that compile errors are added to err before a failure of
    // the listing file.
    const bool listing_written = listing.close();
    // With warnings on, the compile errors are passed into the report and not appended separately,
    // which would show them twice.
    err += options.warn ? lint::warning_report(source, argument, lint::read_source_facts(source),
                                               options.disabled_warnings, outcome.err)
                        : outcome.err;
    if (!listing_written) return report_file_failure(err, FileResult::cannot_write, listing_path);
    // A failed compile returns before the hex file is written, but its listing remains.
    if (outcome.status != 0) return 1;
    const FileResult hex = write_hex_file(hex_path, outcome.image, target::load_address);
    if (hex != FileResult::written) return report_file_failure(err, hex, hex_path);
    // Success is announced only once the hex file has been written.
    out += outcome.out;
    return 0;
}

}  // namespace tobz
