# Writes a C++ source that holds a text file as a character array:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedText.cmake
# gives `extern const char name[]` (NUL-terminated) and `extern const unsigned long nameSize`.
file(READ ${INPUT} _hex HEX)
string(LENGTH "${_hex}" _length)
math(EXPR _size "${_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
       _bytes "${_bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT} by EmbedText.cmake; do not edit.\n"
  "namespace cli {\n"
  "extern const char ${SYMBOL}[] = {\n  ${_bytes}0x00};\n"
  "extern const unsigned long ${SYMBOL}Size = ${_size};\n"
  "}  // namespace cli\n")
