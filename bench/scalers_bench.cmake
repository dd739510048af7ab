# Frames per second of every scaler of the list on a console-sized frame, full redraw and
# unchanged frame.
add_executable(scalers_bench ${CMAKE_CURRENT_LIST_DIR}/scalers_bench.cpp)
target_link_libraries(scalers_bench PRIVATE scalers benchmark::benchmark)
