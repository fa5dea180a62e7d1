#include "platform/folders.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/environment.h"

namespace platform {
namespace {

std::string WithTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The path with repeated separators, "." and ".." taken out and no
// trailing separator (the root stays "/"); ".." above the root is dropped,
// leading ".." of a relative path kept.
std::string CleanPath(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = path.front() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string cleaned = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) cleaned += (i ? "/" : "") + parts[i];
  return cleaned.empty() ? "." : cleaned;
}

// The canonical form of an existing path; empty when it does not exist.
std::string CanonicalPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string HomeFolder() {
  const std::string home = EnvironmentValue("HOME").value_or("");
  return CleanPath(home.empty() ? "/" : home);
}

// An XDG base folder: the variable when it holds an absolute path (the
// rules ignore a relative value), else the fallback under the home folder.
std::string XdgFolder(const char* variable, const char* homeFallback) {
  std::string base = EnvironmentValue(variable).value_or("");
  if (base.empty() || base.front() != '/') base = HomeFolder() + homeFallback;
  return WithTrailingSlash(CleanPath(base));
}

}  // namespace

std::string TempFolder() {
  std::string temp = EnvironmentValue("TMPDIR").value_or("");
  if (temp.empty()) temp = "/tmp";
  return WithTrailingSlash(CanonicalPath(CleanPath(temp)));
}

std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string AppFolder(const std::string& tempFolder, const std::string& appFolderName) {
  static const std::string kTemp = "Temp";
  if (tempFolder.find(kTemp) == std::string::npos)
    return WithTrailingSlash(UserDataFolder() + appFolderName);
  std::string folder;
  std::size_t from = 0;
  for (std::size_t at; (at = tempFolder.find(kTemp, from)) != std::string::npos; from = at + kTemp.size())
    folder += tempFolder.substr(from, at - from) + appFolderName;
  folder += tempFolder.substr(from);
  return WithTrailingSlash(folder);
}

bool MakeFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

}  // namespace platform
