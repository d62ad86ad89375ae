#include "bridge/call_batch.hpp"

#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/bounded_json.hpp"

namespace vellumar {

namespace {

using nlohmann::json;

struct Request {
  std::string op;
  json args;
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

Result<Request> read_request(std::string_view text) {
  auto parsed = parse_bounded_json(text);
  if (!parsed) return fail("invalid message: " + parsed.error());
  json& request = *parsed;
  if (!request.is_object()) return fail("invalid message: not a JSON object");
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) return fail("invalid message: no string 'op'");
  const auto args = request.find("args");
  if (args == request.end()) return Request{op->get<std::string>(), json::object()};
  if (!args->is_object()) return fail("invalid message: 'args' is not a JSON object");
  return Request{op->get<std::string>(), std::move(*args)};
}

// One call's answer as JSON text: the value's text, or an error.
Result<std::string> answer_call(const Dispatcher& dispatcher, std::string_view text) {
  const auto request = read_request(text);
  if (!request) return fail(request.error());
  const auto result = dispatcher.call(request->op, request->args);
  if (!result) return fail(result.error());
  try {
    return result->dump();
  } catch (const std::exception& error) {
    return fail(request->op + ": cannot encode the answer: " + error.what());
  }
}

std::string outcome_text(const Result<std::string>& answer) {
  if (answer) return R"({"value":)" + *answer + "}";
  return json{{"error", answer.error()}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

Result<std::string> answer_batch(const Dispatcher& dispatcher, std::string_view message) {
  if (message.size() > kMaxMessageBytes) return fail("invalid message: larger than 256 MiB");
  const auto calls = split_list(message);
  if (!calls) return fail(calls.error());
  std::string answers = "[";
  for (const auto call : *calls) {
    if (answers.size() > 1) answers += ',';
    answers += outcome_text(answer_call(dispatcher, call));
  }
  return answers + "]";
}

}  // namespace vellumar
