// Our reading of the format against FFmpeg's: every movie of the suites' table decoded by
// FFmpeg and by smkdump --ffmpeg, and both compared byte for byte with the pictures and the
// palettes the movie was made from (ring frame included, interlace and double flags ignored,
// as FFmpeg gives them).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Movies.h"
#include "MovieFile.h"

using namespace smktest;

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A folder of this process's own for the runs' error text, made once and removed at exit.
struct PrivateDir {
    std::string path = TempPath("smackdec_XXXXXX");
    PrivateDir()
    {
        if (!mkdtemp(path.data())) {
            fprintf(stderr, "cannot make a folder from %s\n", path.c_str());
            exit(2);
        }
    }
    ~PrivateDir() { rmdir(path.c_str()); }
};

// Runs a program with exactly these arguments, no shell between; its exit status, standard
// error in *pText.
int Run(const std::vector<std::string>& args, std::string* pText)
{
    static PrivateDir tDir;
    const std::string errPath = tDir.path + "/stderr.txt";
    std::vector<char*> argv;
    for (const std::string& str : args)
        argv.push_back(const_cast<char*>(str.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t tActions;
    posix_spawn_file_actions_init(&tActions);
    posix_spawn_file_actions_addopen(&tActions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&tActions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid;
    int nStatus = -1;
    if (posix_spawn(&pid, argv[0], &tActions, nullptr, argv.data(), environ) == 0)
        while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
        }
    posix_spawn_file_actions_destroy(&tActions);
    if (pText)
        *pText = ReadFileText(errPath);
    remove(errPath.c_str());
    return nStatus != -1 && WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::vector<uint8_t> Ffmpeg(const std::string& in, std::string* pError)
{
    std::string out = in + ".ffmpeg.raw";
    int n = Run({VQ_FFMPEG, "-nostdin", "-v", "error", "-y", "-i", in, "-map", "0:v", "-f",
                 "rawvideo", "-pix_fmt", "pal8", out},
                pError);
    std::vector<uint8_t> ab = n == 0 ? ReadAll(out) : std::vector<uint8_t>{};
    remove(out.c_str());
    return ab;
}

std::vector<uint8_t> SmkDump(const std::string& in, bool bFfmpeg, int* pnStatus, std::string* pError)
{
    std::string out = in + ".smkdump.raw";
    std::vector<std::string> args = {VQ_SMKDUMP};
    if (bFfmpeg)
        args.push_back("--ffmpeg");
    args.insert(args.end(), {in, out});
    *pnStatus = Run(args, pError);
    std::vector<uint8_t> ab = ReadAll(out);
    remove(out.c_str());
    return ab;
}

// FFmpeg's layout: each picture, then 256 x (blue, green, red, 0xFF).
std::vector<uint8_t> Expected(const MoviePlan& m, const Encoded& enc)
{
    std::vector<uint8_t> ab;
    for (size_t f = 0; f < m.aFrames.size(); f++) {
        ab.insert(ab.end(), m.aFrames[f].abPixels.begin(), m.aFrames[f].abPixels.end());
        for (int i = 0; i < 256; i++)
            ab.insert(ab.end(), {enc.aPalettes[f][3 * i + 2], enc.aPalettes[f][3 * i + 1],
                                 enc.aPalettes[f][3 * i], 0xFF});
    }
    return ab;
}

// Where two dumps first differ, as frame and byte.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t cbFrame)
{
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i])
            return "frame " + std::to_string(i / cbFrame) + " byte " + std::to_string(i % cbFrame);
    return "none";
}

// FFmpeg and smkdump --ffmpeg both give back the pictures and palettes m was made from.
void ExpectBothGiveThePictures(const MoviePlan& m, const char* pszName)
{
    Encoded enc = Encode(m);
    MovieFile file(enc.abFile, pszName);
    const size_t cbFrame = size_t(m.nWidth) * m.nHeight + 1024;
    std::vector<uint8_t> abWant = Expected(m, enc);

    std::string error;
    std::vector<uint8_t> abFfmpeg = Ffmpeg(file.path, &error);
    EXPECT_TRUE(abFfmpeg == abWant) << "FFmpeg differs from the pictures at "
                                    << FirstDifference(abFfmpeg, abWant, cbFrame) << "\n" << error;
    int nStatus;
    std::vector<uint8_t> abOurs = SmkDump(file.path, true, &nStatus, &error);
    EXPECT_EQ(nStatus, 0) << error;
    EXPECT_TRUE(abOurs == abWant) << "smkdump differs from the pictures at "
                                  << FirstDifference(abOurs, abWant, cbFrame);
}

}  // namespace

