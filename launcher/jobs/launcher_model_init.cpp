// Opening and closing one launcher run's model: init copies the descriptor's
// offers, normalises the working settings, picks the profile and the
// cartridge path; commit hands the settings back and remembers the image.
#include "launcher/jobs/launcher_model_init.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"

const char* const kP1Defaults[12] = {"Up", "Down", "Left", "Right", "X", "Z", "S", "A", "D", "C", "Enter", "RShift"};

namespace {

void copy_descriptor(LauncherModel* m, const TrovikLauncherCConfig* c) {
  m->config = c;
  m->title = c->title ? c->title : "Unknown Game";
  m->subtitle = c->subtitle ? c->subtitle : "";
  m->system_label = c->console_label;
  m->rom_cache_name = c->rom_cache_name && c->rom_cache_name[0] ? c->rom_cache_name : "rom.cfg";
  m->media_noun = c->media_noun ? c->media_noun : "ROM";
  m->widescreen_offered = c->widescreen_offered != 0;
  m->scaling_filter_offered = c->scaling_filter_offered != 0;
  m->affine_filter_offered = c->affine_filter_offered != 0;
  m->frame_blend_offered = c->frame_blend_offered != 0;
  m->run_ahead_offered = c->run_ahead_offered != 0;
  m->shader_offered = c->shader_offered != 0;
  m->renderer_offered = c->renderer_offered != 0;
  m->internal_res_offered = c->internal_res_offered != 0;
  m->window_size_offered = c->window_size_offered != 0;
  m->frame_interp_offered = c->frame_interp_offered != 0;
  m->fmv_filter_offered = c->fmv_filter_offered != 0;
  m->screen_kind_offered = c->screen_kind_offered != 0;
  m->scanlines_offered = c->scanlines_offered != 0;
  m->rewind_offered = c->rewind_offered != 0;
  m->vsync_offered = c->vsync_offered != 0;
  m->deadzone_offered = c->deadzone_offered != 0;
  m->adaptive_view_offered = c->adaptive_view_offered != 0;
  m->pipeline_offered = c->pipeline_offered != 0;
  m->setup_wizard = c->setup_wizard != 0;
  m->rom_patch_offered = c->rom_patch_offered != 0;
  m->msu1_offered = c->msu1_offered != 0;
  m->mouse_source_offered = c->mouse_source_offered != 0;
  m->gyro_offered = c->gyro_offered != 0;
  m->binds_in_settings = c->binds_in_settings != 0;
  m->pad_modes_switchable = c->pad_modes_offered != 0;
  m->pad_modes_per_player = c->pad_modes_per_player != 0;
  m->antialiasing_offered = c->antialiasing_offered != 0;
  m->perspective_offered = c->perspective_offered != 0;
  m->skip_fmv_offered = c->skip_fmv_offered != 0;
  m->dynamic_res_offered = c->dynamic_resolution_offered != 0;
  m->spu_hq_offered = c->spu_hq_offered != 0;
  m->pad_mode_default = lm_clamp(c->pad_mode_default, 0, 2);
  m->renderer_labels = c->renderer_labels;
  m->renderer_ids = c->renderer_ids;
  m->renderer_count = c->renderer_count;
  m->renderer_note = c->renderer_note;
  m->internal_res_labels = c->internal_res_labels;
  m->internal_res_values = c->internal_res_values;
  m->internal_res_count = c->internal_res_count;
  m->internal_res_note = c->internal_res_note;
  m->aspect_labels = c->aspect_labels;
  m->aspect_count = c->aspect_labels ? c->aspect_count : 0;
  m->aspect_mask = c->aspect_mask;
  m->display_layouts = c->display_layouts;
  m->layout_count = c->display_layouts ? c->layout_count : 0;
  m->languages = c->languages;
  m->language_count = c->languages ? c->language_count : 0;
  m->audio_devices = c->audio_devices;
  m->audio_device_count = c->audio_devices && c->audio_device_count > 0 ? c->audio_device_count : 0;
  if (c->game_patterns && c->game_pattern_count >= 1) {
    m->game_patterns = c->game_patterns;
    m->game_pattern_count = c->game_pattern_count;
    m->game_filter_desc = c->game_filter_desc;
  }
  if (c->bios_patterns && c->bios_pattern_count >= 1) {
    m->bios_patterns = c->bios_patterns;
    m->bios_pattern_count = c->bios_pattern_count;
  }
  m->expected_crc32 = c->expected_crc32;
  m->crc32_expected = c->crc32_expected != 0;
  m->expected_sha256 = c->expected_sha256;
  m->sha256_count = c->expected_sha256 ? c->sha256_count : 0;
  m->expected_sha1 = c->expected_sha1;
  m->sha1_count = c->expected_sha1 ? c->sha1_count : 0;
  m->quality_mask = c->quality_mask;
  m->player_limit = c->max_players == 0 ? 2 : lm_clamp(c->max_players, 1, 8);
  m->assist_bind_count = lm_clamp(c->assist_count, 0, 8);
  m->assist_pad_player =
      c->assist_pad_player >= 1 && c->assist_pad_player <= m->assist_bind_count ? c->assist_pad_player - 1 : -1;
  m->netplay_min_players = c->netplay_min_players < 1 ? 2 : c->netplay_min_players;
  m->netplay_max_players = c->netplay_max_players < m->netplay_min_players ? m->netplay_min_players
                                                                           : c->netplay_max_players;
  m->in_game = c->in_game != 0;
  m->assist_tools_offered = c->assist_tools_offered != 0;
  m->box_art_path = c->box_art_path;
  m->about_text = c->about_text;
  m->about_image = c->about_image;
  m->about_url = c->about_url;
  m->about_label = c->about_label;
  m->credits_text = c->credits_text;
  m->game_items = c->game_items;
  m->game_item_count = c->game_items && c->game_item_count > 0 ? c->game_item_count : 0;
  m->game_options = c->game_options;
  m->region_label = c->region_label;
  m->mod_provider = c->mod_provider;
  m->netplay = c->netplay;
  m->online_panel = c->online_panel;
  m->online_panel_user = c->online_panel_user;
  m->netplay_view_labels = c->netplay_view_labels;
  int views = c->netplay_view_labels ? lm_clamp(c->netplay_view_count, 0, 16) : 0;
  m->netplay_view_count = c->netplay_offered && c->netplay ? views : 0;
}

void normalise_settings(LauncherModel* m) {
  TrovikLauncherCSettings& s = m->settings;
  // Rewind depth and interval are kept as the player set them, also values
  // the launcher's lists lack; the labels show them as they are.
  if (!(m->rom_patch_offered && s.rom_patch_path[0])) s.rom_patch_enabled = 0;
  s.rom_patch_source[0] = 0;
  s.rom_patch_sha1[0] = 0;
  s.rom_patch_crc32[0] = 0;
  m->disc_selected = -1;
  if (s.online_view < 0 || s.online_view >= m->netplay_view_count) s.online_view = 0;
  m->netplay_view_index = s.online_view;
  if (s.netplay_players < 1) s.netplay_players = m->netplay_min_players;
  s.netplay_players = lm_clamp(s.netplay_players, m->netplay_min_players, m->netplay_max_players);
}

void take_assist_defaults(LauncherModel* m) {
  const TrovikLauncherCConfig* c = m->config;
  TrovikLauncherCSettings& s = m->settings;
  if (c && c->assist_default_keys && c->assist_default_pads) {
    for (int i = 0; i < 8; ++i) {
      m->assist_default_binds[i] = c->assist_default_keys[i];
      m->assist_default_binds[8 + i] = c->assist_default_pads[i];
    }
    for (int i = 0; i < m->assist_bind_count; ++i) {
      if (s.assist_keys[i] == 0) s.assist_keys[i] = c->assist_default_keys[i];
      if (s.assist_pads[i] == 0) s.assist_pads[i] = c->assist_default_pads[i];
    }
  } else {
    for (int i = 0; i < 8; ++i) {
      m->assist_default_binds[i] = s.assist_keys[i];
      m->assist_default_binds[8 + i] = s.assist_pads[i];
    }
  }
}

void normalise_options(LauncherModel* m) {
  TrovikLauncherCSettings& s = m->settings;
  if (m->scaling_filter_offered) {
    s.linear_filtering = s.linear_filtering != 0;
    if (s.linear_filtering) s.sharp_fractional = 0;
  }
  if (m->frame_blend_offered) s.frame_blend = s.frame_blend != 0;
  if (m->run_ahead_offered) s.run_ahead = lm_clamp(s.run_ahead, 0, 4);
  s.adaptive_view = m->adaptive_view_offered ? s.adaptive_view != 0 : 0;
  for (int& e : s.memcard_enabled) e = e >= 0 ? 1 : 0;
}

void clamp_ranges(LauncherModel* m) {
  TrovikLauncherCSettings& s = m->settings;
  if (m->aspect_count > 0) {
    s.display_aspect = lm_clamp(s.display_aspect, 0, m->aspect_count - 1);
  } else if (m->aspect_mask) {
    int a = s.display_aspect;
    if (a < 1)
      a = 0;
    else if (!((a == 1 && (m->aspect_mask & 2)) || (a == 2 && (m->aspect_mask & 4))))
      a = a == 2 && (m->aspect_mask & 2) ? 1 : 0;
    s.display_aspect = a;
  }
  s.display_layout = m->layout_count > 0 ? lm_clamp(s.display_layout, 0, m->layout_count - 1) : 0;
  if (m->window_size_offered) {
    int w = s.window_width;
    if (w != 960 && w != 1280 && w != 1600 && w != 1920) s.window_width = 960;
  }
  if (m->internal_res_offered) {
    s.supersampling = lm_clamp(s.supersampling, 1, 4);
    launcher_model_apply_internal_resolution_settings(m);
  }
  if (m->screen_kind_offered) {
    int n = m->profile && m->profile->screen_kinds && m->profile->screen_kind_count > 0
                ? m->profile->screen_kind_count
                : 4;
    s.screen_kind = lm_clamp(s.screen_kind, 0, n - 1);
  }
  if (m->config && m->config->texture_filter_offered) s.texture_filter = s.texture_filter != 0;
  if (m->fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  launcher_model_apply_renderer_settings(m);
  if (m->frame_interp_offered) {
    static const int kTargets[] = {0, 90, 120, 144, 165, 240};
    if (lm_index_of(kTargets, 6, s.interp_fps) < 0) s.interp_fps = 0;
  }
  if (m->vsync_offered && (s.vsync < 1 || s.vsync > 3)) s.vsync = 1;
  s.language = m->language_count > 0 ? lm_clamp(s.language, 0, m->language_count - 1) : 0;
  if (m->deadzone_offered) {
    int d = s.deadzone[0] < 0 ? 0 : s.deadzone[0] / 5 * 5;
    s.deadzone[0] = s.deadzone[1] = d > 50 ? 50 : d;
  }
  if (m->mouse_source_offered) {
    if (s.mouse_sensitivity <= 0.0f) {
      s.source[0] = 1;
      s.mouse_source = 1;
      s.mouse_sensitivity = 0.06f;
      s.mouse_invert_x = 0;
      s.mouse_invert_y = 1;
      s.mouse_bind[0] = 0;
      s.mouse_bind[1] = 2;
      s.mouse_bind[2] = -1;
    } else {
      s.mouse_sensitivity = lm_clamp(s.mouse_sensitivity, 0.01f, 0.5f);
    }
  }
  if (m->gyro_offered)
    s.gyro_sensitivity = s.gyro_sensitivity > 0.0f ? lm_clamp(s.gyro_sensitivity, 0.25f, 4.0f) : 1.0f;
  if (m->profile && m->profile->ws_cells) s.ws_cells = s.ws_cells == 0 ? 8 : lm_clamp(s.ws_cells, 1, 16);
}

void pick_pad_modes(LauncherModel* m) {
  if (!m->pad_modes_switchable) return;
  TrovikLauncherCSettings& s = m->settings;
  const SystemProfile* p = m->profile;
  for (int i = 0; i < 8; ++i) {
    if (!m->pad_modes_per_player) {
      s.pad_mode[i] = m->pad_mode_default;
      continue;
    }
    if (p && p->pad_modes && p->pad_mode_count > 0) {
      bool listed = false;
      for (int k = 0; k < p->pad_mode_count; ++k) listed |= p->pad_modes[k].mode_id == s.pad_mode[i];
      if (!listed) s.pad_mode[i] = p->pad_modes[0].mode_id;
    } else {
      if (s.pad_mode[i] == 0) s.pad_mode[i] = 1;
      if (s.source[i] == 1) s.pad_mode[i] = 2;
    }
  }
}

void pick_cartridge_path(LauncherModel* m, const char* startup) {
  char cached[1024];
  const char* path = startup;
  std::string gone;
  if (!lm_opens_for_reading(startup) && (lm_try_cached_rom_name(m->rom_cache_name, cached, &gone) ||
                                         (!lm_same_cache_name(m->rom_cache_name, "rom.cfg") &&
                                          lm_try_cached_rom_name("rom.cfg", cached, &gone)) ||
                                         (!lm_same_cache_name(m->rom_cache_name, "disc.cfg") &&
                                          lm_try_cached_rom_name("disc.cfg", cached, &gone))))
    path = cached, gone.clear();
  launcher_model_set_rom(m, path);
  // An image remembered but gone (moved, deleted, a folder in its place):
  // said where the player sees "No ROM loaded", and on standard error.
  if (!m->rom_selected && !gone.empty()) {
    std::fprintf(stderr, "[vui] %s\n", gone.c_str());
    lm_copy_text(m->job_error, sizeof m->job_error, (gone + ". Browse picks the image.").c_str());
  }
}

void default_labels(LauncherModel* m) {
  int count = m->profile ? (m->profile->button_count > 24 ? 24 : m->profile->button_count) : 12;
  for (int b = 0; b < count; ++b) {
    const char* p1 = b < 12 ? kP1Defaults[b] : "(unbound)";
    lm_copy_text(m->key_labels[0][b], 32, p1);
    lm_copy_text(m->key_labels[1][b], 32, "(unbound)");
    lm_copy_text(m->pad_labels[0][b], 32, "(unbound)");
    lm_copy_text(m->pad_labels[1][b], 32, "(unbound)");
  }
  for (auto& h : m->hotkey_labels) h[0] = 0;
}

}  // namespace

void launcher_model_init(LauncherModel* m, const TrovikLauncherCSettings* settings, const TrovikLauncherCConfig* config,
                         const char* startup_path) {
  std::memset(m, 0, sizeof *m);
  if (config) {
    copy_descriptor(m, config);
  } else {
    m->player_limit = 2;
    m->assist_pad_player = -1;
    m->media_noun = "ROM";
    m->subtitle = "";
    m->title = "Unknown Game";
    m->rom_cache_name = "rom.cfg";
    m->netplay_min_players = m->netplay_max_players = 2;
  }
  if (settings) m->settings = *settings;
  normalise_settings(m);
  lm_media_init_descriptor(m);
  take_assist_defaults(m);
  normalise_options(m);
  lm_copy_text(m->lobby_port, sizeof m->lobby_port, "7777");
  lm_copy_text(m->lobby_public_address, sizeof m->lobby_public_address, "Detecting...");
  lm_copy_text(m->lobby_direct_host, sizeof m->lobby_direct_host, "127.0.0.1");
  m->lobby_room_size = 6;
  m->lobby_second_limit = 10;
  m->lobby_ready = 1;
  if (config && config->defaults) {
    m->defaults = *config->defaults;
    m->defaults_available = 1;
  }
  m->profile = launcher_profile_select(config);
  m->player_count = m->profile->max_players < m->player_limit ? m->profile->max_players : m->player_limit;
  m->room_size = lm_clamp(m->player_count == 1 ? 2 : m->player_count, 2, 8);
  pick_pad_modes(m);
  clamp_ranges(m);
  pick_cartridge_path(m, startup_path);
  lm_media_init_finish(m);
  m->view = 0;
  m->exit_action = 0;
  m->current_player = 0;
  m->job_spinner = 0.0f;
  m->job_progress = -1.0f;
  default_labels(m);
  launcher_model_netplay_init(m, config);
}

void launcher_model_commit(LauncherModel* m, TrovikLauncherCSettings* out) {
  launcher_model_jobs_shutdown(m);  // no worker may outlive the model
  if (out) *out = m->settings;
  lm_persist_cart_rom(m);
}
