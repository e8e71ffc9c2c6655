#include "platform/ime/compound_dictionary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ime/mecab_analyzer.h"
#include "platform/locale/utf.h"
#include "tests/accuracy/analysis_readings.h"

namespace orvanta::platform {
namespace {

std::string describe(const std::vector<Morpheme>& analysis) {
  std::u16string text;
  for (const Morpheme& m : analysis) text += m.surface + u"/" + m.reading + u" ";
  return utf16ToUtf8(text);
}

TEST(CompoundDictionaryTest, ReadsTheWordsWithoutOkuriganaOfTwoKanjiOrMore) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "compounds.txt";
  std::ofstream(path) << ";; -*- coding: utf-8 -*-\n"
                         ";; okuri-ari entries.\n"
                         "さしこm /差込/\n"
                         ";; okuri-nasi entries.\n"
                         "かづけ /日付/\n"
                         "ひづけ /日付;annotation/\n"
                         "ひなんじょ /避難所/\n"
                         "あいちゃく /合着;?/\n"
                         "あいず /会津;※仮名遣い「あいづ」/\n"
                         "あい /愛/\n"
                         "じぇいあーる /ＪＲ/\n"
                         "abc /阿部/\n"
                         "おうそうじ /大掃除;おおそうじ/\n"
                         "おおそうじ /大掃除/\n"
                         "かひ /痂皮;かさぶた/\n"
                         "さしこみぐち /差込口/差し込み口/\n";
  CompoundDictionary dictionary;
  ASSERT_TRUE(dictionary.load(path.string()));
  const struct {
    std::u16string_view word;
    std::vector<std::u16string_view> readings;
  } cases[] = {
      {u"日付", {u"カヅケ", u"ヒヅケ"}},  // both lines, in the file's order; annotations dropped
      {u"避難所", {u"ヒナンジョ"}},
      {u"差込口", {u"サシコミグチ"}},
      {u"差込", {}},                 // an entry with okurigana, found only with it (below)
      {u"合着", {}},                 // doubtful
      {u"会津", {}},                 // a spelling that is not the right one
      {u"愛", {}},                   // one kanji
      {u"阿部", {}},                 // a reading that is not kana
      {u"差し込み口", {}},           // kana inside
      {u"大掃除", {u"オオソウジ"}},  // a misreading whose annotation gives the right reading
      {u"痂皮", {u"カヒ"}},          // a gloss in kana, not a reading
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dictionary.readingsOf(c.word), c.readings) << utf16ToUtf8(c.word);
  }
  // The entry with okurigana: 差込 before any kana of the m row (差込み, 差込む).
  EXPECT_EQ(dictionary.readingsBeforeOkurigana(u"差込", u'み'), std::vector<std::u16string_view>{u"サシコ"});
  EXPECT_EQ(dictionary.readingsBeforeOkurigana(u"差込", u'む'), std::vector<std::u16string_view>{u"サシコ"});
  EXPECT_TRUE(dictionary.readingsBeforeOkurigana(u"差込", u'て').empty());
  EXPECT_FALSE(CompoundDictionary().load((std::filesystem::path(testing::TempDir()) / "none.txt").string()));
}

