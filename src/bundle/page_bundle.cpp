/*
 * Serves the pages' files from Brotli-compressed bundle entries looked up by path. PageBundle
 * keeps pointers to the BundleFile entries it is given, keyed by path, so those entries must
 * outlive it. serve turns a URL path into candidate keys, decompresses the first one found into a
 * buffer of the entry's recorded size, and labels it with a content type taken from its extension.
 */
#include "bundle/page_bundle.hpp"

#include <brotli/decode.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

#include "support/log.hpp"

namespace vellumar {

namespace {

constexpr std::string_view index_key = "/index.html";

// Extensions are listed in lower case, and the lookup is a linear scan.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> content_types = {{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"woff2", "font/woff2"},
    {"json", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"ico", "image/x-icon"},
    {"webmanifest", "application/manifest+json"},
}};

int hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Decodes "%XX" escapes into bytes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a%20b" decodes to "a b"; "%zz" stays as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%2F" gives 2 × 16 + 15 = 47, a "/" byte, so an encoded slash becomes a path separator
        // before the lookup.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

Result<std::string> decompress(const BundleFile& file) {
  // The buffer is exactly the entry's recorded size, so output that is larger, or of any other
  // size, is refused below.
  std::string bytes(file.size, '\0');
  std::size_t decoded_size = bytes.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &decoded_size,
                              reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.size) {
    return fail("could not decompress " + std::string(file.path) + " from the page bundle");
  }
  return bytes;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken
  // as the name.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // "LOGO.PNG" becomes "png" and maps to image/png. A name with no dot, or an unknown extension,
  // gets application/octet-stream.
  const std::string extension = lower_case(name.substr(dot + 1));
  for (const auto& [known, content_type] : content_types) {
    if (extension == known) return content_type;
  }
  return "application/octet-stream";
}

PageBundle::PageBundle(std::span<const BundleFile> files) {
  by_path_.reserve(files.size());
  for (const BundleFile& file : files) by_path_.emplace(file.path, &file);
}

Result<ServedFile> PageBundle::serve(std::string_view url_path) const {
  // "/docs/" becomes "/docs", and "/" becomes empty, which is then served as "index.html".
  if (url_path.ends_with('/')) url_path.remove_suffix(1);
  std::string path = percent_decode(url_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }

  const std::string key = "/" + path;
  // For "/docs", the tries are "/docs", "/docs.html", "/docs/index.html", then "/index.html". Any
  // unknown path therefore serves the index page, and "not found" is returned only when there is
  // no index either.
  const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html",
                                                 std::string(index_key)};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (const BundleFile* file = find(candidates[i])) {
      auto bytes = decompress(*file);
      // A found entry that fails to decompress fails the request; the later candidates are not
      // tried.
      if (!bytes) return fail(bytes.error());
      // The content type follows the key that matched, so "/docs" served as "/docs.html" is
      // labelled text/html.
      return ServedFile{candidates[i], std::string(content_type_for(candidates[i])),
                        std::move(*bytes)};
    }
    if (i + 1 < candidates.size()) {
      log::debug("no " + candidates[i] + " in the page bundle, trying " + candidates[i + 1]);
    }
  }
  return fail("not found");
}

const BundleFile* PageBundle::find(std::string_view key) const {
  const auto found = by_path_.find(key);
  return found == by_path_.end() ? nullptr : found->second;
}

}  // namespace vellumar
