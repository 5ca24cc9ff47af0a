// The sibling consoles' memory-card writer is not built here: formatting
// reports failure, so no card is ever claimed to exist. (The light-gun store
// is the bind layer's.)
#include "launcher/launcher_device_options.h"

int zazoviru_memcard_format_file(const char*) { return -1; }