// The dictionaries of places are in EUC-JP; of them only the names that end in the word for their
// kind are kept, and not those that put a prefecture before a city.
TEST(CompoundDictionaryTest, ReadsTheNamesOfPlacesInEucJp) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "places.txt";
  // やつしろし /八代市/, やつしろ /八代/, あいちけんとよだし /愛知県豊田市/, うえのえき /上野駅/,
  // ほっこう /北港/, and a name with a character of the supplementary plane (0x8F).
  std::ofstream(path, std::ios::binary)
      << ";; okuri-nasi entries.\n"
      << "\xA4\xE4\xA4\xC4\xA4\xB7\xA4\xED\xA4\xB7 /\xC8\xAC\xC2\xE5\xBB\xD4/\n"
      << "\xA4\xE4\xA4\xC4\xA4\xB7\xA4\xED /\xC8\xAC\xC2\xE5/\n"
      << "\xA4\xA2\xA4\xA4\xA4\xC1\xA4\xB1\xA4\xF3\xA4\xC8\xA4\xE8\xA4\xC0\xA4\xB7 "
         "/\xB0\xA6\xC3\xCE\xB8\xA9\xCB\xAD\xC5\xC4\xBB\xD4/\n"
      << "\xA4\xA6\xA4\xA8\xA4\xCE\xA4\xA8\xA4\xAD /\xBE\xE5\xCC\xEE\xB1\xD8/\n"
      << "\xA4\xDB\xA4\xC3\xA4\xB3\xA4\xA6 /\xCB\xCC\xB9\xC1/\n"
      << "\xA4\xA2 /\x8F\xA1\xA1\xBB\xD4/\n"
      // もてぎとしみつ /茂木敏充;フルネーム,政治家/, はやしおさむ /林修;フルネーム,講師/ and
      // そうりだいじん /総理大臣/: a full name of three kanji is kept, a shorter one and a word
      // without the mark are not.
      << "\xA4\xE2\xA4\xC6\xA4\xAE\xA4\xC8\xA4\xB7\xA4\xDF\xA4\xC4 /\xCC\xD0\xCC\xDA\xC9\xD2\xBD\xBC;"
         "\xA5\xD5\xA5\xEB\xA5\xCD\xA1\xBC\xA5\xE0,\xC0\xAF\xBC\xA3\xB2\xC8/\n"
      << "\xA4\xCF\xA4\xE4\xA4\xB7\xA4\xAA\xA4\xB5\xA4\xE0 /\xCE\xD3\xBD\xA4;"
         "\xA5\xD5\xA5\xEB\xA5\xCD\xA1\xBC\xA5\xE0,\xB9\xD6\xBB\xD5/\n"
      << "\xA4\xBD\xA4\xA6\xA4\xEA\xA4\xC0\xA4\xA4\xA4\xB8\xA4\xF3 /\xC1\xED\xCD\xFD\xC2\xE7\xBF\xC3/\n";
  CompoundDictionary places;
  ASSERT_TRUE(places.load(path.string(), CompoundDictionary::Kind::Places));
  EXPECT_EQ(places.readingsOf(u"八代市"), std::vector<std::u16string_view>{u"ヤツシロシ"});
  EXPECT_EQ(places.readingsOf(u"上野駅"), std::vector<std::u16string_view>{u"ウエノエキ"});
  EXPECT_TRUE(places.readingsOf(u"八代").empty());          // no word for its kind
  EXPECT_TRUE(places.readingsOf(u"北港").empty());          // 港 is not one
  EXPECT_TRUE(places.readingsOf(u"愛知県豊田市").empty());  // a prefecture and a city
  EXPECT_EQ(places.readingsOf(u"茂木敏充"), std::vector<std::u16string_view>{u"モテギトシミツ"});
  EXPECT_TRUE(places.readingsOf(u"林修").empty());
  EXPECT_TRUE(places.readingsOf(u"総理大臣").empty());
  EXPECT_EQ(places.size(), 3u);

  // A name of a place joins words that the analysis split, never stands for one word of it.
  const struct {
    std::vector<Morpheme> analysis;
    std::string expected;
  } cases[] = {
      {{{u"八代", u"ヤシロ"}, {u"市", u"シ"}}, "八代市/ヤツシロシ "},
      {{{u"八代市", u"ヤシロシ"}}, "八代市/ヤシロシ "},
      {{{u"茂木", u"モギ"}, {u"敏", u"サトシ"}, {u"充", u"タカシ"}, {u"氏", u"シ"}},
       "茂木敏充/モテギトシミツ 氏/シ "},
  };
  const CompoundDictionary words;
  for (auto c : cases) {
    joinDictionaryCompounds(c.analysis, words, &places);
    EXPECT_EQ(describe(c.analysis), c.expected);
  }
}

