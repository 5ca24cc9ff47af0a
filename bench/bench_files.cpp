// Where the benchmarks find their files: the only unit that names the build
// and source folders.
#include "bench/bench_files.h"

std::string bench_guest_image(const char* name) { return std::string(KAVOSET_BENCH_GUEST_DIR) + "/" + name + ".sfc"; }

std::string bench_source_file(const char* relative) { return std::string(KAVOSET_SOURCE_DIR) + "/" + relative; }
