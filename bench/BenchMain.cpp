// The main function of the Google Benchmark programs. The allocator keeps large freed buffers for
// reuse, as it does in the app, so that large buffers cost what they cost there: a benchmark then
// measures the code, not first touches of fresh pages that the app would not make.
#include <benchmark/benchmark.h>

#include "platform/core/Process.h"

int main(int argc, char** argv) {
    platform::keepLargeBuffersForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