// SKK's dictionary of personal names gives the given names of two or three kanji; they read the
// kanji after a family name that the analysis cut into pieces, where they have one reading only.
TEST(CompoundDictionaryTest, ReadsAGivenNameAfterAFamilyName) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "names.txt";
  std::ofstream(path, std::ios::binary)
      << ";; okuri-nasi entries.\n"
      << "\xA4\xB3\xA4\xA6\xA4\xB9\xA4\xB1 /\xB9\xAF\xB2\xF0;\xCC\xBE/\n"              // こうすけ /康介;名/
      << "\xA4\xB7\xA4\xB3\xA4\xA6 /\xBB\xD6\xB8\xF9;\xBF\xCD\xCC\xBE/\n"               // しこう /志功;人名/
      << "\xA4\xAA\xA4\xAA\xA4\xBF\xA4\xCB /\xC2\xE7\xC3\xAB;\xBF\xCD\xCC\xBE \xC0\xAB/\n"  // おおたに /大谷;人名 姓/
      << "\xA4\xD2\xA4\xCA /\xCD\xDB\xBA\xDA;\xCC\xBE/\n"                               // ひな /陽菜;名/
      << "\xA4\xCF\xA4\xEB\xA4\xCA /\xCD\xDB\xBA\xDA;\xCC\xBE/\n"                       // はるな /陽菜;名/
      << "\xA4\xB7\xA4\xE3\xA4\xC1\xA4\xE7\xA4\xA6 /\xBC\xD2\xC4\xB9;\xCC\xBE/\n"       // しゃちょう /社長;名/
      << "\xA4\xBF\xA4\xED\xA4\xA6\xA4\xD9\xA4\xA8 /\xC2\xC0\xCF\xBA\xCA\xBC\xB1\xD2;\xCC\xBE/\n";  // たろうべえ /太郎兵衛;名/
  CompoundDictionary names;
  ASSERT_TRUE(names.load(path.string(), CompoundDictionary::Kind::GivenNames));
  EXPECT_EQ(names.readingsOf(u"康介"), std::vector<std::u16string_view>{u"コウスケ"});
  EXPECT_EQ(names.readingsOf(u"志功"), std::vector<std::u16string_view>{u"シコウ"});
  EXPECT_TRUE(names.readingsOf(u"大谷").empty());     // a family name
  EXPECT_TRUE(names.readingsOf(u"太郎兵衛").empty());  // longer than a given name

  const Morpheme kitajima{u"北島", u"キタジマ", false, WordClass::FamilyName};
  const Morpheme munakata{u"棟方", u"ムナカタ", false, WordClass::FamilyName};
  const struct {
    std::vector<Morpheme> analysis;
    std::string expected;
  } cases[] = {
      // The name ends inside a word: its kana stay after it.
      {{kitajima, {u"康", u"ヤスシ", false, WordClass::ProperNoun}, {u"介さ", u"カイサ"}, {u"ん", u"ン"}},
       "北島/キタジマ 康介/コウスケ さ/サ ん/ン "},
      {{{u"の", u"ノ"}, munakata, {u"志", u"ココロザシ"}, {u"功", u"イサオ"}, {u"の", u"ノ"}},
       "の/ノ 棟方/ムナカタ 志功/シコウ の/ノ "},
      // Two readings, or one word of the analysis already, or no family name before: as they were.
      {{kitajima, {u"陽", u"ヨウ"}, {u"菜", u"ナ"}}, "北島/キタジマ 陽/ヨウ 菜/ナ "},
      {{kitajima, {u"社長", u"シャチョウ"}}, "北島/キタジマ 社長/シャチョウ "},
      {{{u"北島", u"キタジマ", false, WordClass::ProperNoun}, {u"康", u"ヤスシ"}, {u"介", u"スケ"}},
       "北島/キタジマ 康/ヤスシ 介/スケ "},
      // The name would end inside a word that goes on in kanji (介護), or in a word of the user's.
      {{kitajima, {u"康", u"ヤスシ"}, {u"介護", u"カイゴ"}}, "北島/キタジマ 康/ヤスシ 介護/カイゴ "},
      {{kitajima, {u"康", u"コウ", true}, {u"介", u"スケ"}}, "北島/キタジマ 康/コウ 介/スケ "},
  };
  for (auto c : cases) {
    readGivenNamesAfterFamilyNames(c.analysis, names);
    EXPECT_EQ(describe(c.analysis), c.expected);
  }
}

