// SPDX-License-Identifier: GPL-2.0-or-later
#include "runner/reports.h"

#include <cstdio>

namespace tobz::runner {

namespace {

// Turns finished ProgramResults into report text: lines for a person, TAP, or a JUnit XML
// document. Nothing is printed here; each public function returns a string and the caller decides
// where it goes. The line forms take one result at a time, so they can be shown while other
// programs still run, whereas the closing line and the XML need the whole set for their totals.
// The two escaping helpers serve one format each and are not interchangeable.
std::size_t count(std::span<const ProgramResult> results, Outcome outcome) {
    std::size_t n = 0;
    for (const auto& r : results) n += r.outcome == outcome;
    return n;
}

std::string headline(const ProgramResult& r) {
    return r.outcome == Outcome::passed ? r.path : r.path + ": " + r.summary;
}

// A TAP description ends at an unescaped #, which would start a directive.
std::string tap_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '#' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Works byte by byte, so the bytes of a multi-byte UTF-8 character, all 0x80 or above, pass
// through unchanged. With both quotes and angle brackets replaced, the result fits an attribute
// value as well as element text.
std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // XML 1.0 allows no other control characters.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') out += c;
        }
    }
    return out;
}

// Three decimals, as the time attributes need: 1.23456 becomes "1.235", and a run of 0.0004 s
// shows as "0.000".
std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

// Each line ends in a newline, the last one too; no lines give an empty string and so an empty
// element body.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace

std::string result_lines(const ProgramResult& r) {
    std::string text = (r.outcome == Outcome::passed ? "PASS  " : "FAIL  ") + headline(r) + "\n";
    for (const auto& line : r.details) text += "      " + line + "\n";
    return text;
}

std::string closing_line(std::span<const ProgramResult> results) {
    const std::size_t passed = count(results, Outcome::passed);
    // Everything that did not pass is counted by subtraction, which puts failed and error
    // together; junit_xml counts the two apart.
    return std::to_string(passed) + " passed, " + std::to_string(results.size() - passed) +
           " failed\n";
}

std::string tap_header(std::size_t programs) {
    return "TAP version 13\n1.." + std::to_string(programs) + "\n";
}

// The number counts from 1, to agree with the plan "1..N" of tap_header.
std::string tap_lines(const ProgramResult& r, std::size_t number) {
    std::string text = (r.outcome == Outcome::passed ? "ok " : "not ok ") + std::to_string(number) +
                       " - " + tap_escaped(headline(r)) + "\n";
    for (const auto& line : r.details) text += "# " + line + "\n";
    return text;
}

std::string junit_xml(std::span<const ProgramResult> results) {
    double total = 0;
    // The sum of the programs' own times. With several jobs it can exceed the time the whole run
    // took: two parallel tests of 3 s give 6.
    for (const auto& r : results) total += r.seconds;
    const std::string counts = "tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                               std::to_string(count(results, Outcome::failed)) + "\" errors=\"" +
                               std::to_string(count(results, Outcome::error)) + "\"";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites " + counts +
                      " time=\"" + seconds(total) + "\">\n  <testsuite name=\"tobz-test\" " +
                      counts + " skipped=\"0\" time=\"" + seconds(total) + "\">\n";
    for (const auto& r : results) {
        xml += "    <testcase name=\"" + xml_escaped(r.path) +
               "\" classname=\"tobz-test\" file=\"" + xml_escaped(r.path) + "\" time=\"" +
               seconds(r.seconds) + "\"";
        if (r.outcome == Outcome::passed) {
            xml += "/>\n";
            continue;
        }
        const char* element = r.outcome == Outcome::failed ? "failure" : "error";
        xml += ">\n      <" + std::string(element) + " message=\"" + xml_escaped(r.summary) +
               "\" type=\"" + xml_escaped(r.kind) + "\">" + xml_escaped(joined(r.details)) + "</" +
               element + ">\n    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace tobz::runner
