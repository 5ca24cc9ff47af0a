// Renderer choice, internal resolution and quality presets of the launcher
// model, with the reconciliation init runs on the stored values.
#include <cstring>

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

bool has_ids(const LauncherModel* m) { return m->renderer_ids != nullptr; }
bool has_labels(const LauncherModel* m) { return m->renderer_labels && m->renderer_count > 0; }

bool preset_offered(const LauncherModel* m, int p) {
  return p >= 1 && p <= 4 && (m->quality_mask & (1 << (p - 1))) && m->config && m->config->quality_apply;
}

bool governed_differs(const TrovikLauncherCSettings& a, const TrovikLauncherCSettings& b) {
  return a.internal_resolution != b.internal_resolution || a.supersampling != b.supersampling ||
         a.pipeline_enable != b.pipeline_enable || std::memcmp(a.pipeline_opts, b.pipeline_opts, sizeof a.pipeline_opts) ||
         a.antialiasing != b.antialiasing || a.texture_filter != b.texture_filter || a.fmv_filter != b.fmv_filter ||
         a.geometry_correction != b.geometry_correction || a.perspective_texturing != b.perspective_texturing ||
         a.frame_interp != b.frame_interp || a.interp_fps != b.interp_fps;
}

}  // namespace

void launcher_model_toggle_renderer(LauncherModel* m) {
  TrovikLauncherCSettings& s = m->settings;
  if (has_ids(m) && m->renderer_count > 0) {
    s.renderer_index = (lm_clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
    lm_copy_text(s.renderer, sizeof s.renderer, m->renderer_ids[s.renderer_index]);
  } else if (has_labels(m)) {
    s.renderer_index = (lm_clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
  } else {
    s.renderer_index = s.renderer_index ? 0 : 1;
  }
}

int launcher_model_renderer_count(const LauncherModel* m) {
  if (!m) return 0;
  if (has_ids(m)) return m->renderer_count > 0 ? m->renderer_count : 0;
  if (m->renderer_labels) return m->renderer_count > 0 ? m->renderer_count : 2;
  return 2;
}

int launcher_model_renderer_offered(const LauncherModel* m) {
  if (!m->renderer_offered) return 0;
  return has_ids(m) ? m->renderer_count > 0 : 1;
}

const char* launcher_model_renderer_id(const LauncherModel* m) { return m ? m->settings.renderer : ""; }

void launcher_model_set_renderer_id(LauncherModel* m, const char* id) {
  if (!m->renderer_offered || !has_ids(m) || !id || !id[0]) return;
  for (int i = 0; i < m->renderer_count; ++i)
    if (m->renderer_ids[i] && std::strcmp(m->renderer_ids[i], id) == 0) {
      m->settings.renderer_index = i;
      lm_copy_text(m->settings.renderer, sizeof m->settings.renderer, m->renderer_ids[i]);
      return;
    }
}

const char* launcher_model_renderer_note(const LauncherModel* m) { return m ? m->renderer_note : nullptr; }

const char* launcher_model_renderer_label_at(const LauncherModel* m, int i) {
  if (has_ids(m)) {
    if (i < 0 || i >= m->renderer_count) return "";
    const char* l = m->renderer_labels ? m->renderer_labels[i] : nullptr;
    if (l && l[0]) return l;
    return m->renderer_ids[i] ? m->renderer_ids[i] : "";
  }
  if (m->renderer_labels) {
    if (i < 0 || i >= m->renderer_count) return "";
    return m->renderer_labels[i] ? m->renderer_labels[i] : "";
  }
  if (m->profile && m->profile->renderer_labels[0]) return i == 0 ? m->profile->renderer_labels[0] : m->profile->renderer_labels[1];
  return i == 0 ? "Software" : "OpenGL";
}

const char* launcher_model_renderer_label(const LauncherModel* m) {
  int i = m->settings.renderer_index;
  if (!has_ids(m) && has_labels(m)) i = lm_clamp(i, 0, m->renderer_count - 1);
  return launcher_model_renderer_label_at(m, i);
}

void launcher_model_set_renderer(LauncherModel* m, int index) {
  if (!m->renderer_offered) return;
  TrovikLauncherCSettings& s = m->settings;
  if (has_ids(m)) {
    if (m->renderer_count <= 0) return;
    s.renderer_index = lm_clamp(index, 0, m->renderer_count - 1);
    lm_copy_text(s.renderer, sizeof s.renderer, m->renderer_ids[s.renderer_index]);
    return;
  }
  if (has_labels(m))
    s.renderer_index = lm_clamp(index, 0, m->renderer_count - 1);
  else
    s.renderer_index = index > 0 ? 1 : 0;
  s.renderer[0] = 0;
}

void launcher_model_apply_renderer_settings(LauncherModel* m) {
  if (!m->renderer_offered) return;
  TrovikLauncherCSettings& s = m->settings;
  if (has_ids(m)) {
    int found = -1;
    if (s.renderer[0])
      for (int i = 0; i < m->renderer_count; ++i)
        if (m->renderer_ids[i] && std::strcmp(m->renderer_ids[i], s.renderer) == 0) found = i;
    s.renderer_index = found < 0 ? 0 : found;
    lm_copy_text(s.renderer, sizeof s.renderer, m->renderer_count > 0 ? m->renderer_ids[s.renderer_index] : "");
    return;
  }
  if (has_labels(m)) {
    if (s.renderer_index >= 0 && s.renderer_index < m->renderer_count) return;
    s.renderer_index = 0;
    for (int i = 0; i < m->renderer_count; ++i)
      if (m->renderer_labels[i] && std::strstr(m->renderer_labels[i], "OpenGL")) {
        s.renderer_index = i;
        break;
      }
    return;
  }
  s.renderer_index = s.renderer_index ? 1 : 0;
}

int launcher_model_render_pipeline_offered(const LauncherModel* m) {
  return m->pipeline_offered && m->settings.renderer_index == 1;
}

int launcher_model_render_pipeline_children_enabled(const LauncherModel* m) {
  return launcher_model_render_pipeline_offered(m) && m->settings.pipeline_enable != 0;
}

int launcher_model_quality_offered(const LauncherModel* m) {
  return (m->quality_mask & 0xF) && m->config && m->config->quality_apply;
}

const char* launcher_model_quality_label(int preset) {
  static const char* const kLabels[] = {"", "Low", "Medium", "High", "Ultra", "Custom"};
  return preset >= 0 && preset <= 5 ? kLabels[preset] : "";
}

void launcher_model_quality_select(LauncherModel* m, int p) {
  if (!preset_offered(m, p)) return;
  m->config->quality_apply(m->config->quality_user, p, &m->settings);
  m->settings.quality_current = p;
  m->settings.quality_last = p;
  m->quality_baseline = m->settings;
  m->quality_baseline_valid = 1;
}

void launcher_model_quality_redetect(LauncherModel* m) {
  if (!m->config || !m->config->quality_detect) return;
  int d = m->config->quality_detect(m->config->quality_user);
  if (d < 1 || d > 4) return;
  m->quality_detected = d;
  if (m->quality_mask & (1 << (d - 1))) launcher_model_quality_select(m, d);
}

void launcher_model_quality_track(LauncherModel* m) {
  int p = m->settings.quality_current;
  if (p < 1 || p > 4) return;
  if (!m->quality_baseline_valid) {
    m->quality_baseline = m->settings;
    m->quality_baseline_valid = 1;
    return;
  }
  if (governed_differs(m->settings, m->quality_baseline)) {
    m->settings.quality_last = p;
    m->settings.quality_current = 5;
  }
}

int launcher_model_internal_resolution_offered(const LauncherModel* m) {
  return m->internal_res_offered && m->internal_res_labels && m->internal_res_values && m->internal_res_count > 0;
}

int launcher_model_internal_resolution_count(const LauncherModel* m) {
  return launcher_model_internal_resolution_offered(m) ? m->internal_res_count : 0;
}

const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int i) {
  if (i < 0 || i >= launcher_model_internal_resolution_count(m)) return "";
  return m->internal_res_labels[i] ? m->internal_res_labels[i] : "";
}

int launcher_model_internal_resolution_index(const LauncherModel* m) {
  if (!launcher_model_internal_resolution_offered(m)) return -1;
  return lm_index_of(m->internal_res_values, m->internal_res_count, m->settings.internal_resolution);
}

const char* launcher_model_internal_resolution_label(const LauncherModel* m) {
  return launcher_model_internal_resolution_label_at(m, launcher_model_internal_resolution_index(m));
}

void launcher_model_set_internal_resolution(LauncherModel* m, int i) {
  if (i >= 0 && i < launcher_model_internal_resolution_count(m))
    m->settings.internal_resolution = m->internal_res_values[i];
}

const char* launcher_model_internal_resolution_note(const LauncherModel* m) {
  return launcher_model_internal_resolution_offered(m) ? m->internal_res_note : nullptr;
}

void launcher_model_apply_internal_resolution_settings(LauncherModel* m) {
  if (launcher_model_internal_resolution_offered(m) && launcher_model_internal_resolution_index(m) < 0)
    m->settings.internal_resolution = m->internal_res_values[0];
}
