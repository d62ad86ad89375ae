#include "bridge/call_batch.hpp"

#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "support/bounded_json.hpp"
#include "support/error_text.hpp"
#include "support/utf8.hpp"

namespace vellumar {

namespace {

using nlohmann::json;

struct Request {
  std::string op;
  json args;
  std::optional<json> texts;  // names the arguments that travel beside the header
};

bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_json_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_json_space(text.back())) text.remove_suffix(1);
  return text;
}

std::unexpected<std::string> not_a_list() {
  return fail("invalid message: not a list of calls");
}

// The text of each element of the JSON list `message`, found by bracket depth and string quotes
// alone, so that each call is parsed, and may fail, on its own.
Result<std::vector<std::string_view>> split_list(std::string_view message) {
  message = trimmed(message);
  if (!message.starts_with('[')) return not_a_list();
  std::vector<std::string_view> elements;
  std::size_t element_start = 1;
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t at = 1; at < message.size(); ++at) {
    const char c = message[at];
    if (in_string) {
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      elements.push_back(trimmed(message.substr(element_start, at - element_start)));
      element_start = at + 1;
    } else if (c == ']' && at + 1 == message.size()) {
      const auto last = trimmed(message.substr(element_start, at - element_start));
      if (!last.empty() || !elements.empty()) elements.push_back(last);
      return elements;
    } else if (c == ']' || c == '}') {
      return not_a_list();
    }
  }
  return not_a_list();
}

// The texts beside a message's header, each taken by at most one argument.
class TextsBeside {
 public:
  explicit TextsBeside(std::vector<std::string> texts)
      : texts_(std::move(texts)), taken_(texts_.size(), false) {}

  // The text that `claim` (`{"index": i, "length": n}`) names, once it checks out.
  Result<std::string> take(const json& claim) {
    const auto index = claim.find("index");
    const auto length = claim.find("length");
    if (index == claim.end() || !index->is_number_unsigned() || length == claim.end() ||
        !length->is_number_unsigned()) {
      return fail("invalid message: a text is named without its index and length");
    }
    const auto position = index->get<std::uint64_t>();
    const std::string at = "the text at position " + std::to_string(position);
    if (position == 0 || position > texts_.size()) {
      return fail("invalid message: there is no text at position " + std::to_string(position));
    }
    if (taken_[position - 1]) return fail("invalid message: " + at + " is named twice");
    taken_[position - 1] = true;
    std::string& text = texts_[position - 1];
    const auto units = count_utf16_units(text);
    if (units != length->get<std::uint64_t>()) {
      return fail("invalid message: " + at + " is " + std::to_string(units) +
                  " UTF-16 code units long, not " + length->dump());
    }
    return std::move(text);
  }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> taken_;
};

// Moves into `args` the arguments that `named` says travel beside the header.
Result<void> add_texts_beside(json& args, const json& named, TextsBeside& texts) {
  if (!named.is_object()) return fail("invalid message: 'texts' is not a JSON object");
  for (const auto& [name, claim] : named.items()) {
    if (args.contains(name)) {
      return fail("invalid message: argument " + in_quotes(name) + " is given twice");
    }
    auto text = texts.take(claim);
    if (!text) return fail(text.error());
    args[name] = std::move(*text);
  }
  return {};
}

// A call's operation, the arguments in the header and the names of the texts beside it.
Result<Request> read_header_entry(std::string_view text) {
  auto parsed = parse_bounded_json(text);
  if (!parsed) return fail("invalid message: " + parsed.error());
  json& request = *parsed;
  if (!request.is_object()) return fail("invalid message: not a JSON object");
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) return fail("invalid message: no string 'op'");
  Request read{op->get<std::string>(), json::object(), std::nullopt};
  const auto args = request.find("args");
  if (args != request.end()) {
    if (!args->is_object()) return fail("invalid message: 'args' is not a JSON object");
    read.args = std::move(*args);
  }
  const auto named = request.find("texts");
  if (named != request.end()) read.texts = std::move(*named);
  return read;
}

// The call with the texts it names put among its arguments. The dispatcher hears of a call
// whose texts do not check out.
Result<Request> read_request(const Dispatcher& dispatcher, std::string_view text,
                             TextsBeside& texts) {
  auto read = read_header_entry(text);
  if (!read || !read->texts) return read;
  if (const auto added = add_texts_beside(read->args, *read->texts, texts); !added) {
    dispatcher.refused(read->op, read->args);
    return fail(added.error());
  }
  return read;
}

// Tells the dispatcher of each call in a message refused as a whole.
void refuse_each_call(const Dispatcher& dispatcher, std::string_view header) {
  const auto calls = split_list(header);
  if (!calls) return;
  for (const auto call : *calls) {
    if (const auto request = read_header_entry(call))
      dispatcher.refused(request->op, request->args);
  }
}

// One call's entry in the answer's header. A long string value goes beside the header, into
// `answer_texts`.
Result<std::string> answer_call(const Dispatcher& dispatcher, std::string_view text,
                                TextsBeside& texts, std::vector<std::string>& answer_texts) {
  const auto request = read_request(dispatcher, text, texts);
  if (!request) return fail(request.error());
  auto result = dispatcher.call(request->op, request->args);
  if (!result) return fail(result.error());
  const auto cannot_encode = [&](const std::string& reason) {
    return fail(request->op + ": cannot encode the answer: " + reason);
  };
  if (result->is_string() && result->get_ref<const std::string&>().size() >= kLongTextBytes) {
    auto& value = result->get_ref<std::string&>();
    if (!is_valid_utf8(value)) return cannot_encode("not UTF-8 text");
    answer_texts.push_back(std::move(value));
    return R"({"text":)" + std::to_string(answer_texts.size()) + "}";
  }
  try {
    return R"({"value":)" + result->dump() + "}";
  } catch (const std::exception& error) {
    return cannot_encode(error.what());
  }
}

std::string error_entry(const std::string& error) {
  return json{{"error", error}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::size_t size_of(const BridgeMessage& message) {
  std::size_t size = message.header.size();
  for (const auto& text : message.texts) size += text.size();
  return size;
}

}  // namespace

Result<BridgeMessage> answer_batch(const Dispatcher& dispatcher, BridgeMessage message) {
  if (size_of(message) > kMaxMessageBytes) {
    refuse_each_call(dispatcher, message.header);
    return fail("invalid message: larger than 256 MiB");
  }
  const auto calls = split_list(message.header);
  if (!calls) return fail(calls.error());
  TextsBeside texts(std::move(message.texts));
  BridgeMessage answer{.header = "[", .texts = {}};
  for (const auto call : *calls) {
    if (answer.header.size() > 1) answer.header += ',';
    const auto entry = answer_call(dispatcher, call, texts, answer.texts);
    answer.header += entry ? *entry : error_entry(entry.error());
  }
  answer.header += ']';
  return answer;
}

}  // namespace vellumar
