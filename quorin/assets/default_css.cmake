# Writes the default stylesheet: the Roboto faces and the quorin-logo class, with the font files
# and the logo carried inline as base64 data addresses, so the page needs no file of its own.
# Run as: cmake -DOUT=<file> -DBASE64=<base64 program> -DLOGO=<png>
#               -DFONT_300=<woff> -DFONT_400=<woff> -DFONT_500=<woff> -DFONT_700=<woff> -P default_css.cmake

foreach(var OUT BASE64 LOGO FONT_300 FONT_400 FONT_500 FONT_700)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "default_css.cmake: ${var} is not set")
  endif()
endforeach()

function(base64_of file outvar)
  execute_process(COMMAND "${BASE64}" -w 0 "${file}"
    OUTPUT_VARIABLE encoded RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "default_css.cmake: cannot encode ${file}: ${err}")
  endif()
  string(STRIP "${encoded}" encoded)
  set(${outvar} "${encoded}" PARENT_SCOPE)
endfunction()

set(css "/* Roboto by Christian Robertson (Apache License 2.0), from the fonts-roboto-fontface package. */\n")
foreach(weight 300 400 500 700)
  base64_of("${FONT_${weight}}" font)
  string(APPEND css "@font-face {\n"
    "  font-family: 'Roboto';\n"
    "  font-style: normal;\n"
    "  font-weight: ${weight};\n"
    "  src: url(data:application/font-woff;charset=utf-8;base64,${font}) format('woff');\n"
    "}\n")
endforeach()
base64_of("${LOGO}" logo)
string(APPEND css "html { font-family: 'Roboto' }\n"
  ".quorin-logo {\n"
  "  background-image: url(data:image/png;base64,${logo});\n"
  "  background-size: cover;\n"
  "}\n")

# Write through a temporary file so a failed run never leaves a half-written stylesheet behind.
file(WRITE "${OUT}.tmp" "${css}")
file(RENAME "${OUT}.tmp" "${OUT}")
