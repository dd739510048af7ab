# cmake -DFILE=<binary> -DSIZE=<bytes> -P check_size.cmake: fails unless FILE has SIZE bytes
# (any size when SIZE is 0); a wrong image is removed so the next build assembles it again.
file(SIZE ${FILE} actual)
if(NOT SIZE EQUAL 0 AND NOT actual EQUAL SIZE)
    file(REMOVE ${FILE})
    message(FATAL_ERROR "${FILE} is ${actual} bytes; it must be exactly ${SIZE}")
endif()
