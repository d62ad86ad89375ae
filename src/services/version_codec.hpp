#pragma once

#include <zstd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/owned.hpp"
#include "support/result.hpp"

namespace vellumar {

// The largest text a stored version may rebuild to: no space reaches the host larger than a
// message of calls may be.
inline constexpr std::size_t kMaxVersionBytes = std::size_t{256} << 20;

// Compresses the texts of a space's versions with zstd, each one either whole or against the text
// of the version before it, referenced as a prefix: a small change then costs a few bytes. A
// frame carries its text's size and a checksum, so a damaged frame is an error, never a wrong
// text. Use each instance from one thread at a time.
class VersionCodec {
 public:
  VersionCodec();

  // `text` as one frame, against `prefix` unless it is empty.
  Result<std::string> compress(std::string_view text, std::string_view prefix);
  // The text of one frame made by `compress` against the same `prefix`; refuses a frame that is
  // damaged, not one whole frame, or would rebuild to more than kMaxVersionBytes.
  Result<std::string> decompress(std::string_view frame, std::string_view prefix);

 private:
  Owned<ZSTD_CCtx*, ZSTD_freeCCtx> compressor_;
  Owned<ZSTD_DCtx*, ZSTD_freeDCtx> decompressor_;
};

}  // namespace vellumar
