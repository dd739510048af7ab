# Frames per second of every scaler of the list on a console-sized frame, full redraw and
# unchanged frame.
add_executable(scalers_bench ${CMAKE_CURRENT_LIST_DIR}/scalers_bench.cpp)
target_link_libraries(scalers_bench PRIVATE scalers benchmark::benchmark)

# Each scaler's time over Plain's at the same size, on full redraws of real game frames.
add_executable(scalers_ratio ${CMAKE_CURRENT_LIST_DIR}/scalers_ratio.cpp
               ${CMAKE_SOURCE_DIR}/tests/scalers/game_frames.cpp)
target_link_libraries(scalers_ratio PRIVATE scalers console)
target_include_directories(scalers_ratio PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(scalers_ratio PRIVATE OMBREL_TESTDATA_DIR="${OMBREL_TESTDATA_DIR}")
