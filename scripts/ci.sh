#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quillmere and runs every test:
# once in a normal build, once more with AddressSanitizer and
# UndefinedBehaviorSanitizer over the libraries and their tests.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh

jobs=$(nproc)

# Files unchanged since an earlier run on this machine come from ccache's
# cache. The precompiled headers and a fresh clone's new file times must not
# defeat it; paths are hashed relative to the checkout.
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

run_tests() {
    # The programs talk over the D-Bus session bus: give the tests one of their own.
    dbus-run-session -- ctest --test-dir "$1" --output-on-failure --parallel "$jobs" --timeout 300
}

cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Release "${cache[@]}"
cmake --build build/ci --parallel "$jobs"
run_tests build/ci

cmake -S . -B build/ci-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug "${cache[@]}" \
    -DQUILLMERE_SANITIZE=ON -DQUILLMERE_LIBRARIES_ONLY=ON
cmake --build build/ci-sanitize --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp" \
    run_tests build/ci-sanitize
