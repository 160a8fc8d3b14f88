# CMake generated Testfile for 
# Source directory: /work/main/Src
# Build directory: /work/main/build/windows/Src
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
