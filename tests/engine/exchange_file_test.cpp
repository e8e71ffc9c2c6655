// The exchange file: where saveText writes, what it replaces, how it fails, and the exact bytes of
// a whole document.
#include "engine/exchange_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "engine/scanner.h"
#include "engine/table_reading_source.h"
#include "engine/tag_text.h"
#include "tests/engine/exchange_file_fixture.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;

// Bytes from hex pairs; spaces are ignored.
std::string hex(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size();) {
    if (digits[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

TEST_F(ExchangeFileTest, SaveTextWritesIntoTheCurrentDirectoryAndReturnsThePath) {
  std::u16string myTag_Buff;
  startTagText(myTag_Buff);
  myTag_Buff += u"かな";
  const std::string myPath = saveText(myTag_Buff);
  EXPECT_EQ(myPath, (directory_ / "importTagText.txt").string());
  EXPECT_EQ(contentsOf(myPath),
            "<SJIS-WIN>\r\n<Version:2.000000><FeatureSet:InDesign-Japanese><ColorTable:=<Black:COLOR:CMYK:"
            "Process:0.000000,0.000000,0.000000,1.000000>><ParaStyle:>\x82\xA9\x82\xC8");
}

TEST_F(ExchangeFileTest, SaveTextReplacesALongerExistingFile) {
  std::ofstream(directory_ / "importTagText.txt") << std::string(5000, 'x');
  const std::u16string myTag_Buff = u"<ParaStyle:>本";
  saveText(myTag_Buff);
  EXPECT_EQ(contentsOf(directory_ / "importTagText.txt"), "<ParaStyle:>\x96\x7B");
}

TEST_F(ExchangeFileTest, SaveTextFailsNamingThePathWhenItIsADirectory) {
  fs::create_directory(directory_ / "importTagText.txt");
  const std::string path = (directory_ / "importTagText.txt").string();
  try {
    saveText(u"<ParaStyle:>");
    FAIL() << "saveText wrote over a directory";
  } catch (const ExchangeFileError& error) {
    EXPECT_NE(error.detail().find(path), std::string::npos) << error.detail();
    EXPECT_NE(error.detail().find("directory"), std::string::npos) << error.detail();
    EXPECT_NE(error.userMessage().find(path), std::string::npos) << error.userMessage();
  }
}

TEST_F(ExchangeFileTest, WriteFailsNamingThePathAndTheReason) {
  const fs::path path = directory_ / "missing" / "out.txt";
  try {
    writeTagText(u"<ParaStyle:>", path);
    FAIL() << "wrote into a missing directory";
  } catch (const ExchangeFileError& error) {
    EXPECT_NE(error.detail().find(path.string()), std::string::npos) << error.detail();
    EXPECT_NE(error.detail().find("No such file or directory"), std::string::npos) << error.detail();
  }
  EXPECT_FALSE(fs::exists(path));
}

// /dev/full accepts the open and fails every write with "no space left", as a full disk does.
TEST_F(ExchangeFileTest, WriteFailsWhenTheDiskIsFull) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    writeTagText(u"<ParaStyle:>本", "/dev/full");
    FAIL() << "a write to a full device succeeded";
  } catch (const ExchangeFileError& error) {
    EXPECT_NE(error.detail().find("/dev/full"), std::string::npos) << error.detail();
    EXPECT_NE(error.detail().find("No space left on device"), std::string::npos) << error.detail();
  }
}

TEST_F(ExchangeFileTest, SaveTextFailsWhenTheCurrentDirectoryIsGone) {
  const fs::path gone = directory_ / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  std::error_code removeError;
  fs::remove(gone, removeError);
  if (removeError) {
    fs::current_path(directory_);
    GTEST_SKIP() << "this system keeps the current directory from being removed: " << removeError.message();
  }
  EXPECT_THROW(saveText(u"<ParaStyle:>"), ExchangeFileError);
  fs::current_path(directory_);
  EXPECT_FALSE(fs::exists(gone));
}

// The whole exchange file of one automatic run, byte for byte. The expected bytes are written out
// by hand from Windows' code page 932 table.
TEST_F(ExchangeFileTest, WholeExchangeFileIsByteForByteTheTaggedText) {
  const std::u16string text = u"私は東京タワーへ行く。ｶﾅ人々\r<a\\b>ゔ\U00020BB7本";
  TableReadingSource readings;
  readings.add(u"私は", u"わたしは");
  readings.add(u"東京", u"とうきょう");
  readings.add(u"行く", u"いく");
  readings.add(u"人", u"ひと");  // 本 has no reading
  std::u16string myTag_Buff;
  startTagText(myTag_Buff);
  NoProgress progress;
  scanText(text, readings, progress, myTag_Buff);
  saveText(myTag_Buff);

  const std::string open = "<cRuby:1><cRubyString:";
  const std::string mid = "><cMojiRuby:0>";
  const std::string close = "<cRuby:><cRubyString:><cMojiRuby:>";
  const std::string expected =
      "<SJIS-WIN>\r\n<Version:2.000000><FeatureSet:InDesign-Japanese><ColorTable:=<Black:COLOR:CMYK:"
      "Process:0.000000,0.000000,0.000000,1.000000>><ParaStyle:>" +
      open + hex("82ED 82BD 82B5") + mid + hex("8E84") + close + hex("82CD") +   // 私は
      open + hex("82C6 82A4 82AB 82E5 82A4") + mid + hex("938C 8B9E") + close +  // 東京
      hex("835E 838F 815B") + hex("82D6") +                                      // タワーへ
      open + hex("82A2") + mid + hex("8D73") + close + hex("82AD") + hex("8142") + hex("B6C5") +  // 行く。ｶﾅ
      open + hex("82D0 82C6") + mid + hex("906C") + close + hex("8158") + "\r" +                  // 人々 CR
      "\\<a\\\\b\\>" + "<0x3094>" + "<0x20BB7>" +  // <a\b>ゔ𠮷
      open + mid + hex("967B") + close;            // 本
  EXPECT_EQ(contentsOf(directory_ / "importTagText.txt"), expected);
}

}  // namespace
}  // namespace orvanta::engine
