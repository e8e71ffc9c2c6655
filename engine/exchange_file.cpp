// Writing the exchange file.
#include "engine/exchange_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/tag_text.h"

namespace orvanta::engine {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
  throw ExchangeFileError("交換ファイル「" + path.string() + "」を書き込めませんでした。書き込める場所か確認してください。",
                          "cannot write " + path.string() + ": " + reason);
}

}  // namespace

void writeTagText(const std::u16string& myTag_Buff, const std::filesystem::path& path) {
  const std::string bytes = encodeTagText(myTag_Buff);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) fail(path, "it is a directory");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail(path, std::strerror(errno));
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  const int writeErrno = errno;
  const bool flushed = std::fflush(file) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (written != bytes.size()) fail(path, std::strerror(writeErrno));
  if (!flushed) fail(path, std::strerror(flushErrno));
  if (!closed) fail(path, std::strerror(errno));
}

std::string saveText(const std::u16string& myTag_Buff) {
  std::error_code ec;
  const std::filesystem::path directory = std::filesystem::current_path(ec);
  if (ec) {
    throw ExchangeFileError("現在のフォルダーを読み取れないため、交換ファイルを書き込めませんでした。",
                            "cannot read the current directory: " + ec.message());
  }
  const std::filesystem::path myPath = directory / kExchangeFileName;
  writeTagText(myTag_Buff, myPath);
  return myPath.string();
}

}  // namespace orvanta::engine
