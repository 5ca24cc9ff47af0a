# Shared by scripts/run, scripts/test and scripts/bench: bootstrap, configure, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export KAVOSET_DEPS="${KAVOSET_DEPS:-$HOME/.cache/kavoset-deps}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kavoset-ccache}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
JOBS="${KAVOSET_JOBS:-$(nproc)}"

kavoset_build() { # build-dir build-type [targets...]
  local dir=$1 type=$2; shift 2
  bash "$ROOT/scripts/bootstrap"
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKAVOSET_WERROR=$werror \
      ${KAVOSET_CMAKE_ARGS:-} >/dev/null
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "$@"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}
