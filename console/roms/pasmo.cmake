# ombrel_assemble(<output.bin> <main.asm> <exact size> [DEPENDS more.asm ...])
# Assembles a raw Z80 binary with pasmo at build time, working in the source's folder so that
# its include lines resolve, and fails the build when the result is not exactly <exact size>
# bytes. A size of 0 accepts any size.
find_program(PASMO_EXECUTABLE pasmo REQUIRED)
set(OMBREL_PASMO_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_size.cmake)
set(OMBREL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed.cmake)

function(ombrel_assemble output source size)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    get_filename_component(source_dir ${source} DIRECTORY)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E remove -f ${output}
        COMMAND ${PASMO_EXECUTABLE} --bin ${source} ${output}
        COMMAND ${CMAKE_COMMAND} -DFILE=${output} -DSIZE=${size} -P ${OMBREL_PASMO_CHECK}
        WORKING_DIRECTORY ${source_dir}
        DEPENDS ${source} ${ARG_DEPENDS} ${OMBREL_PASMO_CHECK}
        COMMENT "Assembling ${source}"
        VERBATIM)
endfunction()
