# Writes OUT, a C++ unit that defines BoardPageTemplate(), BoardPageScript() and BoardPageStyle()
# as the bytes of board.html, board.js and board.css in DIR, so that the server's one program
# carries its page wherever it is installed. Run by the build: cmake -DDIR=... -DOUT=... -P.
set(units "")
foreach(pair "BoardPageTemplate;board.html" "BoardPageScript;board.js" "BoardPageStyle;board.css")
  list(GET pair 0 function)
  list(GET pair 1 name)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND units
    "std::string_view ${function}() {\n"
    "  static constexpr char kBytes[${size} + 1] = {\n    ${bytes}'\\0'};\n"
    "  return {kBytes, ${size}};\n}\n\n")
endforeach()
file(WRITE "${OUT}.new"
  "// Made by src/board/site/embed.cmake from the page's files in src/board/site/.\n"
  "#include \"board/board_page.h\"\n\n${units}")
# Rewritten only when it changes, so that an unchanged page builds nothing again.
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
