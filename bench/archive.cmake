# bench_archive compares the archive decoder with zlib and LZ4.
pkg_check_modules(BENCH_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(BENCH_LZ4 REQUIRED IMPORTED_TARGET liblz4)
target_link_libraries(bench_${name} PRIVATE PkgConfig::BENCH_ZLIB PkgConfig::BENCH_LZ4)
