#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quillmere and runs every test once,
# in one build with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer over everything: libraries, programs and tests.
#
# One build, not an optimised one and a sanitized one beside it: the
# sanitizers stop at the undefined behaviour that an optimised build would turn
# into a wrong result, at -O1 the optimiser still runs over every line, and the
# assertions stay on. A second, plain build only doubled the time.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase says how long it took, so a slow run shows where the time went.
started=$SECONDS
phase() {
    echo "== $1: $((SECONDS - started)) s"
    started=$SECONDS
}

./scripts/setup-debian.sh
phase "packages"

jobs=$(nproc)

# Files unchanged since an earlier run on this machine come from ccache's
# cache, whatever a fresh clone's file times; paths are hashed relative to the
# checkout.
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime

# Line tables only (-g1): enough for the sanitizers' stack traces, a fraction
# of the full debug information to write and link.
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DQUILLMERE_SANITIZE=ON
phase "configure"
cmake --build build/ci --parallel "$jobs"
phase "build ($jobs jobs)"

# The programs talk over the D-Bus session bus: give the tests one of their own.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
    dbus-run-session -- ctest --test-dir build/ci --output-on-failure --parallel "$jobs" --timeout 300
phase "tests"