// A folder of its own for the tests of the index, removed after each.
class CompoundDictionaryCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-compounds-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    source_ = dir_ / "dictionary.txt";
    cache_ = dir_ / "cache";
    writeSource("ひなんじょ");
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::permissions(cache_, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(dir_, error);
  }

  // A dictionary of a thousand words before 避難所, so that its index has blocks far from the parts
  // that every look-up reads.
  void writeSource(const std::string& reading) {
    std::ofstream file(source_, std::ios::trunc);
    file << ";; okuri-ari entries.\nもうしたt /申立/\n;; okuri-nasi entries.\n";
    for (char16_t kanji = u'\u4E00'; kanji < u'\u4E00' + 1000; ++kanji) {
      const char16_t word[] = {kanji, static_cast<char16_t>(kanji + 1)};
      file << "かな /" << utf16ToUtf8(std::u16string_view(word, 2)) << "/\n";
    }
    file << reading << " /避難所/\n";
  }
  std::vector<std::filesystem::path> cacheFiles() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cache_, error))
      files.push_back(entry.path());
    return files;
  }
  std::filesystem::path index() const {
    const auto files = cacheFiles();
    return files.size() == 1 ? files.front() : std::filesystem::path();
  }
  // Loads the dictionary through the cache; whether its index was mapped.
  bool loadMapped(CompoundDictionary& dictionary) const {
    EXPECT_TRUE(dictionary.loadWithCache(source_.string(), cache_.string()));
    return dictionary.mapped();
  }
  static std::u16string readingOfShelter(const CompoundDictionary& dictionary) {
    const auto readings = dictionary.readingsOf(u"避難所");
    return readings.size() == 1 ? std::u16string(readings.front()) : std::u16string();
  }

  std::filesystem::path dir_, source_, cache_;
};

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The index kept in the cache folder: written by the first load, mapped by the next, rebuilt when
// it is damaged or the dictionary changes, and never needed.
TEST_F(CompoundDictionaryCacheTest, KeepsItsIndexInTheCacheFolder) {
  const auto expectReadings = [](const CompoundDictionary& dictionary) {
    EXPECT_EQ(dictionary.readingsOf(u"避難所"), std::vector<std::u16string_view>{u"ヒナンジョ"});
    EXPECT_EQ(dictionary.readingsBeforeOkurigana(u"申立", u'て'),
              std::vector<std::u16string_view>{u"モウシタ"});
    EXPECT_TRUE(dictionary.readingsOf(u"日本").empty());
  };
  {
    CompoundDictionary first;
    EXPECT_FALSE(loadMapped(first));
    expectReadings(first);
  }
  ASSERT_FALSE(index().empty());
  EXPECT_EQ(std::filesystem::status(cache_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  {
    CompoundDictionary second;
    EXPECT_TRUE(loadMapped(second));
    expectReadings(second);
  }
  // Cut short, or garbage of the right size: not used, and written anew.
  const std::filesystem::path file = index();
  const auto size = std::filesystem::file_size(file);
  for (const std::string& damage : {std::string(10, 'x'), std::string(size, '\xff')}) {
    writeBytes(file, damage);
    CompoundDictionary damaged;
    EXPECT_FALSE(loadMapped(damaged));
    expectReadings(damaged);
    EXPECT_EQ(std::filesystem::file_size(file), size);
  }
  // The dictionary changed: its index is built anew in place of the old one.
  std::ofstream(source_, std::ios::app) << "にほんご /日本語/\n";
  {
    CompoundDictionary changed;
    EXPECT_FALSE(loadMapped(changed));
    EXPECT_EQ(changed.readingsOf(u"日本語"), std::vector<std::u16string_view>{u"ニホンゴ"});
  }
  EXPECT_EQ(cacheFiles().size(), 1u);
  // A cache folder that cannot be made (a file stands in its way) only costs the index.
  CompoundDictionary uncached;
  ASSERT_TRUE(uncached.loadWithCache(source_.string(), (source_ / "cache").string()));
  expectReadings(uncached);
  EXPECT_FALSE(CompoundDictionary().loadWithCache((dir_ / "none.txt").string(), cache_.string()));
}

// Only what this user made is trusted: a folder others may write to, or one reached through a
// link, is not used, and neither is an index that others may write or that is another user's.
TEST_F(CompoundDictionaryCacheTest, TrustsOnlyAFolderAndIndexOfThisUsersOwn) {
  {
    CompoundDictionary built;
    EXPECT_FALSE(loadMapped(built));
  }
  const std::filesystem::path name = index().filename();
  const std::string good = bytesOf(cache_ / name);
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<bool()> plant;  // false: cannot be planted here
  } cases[] = {
      {"a folder that others may write to",
       [&] {
         fs::permissions(cache_, fs::perms::all);
         return true;
       }},
      {"a folder reached through a link",
       [&] {
         fs::rename(cache_, dir_ / "elsewhere");
         fs::create_directory_symlink(dir_ / "elsewhere", cache_);
         return true;
       }},
      {"an index that others may write to",
       [&] {
         fs::permissions(cache_ / name, fs::perms::all);
         return true;
       }},
      // Only root can give a file away.
      {"an index of another user", [&] { return ::chown((cache_ / name).c_str(), 65534, 65534) == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code error;
    fs::remove(cache_, error);  // the link of the case before
    fs::remove_all(dir_ / "elsewhere", error);
    fs::create_directory(cache_);
    fs::permissions(cache_, fs::perms::owner_all);
    writeBytes(cache_ / name, good);
    fs::permissions(cache_ / name, fs::perms::owner_read | fs::perms::owner_write);
    if (!c.plant()) continue;
    CompoundDictionary dictionary;
    EXPECT_FALSE(loadMapped(dictionary));
    EXPECT_EQ(readingOfShelter(dictionary), u"ヒナンジョ");
  }
  // Links planted where a writer might put its new file (the name of the index with its process
  // number, as writers once did) are never followed: what they point to keeps its bytes.
  fs::remove_all(cache_);
  fs::create_directory(cache_);
  fs::permissions(cache_, fs::perms::owner_all);
  writeBytes(dir_ / "precious", "precious");
  fs::create_symlink(dir_ / "precious", cache_ / (name.string() + ".tmp-" + std::to_string(::getpid())));
  fs::create_symlink(dir_ / "precious", cache_ / name);
  CompoundDictionary dictionary;
  EXPECT_FALSE(loadMapped(dictionary));
  EXPECT_EQ(bytesOf(dir_ / "precious"), "precious");
  EXPECT_FALSE(fs::is_symlink(cache_ / name));
}

// An index is checked against the file it was built from before it is used, and each part of it
// against its checksum: damage of the right shape, a file changed with its size and time kept
// (cp -p, rsync -a), a FIFO or a file cut short under the mapping never give a wrong reading,
// a control character, a hang or a crash.
TEST_F(CompoundDictionaryCacheTest, ChecksAnIndexBeforeItIsUsed) {
  const auto build = [this] {
    for (const auto& file : cacheFiles()) std::filesystem::remove(file);
    CompoundDictionary built;
    EXPECT_FALSE(loadMapped(built));
    return index();
  };
  // The reading's bytes in the index (UTF-16), replaced by others of the same length.
  const auto replaceInIndex = [](const std::filesystem::path& file, std::u16string_view from,
                                 std::u16string_view to) {
    std::string bytes = bytesOf(file);
    const std::string old(reinterpret_cast<const char*>(from.data()), from.size() * 2);
    const std::size_t at = bytes.find(old);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, old.size(), reinterpret_cast<const char*>(to.data()), to.size() * 2);
    writeBytes(file, bytes);
  };
  const struct {
    const char* what;
    std::u16string_view to;
  } damages[] = {{"another reading", u"キケンジョ"}, {"a reading with CR LF", u"ヒナ\r\nジ"}};
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    const std::filesystem::path file = build();
    replaceInIndex(file, u"ヒナンジョ", damage.to);
    // The damage is found when the index is mapped or when the look-up reads it: the reading is
    // the dictionary's own or none, never the damaged one; the damaged index is not kept.
    {
      CompoundDictionary damaged;
      loadMapped(damaged);
      const auto readings = damaged.readingsOf(u"避難所");
      EXPECT_TRUE(readings.empty() || readings == std::vector<std::u16string_view>{u"ヒナンジョ"});
    }
    const std::string written = bytesOf(index());
    EXPECT_EQ(
        written.find(std::string(reinterpret_cast<const char*>(damage.to.data()), damage.to.size() * 2)),
        std::string::npos);
    CompoundDictionary again;
    loadMapped(again);
    EXPECT_EQ(readingOfShelter(again), u"ヒナンジョ");
  }

  // The dictionary rewritten with the same size and time.
  build();
  struct stat before {};
  ASSERT_EQ(::stat(source_.c_str(), &before), 0);
  writeSource("きけんじょ");
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, source_.c_str(), times, 0), 0);
  ASSERT_EQ(std::filesystem::file_size(source_), static_cast<std::uintmax_t>(before.st_size));
  {
    CompoundDictionary changed;
    EXPECT_FALSE(loadMapped(changed));
    EXPECT_EQ(readingOfShelter(changed), u"キケンジョ");
  }

  // A FIFO at the index's name: the load goes on without it (in a child, so that a hang is seen).
  writeSource("ひなんじょ");
  const std::filesystem::path file = build();
  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    CompoundDictionary dictionary;
    const bool loaded = dictionary.loadWithCache(source_.string(), cache_.string());
    ::_exit(loaded && readingOfShelter(dictionary) == u"ヒナンジョ" ? 0 : 1);
  }
  int status = -1;
  for (int waited = 0; waited < 200 && ::waitpid(child, &status, WNOHANG) == 0; ++waited) ::usleep(50'000);
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the load hangs on a FIFO";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // The index cut short while it is mapped: the look-ups find nothing, and the run goes on.
  build();
  CompoundDictionary mapped;
  ASSERT_TRUE(loadMapped(mapped));
  ASSERT_EQ(::truncate(index().c_str(), 0), 0);
  EXPECT_TRUE(mapped.readingsOf(u"避難所").empty());
  EXPECT_TRUE(mapped.readingsBeforeOkurigana(u"申立", u'て').empty());
}

