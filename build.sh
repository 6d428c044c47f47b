#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test
#                     (a normal build, a sanitizer build of everything, the
#                     GUI included, and a short run of each fuzz target;
#                     each tree tested after its build, one tree at a time;
#                     it ends with its wall time and CPU seconds)
#   ./build.sh fuzz [SECONDS]   run each fuzz target longer (default 600 s)
# MDN_JOBS=N uses N cores for building and testing (default: all of them).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev libgeographiclib-dev librtklib-dev tzdata locales fonts-dejavu-core xdg-utils dbus dbus-daemon clang
  libclang-rt-14-dev poppler-utils fonts-liberation2)
# The format check of the test command: the version the tree is formatted with.
PACKAGES+=(clang-format-14)
# Two mounts of one folder (bindfs, FUSE) stand for two machines of a share in the lock's tests.
PACKAGES+=(bindfs fuse3)
# A FAT image through FUSE shows every file under one owner, in the writer's tests.
PACKAGES+=(fusefat dosfstools)
# Folders shared through an access list, in the folder writer's and the lock's tests.
PACKAGES+=(acl)
# A share that caches its listings (sshfs from an sshd on the loopback), in the writer's tests.
PACKAGES+=(sshfs openssh-server)
# Grapheme boundaries of the text shown (the Unicode library Qt itself links).
PACKAGES+=(libicu-dev)
# The linker the build takes where it is installed: faster than the default.
PACKAGES+=(lld)
# The writer's name trace test attaches strace to itself to see every call that takes a name.
PACKAGES+=(strace)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# A locale with a decimal comma, for the tests that check the system keeps '.'.
ensure_test_locale() {
  locale -a 2>/dev/null | grep -ix 'de_DE.utf-\?8' >/dev/null && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

jobs=${MDN_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "MDN_JOBS must be a number of cores, not '$jobs'" >&2
  exit 2
fi
# Let ccache share results between clones of the project; on a miss it reads
# the headers from the compiler's dependency file instead of running the
# preprocessor once more. Objects compiled with a precompiled header are
# found again by the header's sources, not by its definitions' bytes.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros

# The options of the normal build in "build": the same for run and test, so
# that either reuses what the other built.
NORMAL_OPTIONS=(-DMDN_WERROR=ON)

configure() {  # configure DIR [cmake options]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

build() {  # build DIR [cmake options]: every target, the tests included
  configure "$@" || return
  cmake --build "$1" -j "$jobs"
}

build_fuzzers() {  # the libFuzzer targets, a clang build of the core alone
  configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DMDN_BUILD_FUZZERS=ON || return
  # The fuzz programs and what they link: the tree's tools and the
  # prediction library are built and checked in the other trees.
  local targets
  targets=$(cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[a-z]*\): .*/\1/p') || return
  [ -n "$targets" ] || { echo "build-fuzz lists no fuzz targets" >&2; return 1; }
  # shellcheck disable=SC2086  # one target a word
  cmake --build build-fuzz -j "$jobs" --target $targets
}

# The format check runs beside the first build: its output is kept in a
# file and printed whole once it has ended.
failed=()
format_log=
format_pid=
finish_format_check() {  # its status
  local status=0
  wait "$format_pid" || status=$?
  echo "==== The format check"
  cat "$format_log"
  rm -f "$format_log"
  return $status
}

# The wall time and the CPU seconds of the command so far (every job it
# waited for): the CPU figure compares between machines, the wall time only
# on one machine with the same load.
report_time() {
  local user sys usage
  # times in this shell (a subshell would count its own children alone).
  usage=$(mktemp)
  times >"$usage"
  { read -r _ _; read -r user sys; } <"$usage"
  rm -f "$usage"
  awk -v wall="$SECONDS" -v user="$user" -v sys="$sys" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'function s(t, m) {
      m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t
    }
    BEGIN { printf "==== %d:%02d wall, %.0f CPU-seconds (user %.0f, system %.0f) on %d cores, load average %s at the end\n",
      wall / 60, wall % 60, s(user) + s(sys), s(user), s(sys), '"$(nproc)"', load }'
}

case "${1:-}" in
  run)
    install_missing
    # What the program needs: itself (with the example navigation data the
    # setup wizard offers) and the prediction library; the test suites are
    # built by "test".
    configure build "${NORMAL_OPTIONS[@]}"
    cmake --build build -j "$jobs" --target mdn navorix
    exec ./build/app/mdn "${@:2}"
    ;;
  test)
    install_missing
    ensure_test_locale
    # One tree at a time, each tree's tests after its build: a tree's tests
    # beside the next build took twice their time alone (forks, flushes),
    # more than the cores they left idle. Every step runs even when one
    # before it failed, and any failure fails the command at the end.
    format_log=$(mktemp)
    tools/format.sh >"$format_log" 2>&1 &
    format_pid=$!
    if build build "${NORMAL_OPTIONS[@]}"; then
      echo "==== The normal tree's tests"
      ctest --test-dir build -j "$jobs" --output-on-failure || failed+=("The normal tree's tests")
    else
      failed+=("The normal build")
    fi
    format_status=0
    finish_format_check || format_status=$?
    # The sanitizer tree with clang: its instrumented objects compile in
    # about 0.6 of GCC's time, and the program is checked by a second
    # compiler's warnings.
    if build build-asan -DCMAKE_CXX_COMPILER=clang++ -DMDN_WERROR=ON -DMDN_SANITIZE=ON -DMDN_BUILD_GUI=ON \
      -DMDN_BUILD_BENCHMARKS=OFF; then
      echo "==== The sanitizer tree's tests"
      # Leaks of Qt's and fontconfig's own one-time set-up are suppressed by name.
      env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" QT_QPA_PLATFORM=offscreen \
        ctest --test-dir build-asan -j "$jobs" --output-on-failure || failed+=("The sanitizer tree's tests")
    else
      failed+=("The sanitizer build")
    fi
    if build_fuzzers; then
      echo "==== The fuzz tree's tests"
      ctest --test-dir build-fuzz -j "$jobs" --output-on-failure || failed+=("The fuzz tree's tests")
    else
      failed+=("The fuzz build")
    fi
    report_time
    if [ $format_status -eq 1 ]; then
      echo "Files are not formatted: run tools/format.sh fix" >&2
    elif [ $format_status -ne 0 ]; then
      echo "The format check could not run (its message is above)" >&2
    fi
    if [ ${#failed[@]} -ne 0 ]; then
      (IFS=';' && echo "Failed: ${failed[*]}" | sed 's/;/; /g') >&2
      exit 1
    fi
    ;;
  fuzz)
    # Each fuzz target for SECONDS (default 600), its corpus kept in build-fuzz.
    install_missing
    build_fuzzers
    for target in build-fuzz/tests/fuzz/fuzz_*; do
      [ -x "$target" ] || continue
      "$target" "build-fuzz/tests/fuzz/corpus-${target##*fuzz_}" -max_total_time="${2:-600}" -timeout=60
    done
    ;;
  *)
    echo "usage: $0 run|test|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
