// The video library stand-in's frames per second on a 640 x 480 movie, beside FFmpeg's own
// decoder on the same file (ffmpeg -benchmark ... -f null -, its rtime).
//
// SMK_BENCH_MOVIE=movie.smk measures that file; otherwise a 640 x 480 SMK4 movie of 60 frames
// is written here: a quarter of its blocks unchanged, the rest solid, mono, full, double and
// half blocks of 64 colours, a palette change every tenth frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Movies.h"
#include "SmackDecode.h"
#include "SmackInternal.h"

namespace {

// The same movie in two forms: abFile is what the library and the decoder read from memory, path
// is what the ffmpeg process opens. nChunks turns ffmpeg's loops into a frame count.
struct BenchMovie {
    std::vector<uint8_t> abFile;
    std::string path;
    uint32_t nChunks = 0;
};

// Built on the first call and kept until exit, so the decoders can go on reading abFile in place.
// A movie that does not open ends the program here, which is why the benchmarks do not check their
// own opens.
const BenchMovie& Movie()
{
    static const BenchMovie movie = [] {
        BenchMovie m;
        if (const char* psz = getenv("SMK_BENCH_MOVIE")) {
            m.path = psz;
            std::ifstream in(psz, std::ios::binary);
            m.abFile.assign(std::istreambuf_iterator<char>(in), {});
        } else {
            using namespace smktest;
            RandomOptions o;
            o.bSmk4 = true;
            o.nWidth = 640;
            o.nHeight = 480;
            o.nFrames = 60;
            o.nColours = 64;
            o.nPaletteEvery = 10;
            o.aeKinds = {Block::Void,  Block::Void,   Block::Solid, Block::Mono,
                         Block::Mono,  Block::Full,   Block::Double, Block::Half};
            m.abFile = Encode(RandomMovie(99, o)).abFile;
            // An empty TMPDIR counts as unset; otherwise the file would land in the root
            // directory.
            const char* pszDir = getenv("TMPDIR");
            m.path = std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/bench_smack_movie.smk";
            WriteFile(m.path, m.abFile);
        }
        // A trial open, to reject a bad file early and to read the frame count. The fields are
        // used before Close.
        smk::Movie t;
        if (const char* pszError = smk::OpenMemory(&t, m.abFile.data(), m.abFile.size())) {
            fprintf(stderr, "bench_smack: %s: %s\n", m.path.c_str(), pszError);
            exit(1);
        }
        m.nChunks = t.nChunks;
        fprintf(stderr, "movie %s: %u x %u, %u frames, %zu bytes\n", m.path.c_str(), t.nWidth,
                t.nHeight, t.nChunks, m.abFile.size());
        smk::Close(&t);
        return m;
    }();
    return movie;
}

// Opens the movie at its first frame and directs its output to abBuffer, one byte per pixel with
// the width as pitch. The caller closes the handle and must keep abBuffer alive and unresized
// until then.
Smack* OpenInto(std::vector<uint8_t>& abBuffer)
{
    const BenchMovie& m = Movie();
    Smack* h = SmackOpenMemory(m.abFile.data(), m.abFile.size());
    abBuffer.resize(size_t(h->Width) * h->Height);
    SmackToBuffer(h, 0, 0, h->Width, h->Height, abBuffer.data(), 0);
    return h;
}

// What the driver pays per frame: decode into its buffer, step (the next frame's chunk and palette).
void BM_Library(benchmark::State& state)
{
    std::vector<uint8_t> abBuffer;
    Smack* h = OpenInto(abBuffer);
    int64_t nFrames = 0;
    for (auto _ : state) {
        // At the end the movie is reopened with the clock stopped, so the figure holds decoding
        // and stepping but not opening.
        if (h->FrameNum == h->Frames) {
            state.PauseTiming();
            SmackClose(h);
            h = OpenInto(abBuffer);
            state.ResumeTiming();
        }
        SmackDoFrame(h);
        SmackNextFrame(h);
        // Nothing reads the pixels, so these two calls keep the compiler from treating the writes
        // to the buffer as dead.
        benchmark::DoNotOptimize(abBuffer.data());
        benchmark::ClobberMemory();
        nFrames++;
    }
    SmackClose(h);
    // kIsRate makes the library divide by the measured time: 1200 frames in 2 seconds show as 600.
    state.counters["fps"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Library);

// The decoder alone over every chunk, as FFmpeg decodes them.
void BM_Decoder(benchmark::State& state)
{
    const BenchMovie& m = Movie();
    smk::Movie t;
    smk::OpenMemory(&t, m.abFile.data(), m.abFile.size());
    int64_t nFrames = 0;
    for (auto _ : state) {
        // A non-zero result means that no chunk was loaded. The movie is then reopened and its
        // first chunk loaded, so that DecodeVideo below has one to work on in this iteration too.
        if (smk::LoadNextChunk(&t)) {
            state.PauseTiming();
            smk::Close(&t);
            smk::OpenMemory(&t, m.abFile.data(), m.abFile.size());
            smk::LoadNextChunk(&t);
            state.ResumeTiming();
        }
        smk::DecodeVideo(&t);
        benchmark::DoNotOptimize(t.pbFrame);
        benchmark::ClobberMemory();
        nFrames++;
    }
    smk::Close(&t);
    state.counters["fps"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decoder);

// FFmpeg decoding the same file 10 times over in one run, by its own clock.
void BM_Ffmpeg(benchmark::State& state)
{
    const BenchMovie& m = Movie();
    constexpr int kLoops = 10;
    int64_t nFrames = 0;
    double fSeconds = 0;
    for (auto _ : state) {
        // -stream_loop counts the repeats after the first pass, so 9 gives 10 passes. ffmpeg logs
        // to stderr, and popen reads stdout, hence the 2>&1.
        std::string command = "ffmpeg -nostdin -hide_banner -benchmark -threads 1 -stream_loop " +
                              std::to_string(kLoops - 1) + " -i '" + m.path +
                              "' -map 0:v -f null - 2>&1";
        FILE* p = popen(command.c_str(), "r");
        double fRtime = -1;
        char sz[512];
        // From "rtime=0.250s" atof takes 0.250 and stops at the s. With no such line fRtime stays
        // -1 and the run is reported as an error.
        while (p && fgets(sz, sizeof sz, p))
            if (const char* psz = strstr(sz, "rtime="))
                fRtime = atof(psz + 6);
        if (!p || pclose(p) != 0 || fRtime <= 0) {
            state.SkipWithError("ffmpeg did not run or gave no rtime");
            return;
        }
        state.SetIterationTime(fRtime);
        fSeconds += fRtime;
        // With 60 frames, one iteration adds 10 * 60 = 600; at 0.5 seconds each, three iterations
        // give 1800 / 1.5 = 1200 fps. The division is done here, so the counter is a plain one.
        nFrames += int64_t(kLoops) * m.nChunks;
    }
    state.counters["fps"] = benchmark::Counter(double(nFrames) / fSeconds);
}
BENCHMARK(BM_Ffmpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Prints the usual table and also keeps one fps figure per benchmark function for the summary in
// main.
class FpsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("fps");
            // With repetitions the single runs are stored first and their mean then replaces them;
            // median and deviation are passed over. The key is the bare function name, without
            // suffixes such as the iteration count.
            bool bFigure = r.run_type == Run::RT_Iteration || r.aggregate_name == "mean";
            if (bFigure && !r.error_occurred && it != r.counters.end())
                fps[r.run_name.function_name] = it->second.value;
        }
    }
    std::map<std::string, double> fps;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Makes the movie before any timing starts, so that encoding and writing it fall outside the
    // measurements.
    Movie();
    FpsReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // A benchmark that was filtered out or failed has no entry, and operator[] then yields 0; the
    // ratio is left out when FFmpeg's figure is 0.
    double fOurs = rep.fps["BM_Library"], fDecoder = rep.fps["BM_Decoder"], fFfmpeg = rep.fps["BM_Ffmpeg"];
    printf("\nframes per second: library %.0f, decoder alone %.0f, FFmpeg %.0f", fOurs, fDecoder, fFfmpeg);
    if (fFfmpeg > 0)
        printf(" (library %.2fx FFmpeg)", fOurs / fFfmpeg);
    printf("\n");
    benchmark::Shutdown();
    return 0;
}
