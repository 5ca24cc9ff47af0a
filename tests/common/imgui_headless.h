// Dear ImGui without a renderer: a context, and frames drawn in one window
// that covers the display, answering the text they drew.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace testdir {

// Dear ImGui's recoverable errors fail the running test: in the program the
// player would see its error box.
inline void imgui_error_fails(ImGuiContext*, void*, const char* message) {
  ADD_FAILURE() << "Dear ImGui error: " << message;
}

// A context with no settings or log file and a display of the given size;
// its recoverable errors fail the test.
inline ImGuiContext* imgui_context(float width, float height) {
  ImGuiContext* ctx = ImGui::CreateContext();
  ctx->ErrorCallback = imgui_error_fails;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  return ctx;
}

template <typename F>
std::string imgui_frame(F&& draw, float width, float height, float dt = 1.0f / 60.0f) {
  ImGui::GetIO().DeltaTime = dt;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("t", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::LogToBuffer();
  draw();
  std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
  ImGui::LogFinish();
  ImGui::End();
  ImGui::Render();
  return text;
}

// The window named part, else the first whose name holds it (a child is named "parent/child_XXXXXXXX",
// a popup by its title), or null.
inline ImGuiWindow* find_window(const char* part) {
  if (ImGuiWindow* exact = ImGui::FindWindowByName(part)) return exact;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(w->Name, part)) return w;
  return nullptr;
}

// One step of an item's id path: a text (a scope or the item's own label)
// or a number (an integer scope).
struct IdStep {
  const char* text;
  int number;
  IdStep(const char* t) : text(t), number(0) {}
  IdStep(int n) : text(nullptr), number(n) {}
};

// The id of an item drawn in the window whose name holds part, under the
// scopes that lead to it, outermost first, the item's label last; 0 when no
// such window was drawn.
inline ImGuiID item_id(const char* window, std::initializer_list<IdStep> path) {
  ImGuiWindow* w = find_window(window);
  if (!w) return 0;
  ImGuiID id = w->ID;
  for (const IdStep& s : path) id = s.text ? ImHashStr(s.text, 0, id) : ImHashData(&s.number, sizeof s.number, id);
  return id;
}

// Presses an item as a click would and draws the two frames that act on
// it. Code activation ignores the disabled state: tell disabled items by
// hover_item.
template <typename F>
void press_item(F&& frame, ImGuiID id) {
  ImGui::ActivateItemByID(id);
  frame();
  frame();
}

// Moves the mouse over the window's area, in steps small enough for a check
// box by default, until the item is hovered (also a disabled one); answers
// the text of a further frame drawn there, or "" when the item was never
// under the mouse, and sets *disabled to whether the item was disabled. The
// mouse then leaves.
template <typename F>
std::string hover_item(F&& frame, const char* window, ImGuiID id, bool* disabled = nullptr, float step_x = 12,
                       float step_y = 6) {
  ImGuiWindow* w = find_window(window);
  if (!w || !id) return "";
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiIO& io = ImGui::GetIO();
  std::string text;
  for (float y = w->Pos.y + 2; y < w->Pos.y + w->Size.y && text.empty(); y += step_y)
    for (float x = w->Pos.x + 2; x < w->Pos.x + w->Size.x; x += step_x) {
      io.AddMousePosEvent(x, y);
      frame();
      if (g.HoveredId != id) continue;
      text = frame();
      if (disabled) *disabled = g.HoveredIdIsDisabled;
      break;
    }
  io.AddMousePosEvent(-1, -1);
  frame();
  return text;
}

}  // namespace testdir
