# Read by ctest after the tests discovered in faults_realtime_test. The
# interruptions spend their time, up to three minutes, waiting for the show
# to reach a scene, with little work for the processor, and they check no
# timing: the label "long" lets ./run-tests run them all at once beside its
# sanitizer build. (A list of labels does not pass through
# gtest_discover_tests' PROPERTIES, hence this file.)
foreach(test IN LISTS faults_realtime_test_TESTS)
  if(test MATCHES "^Faults/Interrupted\\.")
    set_tests_properties("${test}" PROPERTIES LABELS "realtime;long")
  endif()
endforeach()
