#include "services/version_codec.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vellumar {
namespace {

// zstd's fastest level: a version against its predecessor is mostly long matches, which it finds
// as well as any, and a whole version of prose shrinks at it nearly as much as at the default.
constexpr int kLevel = 1;

// zstd's bounds on a window (ZSTD_WINDOWLOG_MIN and, on 64-bit systems, ZSTD_WINDOWLOG_MAX, both
// outside its stable interface).
constexpr int kMinWindowLog = 10;
constexpr int kMaxWindowLog = 31;

// The window that reaches back over the whole prefix from the end of the text: zstd finds matches
// only within it.
int window_log(std::size_t prefix_size, std::size_t text_size) {
  const std::uint64_t span = std::uint64_t{prefix_size} + text_size;
  const int needed = static_cast<int>(std::bit_width(span > 1 ? span - 1 : 1));
  return std::clamp(needed, kMinWindowLog, kMaxWindowLog);
}

Result<void> zstd_check(std::size_t code, std::string_view doing) {
  if (ZSTD_isError(code)) return fail(std::string(doing) + ": " + ZSTD_getErrorName(code));
  return {};
}

}  // namespace

VersionCodec::VersionCodec() : compressor_(ZSTD_createCCtx()), decompressor_(ZSTD_createDCtx()) {}

Result<std::string> VersionCodec::compress(std::string_view text, std::string_view prefix) {
  if (!compressor_) return fail("cannot compress a version: out of memory");
  ZSTD_CCtx* cctx = compressor_.get();
  constexpr std::string_view doing = "cannot compress a version";
  for (const auto& [parameter, value] :
       {std::pair{ZSTD_c_compressionLevel, kLevel}, std::pair{ZSTD_c_checksumFlag, 1},
        std::pair{ZSTD_c_contentSizeFlag, 1}}) {
    if (auto set = zstd_check(ZSTD_CCtx_setParameter(cctx, parameter, value), doing); !set) {
      return std::unexpected(set.error());
    }
  }
  if (!prefix.empty()) {
    const int log = window_log(prefix.size(), text.size());
    auto set = zstd_check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, log), doing);
    if (set) set = zstd_check(ZSTD_CCtx_refPrefix(cctx, prefix.data(), prefix.size()), doing);
    if (!set) return std::unexpected(set.error());
  }
  std::string frame(ZSTD_compressBound(text.size()), '\0');
  const std::size_t written =
      ZSTD_compress2(cctx, frame.data(), frame.size(), text.data(), text.size());
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  if (auto checked = zstd_check(written, doing); !checked) return std::unexpected(checked.error());
  frame.resize(written);
  return frame;
}

Result<std::string> VersionCodec::decompress(std::string_view frame, std::string_view prefix) {
  if (!decompressor_) return fail("cannot rebuild a version: out of memory");
  constexpr std::string_view doing = "cannot rebuild a version";
  if (ZSTD_findFrameCompressedSize(frame.data(), frame.size()) != frame.size()) {
    return fail(std::string(doing) + ": its data is not one whole frame");
  }
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) {
    return fail(std::string(doing) + ": its data does not tell its size");
  }
  if (size > kMaxVersionBytes) return fail(std::string(doing) + ": it is too large");

  ZSTD_DCtx* dctx = decompressor_.get();
  ZSTD_DCtx_reset(dctx, ZSTD_reset_session_and_parameters);
  const int log = window_log(prefix.size(), static_cast<std::size_t>(size));
  auto set = zstd_check(ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, log), doing);
  if (set && !prefix.empty()) {
    set = zstd_check(ZSTD_DCtx_refPrefix(dctx, prefix.data(), prefix.size()), doing);
  }
  if (!set) return std::unexpected(set.error());

  std::string text;
  std::size_t written = 0;
  // Written over at once, so the text's bytes are never cleared first.
  text.resize_and_overwrite(static_cast<std::size_t>(size), [&](char* bytes, std::size_t length) {
    written = ZSTD_decompressDCtx(dctx, bytes, length, frame.data(), frame.size());
    return ZSTD_isError(written) ? 0 : std::min(written, length);
  });
  ZSTD_DCtx_reset(dctx, ZSTD_reset_session_and_parameters);
  if (auto checked = zstd_check(written, doing); !checked) return std::unexpected(checked.error());
  if (written != size) return fail(std::string(doing) + ": its data ends short");
  return text;
}

}  // namespace vellumar
