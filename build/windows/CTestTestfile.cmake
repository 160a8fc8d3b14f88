# CMake generated Testfile for 
# Source directory: /work/main
# Build directory: /work/main/build/windows
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("standins/Tuk")
subdirs("Src")
subdirs("tests")
