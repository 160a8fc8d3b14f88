# CMake generated Testfile for 
# Source directory: /work/main/standins/Tuk
# Build directory: /work/main/build/native/standins/Tuk
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