// Each dictionary keeps its own index, and a writer killed in the middle leaves nothing for good.
TEST_F(CompoundDictionaryCacheTest, KeepsAnIndexForEachDictionaryAndNoLeftovers) {
  const std::filesystem::path other = dir_ / "other.txt";
  std::ofstream(other) << ";; okuri-nasi entries.\nにほんご /日本語/\n";
  const auto mappedAfterLoad = [this](const std::filesystem::path& source) {
    CompoundDictionary dictionary;
    EXPECT_TRUE(dictionary.loadWithCache(source.string(), cache_.string()));
    return dictionary.mapped();
  };
  EXPECT_FALSE(mappedAfterLoad(source_));
  EXPECT_FALSE(mappedAfterLoad(other));
  EXPECT_TRUE(mappedAfterLoad(source_));
  EXPECT_TRUE(mappedAfterLoad(other));
  EXPECT_EQ(cacheFiles().size(), 2u);
  // An index whose dictionary is gone is removed when another is written.
  std::filesystem::remove(other);
  std::ofstream(source_, std::ios::app) << "にほんご /日本語/\n";
  EXPECT_FALSE(mappedAfterLoad(source_));
  EXPECT_EQ(cacheFiles().size(), 1u);

  // A writer killed while it writes (here by the file size limit) leaves its new file...
  std::filesystem::remove(index());
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    CompoundDictionary dictionary;
    dictionary.loadWithCache(source_.string(), cache_.string());
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  ASSERT_EQ(cacheFiles().size(), 1u);
  // ...which the next load removes.
  EXPECT_FALSE(mappedAfterLoad(source_));
  const auto files = cacheFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files.front().string().ends_with(".index")) << files.front();
}

