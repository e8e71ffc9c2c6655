// The reverse-conversion engine that stands for the Japanese input method on Linux: MeCab with
// IPAdic proposes the readings of a text as a CANDIDATELIST.
#pragma once

#include <memory>

#include "platform/ime/input_method_api.h"
#include "platform/ime/system_input_method.h"

namespace orvanta::platform {

// The real engine. Its candidates are the distinct readings (full-width katakana) of the five best
// analyses of the source text, best first, at most kMaxCandidates. A text for which no analysis
// gives a reading (a kanji the dictionary lacks) has no list: the size query answers 0. Throws
// InputMethodError when the dictionary is missing or cannot load. The MeCab model loads once per process and
// is shared. With `learnedPreferences` (the default), a reading that running text mostly gives a
// short lookup text comes first when it is among the candidates (learnedReadingFor); without, MeCab's
// ranking alone holds (orvanta-learn-readings compares against it). With CandidateList::FirstOnly
// the list holds the first candidate alone, and the analyses after the best are looked at only
// while a later one could still come first.
std::unique_ptr<InputMethodApi> createMecabInputMethod(bool learnedPreferences = true,
                                                       CandidateList list = CandidateList::Whole);

// The same engine for another thread: it shares the loaded dictionary and the user's words, and
// asks it on its own, at the same time as the engines of other threads.
std::unique_ptr<InputMethodApi> createMecabInputMethodForThread(bool learnedPreferences = true,
                                                                CandidateList list = CandidateList::Whole);

inline constexpr int kMaxCandidates = 8;

}  // namespace orvanta::platform