TEST(SmackFfmpeg, AgreesOnEveryFrameAndPalette)
{
    for (const MovieCase& c : MovieCases()) {
        SCOPED_TRACE(c.pszName);
        ExpectBothGiveThePictures(c.pfnMake(), c.pszName);
    }
}

// Movies whose version, size, flags, colours, kinds and palette changes follow from a seed,
// the last one 640 x 480.
TEST(SmackFfmpeg, AgreesOnRandomMovies)
{
    for (unsigned nSeed = 100; nSeed < 116; nSeed++) {
        SCOPED_TRACE(testing::Message() << "seed " << nSeed);
        std::mt19937 rng(nSeed);
        RandomOptions o;
        o.bSmk4 = rng() & 1;
        o.nWidth = 4 * (1 + rng() % 24);
        o.nHeight = 4 * (1 + rng() % 16);
        o.nFrames = 1 + int(rng() % 6);
        o.dwFlags = (o.nFrames > 1 ? rng() & 1 : 0) | (rng() & 6);
        o.bCache = rng() & 1;
        o.nColours = 1 + int(rng() % 256);
        o.nPaletteEvery = int(rng() % 4);
        o.bAudio = rng() & 1;
        if (nSeed == 115) {
            o.nWidth = 640;
            o.nHeight = 480;
            o.nFrames = 3;
        }
        ExpectBothGiveThePictures(RandomMovie(nSeed, o), "random");
    }
}

// Columns and rows past the last whole block are never written: both leave them 0.
TEST(SmackFfmpeg, AgreesOnSizesThatAreNotWholeBlocks)
{
    const std::vector<uint8_t> abGood =
        Encode(RandomMovie(40, {.bSmk4 = true, .nWidth = 36, .nHeight = 20})).abFile;
    for (auto [nWidth, nHeight] : {std::pair{34u, 20u}, {36u, 19u}, {35u, 17u}, {3u, 20u}}) {
        SCOPED_TRACE(testing::Message() << nWidth << " x " << nHeight);
        std::vector<uint8_t> ab = abGood;
        PutLe32(ab, 4, nWidth);
        PutLe32(ab, 8, nHeight);
        MovieFile file(ab, "odd");
        std::string error;
        std::vector<uint8_t> abFfmpeg = Ffmpeg(file.path, &error);
        ASSERT_FALSE(abFfmpeg.empty()) << error;
        int nStatus;
        std::vector<uint8_t> abOurs = SmkDump(file.path, true, &nStatus, &error);
        EXPECT_EQ(nStatus, 0) << error;
        EXPECT_TRUE(abOurs == abFfmpeg) << FirstDifference(abOurs, abFfmpeg, nWidth * nHeight + 1024);
    }
}

TEST(SmackFfmpeg, DumpShowsTheLibrarysViewWithoutTheOption)
{
    MoviePlan m = RandomMovie(41, {.nFrames = 3, .dwFlags = 1 | 4});  // a ring frame, rows doubled
    MovieFile file(Encode(m).abFile, "view");
    int nStatus;
    std::string error;
    std::vector<uint8_t> ab = SmkDump(file.path, false, &nStatus, &error);
    EXPECT_EQ(nStatus, 0) << error;
    // Two frames (the ring is not shown) of twice the stored height.
    ASSERT_EQ(ab.size(), 2 * (32 * 32 + 1024u));
    for (int y = 0; y < 32; y++)
        EXPECT_TRUE(std::equal(&ab[y * 32], &ab[y * 32] + 32, &m.aFrames[0].abPixels[(y / 2) * 32])) << "row " << y;
}

TEST(SmackFfmpeg, DumpRefusesWithOneLine)
{
    std::vector<uint8_t> abNotAMovie(200, 'x');
    MovieFile file(abNotAMovie, "junk");
    for (bool bFfmpeg : {false, true}) {
        int nStatus;
        std::string error;
        SmkDump(file.path, bFfmpeg, &nStatus, &error);
        EXPECT_NE(nStatus, 0);
        EXPECT_NE(error.find("no SMK2 or SMK4 signature"), std::string::npos) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    }
}
