// The sibling consoles' light-gun store and memory-card writer are not built
// here: storing does nothing and formatting reports failure, so no card is
// ever claimed to exist.
#include "launcher/launcher_device_options.h"

void launcher_binds_set_zapper(bool, bool) {}

int zazoviru_memcard_format_file(const char*) { return -1; }
