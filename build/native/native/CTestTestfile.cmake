# CMake generated Testfile for 
# Source directory: /work/main/native
# Build directory: /work/main/build/native/native
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
