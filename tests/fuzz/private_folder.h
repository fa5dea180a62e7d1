#pragma once
// A private folder under the temporary directory for the fuzz targets that
// need files, made once per process and removed with everything in it when
// the process exits normally.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/fuzz_entries.h"

namespace stitch_fuzz {

class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nivaro-fuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline const std::filesystem::path& private_folder() {
  static const PrivateFolder folder;
  return folder.path();
}

}  // namespace stitch_fuzz
