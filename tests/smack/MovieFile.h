#pragma once

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "HostSide.h"
#include "SmkWriter.h"

// A temporary movie file, removed when the test is done with it. Names carry a per-process
// token: other suites share the temporary folder.
struct MovieFile {
    std::string path;
    explicit MovieFile(const std::vector<uint8_t>& abFile, const char* pszName = "movie")
    {
        static const unsigned nToken = std::random_device{}();
        path = TempPath(("smackdec_" + std::to_string(nToken) + "_" + pszName + ".smk").c_str());
        if (!smktest::WriteFile(path, abFile)) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            exit(2);
        }
    }
    ~MovieFile() { remove(path.c_str()); }
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;
};
