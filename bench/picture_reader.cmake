# The counter cartridge's picture read off an X screen (bench/picture_steps.sh).
find_package(X11 REQUIRED)
if(TARGET X11::Xtst)
  add_executable(picture_reader ${CMAKE_CURRENT_LIST_DIR}/picture_reader.cpp)
  target_link_libraries(picture_reader PRIVATE X11::X11 X11::Xtst)
endif()
