# Writes a C++ file that defines an unsigned char array with the bytes of IN (empty when IN
# is empty or names no file), plus its size.
set(bytes "")
set(size 0)
if(IN AND EXISTS "${IN}")
    file(READ "${IN}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
endif()
file(WRITE "${OUT}.tmp"
"#include <cstddef>\n"
"extern const unsigned char ${SYMBOL}[];\n"
"extern const std::size_t ${SYMBOL}_size;\n"
"alignas(4) const unsigned char ${SYMBOL}[] = {${bytes} 0};\n"
"const std::size_t ${SYMBOL}_size = ${size};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
