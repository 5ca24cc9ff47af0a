#include "host/app/play_gate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "mods/mod_runtime_host.h"
#include "base/hex_text.h"
#include "base/player_files.h"
#include "base/rom_image.h"
#include "base/utf8_cut.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/saves/save_slots.h"
#include "services/overlay/osd.h"
#include "snes/machine/rom_loader.h"

bool host_play_read_image(const char* path, bool interpret, HostPlayImage* out, char* why, size_t size) {
  *out = HostPlayImage{};
  std::string reason;
  size_t n = 0;
  char* bytes = ReadPlayerFile(path, kRomImageMaxBytes, &n, &reason);
  if (!bytes) {
    std::snprintf(why, size, "%s", reason.c_str());
    return false;
  }
  if (n < (size_t)kRomImageMinBytes) {
    std::snprintf(why, size, "the file holds %zu bytes, too few for a cartridge header and vectors (at least %d)", n,
                  kRomImageMinBytes);
    std::free(bytes);
    return false;
  }
  RomLoadPlan load;
  if (!snes_plan_rom(reinterpret_cast<const uint8_t*>(bytes), (int)n, &load)) {
    std::snprintf(why, size, "%s", snes_rom_load_error());
    std::free(bytes);
    return false;
  }
  uint8_t digest[32];
  host_image_sha256(reinterpret_cast<const uint8_t*>(bytes), n, digest);
  out->bytes = bytes;
  out->size = n;
  out->plan = host_image_plan(g_rom_identity_ok != 0, digest, g_rom_sha256, interpret);
  out->sram_bytes = load.sramSize;
  return true;
}

// The image at path as the saves rule sees it and the folder of its saves,
// its saves in two folders gathered first, as the play's start would (the
// row then shows, clears and imports what that play loads). No path: the
// collection's image, whose folder is known only where no other image's
// record stands in saves/ (or, with a digest in the build, by that digest).
// False when there is no such folder.
static bool saves_folder_of(const char* path, RtlSaveImage* who, std::string* folder, uint32_t* sram_bytes,
                            std::string* planned = nullptr) {
  *who = RtlSaveImage{};
  *sram_bytes = 0;
  std::string root = rtl_saves_planned_folder(false, "");
  if (planned) *planned = root;
  if (!path || !path[0]) {
    who->collection = true;
    who->exact = g_rom_identity_ok != 0;
    if (who->exact) {
      char hex[65];
      hex_encode(g_rom_sha256, 32, hex);
      who->sha256_hex = hex;
      rtl_save_folders_gather(root, *who);
      root = rtl_save_folder_for(root, *who);
    } else if (rtl_save_folder_owner(root, nullptr) != RtlSaveOwner::kNone &&
               rtl_save_folder_owner(root, nullptr) != RtlSaveOwner::kCollection) {
      return false;
    }
    *folder = root;
    return true;
  }
  HostPlayImage image;
  char why[640];
  if (!host_play_read_image(path, false, &image, why, sizeof why)) return false;
  // The collection's image, as start-up would find it.
  if (image.plan.check_decides)
    image.plan.collection = host_image_holds_program(reinterpret_cast<const uint8_t*>(image.bytes), image.size);
  std::free(image.bytes);
  *who = host_image_save_identity(image.plan);
  *sram_bytes = image.sram_bytes;
  rtl_save_folders_gather(image.plan.saves_folder, *who);
  *folder = rtl_save_folder_for(image.plan.saves_folder, *who);
  if (planned) *planned = image.plan.saves_folder;
  return true;
}

// The battery-RAM file the image writes, and the file its next start reads
// (RtlSramLoadsFrom; empty when none).
static bool saves_of(const char* path, RtlSaveImage* who, std::string* file, uint32_t* sram_bytes,
                     std::string* loads_from) {
  std::string folder;
  if (!saves_folder_of(path, who, &folder, sram_bytes)) return false;
  *file = RtlSramPathIn(folder, *sram_bytes);
  const GameInfo* gi = g_game ? g_game->game_info : nullptr;
  *loads_from = RtlSramLoadsFrom(folder, *sram_bytes, gi ? gi->id : nullptr);
  return true;
}

int32_t host_play_sram_file(const char* path, char* out, uint32_t size, uint32_t* sram_bytes) {
  RtlSaveImage who;
  std::string file, loads_from;
  uint32_t bytes = 0;
  if (!out || !size || !saves_of(path, &who, &file, &bytes, &loads_from)) return 0;
  // The row shows what the next play loads: save.srm, else its .bak, else
  // the old per-title file the start copies in.
  const std::string& shown = loads_from.empty() ? file : loads_from;
  if (shown.size() + 1 > size) return 0;
  std::memcpy(out, shown.c_str(), shown.size() + 1);
  if (sram_bytes) *sram_bytes = bytes;
  return 1;
}

