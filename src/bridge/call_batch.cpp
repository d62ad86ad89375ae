#include "bridge/call_batch.hpp"

#include <exception>
#include <nlohmann/json.hpp>

namespace vellumar {

namespace {

using nlohmann::json;

struct Request {
  std::string op;
  json args;
};

Result<json> parse_message(std::string_view message) {
  try {
    return json::parse(message);
  } catch (const json::parse_error& error) {
    return fail(std::string("invalid message: ") + error.what());
  }
}

Result<Request> read_request(const json& request) {
  if (!request.is_object()) return fail("invalid message: not a JSON object");
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) return fail("invalid message: no string 'op'");
  const auto args = request.find("args");
  if (args == request.end()) return Request{op->get<std::string>(), json::object()};
  if (!args->is_object()) return fail("invalid message: 'args' is not a JSON object");
  return Request{op->get<std::string>(), *args};
}

// One call's answer as JSON text: the value's text, or an error.
Result<std::string> answer_call(const Dispatcher& dispatcher, const json& message) {
  const auto request = read_request(message);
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
  const auto requests = parse_message(message);
  if (!requests) return fail(requests.error());
  if (!requests->is_array()) return fail("invalid message: not a list of calls");
  std::string answers = "[";
  for (const auto& request : *requests) {
    if (answers.size() > 1) answers += ',';
    answers += outcome_text(answer_call(dispatcher, request));
  }
  return answers + "]";
}

}  // namespace vellumar
