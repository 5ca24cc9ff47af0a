// The one place where Dear ImGui version differences live. The launcher is
// written for the 1.92 series; older spellings map here.
#pragma once

#include <imgui.h>

#define KAVOSET_IMGUI_AT_LEAST(num) (IMGUI_VERSION_NUM >= (num))
