#include "launcher/model/launcher_urls.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/hex_text.h"

namespace fs = std::filesystem;

static bool is_sep(char c) { return c == '/' || c == '\\'; }

std::string launcher_directory_path_url(const std::string& original) {
  std::string generic = original;
  for (char& c : generic)
    if (c == '\\') c = '/';
  std::string n = fs::path(generic).lexically_normal().generic_string();
  for (char& c : n)
    if (c == '\\') c = '/';
  if (original.size() >= 2 && is_sep(original[0]) && is_sep(original[1])) {
    if (n.rfind("//", 0) == 0) {
    } else if (!n.empty() && n[0] == '/') {
      n = "/" + n;
    } else {
      n = "//" + n;
    }
  }
  std::string url;
  if (n.empty()) url = "file:///";
  else if (n.rfind("//", 0) == 0) url = "file:";
  else if (n[0] == '/') url = "file://";
  else url = "file:///";
  for (size_t i = 0; i < n.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~' || c == '/' || (c == ':' && i == 1 && n.size() > 2 && n[2] == '/');
    if (keep) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex_digit(c >> 4, true);
      url += hex_digit(c, true);
    }
  }
  return url;
}

bool launcher_directory_url(const char* path, std::string* url, std::string* error) {
  std::string u, e;
  bool ok = false;
  if (!path || !path[0]) {
    e = "No folder selected.";
  } else {
    try {
      std::error_code ec;
      fs::path abs = fs::absolute(fs::path(path), ec);
      if (ec) {
        e = ec.message();
      } else {
        fs::file_status st = fs::status(abs, ec);
        if (ec) {
          e = ec.message();
        } else if (fs::is_directory(st)) {
          u = launcher_directory_path_url(abs.string());
          ok = true;
        } else {
          e = "The selected folder does not exist.";
        }
      }
    } catch (const std::exception& ex) {
      u.clear();
      e = std::string("Invalid folder path: ") + ex.what();
      ok = false;
    }
  }
  if (url) *url = ok ? u : std::string();
  if (error) *error = ok ? std::string() : e;
  return ok;
}

std::vector<AuthorSegment> mod_author_segments(const char* text, const RERIReriru::TrovikLauncherCModAuthorLink* links,
                                               int count) {
  std::vector<AuthorSegment> out;
  if (!text || !text[0]) return out;
  std::string t = text;
  if (count > 8) count = 8;
  if (count < 1 || !links) {
    out.push_back({0, t.size(), -1});
    return out;
  }
  size_t p = 0;
  while (p < t.size()) {
    size_t best = std::string::npos;
    int which = -1;
    for (int i = 0; i < count; ++i) {
      char name[sizeof links[i].name + 1] = {};
      std::memcpy(name, links[i].name, sizeof links[i].name);
      if (!name[0] || !links[i].url[0]) continue;
      size_t at = t.find(name, p);
      if (at != std::string::npos && (best == std::string::npos || at < best)) {
        best = at;
        which = i;
      }
    }
    if (which < 0) {
      out.push_back({p, t.size() - p, -1});
      break;
    }
    if (best > p) out.push_back({p, best - p, -1});
    size_t nlen = strnlen(links[which].name, sizeof links[which].name);
    out.push_back({best, nlen, which});
    p = best + nlen;
  }
  return out;
}
