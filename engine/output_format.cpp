// The output formats by name.
#include "engine/output_format.h"

#include "engine/aozora_writer.h"
#include "engine/json_writer.h"
#include "engine/plain_text_writer.h"
#include "engine/tagged_text_writer.h"

namespace orvanta::engine {

std::optional<OutputFormat> outputFormatNamed(std::string_view name) {
  constexpr OutputFormat formats[] = {OutputFormat::Tagged, OutputFormat::TaggedUnicode, OutputFormat::Html,
                                      OutputFormat::Aozora, OutputFormat::Text,          OutputFormat::Json};
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    if (kOutputFormatNames[i] == name) return formats[i];
  }
  return std::nullopt;
}

std::u16string_view notationCharactersOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::Tagged:
    case OutputFormat::TaggedUnicode:
      return u"<>\\";
    case OutputFormat::Html:
      return u"&<>\"";
    case OutputFormat::Aozora:
      return u"《》｜＃※〔〕";
    case OutputFormat::Json:
      return u"\"\\";
    case OutputFormat::Text:
      return u"";
  }
  return u"";
}

bool isTaggedText(OutputFormat format) {
  return format == OutputFormat::Tagged || format == OutputFormat::TaggedUnicode;
}

std::unique_ptr<FormatWriter> makeFormatWriter(OutputFormat format, ByteSink sink, const HtmlOptions& html,
                                               const KanjiLevels* levels) {
  switch (format) {
    case OutputFormat::Tagged:
      return std::make_unique<TaggedTextWriter>(std::move(sink), TaggedTextEncoding::Cp932);
    case OutputFormat::TaggedUnicode:
      return std::make_unique<TaggedTextWriter>(std::move(sink), TaggedTextEncoding::Utf16Le);
    case OutputFormat::Html:
      return std::make_unique<HtmlWriter>(std::move(sink), html);
    case OutputFormat::Aozora:
      return std::make_unique<AozoraWriter>(std::move(sink));
    case OutputFormat::Text:
      return std::make_unique<PlainTextWriter>(std::move(sink));
    case OutputFormat::Json:
      return std::make_unique<JsonWriter>(std::move(sink), levels);
  }
  return nullptr;
}

}  // namespace orvanta::engine
