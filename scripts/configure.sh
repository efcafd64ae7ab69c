# Sourced by scripts/run and scripts/test: configures the build directory $1 (further
# arguments go to CMake).
configure_build() {
  local dir=$1
  shift
  local launcher=()
  # ECS_CCACHE=1 shares compiled objects between several checkouts of one machine.
  if [ "${ECS_CCACHE:-0}" = 1 ] && command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  # A build directory made before a header existed does not moc it (the folders' sources are
  # globbed); forgetting the scan stamps makes moc look at every header again, which is cheap.
  find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
}
