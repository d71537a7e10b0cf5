# Writes ICU's data package DAT as the C++ source OUT, under the name SYMBOL that ICU
# looks for its built-in data by.
file(READ ${DAT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// ICU's data for the engine, made from ${DAT}.\n"
                  "extern \"C\" const struct\n{\n    double align;\n    unsigned char bytes[${size}];\n}"
                  " ${SYMBOL} = {0.0, {${bytes}}};\n")
