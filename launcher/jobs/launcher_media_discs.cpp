// Disc sets: accessors, choice, companion files and sibling-disc autofill.
#include <cctype>
#include <cstring>
#include <string>

#include "launcher/jobs/launcher_media.h"
#include "launcher/jobs/launcher_media_internal.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

bool in_set(const LauncherModel* m, int i) { return m && i >= 0 && i < m->disc_count; }

void select_slot_path(LauncherModel* m, int i) { launcher_model_set_rom(m, launcher_model_disc_path(m, i)); }

// s with every "<word><sep><from>" that no digit follows turned into the
// same word and separator (as found) and <to>. Word letters match
// case-insensitively, separator and digits exactly.
int replace_disc_number(const std::string& s, const char* word, const char* sep, int from, int to, std::string* out) {
  std::string digits = std::to_string(from);
  size_t wl = std::strlen(word), sl = std::strlen(sep);
  size_t pat = wl + sl + digits.size();
  int count = 0;
  out->clear();
  size_t i = 0;
  while (i < s.size()) {
    bool hit = i + pat <= s.size();
    for (size_t k = 0; hit && k < wl; ++k)
      hit = std::tolower((unsigned char)s[i + k]) == (unsigned char)word[k];
    hit = hit && s.compare(i + wl, sl, sep) == 0 && s.compare(i + wl + sl, digits.size(), digits) == 0;
    hit = hit && !(i + pat < s.size() && std::isdigit((unsigned char)s[i + pat]));
    if (hit) {
      out->append(s, i, wl + sl);
      out->append(std::to_string(to));
      i += pat;
      ++count;
    } else {
      out->push_back(s[i++]);
    }
  }
  return count;
}

}  // namespace

int launcher_model_disc_count(const LauncherModel* m) { return m ? m->disc_count : 0; }

int launcher_model_disc_selected(const LauncherModel* m) {
  if (!m || m->disc_count < 1) return -1;
  return lm_clamp(m->disc_selected, 0, m->disc_count - 1);
}

int launcher_model_disc_number(const LauncherModel* m, int i) {
  if (!in_set(m, i) || !m->disc_set) return 0;
  int n = m->disc_set[i].number;
  return n > 0 ? n : i + 1;
}

const char* launcher_model_disc_label(LauncherModel* m, int i) {
  if (!in_set(m, i)) return "";
  if (m->disc_set && m->disc_set[i].label && m->disc_set[i].label[0]) return m->disc_set[i].label;
  std::snprintf(m->disc_label_buf[i], sizeof m->disc_label_buf[i], "Disc %d", launcher_model_disc_number(m, i));
  return m->disc_label_buf[i];
}

const char* launcher_model_disc_path(const LauncherModel* m, int i) {
  if (!in_set(m, i)) return "";
  if (m->disc_paths[i][0]) return m->disc_paths[i];
  return m->disc_set && m->disc_set[i].path ? m->disc_set[i].path : "";
}

const char* launcher_model_disc_suggested_name(const LauncherModel* m, int i) {
  if (!in_set(m, i) || !m->disc_set || !m->disc_set[i].path) return "";
  return lm_file_name_part(m->disc_set[i].path);
}

bool launcher_model_disc_ready(const LauncherModel* m, int i) {
  return in_set(m, i) && lm_opens_for_reading(launcher_model_disc_path(m, i));
}

int launcher_model_discs_ready_count(const LauncherModel* m) {
  int n = 0;
  for (int i = 0; m && i < m->disc_count; ++i) n += launcher_model_disc_ready(m, i);
  return n;
}

void launcher_model_select_disc(LauncherModel* m, int i) {
  if (!in_set(m, i) || i == m->disc_selected) return;
  m->disc_selected = i;
  select_slot_path(m, i);
}

void launcher_model_set_disc_path(LauncherModel* m, int i, const char* path) {
  if (!in_set(m, i)) return;
  char resolved[512];
  if (path && lm_ends_with_sbi(path)) {
    const char* image = launcher_model_disc_path(m, i);
    LauncherDiscCompanionFn resolve = lm_cfg(m).disc_companion;
    if (!m->disc_set || !image[0] || !resolve) {
      lm_copy_text(m->job_error, sizeof m->job_error,
                   "Select a supported disc first, then select its matching SBI file.");
      return;
    }
    m->job_error[0] = 0;
    resolved[0] = 0;
    if (!resolve(image, path, resolved, sizeof resolved, m->job_error, sizeof m->job_error)) return;
    resolved[sizeof resolved - 1] = 0;
    path = resolved;
  }
  if (!lm_copy_path(m->disc_paths[i], sizeof m->disc_paths[i], path)) {
    lm_copy_text(m->job_error, sizeof m->job_error, "The disc path is too long (at most 511 characters).");
    return;
  }
  if (i == m->disc_selected) select_slot_path(m, i);
}

int launcher_model_autofill_sibling_discs(LauncherModel* m) {
  if (!m || m->disc_count < 2) return 0;
  int e = -1;
  for (int i = 0; i < m->disc_count && e < 0; ++i)
    if (launcher_model_disc_ready(m, i)) e = i;
  if (e < 0) return 0;
  std::string source = launcher_model_disc_path(m, e);
  int c = launcher_model_disc_number(m, e);
  if (c <= 0) c = e + 1;
  static const char* const kWords[] = {"disc", "cd"};
  static const char* const kSeps[] = {" ", ""};
  int filled = 0;
  for (int j = 0; j < m->disc_count; ++j) {
    if (j == e || launcher_model_disc_ready(m, j)) continue;
    int b = launcher_model_disc_number(m, j);
    if (b <= 0) b = j + 1;
    if (b == c) continue;
    bool done = false;
    for (const char* word : kWords) {
      for (const char* sep : kSeps) {
        std::string candidate;
        if (replace_disc_number(source, word, sep, c, b, &candidate) < 1) continue;
        if (candidate.size() > 511 || !lm_opens_for_reading(candidate.c_str())) continue;
        launcher_model_set_disc_path(m, j, candidate.c_str());
        ++filled;
        done = true;
        break;
      }
      if (done) break;
    }
  }
  return filled;
}
