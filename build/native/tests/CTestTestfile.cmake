# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build/native/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[test_lifecycle]=] "/work/main/build/native/bin/test_lifecycle")
set_tests_properties([=[test_lifecycle]=] PROPERTIES  TIMEOUT "600" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;45;add_test;/work/main/tests/CMakeLists.txt;52;vq_add_suite;/work/main/tests/CMakeLists.txt;0;")
