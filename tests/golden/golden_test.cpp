// SPDX-License-Identifier: GPL-2.0-or-later
// Each golden program compiled in-process and compared with its expected listing, HEX file,
// standard output, standard error and exit status; a missing partner means "must be empty"
// (status: 0). Every program that compiles is also assembled and linked by sdasz80/sdldz80, whose
// image must equal tobz's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/compile_driver.h"
#include "fileio/intel_hex.h"
#include "fileio/whole_file.h"

namespace tobz {
namespace {

namespace fs = std::filesystem;

const fs::path golden_dir = TOBZ_GOLDEN_DIR;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

std::string partner(const std::string& name, const char* extension) {
    const fs::path path = golden_dir / (name + extension);
    return fs::exists(path) ? tobz::fileio::whole_file_text(path) : std::string();
}

int expected_status(const std::string& name) {
    const std::string text = partner(name, ".status");
    return text.empty() ? 0 : std::atoi(text.c_str());
}

std::vector<std::string> golden_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(golden_dir)) {
        if (entry.path().extension() == ".bas") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> compiling_names() {
    std::vector<std::string> names;
    for (const std::string& name : golden_names()) {
        if (expected_status(name) == 0) names.push_back(name);
    }
    return names;
}

CompileOutcome compile_golden(const std::string& name) {
    return compile_text(tobz::fileio::whole_file_text(golden_dir / (name + ".bas")), name + ".bas");
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(),
        [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

// "" when equal, else the first line that differs, so a stale golden reads in one glance.
std::string first_difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    std::istringstream got(actual), want(expected);
    std::string got_line, want_line;
    for (int line = 1;; ++line) {
        const bool more_got = static_cast<bool>(std::getline(got, got_line));
        const bool more_want = static_cast<bool>(std::getline(want, want_line));
        if (!more_got && !more_want) return "differs only in its last newline";
        if (more_got != more_want || got_line != want_line) {
            return "first difference at line " + std::to_string(line) +
                   "\n  compiled: " + (more_got ? got_line : "<end>") +
                   "\n  expected: " + (more_want ? want_line : "<end>") +
                   "\n(if the change is intended: make golden, then review git diff tests/golden)";
        }
    }
}

// The CommonModule's block of the listing (its "; Common module" line and the .db lines after it)
// is the same in every listing, so it is kept once, in common_module.block, and each golden
// listing holds this one line in its place. regenerate.sh cuts the block by the same rule.
constexpr std::string_view common_head = "\t; Common module\n";
constexpr std::string_view common_marker = "\t; Common module: common_module.block\n";

struct SplitListing {
    std::string around;  // the listing with the marker line in place of the block
    std::string block;   // empty when the listing has none
};

SplitListing split_common_block(const std::string& listing) {
    const std::size_t start = listing.find(common_head);
    if (start == std::string::npos || (start > 0 && listing[start - 1] != '\n'))
        return {listing, ""};
    std::size_t end = start + common_head.size();
    while (listing.compare(end, 5, "\t.db ") == 0) {
        const std::size_t newline = listing.find('\n', end);
        end = newline == std::string::npos ? listing.size() : newline + 1;
    }
    return {listing.substr(0, start) + std::string(common_marker) + listing.substr(end),
            listing.substr(start, end - start)};
}

// The whole block byte for byte, once for every golden listing.
TEST(GoldenCommonModule, ListingBlockMatchesItsGolden) {
    const SplitListing listing = split_common_block(compile_text("", "empty.bas").listing);
    ASSERT_FALSE(listing.block.empty());
    EXPECT_EQ(first_difference(listing.block,
                               tobz::fileio::whole_file_text(golden_dir / "common_module.block")),
              "")
        << "common_module.block";
}

class Golden : public testing::TestWithParam<std::string> {};

// Every byte of the listing around the CommonModule block, the other outputs whole.
TEST_P(Golden, OutputsMatchTheirPartners) {
    const std::string& name = GetParam();
    const CompileOutcome outcome = compile_golden(name);
    EXPECT_EQ(outcome.status, expected_status(name));
    EXPECT_EQ(outcome.out, partner(name, ".out"));
    EXPECT_EQ(outcome.err, partner(name, ".err"));
    EXPECT_EQ(first_difference(split_common_block(outcome.listing).around, partner(name, ".asm")),
              "")
        << name << ".asm";
    const std::string hex =
        outcome.status == 0 ? fileio::format_hex_records(outcome.image, 0x0100) : "";
    EXPECT_EQ(first_difference(hex, partner(name, ".ihx")), "") << name << ".ihx";
}

INSTANTIATE_TEST_SUITE_P(Programs, Golden, testing::ValuesIn(golden_names()), test_name);

// That assembler encodes ld (#datap),hl with the three-byte 22 form; tobz's four-byte ED 63 form
// is written out as data with the same symbol, so both images must agree byte for byte.
std::string with_datap_store_as_data(const std::string& listing, int& stores) {
    const std::string store = "\tld (#datap),hl\n";
    const std::string data = "\t.db 0xed,0x63\n\t.dw datap\n";
    std::string text;
    std::size_t at = 0;
    for (std::size_t found; (found = listing.find(store, at)) != std::string::npos;
         at = found + store.size()) {
        text += listing.substr(at, found - at) + data;
        ++stores;
    }
    return text + listing.substr(at);
}

class AssemblerCrossCheck : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        work = fs::temp_directory_path() /
               ("tobz-golden-" + std::to_string(getpid()) + "-" + GetParam());
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }
    int run(const std::string& command) const {
        return std::system(
            ("cd '" + work.string() + "' && " + command + " >tool.log 2>&1").c_str());
    }
    fs::path work;
};

TEST_P(AssemblerCrossCheck, ListingAssemblesToTheSameImage) {
    const CompileOutcome outcome = compile_golden(GetParam());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    int stores = 0;
    write_file(work / "prog.asm", with_datap_store_as_data(outcome.listing, stores));
    ASSERT_EQ(run(std::string(TOBZ_SDASZ80) + " -g -o prog.rel prog.asm"), 0)
        << tobz::fileio::whole_file_text(work / "tool.log");
    // The linker rejects a definition nothing refers to.
    const std::string datap = stores > 0 ? " -g datap=0x010c" : "";
    ASSERT_EQ(
        run(std::string(TOBZ_SDLDZ80) + " -n -i prog.ihx -b _CODE=0x0100" + datap + " prog.rel"), 0)
        << tobz::fileio::whole_file_text(work / "tool.log");
    fileio::InputError why;
    const auto read = fileio::hex_bytes(tobz::fileio::whole_file_text(work / "prog.ihx"), &why);
    ASSERT_TRUE(read) << why.message;
    const auto& assembled = *read;
    std::map<std::uint32_t, std::uint8_t> compiled;
    for (std::size_t i = 0; i < outcome.image.size(); ++i)
        compiled[0x0100 + static_cast<std::uint32_t>(i)] = outcome.image[i];
    ASSERT_EQ(assembled.size(), compiled.size());
    for (const auto& [address, byte] : compiled) {
        const auto found = assembled.find(address);
        ASSERT_NE(found, assembled.end()) << std::hex << address;
        ASSERT_EQ(found->second, byte) << "at 0x" << std::hex << address;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, AssemblerCrossCheck, testing::ValuesIn(compiling_names()),
                         test_name);

}  // namespace
}  // namespace tobz
