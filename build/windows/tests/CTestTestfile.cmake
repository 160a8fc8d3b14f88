# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build/windows/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[test_lifecycle]=] "wine" "/work/main/build/windows/bin/test_lifecycle.exe")
set_tests_properties([=[test_lifecycle]=] PROPERTIES  TIMEOUT "600" _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;45;add_test;/work/main/tests/CMakeLists.txt;52;vq_add_suite;/work/main/tests/CMakeLists.txt;0;")
add_test([=[binary_interface]=] "/usr/bin/cmake" "-E" "env" "python3" "/work/main/tests/check_abi.py" "/usr/bin/i686-w64-mingw32-objdump" "/work/main/build/windows/bin/VqGdi.dll" "/work/main/tests/abi_expected.txt")
set_tests_properties([=[binary_interface]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;72;add_test;/work/main/tests/CMakeLists.txt;0;")
subdirs("../googletest")
