# Whole frames per second of the console machine: picture and 735 samples per frame.
add_executable(machine_bench ${CMAKE_CURRENT_LIST_DIR}/machine_bench.cpp)
target_link_libraries(machine_bench PRIVATE console benchmark::benchmark)
target_compile_definitions(machine_bench PRIVATE OMBREL_TESTDATA_DIR="${OMBREL_TESTDATA_DIR}")
