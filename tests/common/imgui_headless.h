// Dear ImGui without a renderer: a context, and frames drawn in one window
// that covers the display, answering the text they drew.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace testdir {

// A context with no settings or log file and a display of the given size.
inline ImGuiContext* imgui_context(float width, float height) {
  ImGuiContext* ctx = ImGui::CreateContext();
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

}  // namespace testdir
