# Makes the pictures of the README with dosrun --screenshot. Run by the
# screenshots target:
#   cmake -DDOSRUN=<dosrun> -DDOS_DIR=<folder of the .EXE files> -DOUTPUT_DIR=<docs/images> -P screenshots.cmake

# screenshot(<file> <expected exit code> <dosrun arguments>...)
function(screenshot file expected)
  execute_process(
    COMMAND ${DOSRUN} --cpu 8086 --screenshot ${OUTPUT_DIR}/${file} ${ARGN}
    RESULT_VARIABLE result
    OUTPUT_QUIET
    ERROR_VARIABLE errors)
  if(NOT result EQUAL expected)
    message(FATAL_ERROR "dosrun ${ARGN} exited ${result}, not ${expected}:\n${errors}")
  endif()
  message(STATUS "Made ${OUTPUT_DIR}/${file}")
endfunction()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
screenshot(tinct-red-vga.png 0 --machine vga ${DOS_DIR}/TINCT.EXE RED)
screenshot(tinct-green-hercules.png 0 --machine hercules ${DOS_DIR}/TINCT.EXE GREEN)
# VESTRA shows help page 1 and waits for a key. With none to come the run ends
# there (exit 105), and the picture is that screen.
screenshot(vestra-help-vga.png 105 --machine vga ${DOS_DIR}/VESTRA.EXE /?)
