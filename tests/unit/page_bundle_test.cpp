/*
 * Tests PageBundle's lookup from a URL path to a bundled file, the decompression of that file, and
 * content_type_for. FixtureBundle builds bundles whose files are Brotli-compressed texts naming
 * their own paths, so each served result can be checked against the path it should have come from.
 * The cases show several lookups: an empty or unknown path falls back to /index.html, one trailing
 * slash and an .html extension are tried, and percent escapes are decoded. Damaged entries fail
 * with errors other than not found.
 */
#include "bundle/page_bundle.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumar {
namespace {

std::vector<unsigned char> compress(std::string_view text) {
  // The buffer starts at the encoder's bound plus a margin. compressed_size goes in as that
  // capacity and comes back as the number of bytes written, which resize keeps.
  std::vector<unsigned char> compressed(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t compressed_size = compressed.size();
  const bool done = BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
      reinterpret_cast<const std::uint8_t*>(text.data()), &compressed_size, compressed.data());
  // A failure here is recorded against the calling test, but the helper still returns its bytes.
  EXPECT_TRUE(done);
  compressed.resize(compressed_size);
  return compressed;
}

std::string contents_of(std::string_view path) {
  return "contents of " + std::string(path);
}

// A bundle whose files each hold `contents_of(their path)`.
class FixtureBundle {
 public:
  // Every text is compressed before any entry is built, so compressed_ has stopped growing before
  // files_ takes its elements.
  explicit FixtureBundle(const std::vector<std::string>& paths) : paths_(paths) {
    for (const auto& path : paths_) compressed_.push_back(compress(contents_of(path)));
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      files_.push_back({paths_[i], compressed_[i], contents_of(paths_[i]).size()});
    }
  }
  // Neither copy nor assignment is allowed, so a fixture stays the one owner of the bytes its
  // entries were built from.
  FixtureBundle(const FixtureBundle&) = delete;
  FixtureBundle& operator=(const FixtureBundle&) = delete;

  std::span<const BundleFile> files() const { return files_; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::vector<unsigned char>> compressed_;
  std::vector<BundleFile> files_;
};

// The last three names look like percent escapes but are not valid ones, so they can only be
// reached by their literal spelling.
const std::vector<std::string> site = {
    "/index.html",       "/welcome.html", "/spaces.html",
    "/spaces/open.html", "/_app/x.js",    "/docs/index.html",
    "/café.txt",         "/%zz",          "/%4",
};

TEST(PageBundleTest, ServesTheFileTheLookupFinds) {
  const FixtureBundle fixture(site);
  const PageBundle bundle(fixture.files());
  // Only one trailing slash is dropped: /welcome// stays unmatched and gets the fallback, as do
  // paths with nothing bundled under them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index", "/index.html"},
      {"/spaces", "/spaces.html"},
      {"/spaces/", "/spaces.html"},
      {"/spaces/open", "/spaces/open.html"},
      {"/spaces/open/", "/spaces/open.html"},
      {"/welcome", "/welcome.html"},
      {"/welcome/", "/welcome.html"},
      {"/welcome//", "/index.html"},
      {"/docs", "/docs/index.html"},
      {"/_app/x.js", "/_app/x.js"},
      {"/sp%61ces", "/spaces.html"},
      {"/caf%C3%A9.txt", "/café.txt"},
      {"/caf%c3%a9.txt", "/café.txt"},
      {"/%zz", "/%zz"},
      {"/%4", "/%4"},
      {"/nope", "/index.html"},
      {"/spaces/open/extra", "/index.html"},
  };
  // ASSERT ends the whole test at the first path without a file, so served-> is never read from an
  // error.
  for (const auto& [url_path, expected_key] : cases) {
    SCOPED_TRACE(url_path);
    auto served = bundle.serve(url_path);
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->path, expected_key);
    EXPECT_EQ(served->bytes, contents_of(expected_key));
  }
}

TEST(PageBundleTest, ServedFilesCarryTheirContentType) {
  const FixtureBundle fixture(site);
  const PageBundle bundle(fixture.files());
  EXPECT_EQ(bundle.serve("/spaces")->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(bundle.serve("/_app/x.js")->content_type, "text/javascript; charset=utf-8");
}

// With no /index.html there is nothing to fall back to, yet exact and .html matches still work,
// and an empty bundle finds nothing at all.
TEST(PageBundleTest, WithoutIndexUnknownPathsAreNotFound) {
  const FixtureBundle fixture({"/spaces.html", "/robots.txt"});
  const PageBundle bundle(fixture.files());
  for (const std::string url_path : {"/", "", "/nope", "/spaces/open"}) {
    SCOPED_TRACE(url_path);
    auto served = bundle.serve(url_path);
    ASSERT_FALSE(served.has_value());
    EXPECT_EQ(served.error(), "not found");
  }
  EXPECT_EQ(bundle.serve("/spaces")->path, "/spaces.html");
  EXPECT_EQ(PageBundle({}).serve("/").error(), "not found");
}

TEST(PageBundleTest, DamagedEntriesAreErrors) {
  const std::string text = contents_of("/index.html");
  const std::vector<unsigned char> valid = compress(text);
  const std::vector<unsigned char> garbage = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01, 0x02};
  const std::vector<unsigned char> truncated(valid.begin(), valid.end() - 1);
  // Each entry is served alone as /index.html, reached through /, so the refusal must come from
  // its bytes or its declared size. The entries hold garbage, a stream cut one byte short, or no
  // bytes, or declare sizes one over, one under and zero.
  const std::vector<BundleFile> damaged = {
      {"/index.html", garbage, text.size()},   {"/index.html", truncated, text.size()},
      {"/index.html", {}, text.size()},        {"/index.html", valid, text.size() + 1},
      {"/index.html", valid, text.size() - 1}, {"/index.html", valid, 0},
  };
  for (const BundleFile& file : damaged) {
    SCOPED_TRACE(testing::Message() << file.compressed.size() << " bytes for " << file.size);
    const PageBundle bundle(std::span(&file, 1));
    auto served = bundle.serve("/");
    ASSERT_FALSE(served.has_value());
    EXPECT_NE(served.error(), "not found");
  }
}

TEST(PageBundleTest, ContentTypeFollowsTheExtension) {
  // Only the last extension counts, and its case is ignored. An unknown last extension such as .gz
  // or .bak, an extension on a folder name, or no extension at all gives application/octet-stream.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/spaces/open.html", "text/html; charset=utf-8"},
      {"/PAGE.HTML", "text/html; charset=utf-8"},
      {"/_app/immutable/entry/start.BkX1.js", "text/javascript; charset=utf-8"},
      {"/module.mjs", "text/javascript; charset=utf-8"},
      {"/_app/immutable/assets/0.Dx2.css", "text/css; charset=utf-8"},
      {"/_app/immutable/assets/mono.woff2", "font/woff2"},
      {"/_app/version.json", "application/json"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/icon.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      {"/site.webmanifest", "application/manifest+json"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/index.html.bak", "application/octet-stream"},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(content_type_for(path), expected);
  }
}

}  // namespace
}  // namespace vellumar