// A word given twice with the same reading (a dictionary concatenated with itself, a name in two
// files) has that one reading: a compound's only reading must stay its only one.
TEST_F(CompoundDictionaryCacheTest, AReadingGivenTwiceCountsOnce) {
  std::ofstream(source_) << ";; okuri-nasi entries.\nえんやす /円安/\nかづけ /日付/\nひづけ /日付/\n"
                         << ";; okuri-nasi entries.\nえんやす /円安/\nひづけ /日付/\n";
  for (int load = 0; load < 2; ++load) {
    CompoundDictionary dictionary;
    EXPECT_EQ(loadMapped(dictionary), load == 1);
    EXPECT_EQ(dictionary.readingsOf(u"円安"), std::vector<std::u16string_view>{u"エンヤス"});
    EXPECT_EQ(dictionary.readingsOf(u"日付"), (std::vector<std::u16string_view>{u"カヅケ", u"ヒヅケ"}));
    EXPECT_EQ(dictionary.size(), 3u);
  }
}

// Words that the analysis split, or read otherwise than the compound: which ones are joined.
TEST(CompoundDictionaryTest, JoinsTheWordsOfACompoundThatTheirReadingsMiss) {
  CompoundDictionary dictionary;
  dictionary.add(u"避難所", u"ひなんじょ");
  dictionary.add(u"日本人", u"にほんじん");
  dictionary.add(u"日付", u"かづけ");
  dictionary.add(u"日付", u"ひづけ");
  dictionary.add(u"圧痛", u"あっつう");
  dictionary.add(u"日田", u"ひた");
  dictionary.add(u"小山田", u"おやまだ");
  dictionary.add(u"細動", u"さいどう");
  dictionary.add(u"心房細動", u"しんぼうさいどう");
  dictionary.add(u"入口", u"いりぐち");
  dictionary.add(u"申立", u"もうしたt");
  dictionary.add(u"番号付", u"ばんごうづk");
  dictionary.add(u"行番号", u"ぎょうばんごう");
  Morpheme userWord{u"山田", u"サンダ"};
  userWord.userWord = true;
  const struct {
    const char* what;
    std::vector<Morpheme> analysis;
    std::string expected;
  } cases[] = {
      {"a compound read by its parts",
       {{u"避難", u"ヒナン"}, {u"所", u"ショ"}, {u"で", u"デ"}},
       "避難所/ヒナンジョ で/デ "},
      {"parts that already read as the compound",
       {{u"日本", u"ニホン"}, {u"人", u"ジン"}},
       "日本/ニホン 人/ジン "},
      {"of several readings, the nearest: a change of voicing is nearer than another kana",
       {{u"日", u"ビ"}, {u"付", u"ヅケ"}},
       "日付/ヒヅケ "},
      {"a part without a reading", {{u"圧", u"アツ"}, {u"痛", u""}}, "圧痛/アッツウ "},
      {"one word of the analysis read otherwise", {{u"日田", u"ニッタ"}, {u"市", u"シ"}}, "日田/ヒタ 市/シ "},
      {"a word of the user's is never joined", {{u"小", u"ショウ"}, userWord}, "小/ショウ 山田/サンダ "},
      {"the longest compound wins",
       {{u"心房", u"シンボウ"}, {u"細", u"ホソ"}, {u"動", u"ドウ"}},
       "心房細動/シンボウサイドウ "},
      {"kana between kanji ends a compound",
       {{u"入", u"イ"}, {u"り", u"リ"}, {u"口", u"クチ"}},
       "入/イ り/リ 口/クチ "},
      {"a word with okurigana whose kanji end in the next word",
       {{u"申", u"サル"}, {u"立て", u"ダテ"}},
       "申立て/モウシタテ "},
      {"okurigana of another row", {{u"申", u"サル"}, {u"立る", u"ダル"}}, "申/サル 立る/ダル "},
      {"parts that differ from it in voicing alone stay",
       {{u"番号", u"バンゴウ"}, {u"付き", u"ツキ"}},
       "番号/バンゴウ 付き/ツキ "},
      {"a compound without okurigana comes first",
       {{u"行", u"クダリ"}, {u"番号", u"バンゴウ"}, {u"付き", u"ツキ"}},
       "行番号/ギョウバンゴウ 付き/ツキ "},
  };
  for (auto c : cases) {
    joinDictionaryCompounds(c.analysis, dictionary);
    EXPECT_EQ(describe(c.analysis), c.expected) << c.what;
  }
}

