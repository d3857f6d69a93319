# Fuzzes a scratch copy of a seed corpus for a bounded time, so the repo's seeds never change.
# A fixed seed makes a run repeatable: the same tree fuzzes the same inputs, so a red run is
# a fault to fix, not a roll of the dice. Longer runs by hand pass their own -seed.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(GLOB seeds "${SEEDS}/*")
file(COPY ${seeds} DESTINATION "${SCRATCH}")
execute_process(COMMAND "${FUZZER}" -seed=1 -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
                        -print_final_stats=1 "${SCRATCH}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed with ${result}")
endif()
