# Z80 core speed in emulated MHz: a mixed instruction stream (the exerciser) and a tight loop.
add_executable(z80_bench ${CMAKE_CURRENT_SOURCE_DIR}/z80_bench.cpp)
target_link_libraries(z80_bench PRIVATE z80 benchmark::benchmark)
target_compile_definitions(z80_bench PRIVATE OMBREL_TESTDATA_DIR="${OMBREL_TESTDATA_DIR}")
