// A package's author line with the linked names as text links.
#include <string>

#include <SDL3/SDL.h>

#include "launcher/model/launcher_urls.h"
#include "launcher/mods/mod_views.h"
#include "launcher/widgets/view_text.h"

using namespace np_ui;

void draw_linkified_mod_author(const char* text, const RERIReriru::TrovikLauncherCModAuthorLink* links, int count,
                               const LauncherTheme& theme) {
  if (!text || !text[0]) return;
  coloured(theme, kMuted, tr("by: "));
  std::string all = text;
  for (const AuthorSegment& s : mod_author_segments(text, links, count)) {
    ImGui::SameLine(0, 0);
    std::string piece = all.substr(s.start, s.length);
    if (s.link < 0) {
      coloured(theme, kMuted, piece.c_str());
    } else {
      ImGui::PushID(s.link);
      ImGui::PushID(static_cast<int>(s.start));
      if (ImGui::TextLink(piece.c_str())) SDL_OpenURL(links[s.link].url);
      ImGui::PopID();
      ImGui::PopID();
    }
  }
}