// Compounds one after another, as many as a long text holds: each is joined as if it stood alone.
TEST(CompoundDictionaryTest, JoinsEveryCompoundOfALongAnalysis) {
  CompoundDictionary dictionary;
  dictionary.add(u"避難所", u"ひなんじょ");
  dictionary.add(u"申立", u"もうしたt");
  const struct {
    const char* what;
    std::vector<Morpheme> piece;
    std::string expected;
  } cases[] = {
      {"compounds of kanji",
       {{u"避難", u"ヒナン"}, {u"所", u"ショ"}, {u"と", u"ト"}},
       "避難所/ヒナンジョ と/ト "},
      {"compounds with okurigana right after each other",
       {{u"申", u"サル"}, {u"立て", u"ダテ"}},
       "申立て/モウシタテ "},
      {"both",
       {{u"避難", u"ヒナン"}, {u"所", u"ショ"}, {u"申", u"サル"}, {u"立て", u"ダテ"}},
       "避難所/ヒナンジョ 申立て/モウシタテ "},
  };
  for (const auto& c : cases) {
    std::vector<Morpheme> analysis;
    std::string expected;
    for (int i = 0; i < 20'000; ++i) {
      analysis.insert(analysis.end(), c.piece.begin(), c.piece.end());
      expected += c.expected;
    }
    joinDictionaryCompounds(analysis, dictionary);
    EXPECT_EQ(describe(analysis), expected) << c.what;
  }
}

