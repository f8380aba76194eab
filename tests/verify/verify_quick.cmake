# Runs `tavora verify --quick` in a fresh folder and checks its exit status and its report.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${TAVORA} verify --quick WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
# Every check passes: the solver's own (closed form, energy balance) and the default mesh's
# accuracy against the slice reference.
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tavora verify --quick ended with status ${status}")
endif()
foreach(file Output/verify.md Output/verify/stefan-profiles.png Output/verify/slice-surface.png
        Output/verify/boundary/High01.DAT)
  if(NOT EXISTS ${DIR}/${file})
    message(FATAL_ERROR "tavora verify --quick left no ${file}")
  endif()
endforeach()
file(READ ${DIR}/Output/verify.md report)
if(report MATCHES "\\| (Stefan|Energy)[^\n]*\\*\\*FAIL" OR report MATCHES "could not run")
  message(FATAL_ERROR "a check of the solver itself fails")
endif()
if(NOT report MATCHES "all checks pass" OR report MATCHES "FAIL")
  message(FATAL_ERROR "status 0, but the report does not say that every check passes")
endif()
execute_process(COMMAND ${TAVORA} verify --no-such-option WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE usage OUTPUT_QUIET ERROR_QUIET)
if(NOT usage EQUAL 2)
  message(FATAL_ERROR "bad usage ended with status ${usage}, not 2")
endif()
