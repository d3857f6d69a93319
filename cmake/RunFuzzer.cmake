# Runs a fuzz target for the test suite, in one of two ways:
#  - REPLAY: every input of the seed corpus once (-runs=0);
#  - otherwise: fuzzes a scratch copy of the seed corpus for SECONDS, so the repo's seeds
#    never change. A fixed seed makes a run repeatable: the same tree fuzzes the same
#    inputs, so a red run is a fault to fix, not a roll of the dice. Longer runs by hand
#    pass their own -seed.
# libFuzzer may end the process without running exit handlers, so what a target makes in
# the temporary folder would stay there: it gets a temporary folder of its own, under
# WORK, emptied before and removed after.
set(temporary "${WORK}/tmp")
file(REMOVE_RECURSE "${temporary}")
file(MAKE_DIRECTORY "${temporary}")
set(ENV{TMPDIR} "${temporary}")
if(REPLAY)
  execute_process(COMMAND "${FUZZER}" -runs=0 "${SEEDS}" RESULT_VARIABLE result)
else()
  set(scratch "${WORK}/corpus")
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  file(GLOB seeds "${SEEDS}/*")
  file(COPY ${seeds} DESTINATION "${scratch}")
  execute_process(COMMAND "${FUZZER}" -seed=1 -max_total_time=${SECONDS} -timeout=10
                          -rss_limit_mb=2048 -print_final_stats=1 "${scratch}"
                  RESULT_VARIABLE result)
endif()
file(REMOVE_RECURSE "${temporary}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed with ${result}")
endif()
