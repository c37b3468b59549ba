// The benchmark program's start: the library's own, with a note before the
// library's help on which benchmarks may share a run.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

namespace bench_main {

// Prints the note when the arguments ask for help, then passes the same arguments to Google
// Benchmark, which parses them and runs the benchmarks registered in the linked files. An argument
// the library does not know ends the program with status 1 before any benchmark runs.
const char kNote[] =
    "qv_bench: the game's and the port's benchmarks in one program.\n"
    "\n"
    "Benchmarks of several files in one run share the process's game state. These\n"
    "set up what they use each time they run and put back what they changed, so\n"
    "they may run together, in any order (--benchmark_enable_random_interleaving):\n"
    "  the audio frame and the music (BM_Audio*, BM_Track2*, BM_Sfx*), the empty\n"
    "  tick (BM_EmptyTick*, BM_TickGate*), the characters (BM_Twenty*, BM_Sixty*,\n"
    "  the shot scene: BM_ShotTest*, BM_Stain*, BM_PlayerShot*), the snapshots and\n"
    "  the rollback (BM_Gs*, BM_Rollback*) and the frame path (BM_FrameSynchronous,\n"
    "  BM_FrameRenderThread*).\n"
    "The others keep state made once per process (a loaded cartridge's tables, a\n"
    "stage file, a scene built on first use; the model benchmarks' load empties the\n"
    "bank their tick's instances live in): run each file's benchmarks alone and\n"
    "without interleaving (a filter of their names), as their figures assume.\n"
    "Figures to compare come from one run: the paired benchmarks report 'ratio'\n"
    "(ours / the reference timed in alternation beside it).\n"
    "\n";

// Only reads argv, so the library still finds the help flag and prints its own text after the
// note. The match is on the whole argument.
bool asksForHelp(int argc, char **argv) {
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    return false;
}

} // namespace bench_main

int main(int argc, char **argv) {
    // Has to come before Initialize, which prints the library's help and exits the process on
    // --help.
    if (bench_main::asksForHelp(argc, argv)) fputs(bench_main::kNote, stdout);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv and lowered argc, so whatever remains
    // after the program name is unrecognized.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
