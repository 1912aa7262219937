#!/bin/sh
# Lists every name clash a unity build can meet: compiles each library and
# test executable as one batch (syntax only) in build-unity-check/ and prints
# the errors. A clean run means any batch size builds. Run it after adding
# source files; see the unity notes in CMakeLists.txt for the mends.
set -e
cd "$(dirname "$0")/.."
dir=build-unity-check
if [ ! -f $dir/CMakeCache.txt ]; then
    cmake -S . -B $dir -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMR_UNITY_BUILD=ON \
        -DOMR_UNITY_BATCH_SIZE=0 -DOMR_WERROR=OFF -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
    # Only the compiler's checks: no objects, so nothing links.
    cmake -B $dir -DCMAKE_CXX_FLAGS=-fsyntax-only >/dev/null
fi
objects=$(ninja -C $dir -t targets all | sed -n 's|^\([^:]*Unity/unity_[0-9]*_cxx\.cxx\.o\):.*|\1|p')
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2
if CCACHE_DISABLE=1 ninja -C $dir -k 0 -j "$jobs" $objects >$dir/unity-check.log 2>&1; then
    echo "unity check: no clashes"
else
    grep -E ': error: ' $dir/unity-check.log | sed "s|^$(pwd)/||" | sort -u
    echo "unity check: clashes found (full log: $dir/unity-check.log)"
    exit 1
fi
