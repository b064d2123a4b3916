#!/bin/bash
# tobz-test's reports read by the tools that CI systems use: the JUnit XML by python3-junitparser,
# the TAP by prove, the merged LCOV by genhtml.
#   ci_reports_test.sh TOBZ_TEST FIXTURES WORK PYTHON3 PROVE GENHTML
set -euo pipefail
runner=$1 fixtures=$2 work=$3 python=$4 prove=$5 genhtml=$6
fail() {
  echo "ci_reports_test: $*" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work"
cp -r "$fixtures" "$work/programs"
cd "$work"

status=0
"$runner" --tap --junit report.xml --coverage all.info --limit 2000000 programs >report.tap ||
  status=$?
[[ $status == 1 ]] || fail "exit status $status, expected 1"

# Two failures (an assertion, a picture) and three errors (a compile error, a crash, a hang).
"$python" - report.xml <<'PY' || fail "the JUnit XML is not what junitparser should read"
import sys
from junitparser import JUnitXml, Failure, Error
xml = JUnitXml.fromfile(sys.argv[1])
suites = list(xml)
assert len(suites) == 1, suites
suite = suites[0]
assert (suite.tests, suite.failures, suite.errors) == (7, 2, 3), (suite.tests, suite.failures, suite.errors)
expected = {
    "broken": (Error, "compile", "does not compile"),
    "crashes": (Error, "fault", "HALT at 0x069A"),
    "fails": (Failure, "assertion", "expected A=6, found A=5"),
    "hangs": (Error, "limit", "T-state limit reached"),
    "passes": (None, None, None),
    "pictured": (None, None, None),
    "wrong_screen": (Failure, "screen", "the display differs from"),
}
seen = set()
for case in suite:
    name = case.name.rsplit("/", 1)[-1][:-4]
    seen.add(name)
    kind, type_, message = expected[name]
    if kind is None:
        assert case.is_passed, name
        continue
    assert len(case.result) == 1 and isinstance(case.result[0], kind), (name, case.result)
    assert case.result[0].type == type_, (name, case.result[0].type)
    assert case.result[0].message.startswith(message), (name, case.result[0].message)
assert seen == set(expected), seen
PY

# prove reads the plan and the lines: 5 of 7 failed.
prove_out=$("$prove" --exec cat report.tap 2>&1) && fail "prove passed a failing run: $prove_out"
grep -q "Failed 5/7 subtests" <<<"$prove_out" || fail "prove said: $prove_out"
"$runner" --tap programs/passes.bas programs/pictured.bas >passing.tap
prove_out=$("$prove" --exec cat passing.tap 2>&1) || fail "prove failed a passing run: $prove_out"
grep -q "Result: PASS" <<<"$prove_out" || fail "prove said: $prove_out"

# genhtml reads the merged trace: 10 of the 11 lines with code ran (passes.bas skips one).
html_out=$("$genhtml" --output-directory html all.info 2>&1) || fail "genhtml failed: $html_out"
grep -q "lines\.*: 90.9% (10 of 11 lines)" <<<"$html_out" || fail "genhtml said: $html_out"
[[ -f html/index.html ]] || fail "genhtml wrote no index.html"
echo "ci_reports_test: JUnit XML, TAP and LCOV read back"
