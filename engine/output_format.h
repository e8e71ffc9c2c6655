// The output formats of the batch command by name, each a writer of the same scan result.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/format_writer.h"
#include "engine/html_writer.h"
#include "engine/ruby_scope.h"

namespace orvanta::engine {

enum class OutputFormat { Tagged, TaggedUnicode, Html, Aozora, Text, Json };

// The names, in the order the help lists them: tagged, tagged-unicode, html, aozora, text, json.
inline constexpr std::string_view kOutputFormatNames[] = {"tagged", "tagged-unicode", "html",
                                                          "aozora", "text",           "json"};

std::optional<OutputFormat> outputFormatNamed(std::string_view name);

// The characters that `format` reads as its own markup, which it escapes in the text it writes:
// < > \ in tagged text, & < > " in HTML, 《 》 ｜ ＃ ※ 〔 〕 in the Aozora notation, " \ in JSON;
// none in plain text.
std::u16string_view notationCharactersOf(OutputFormat format);

// True for the layout application's tagged text, which goes to the exchange file by default.
bool isTaggedText(OutputFormat format);

// `levels`, when given, add the grade of each run to the JSON output.
std::unique_ptr<FormatWriter> makeFormatWriter(OutputFormat format, ByteSink sink,
                                               const HtmlOptions& html = {},
                                               const KanjiLevels* levels = nullptr);

}  // namespace orvanta::engine
