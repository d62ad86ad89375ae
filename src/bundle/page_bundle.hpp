#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/result.hpp"

namespace vellumar {

// One file of the page bundle, Brotli-compressed. `path` is its key from the bundle root and
// begins with "/".
struct BundleFile {
  std::string_view path;
  std::span<const unsigned char> compressed;
  std::size_t size;
};

// The bundle compiled into the executable (generated at build time).
std::span<const BundleFile> embedded_bundle();

struct ServedFile {
  std::string path;  // the bundle key that was served
  std::string content_type;
  std::string bytes;
};

// The content type the web view gets for a bundle file, by its extension.
std::string_view content_type_for(std::string_view path);

// Answers the web view's requests from a bundle, with the lookup and fallbacks of the host.
class PageBundle {
 public:
  explicit PageBundle(std::span<const BundleFile> files);

  // `url_path` is the request's path, still percent-encoded, without query or fragment.
  // Fails with "not found" when not even index.html is in the bundle.
  Result<ServedFile> serve(std::string_view url_path) const;

 private:
  const BundleFile* find(std::string_view key) const;

  std::unordered_map<std::string_view, const BundleFile*> by_path_;
};

}  // namespace vellumar
