// The automatic ruby scanner.
#include "engine/scanner.h"

#include "engine/char_class.h"
#include "engine/tag_text.h"

namespace orvanta::engine {
namespace {

void appendRubyGroup(std::u16string& myTag_Buff, std::u16string_view reading, std::u16string_view kanji) {
  myTag_Buff.append(myRubyOpenTag);
  appendTagTextBody(myTag_Buff, reading);
  myTag_Buff.append(myRubyMidTag);
  appendTagTextBody(myTag_Buff, kanji);
  myTag_Buff.append(myRubyCloseTag);
}

}  // namespace

void KH_GH_Flush(std::u16string& myK_Buff, std::u16string& myH_Buff, ReadingSource& source,
                 std::u16string& myTag_Buff) {
  std::u16string word = myK_Buff + myH_Buff;
  std::u16string reading = source.reading(word);
  // The okurigana are cut off the reading by their count alone, without comparing the characters:
  // the reading of the whole word is taken to end in the okurigana as written.
  if (!myH_Buff.empty() && reading.size() > myH_Buff.size()) reading.resize(reading.size() - myH_Buff.size());
  appendRubyGroup(myTag_Buff, reading, myK_Buff);
  appendTagTextBody(myTag_Buff, myH_Buff);
  myK_Buff.clear();
  myH_Buff.clear();
}

void K_GH_Flush(std::u16string& myK_Buff, ReadingSource& source, std::u16string& myTag_Buff) {
  const std::u16string reading = source.reading(myK_Buff);
  appendRubyGroup(myTag_Buff, reading, myK_Buff);
  myK_Buff.clear();
}

void scanText(std::u16string_view text, ReadingSource& source, ScanProgress& progress,
              std::u16string& myTag_Buff) {
  std::u16string myK_Buff;
  std::u16string myH_Buff;
  const auto total = static_cast<std::int64_t>(text.size());
  myTag_Buff.reserve(myTag_Buff.size() + text.size() * 2);
  progress.setTotal(total);
  for (std::int64_t i = 1; i <= total; ++i) {
    progress.setPosition(i);
    const char16_t myChar = text[static_cast<std::size_t>(i - 1)];
    const CharClass charClass = classOf(myChar);
    if (charClass == CharClass::Kanji) {
      if (!myK_Buff.empty() && !myH_Buff.empty()) KH_GH_Flush(myK_Buff, myH_Buff, source, myTag_Buff);
      myK_Buff.push_back(myChar);
    } else if (charClass == CharClass::Hiragana) {
      myH_Buff.push_back(myChar);
      if (myK_Buff.empty()) {
        appendTagTextBody(myTag_Buff, myH_Buff);
        myH_Buff.clear();
      }
    } else {
      if (!myK_Buff.empty() && !myH_Buff.empty()) KH_GH_Flush(myK_Buff, myH_Buff, source, myTag_Buff);
      if (!myK_Buff.empty()) K_GH_Flush(myK_Buff, source, myTag_Buff);
      if (!myH_Buff.empty()) {
        appendTagTextBody(myTag_Buff, myH_Buff);
        myH_Buff.clear();
      }
      appendTagTextBody(myTag_Buff, std::u16string_view(&myChar, 1));
    }
    if (i == total) {
      if (!myK_Buff.empty() && !myH_Buff.empty()) {
        KH_GH_Flush(myK_Buff, myH_Buff, source, myTag_Buff);
      } else if (!myK_Buff.empty()) {
        K_GH_Flush(myK_Buff, source, myTag_Buff);
      } else if (!myH_Buff.empty()) {
        appendTagTextBody(myTag_Buff, myH_Buff);
        myH_Buff.clear();
      }
    }
  }
}

}  // namespace orvanta::engine
