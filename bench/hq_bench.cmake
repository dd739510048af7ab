# Frames per second of HQ2X, HQ3X and HQ4X on a console-like frame, full redraw and unchanged.
add_executable(hq_bench ${CMAKE_CURRENT_LIST_DIR}/hq_bench.cpp)
target_link_libraries(hq_bench PRIVATE scalers_hq benchmark::benchmark)
