# Sourced by the build scripts. One compiler cache for every tree and clone;
# precompiled headers are cached too (the compiler checks their definitions
# and time macros itself, and a fresh checkout's file times do not matter).
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# lumo2_generator <build folder>: prints the CMake generator option for a new
# folder, Ninja when present: it starts a target's sources while the
# libraries they link are still being built. A folder made before keeps its
# generator.
lumo2_generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    echo "-GNinja"
  fi
}
