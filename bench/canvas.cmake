# The canvas benchmark measures SDL's own software blitter alongside ours.
target_link_libraries(bench_${name} PRIVATE PkgConfig::SDL2)
