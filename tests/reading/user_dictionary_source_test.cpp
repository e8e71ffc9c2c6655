// The user dictionary answers first; the input method answers the rest.
#include "reading/user_dictionary_source.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta::reading {
namespace {

class RecordingSource final : public engine::ReadingSource {
 public:
  std::u16string reading(std::u16string_view text) override {
    asked.emplace_back(text);
    return u"いめ";
  }
  std::vector<std::u16string> asked;
};

TEST(ReadingUserDictionaryTest, UserReadingsWinAndTheRestFallThrough) {
  engine::TableReadingSource user;
  user.add(u"東海林", u"しょうじ");
  user.add(u"空欄", u"");  // an empty reading in the table is the user's choice too
  RecordingSource ime;
  LayeredReadingSource layered(user, ime);
  EXPECT_EQ(layered.reading(u"東海林"), u"しょうじ");
  EXPECT_EQ(layered.reading(u"空欄"), u"");
  EXPECT_EQ(layered.reading(u"東海"), u"いめ");
  EXPECT_EQ(ime.asked, std::vector<std::u16string>{u"東海"});
}

}  // namespace
}  // namespace orvanta::reading
