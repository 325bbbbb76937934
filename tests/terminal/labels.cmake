# Read by ctest after the tests discovered in terminal_test: each runs the
# program in tmux against the wall clock.
foreach(test IN LISTS terminal_test_TESTS)
  set_tests_properties("${test}" PROPERTIES LABELS "terminal;realtime")
endforeach()
