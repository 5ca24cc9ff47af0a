// The one chat widget of the server chat and the room chat: the table's lines
// (ignored senders hidden), scrolled to new lines, and the input line.
#include <cstring>

#include "launcher/online/np_common.h"
#include "launcher/widgets/emoji_display.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/online/np_actions.h"
#include "launcher/widgets/view_text.h"
#include "launcher/online/np_widgets.h"

using namespace np_ui;

int np_chat_send(LauncherModel* m, const ChatPanelIo& io, char* input, const char* failure_text) {
  size_t n = std::strlen(input);
  while (n && input[n - 1] == ' ') input[--n] = 0;
  const char* text = input;
  while (*text == ' ') ++text;
  if (!*text) return 0;
  char restored[kEmojiRestoreBytes];
  emoji_restore(text, restored);
  if (!io.send || io.send(io.user_data, restored) != 0) {
    lm_copy_text(m->netplay_status, sizeof m->netplay_status, failure_text);
    return -1;
  }
  input[0] = 0;
  return 1;
}

void draw_chat_panel(LauncherModel* m, const LauncherTheme& theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* failure_text,
                     char* input, int* serial, bool* focus) {
  ImGui::PushID(id);
  coloured(theme, kAccent, title);
  ImGui::Spacing();
  int count = io.count ? io.count(io.user_data) : 0;
  float h = ImGui::GetContentRegionAvail().y - (10 + ImGui::GetFrameHeight());
  if (h < 80) h = 80;
  int last_serial = 0;
  if (ImGui::BeginChild("##chat_log", ImVec2(0, h), ImGuiChildFlags_Borders)) {
    ImGui::PushTextWrapPos(0.0f);
    if (count <= 0) {
      coloured(theme, kMuted, empty_text);
    } else {
      for (int i = 0; i < count; ++i) {
        NetplayChatMessage line = {};
        if (!io.get || !io.get(io.user_data, i, &line)) continue;
        np_terminate(&line);
        last_serial = line.serial;
        char text[640];
        emoji_display(line.text, text, sizeof text);
        if (line.is_system) {
          coloured(theme, kMuted, text);
          continue;
        }
        if (!line.is_self && np_moderation_level_of(line.sender_account_id) != 0) continue;
        char sender[128];
        emoji_display(line.sender_name[0] ? line.sender_name : "?", sender, sizeof sender);
        ImGui::PushID(i);
        coloured(theme, line.is_self ? kSuccess : kHeading, sender);
        if (!line.is_self) np_player_menu(m, theme, line.sender_account_id, line.sender_name, line.message_id);
        ImGui::SameLine(0, 6);
        ImGui::TextUnformatted(text);
        ImGui::PopID();
      }
    }
    ImGui::PopTextWrapPos();
    if (last_serial != *serial) {
      ImGui::SetScrollHereY(1.0f);
      *serial = last_serial;
    }
  }
  ImGui::EndChild();
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 72 - 8);
  if (*focus) {
    ImGui::SetKeyboardFocusHere();
    *focus = false;
  }
  bool enter = ImGui::InputTextWithHint("##chat_edit", hint, input, 256,
                                        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                                        emoji_input_callback);
  ImGui::SameLine(0, 8);
  bool send = ImGui::Button(tr("Send"), ImVec2(72, 0));
  if (enter) *focus = true;
  if (enter || send) np_chat_send(m, io, input, failure_text);
  ImGui::PopID();
}
