# cmake -DINPUT=<binary> -DOUTPUT=<file.cpp> -DNAME=<array> -DSIZE=<bytes> -P embed.cmake
# Writes the binary as a constant byte array declared in console/roms/roms.h.
file(SIZE ${INPUT} actual)
if(NOT actual EQUAL SIZE)
    message(FATAL_ERROR "${INPUT} is ${actual} bytes; it must be exactly ${SIZE}")
endif()
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
     "// Generated from ${INPUT} at build time.\n"
     "#include \"console/roms/roms.h\"\n\n"
     "const uint8_t ${NAME}[${SIZE}] = {\n    ${bytes}\n};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
