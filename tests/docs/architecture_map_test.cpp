// SPDX-License-Identifier: GPL-2.0-or-later
// docs/architecture.md is the map of the tree: every file git tracks (but the pages and programs
// for users) is named there, by its path or by a pattern, and every path it names exists.
// The rule for what counts as named is written in the map itself ("Every file is on this map").
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source_dir = TOBZ_SOURCE_DIR;

// What the map need not name: the pages and programs for users, and the repository's own files.
const std::vector<std::string> user_folders = {"docs/", "examples/"};
const std::vector<std::string> repository_files = {"README.md", "LICENSE", ".gitignore"};

bool needs_a_name(const std::string& path) {
    for (const std::string& folder : user_folders) {
        if (path.rfind(folder, 0) == 0) return false;
    }
    for (const std::string& file : repository_files) {
        if (path == file) return false;
    }
    return true;
}

// Every file git tracks, or nothing when the tree is no git checkout (a release archive).
std::vector<std::string> tracked_files() {
    std::vector<std::string> files;
    const std::string command = "git -C '" + source_dir.string() + "' ls-files 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return files;
    std::string line;
    for (int ch; (ch = std::fgetc(pipe)) != EOF;) {
        if (ch != '\n') {
            line += static_cast<char>(ch);
            continue;
        }
        files.push_back(line);
        line.clear();
    }
    ::pclose(pipe);
    return files;
}

std::string read_map() {
    std::ifstream file(source_dir / "docs" / "architecture.md", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every `code span` of the text.
std::vector<std::string> code_spans(const std::string& text) {
    std::vector<std::string> spans;
    for (std::size_t at = text.find('`'); at != std::string::npos;) {
        const std::size_t end = text.find('`', at + 1);
        if (end == std::string::npos) break;
        spans.push_back(text.substr(at + 1, end - at - 1));
        at = text.find('`', end + 1);
    }
    return spans;
}

bool is_pattern(const std::string& span) {
    return span.find_first_of("<*{") != std::string::npos ||
           std::regex_search(span, std::regex(R"(\.\w+/\.\w+$)"));
}

// A span as a regular expression over paths: <word> is one or more characters of a file name, *
// any number of them, {a,b} either, and name.h/.cpp both name.h and name.cpp.
std::regex pattern_regex(std::string span) {
    std::smatch both;
    if (std::regex_match(span, both, std::regex(R"((.*)\.(\w+)/\.(\w+))")))
        span = both[1].str() + ".{" + both[2].str() + "," + both[3].str() + "}";
    std::string re;
    for (std::size_t i = 0; i < span.size(); ++i) {
        const char ch = span[i];
        if (ch == '<') {
            i = span.find('>', i);
            if (i == std::string::npos) return std::regex("(?!)");
            re += "[^/]+";
        } else if (ch == '*') {
            re += "[^/]*";
        } else if (ch == '{') {
            re += "(";
        } else if (ch == '}') {
            re += ")";
        } else if (ch == ',') {
            re += "|";
        } else if (std::string_view(".^$|()[]+?\\").find(ch) != std::string_view::npos) {
            re += std::string("\\") + ch;
        } else {
            re += ch;
        }
    }
    return std::regex(re);
}

bool named(const std::string& file, const std::vector<std::string>& spans,
           const std::vector<std::regex>& patterns) {
    for (const std::string& span : spans) {
        if (span == file) return true;
    }
    for (const std::regex& pattern : patterns) {
        if (std::regex_match(file, pattern)) return true;
    }
    return false;
}

// The folders at the top of the tree that hold tracked files.
std::vector<std::string> top_folders(const std::vector<std::string>& files) {
    std::vector<std::string> folders;
    for (const std::string& file : files) {
        const std::size_t slash = file.find('/');
        if (slash == std::string::npos) continue;
        const std::string folder = file.substr(0, slash + 1);
        if (folders.empty() || folders.back() != folder) folders.push_back(folder);
    }
    return folders;
}

TEST(ArchitectureMap, NamesEveryTrackedFile) {
    const std::vector<std::string> files = tracked_files();
    if (files.empty()) GTEST_SKIP() << "not a git checkout";
    const std::vector<std::string> spans = code_spans(read_map());
    std::vector<std::regex> patterns;
    for (const std::string& span : spans) {
        if (is_pattern(span)) patterns.push_back(pattern_regex(span));
    }
    std::string missing;
    for (const std::string& file : files) {
        if (needs_a_name(file) && !named(file, spans, patterns)) missing += "  " + file + "\n";
    }
    EXPECT_EQ(missing, "") << "docs/architecture.md names none of these files (add each with its "
                              "concern, or a pattern that covers a group of data files):\n";
}

TEST(ArchitectureMap, EveryPathItNamesInTheTreeExists) {
    const std::vector<std::string> files = tracked_files();
    if (files.empty()) GTEST_SKIP() << "not a git checkout";
    const std::vector<std::string> folders = top_folders(files);
    std::string stale;
    for (const std::string& span : code_spans(read_map())) {
        if (is_pattern(span) || span.find(' ') != std::string::npos) continue;
        bool in_tree = false;
        for (const std::string& folder : folders) in_tree = in_tree || span.rfind(folder, 0) == 0;
        if (in_tree && !fs::exists(source_dir / span)) stale += "  " + span + "\n";
    }
    EXPECT_EQ(stale, "") << "docs/architecture.md names paths that are not in the tree:\n";
}

}  // namespace
