// A blank, formatted PlayStation memory-card image (131,072 bytes).
#pragma once

// 0 when the whole image was written, -1 otherwise. An existing non-empty
// file is a card that may hold saves: it is replaced only when
// replace_existing is set. The image reaches the path through a temporary
// file and a rename, so a failed write never leaves a cut card.
int zazoviru_memcard_format_file(const char* path, bool replace_existing = false);
