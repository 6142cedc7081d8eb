#!/usr/bin/env bash
# make test's phases, each timed, in configured build trees:
#   1. GCC build and every test             (BUILD)
#   2. AddressSanitizer + UBSan build and every test (SANITIZE_BUILD)
#   3. clang build of the whole tree and its unit tests (CLANG_BUILD)
#   4. the libFuzzer targets (clang), each over its seeds and for a few
#      seconds more (FUZZ_BUILD, FUZZ_TEST_SECONDS)
#   5. the browser game built with emscripten and its page tested in
#      headless chromium (WEB_BUILD), with the shipped files and tools of BUILD
# Each build counts as one result, passed when it finished without a
# warning; a tree whose build failed runs no tests. Every phase runs whatever the ones before gave,
# and the run ends with the time of each phase and one line that sums up
# all of them: "skorva: N passed, N failed". Exit status 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}" "${SANITIZE_BUILD:=build-sanitize}" "${CLANG_BUILD:=build-clang}" "${FUZZ_BUILD:=build-fuzz}"
: "${WEB_BUILD:=build-web}"
: "${JOBS:=$(nproc)}" "${FUZZ_TEST_SECONDS:=5}"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0
failed=0
builds_passed=0
builds_failed=0
results=()
failed_builds=()
timings=()

# Runs a phase's command, its output shown and kept in $logs/NAME.log.
timed() {
    local name=$1
    shift
    echo "== $name"
    local start=$SECONDS
    "$@" 2>&1 | tee "$logs/$name.log"
    local status=${PIPESTATUS[0]}
    timings+=("$name $((SECONDS - start)) s")
    return "$status"
}

# A build passes when it ends well and warns of nothing.
build_tree() {
    local name=$1 tree=$2
    shift 2
    timed "$name build" cmake --build "$tree" -j "$JOBS" "$@"
    local status=$?
    local warnings
    warnings=$(grep -c 'warning:' "$logs/$name build.log")
    if [ "$status" -ne 0 ]; then
        failed_builds+=("$name (failed, its tests not run)")
        builds_failed=$((builds_failed + 1))
        return 1
    fi
    if [ "$warnings" -ne 0 ]; then
        failed_builds+=("$name ($warnings warnings)")
        builds_failed=$((builds_failed + 1))
    else
        builds_passed=$((builds_passed + 1))
    fi
    return 0
}

# ctest with one line per failure and its summary; passing tests are not
# listed one by one.
run_ctest() {
    local name=$1 tree=$2
    shift 2
    (cd "$tree" && ctest --output-on-failure -j "$JOBS" "$@") |
        grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
    return "${PIPESTATUS[0]}"
}

count_ctest() {
    local name=$1 status=$2
    local summary total bad
    summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$logs/$name tests.log" | tail -1)
    if [ -n "$summary" ]; then
        bad=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
        total=$(echo "$summary" | sed -E 's/.* tests failed out of ([0-9]+).*/\1/')
    else
        bad=1 total=1  # ctest itself failed before it ran anything
    fi
    if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1 total=$((total + 1)); fi
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    results+=("$name tests: $((total - bad)) passed, $bad failed")
}

# Adds a runner's own closing line "PREFIX: N passed, N failed" from LOG to
# the totals; a log without that line counts as one failure.
count_summary_line() {
    local prefix=$1 log=$2 label=$3
    local line ok bad
    line=$(grep -E "^$prefix: [0-9]+ passed, [0-9]+ failed\$" "$logs/$log.log" | tail -1)
    if [ -n "$line" ]; then
        ok=$(echo "$line" | awk '{print $2}')
        bad=$(echo "$line" | awk '{print $4}')
    else
        ok=0 bad=1
    fi
    passed=$((passed + ok))
    failed=$((failed + bad))
    results+=("$label: $ok passed, $bad failed")
}

# 1. GCC.
if build_tree gcc "$BUILD"; then
    timed "gcc tests" run_ctest gcc "$BUILD"
    count_ctest gcc $?
fi

# 2. The sanitizers. Their reports go to files as well as failing the program
# that made them, so a report from a child process whose exit status no test
# looks at still fails the run. System libraries' own leaks are suppressed.
reports=$(cd "$SANITIZE_BUILD" && pwd)/sanitizer-reports
if build_tree sanitize "$SANITIZE_BUILD"; then
    rm -rf "$reports" && mkdir -p "$reports"
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:log_path=$reports/asan
    export LSAN_OPTIONS=suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan
    timed "sanitize tests" run_ctest sanitize "$SANITIZE_BUILD"
    count_ctest sanitize $?
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
    if [ -n "$(ls -A "$reports")" ]; then
        echo "Sanitizer reports in $reports:"
        cat "$reports"/*
        results+=("sanitize: reports in $reports")
        failed=$((failed + 1))
    fi
fi

# 3. clang, warnings on. Only the unit tests run here: they hold the
# arithmetic (bit-for-bit rides, exact filling, file formats) that a second
# compiler could change; the end-to-end tests drive the same programs through
# a window and already run in both GCC trees.
if build_tree clang "$CLANG_BUILD"; then
    timed "clang tests" run_ctest clang "$CLANG_BUILD" -L unit
    count_ctest clang $?
fi

# 4. Every fuzz target over its committed seeds and a few seconds of new
# inputs, a regression run rather than a campaign (make fuzz is that).
if build_tree fuzz "$FUZZ_BUILD" --target fuzz-targets; then
    timed "fuzz run" tests/fuzz/run-fuzzers.sh --regression "$FUZZ_BUILD" "$FUZZ_TEST_SECONDS" "$JOBS"
    count_summary_line fuzz "fuzz run" "fuzz targets"
fi

# 5. The browser game: the emscripten build counts as a build, the page tests
# as tests. They need the GCC tree's shipped files and skorva-ride.
if [ ! -e "$BUILD/assets/0.lev" ] || [ ! -x "$BUILD/bin/skorva-ride" ]; then
    failed_builds+=("web (no shipped files or skorva-ride in $BUILD, not built)")
    builds_failed=$((builds_failed + 1))
elif ! NODE_PATH=/usr/share/nodejs timed "web configure" \
        scripts/build-web.sh --configure-only "$WEB_BUILD" "$BUILD/assets"; then
    failed_builds+=("web (not configured: is emscripten installed?)")
    builds_failed=$((builds_failed + 1))
elif NODE_PATH=/usr/share/nodejs build_tree web "$WEB_BUILD"; then
    timed "web tests" /usr/bin/python3 tests/web/test_page.py --site "$WEB_BUILD/site" --bin "$BUILD/bin"
    count_summary_line web "web tests" "web page tests"
fi

passed=$((passed + builds_passed))
failed=$((failed + builds_failed))
builds="builds without warnings: $builds_passed passed, $builds_failed failed"
[ "$builds_failed" -eq 0 ] || builds+=" ($(IFS=';'; echo "${failed_builds[*]}" | sed 's/;/, /g'))"
results+=("$builds")
echo
echo "Time per phase: $(IFS=';'; echo "${timings[*]}" | sed 's/;/, /g')"
echo "$(IFS=';'; echo "${results[*]}" | sed 's/;/; /g')"
echo "skorva: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
