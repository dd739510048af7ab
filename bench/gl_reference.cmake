# The bare Qt/OpenGL reference of the desktop program's drawing (bench/desktop_cpu.sh).
find_package(Qt6 REQUIRED COMPONENTS Gui)
find_package(OpenGL REQUIRED)
add_executable(gl_reference ${CMAKE_CURRENT_LIST_DIR}/gl_reference.cpp)
target_link_libraries(gl_reference PRIVATE Qt6::Gui OpenGL::GL)
