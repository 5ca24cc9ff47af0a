// Plugin registration, activation, and the frame and APU-write hooks.
#include <algorithm>
#include <vector>

#include "mods/mod_audio.h"
#include "mods/mod_hooks.h"
#include "mods/mod_internal.h"
#include "mods/mod_runtime_host.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/snes.h"

using namespace RERIReriru;

namespace {

std::map<std::string, RegisteredPlugin>& registered_plugins() {
  static std::map<std::string, RegisteredPlugin> s_plugins;
  return s_plugins;
}

// Constant-initialised so that hooks and registrations are safe from any
// static initialiser; the hot paths test emptiness only.
constinit std::vector<ModCallback> reset_callbacks;
constinit std::vector<ModCallback> frame_callbacks;
constinit std::vector<ModApuWriteFilter> apu_write_callbacks;
constinit uint32_t synthetic_sram_size = 0;

int register_plugin(const char* id, ModCallback activate, bool presentation) {
  if (!id || !activate || !valid_id(id)) return 0;
  auto& plugins = registered_plugins();
  auto it = plugins.find(id);
  if (it != plugins.end() && it->second.activate != activate) return 0;
  RegisteredPlugin& entry = plugins[id];
  entry.activate = activate;
  entry.presentation = entry.presentation || presentation;
  return 1;
}

template <typename Fn>
int add_once(std::vector<Fn>& list, Fn fn) {
  if (!fn) return 0;
  if (std::find(list.begin(), list.end(), fn) == list.end()) list.push_back(fn);
  return 1;
}

// The core's port paths ask the filter only while one is registered (an
// empty list consumes nothing), so that every port write costs a pointer test.
void publish_apu_write_filter() {
  rtl_apu_set_write_filter(apu_write_callbacks.empty() ? nullptr : snes_mod_runtime_filter_apu_write_c);
}

}  // namespace

namespace RERIReriru {

const RegisteredPlugin* registered_plugin(const std::string& id) {
  auto& plugins = registered_plugins();
  auto it = plugins.find(id);
  return it == plugins.end() ? nullptr : &it->second;
}

void mod_runtime_activate_plugins() {
  Runtime& rt = state();
  if (!rt.initialized) return;
  frame_callbacks.clear();
  apu_write_callbacks.clear();
  publish_apu_write_filter();
  synthetic_sram_size = 0;
  for (ModCallback cb : std::vector<ModCallback>(reset_callbacks)) cb();
  for (const ResolvedPlugin& p : std::vector<ResolvedPlugin>(rt.committed_plugins))
    if (p.activate) p.activate();
}

}  // namespace RERIReriru

int snes_mod_register_activation_plugin(const char* plugin_id, ModCallback activate) {
  return register_plugin(plugin_id, activate, false);
}

int snes_mod_register_presentation_plugin(const char* plugin_id, ModCallback activate) {
  return register_plugin(plugin_id, activate, true);
}

int snes_mod_register_reset_callback(ModCallback callback) { return add_once(reset_callbacks, callback); }
int snes_mod_register_frame_callback(ModCallback callback) { return add_once(frame_callbacks, callback); }
int snes_mod_register_apu_write_callback(ModApuWriteFilter filter) {
  int added = add_once(apu_write_callbacks, filter);
  publish_apu_write_filter();
  return added;
}

int snes_mod_request_synthetic_sram_c(unsigned size) {
  if (size < 1024 || size > 131072 || (size & (size - 1)) != 0) return 0;
  if (synthetic_sram_size != 0 && synthetic_sram_size != size) return 0;
  synthetic_sram_size = size;
  return 1;
}

void snes_mod_runtime_frame_tick_c() {
  if (frame_callbacks.empty()) return;
  // By index: a callback may register another one.
  for (size_t i = 0; i < frame_callbacks.size(); ++i) frame_callbacks[i]();
}

int snes_mod_runtime_filter_apu_write_c(unsigned address, unsigned value) {
  if (apu_write_callbacks.empty()) return 0;
  for (size_t i = 0; i < apu_write_callbacks.size(); ++i)
    if (apu_write_callbacks[i](static_cast<uint16_t>(address), static_cast<uint8_t>(value))) return 1;
  return 0;
}

uint32_t snes_mod_runtime_synthetic_sram_size_c() { return synthetic_sram_size; }

// The live path reaches the mod runtime through hooks it installs wherever
// it is part of the program: the frame tick of the runtime core (the
// APU-write filter follows the registrations above), mod audio in the audio
// pull, and the battery-RAM request the cartridge loader asks at each load.
// Mod audio is installed from here so that it is part of every program the
// mod runtime is.
static const RtlAudioOverlay k_mod_audio = {snes_mod_audio_mix, snes_mod_audio_stop_all};
[[maybe_unused]] static const bool s_live_hooks = [] {
  rtl_set_frame_tick(snes_mod_runtime_frame_tick_c);
  rtl_audio_set_overlay(&k_mod_audio);
  snes_set_synthetic_sram_source(snes_mod_runtime_synthetic_sram_size_c);
  return true;
}();

void snes_mod_runtime_activate_plugins_c() { mod_runtime_activate_plugins(); }
