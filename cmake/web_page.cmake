# The web page: the program built as a module that the page instantiates once
# per run (tapemill.js, the WebAssembly embedded), then one HTML file with the
# module, the page's script and styles and the terminal's script and styles
# inlined, so that it works opened from disk and offline.
set(TAPEMILL_WEB_MODULES "${PROJECT_SOURCE_DIR}/web/node_modules" CACHE PATH
    "Where npm ci installed the page's packages")
set_target_properties(tapemill PROPERTIES SUFFIX ".js")
target_link_options(tapemill PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createTapemill -sENVIRONMENT=web
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sASYNCIFY=1 -sSINGLE_FILE=1
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=[callMain,FS]")

set(TAPEMILL_XTERM "${TAPEMILL_WEB_MODULES}/@xterm/xterm")
set(TAPEMILL_PAGE_INPUTS
  ${PROJECT_SOURCE_DIR}/web/page.html ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/page.css
  ${TAPEMILL_XTERM}/lib/xterm.js ${TAPEMILL_XTERM}/css/xterm.css ${TAPEMILL_XTERM}/LICENSE)
find_program(TAPEMILL_NODE NAMES node nodejs REQUIRED)
add_custom_command(
  OUTPUT tapemill.html
  COMMAND ${TAPEMILL_NODE} ${PROJECT_SOURCE_DIR}/web/assemble_page.js
          ${PROJECT_SOURCE_DIR}/web/page.html ${CMAKE_CURRENT_BINARY_DIR}/tapemill.html
          tapemill.js=$<TARGET_FILE:tapemill>
          page.js=${PROJECT_SOURCE_DIR}/web/page.js
          page.css=${PROJECT_SOURCE_DIR}/web/page.css
          xterm.js=${TAPEMILL_XTERM}/lib/xterm.js
          xterm.css=${TAPEMILL_XTERM}/css/xterm.css
          xterm.LICENSE=${TAPEMILL_XTERM}/LICENSE
  DEPENDS tapemill ${PROJECT_SOURCE_DIR}/web/assemble_page.js ${TAPEMILL_PAGE_INPUTS}
  VERBATIM)
add_custom_target(web_page ALL DEPENDS tapemill.html)