int32_t host_play_sram_note(const char* path, char* out, uint32_t size) {
  RtlSaveImage who;
  std::string folder, planned;
  uint32_t bytes = 0;
  if (!out || !size) return 0;
  out[0] = 0;
  if (!saves_folder_of(path, &who, &folder, &bytes, &planned)) return 0;
  std::snprintf(out, size, "%s", rtl_save_folder_notice(planned, who).c_str());
  return out[0] != 0;
}

int32_t host_play_sram_import(const char* path, const char* from) {
  RtlSaveImage who;
  std::string file, loads_from, why;
  uint32_t bytes = 0;
  if (!saves_of(path, &who, &file, &bytes, &loads_from)) return 0;
  if (RtlImportSram(file, &who, bytes, from, &why)) return 1;
  std::fprintf(stderr, "[saves] cannot import %s as %s: %s\n", from ? from : "", file.c_str(), why.c_str());
  return 0;
}

int32_t host_play_sram_clear(const char* path) {
  RtlSaveImage who;
  std::string file, loads_from, why;
  uint32_t bytes = 0;
  if (!saves_of(path, &who, &file, &bytes, &loads_from)) return 0;
  if (RtlClearSram(file, &why, loads_from)) return 1;
  std::fprintf(stderr, "[saves] cannot clear %s: %s\n", file.c_str(), why.c_str());
  return 0;
}

namespace {
char s_mods_off_note[1024];    // the footer's, with the folder as the README names it
char s_mods_off_display[512];  // the display's, the package's own folder only
}  // namespace

bool host_play_commit_mods(const HostImagePlan& plan, const char* path, char* why, size_t size) {
  if (!g_mods_ready) return true;
  if (plan.foreign) {
    // The mods are made for the title's image: another image plays without.
    if (snes_mod_runtime_enabled_feature_count_c() > 0) {
      std::fprintf(stderr, "mods: not applied: the selected mods are for the title's image; this one runs without them\n");
      host_play_mods_unused("the selected mods are for the title's image; this one runs without them");
    }
    return true;
  }
  if (snes_mod_runtime_commit_c(path)) return true;
  const char* cause = snes_mod_runtime_refusal_c();
  if (!cause || !*cause) cause = snes_mod_runtime_last_error_c();
  std::fprintf(stderr, "mods: plan rejected: %s\n", cause);
  std::snprintf(why, size, "The selected mods cannot run: %s", cause);
  return false;
}

// The footer's and the display's words for mods that are off for this run.
static void mods_off(const std::string& note, const std::string& display) {
  utf8_copy_cut(s_mods_off_note, sizeof s_mods_off_note, ("Mods are off for this run: " + note).c_str());
  utf8_copy_cut(s_mods_off_display, sizeof s_mods_off_display, ("Mods are off: " + display).c_str());
}

void host_play_mods_unavailable(const char* folder) {
  std::string error = snes_mod_runtime_last_error_c();
  const std::string file = snes_mod_runtime_failed_file_c();
  if (file.empty()) {
    std::fprintf(stderr, "mods: unavailable: %s\n", error.c_str());
    mods_off(error, error);
    return;
  }
  // "mods/preloaded": the folder's last two names, as the refusals say.
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  size_t cut = f.rfind('/');
  if (cut != std::string::npos && cut > 0) cut = f.rfind('/', cut - 1);
  const std::string shown = cut == std::string::npos ? f : f.substr(cut + 1);
  // A message that ends in the file's whole path names it once, up front.
  const std::string tail = "/" + file;
  const size_t colon = error.rfind(": ");
  if (error.size() > tail.size() && !error.compare(error.size() - tail.size(), tail.size(), tail) &&
      colon != std::string::npos)
    error.resize(colon);
  std::fprintf(stderr, "mods: unavailable: %s/%s: %s\n", folder, file.c_str(), error.c_str());
  std::string package = file;  // packages/<id>/<version>/manifest.toml
  if (package.rfind("packages/", 0) == 0) package = package.substr(9);
  mods_off(shown + "/" + file + ": " + error, package + ": " + error);
}

void host_play_mods_unused(const char* why) { mods_off(why, why); }

const char* host_play_mods_off_note() { return s_mods_off_note[0] ? s_mods_off_note : nullptr; }

void host_play_say_mods_off() {
  if (s_mods_off_display[0]) snes_osd_queue_wrapped(s_mods_off_display, 8000);
}

int32_t host_play_check(void*, const char* path, char* why, uint32_t size) {
  HostPlayImage image;
  char reason[640];
  if (!host_play_read_image(path, false, &image, reason, sizeof reason)) {
    std::snprintf(why, size, "Cannot load the cartridge image: %s", reason);
    return 0;
  }
  std::free(image.bytes);
  // Start-up says once that another image plays without the mods.
  if (image.plan.foreign) return 1;
  return host_play_commit_mods(image.plan, path, why, size) ? 1 : 0;
}
