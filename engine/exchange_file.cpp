// Writing the exchange file.
#include "engine/exchange_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/tag_text.h"
#include "platform/files/files.h"

namespace orvanta::engine {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
  throw ExchangeFileError("交換ファイル「" + platform::pathToUtf8(path) +
                              "」を書き込めませんでした。書き込める場所か確認してください。",
                          "cannot write " + platform::pathToUtf8(path) + ": " + reason);
}

}  // namespace

ExchangeFileWriter::ExchangeFileWriter(const std::filesystem::path& path) : path_(path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) fail(path, "it is a directory");
  file_ = platform::openFileForWriting(path);
  if (file_ == nullptr) fail(path, std::strerror(errno));
}

ExchangeFileWriter::~ExchangeFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void ExchangeFileWriter::append(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(path_, std::strerror(errno));
}

void ExchangeFileWriter::close() {
  if (file_ == nullptr) return;
  const bool flushed = std::fflush(file_) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(file_) == 0;
  const int closeErrno = errno;
  file_ = nullptr;
  if (!flushed) fail(path_, std::strerror(flushErrno));
  if (!closed) fail(path_, std::strerror(closeErrno));
}

void writeTagText(const std::u16string& myTag_Buff, const std::filesystem::path& path) {
  const std::string bytes = encodeTagText(myTag_Buff);
  ExchangeFileWriter file(path);
  file.append(bytes);
  file.close();
}

std::filesystem::path exchangeFilePath() {
  std::error_code ec;
  const std::filesystem::path directory = std::filesystem::current_path(ec);
  if (ec) {
    throw ExchangeFileError("現在のフォルダーを読み取れないため、交換ファイルを書き込めませんでした。",
                            "cannot read the current directory: " + ec.message());
  }
  return directory / kExchangeFileName;
}

std::string saveText(const std::u16string& myTag_Buff) {
  const std::filesystem::path myPath = exchangeFilePath();
  writeTagText(myTag_Buff, myPath);
  return platform::pathToUtf8(myPath);
}

}  // namespace orvanta::engine