// Through the analyzer with the dictionary that the system installs (Debian's skkdic-extra).
TEST(CompoundDictionaryTest, TheInstalledDictionaryReadsCompoundsThatIpadicSplits) {
  ASSERT_GT(CompoundDictionary::shared().size(), 100'000u)
      << "SKK's large dictionary (package skkdic-extra) is not installed";
  ASSERT_GT(CompoundDictionary::sharedPlaces().size(), 10'000u)
      << "SKK's dictionaries of places, stations and full names (package skkdic-extra) are not installed";
  const TextReading cases[] = {
      {u"避難所で", u"ヒナンジョデ"},
      {u"心房細動を", u"シンボウサイドウヲ"},
      {u"演算子の", u"エンザンシノ"},
      {u"行番号", u"ギョウバンゴウ"},
      {u"日本人", u"ニホンジン"},
      {u"申立てにより", u"モウシタテニヨリ"},
      {u"明渡しを", u"アケワタシヲ"},
      // Names of places (Debian's SKK dictionaries of places and stations).
      {u"千歳市に", u"チトセシニ"},
      {u"日向市の", u"ヒュウガシノ"},
      {u"日向に", u"ヒナタニ"},
      // A person's full name (SKK's dictionary of full names).
      {u"茂木敏充幹事長は", u"モテギトシミツカンジチョウハ"},
  };
  expectReadings(MecabAnalyzer::shared(), cases);
}

}  // namespace
}  // namespace orvanta::platform
