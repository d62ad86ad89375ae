/*
 * Tests Dispatcher, which serves the page's named operations on files, folders, settings stores,
 * search and the desktop. Most tests call it directly through the fixture's ok and error_of; some
 * send messages answered by answer_batch. Paths are kept to the documents and application data
 * folders, and a refused call leaves files as they were. A write in pieces opens with begin_write
 * under an id, gathers numbered write_piece calls, and lands only at a commit_write that counts
 * them. A stat's size, times, inode and device form a version that later writes can demand through
 * 'expected', and the search index runs in the background, so queries first wait for it to go
 * idle.
 */
#include "services/dispatcher.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/call_batch.hpp"
#include "dispatcher_fixture.hpp"
#include "support/bounded_json.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test_support::answer_one;
using test_support::header_only;
using test_support::outcomes_of;

class DispatcherTest : public test_support::DispatcherFixture {};

TEST_F(DispatcherTest, NamesAnUnknownOperation) {
  EXPECT_EQ(error_of("xyz", json::object()), "unknown operation 'xyz'");
}

// An operation, arguments it must refuse, and a part of the error.
struct BadArguments {
  std::string op;
  json args;
  std::string error;
};

// Errors are matched as substrings, so some cases give just the telling part. An integer 'rid'
// that is not a loaded store passes the type check and fails as not a store handle. An 'index'
// below 0, or a fraction, is refused as not a whole number of 0 or more.
TEST_F(DispatcherTest, RefusesMissingOrMistypedArguments) {
  const BadArguments cases[] = {
      {"exists", json::object(), "exists: missing string argument 'path'"},
      {"exists", {{"path", 3}}, "exists: missing string argument 'path'"},
      {"exists", json::array({"Vellumar"}), "exists: arguments must be a JSON object"},
      {"read_dir", {{"path", "a"}, {"baseDir", 1}}, "read_dir: missing string argument 'baseDir'"},
      {"stat", {{"path", "a"}, {"baseDir", "Home"}}, "stat: unknown base directory 'Home'"},
      {"write_text_file",
       {{"path", "a.txt"}},
       "write_text_file: missing string argument 'contents'"},
      {"write_text_file", {{"path", "a.txt"}, {"contents", nullptr}}, "argument 'contents'"},
      {"rename", {{"oldPath", "a"}}, "rename: missing string argument 'newPath'"},
      {"resolve_directory", {{"directory", "Desktop"}}, "base directory 'Desktop'"},
      {"join", {{"paths", json::array()}}, "join: missing argument 'paths'"},
      {"join", {{"paths", {"a", 1}}}, "join: missing argument 'paths'"},
      {"join", {{"paths", "a"}}, "join: missing argument 'paths'"},
      {"reveal_item_in_dir", {{"paths", {"/a", "/b"}}}, "exactly one path"},
      {"open_url", json::object(), "open_url: missing string argument 'url'"},
      {"store_load", json::object(), "store_load: missing string argument 'path'"},
      {"store_get", {{"rid", "1"}, {"key", "k"}}, "store_get: missing integer argument 'rid'"},
      {"store_get", {{"rid", 1.5}, {"key", "k"}}, "store_get: missing integer argument 'rid'"},
      {"store_get", {{"rid", 1ll << 40}, {"key", "k"}}, "not a store handle"},
      {"store_get", {{"rid", 1}}, "store_get: missing string argument 'key'"},
      {"store_set", {{"rid", 1}, {"key", "k"}}, "store_set: missing argument 'value'"},
      {"store_save", json::object(), "store_save: missing integer argument 'rid'"},
      {"begin_write", {{"path", "a.json"}}, "begin_write: missing string argument 'id'"},
      {"write_piece",
       {{"id", "w"}, {"index", -1}, {"contents", "x"}},
       "write_piece: missing argument 'index': a whole number of 0 or more"},
      {"write_piece",
       {{"id", "w"}, {"index", 0.5}, {"contents", "x"}},
       "write_piece: missing argument 'index'"},
      {"write_piece", {{"id", "w"}, {"index", 0}}, "missing string argument 'contents'"},
      {"commit_write", json::object(), "commit_write: missing string argument 'id'"},
  };
  for (const auto& [op, args, error] : cases) {
    EXPECT_NE(error_of(op, args).find(error), std::string::npos) << op << " " << args;
  }
}

// There are three ways out: climbing from the documents folder, climbing through a folder inside
// it, and an absolute path beside it. Every writing operation is tried on each, with the default
// base and also with AppData where the operation takes one.
TEST_F(DispatcherTest, RefusesPathsOutsideTheScopeAndWritesNothing) {
  const std::string outside = (root_ / "outside.txt").string();
  const std::string escapes[] = {"../outside.txt", "Vellumar/../../outside.txt", outside};
  for (const auto& path : escapes) {
    error_of("write_text_file", {{"path", path}, {"contents", "x"}});
    error_of("write_text_file", {{"path", path}, {"contents", "x"}, {"baseDir", "AppData"}});
    error_of("create", {{"path", path}});
    error_of("write_backup", {{"path", path}, {"contents", "x"}});
    error_of("mkdir", {{"path", path}});
    error_of("rename", {{"oldPath", "a.txt"}, {"newPath", path}});
    error_of("begin_write", {{"path", path}, {"id", "w"}});
    error_of("begin_write", {{"path", path}, {"id", "w"}, {"baseDir", "AppData"}});
    // As begin_write was refused, no write named 'w' exists for the piece.
    EXPECT_EQ(error_of("write_piece", {{"id", "w"}, {"index", 0}, {"contents", "x"}}),
              "write_piece: no write named 'w' is open");
  }
  EXPECT_FALSE(fs::exists(outside));
  // write_backup left no backup beside the outside path either.
  EXPECT_FALSE(fs::exists(outside + ".bak"));

  // A file just outside the scope that reading and removing calls must not reach; its bytes stay
  // as written.
  std::ofstream(root_ / "secret.txt") << "secret";
  for (const char* op : {"read_text_file", "remove", "stat", "exists"}) {
    error_of(op, {{"path", "../secret.txt"}});
  }
  EXPECT_EQ(bytes_of(root_ / "secret.txt"), "secret");
}

// Walks a space through messages. message returns each value's JSON text, so strings come back
// quoted and need parsing.
TEST_F(DispatcherTest, ServesASpaceFromCreationToRemovalThroughMessages) {
  // The name holds a four-byte UTF-8 character, which must come back unchanged from read_dir.
  const std::string space = "Vellumar/Spaces/Welcome \xf0\x9f\x8e\x89.json";
  const std::string text = R"({"type":"doc","content":[{"type":"paragraph"}]})";
  const auto op = [](const std::string& name, const json& args) {
    return json{{"op", name}, {"args", args}}.dump();
  };

  EXPECT_EQ(message(op("exists", {{"path", "Vellumar/Spaces"}})), "false");
  EXPECT_EQ(message(op("mkdir", {{"path", "Vellumar"}})), "null");
  EXPECT_EQ(message(op("mkdir", {{"path", "Vellumar/Spaces"}})), "null");
  const json written =
      json::parse(message(op("write_text_file", {{"path", space}, {"contents", text}})));
  EXPECT_EQ(bytes_of(documents_ / space), text);
  EXPECT_EQ(json::parse(message(op("read_text_file", {{"path", space}}))), text);
  EXPECT_EQ(json::parse(message(op("read_dir", {{"path", "Vellumar/Spaces"}}))),
            json::parse(R"([{"name":"Welcome )"
                        "\xf0\x9f\x8e\x89"
                        R"(.json","isFile":true,"isDirectory":false}])"));

  // mtime is a whole number, while mtimeNs, ctimeNs, inode and device come as strings.
  // RefusesAMalformedVersion shows that these strings must hold digits only.
  const json status = json::parse(message(op("stat", {{"path", space}})));
  EXPECT_EQ(status["size"], text.size());
  EXPECT_TRUE(status["mtime"].is_number_integer());
  EXPECT_EQ(status["isFile"], true);
  EXPECT_EQ(status["isDirectory"], false);
  for (const auto* field : {"mtimeNs", "ctimeNs", "inode", "device"}) {
    EXPECT_TRUE(status[field].is_string()) << field << " in " << status;
  }
  // write_text_file answers the same status, so its result can serve as the next expected version.
  EXPECT_EQ(written, status) << "the write tells what a stat after it would";

  // After the rename the old name is gone, and removing the new one leaves the folder empty.
  EXPECT_EQ(message(op("rename", {{"oldPath", space}, {"newPath", "Vellumar/Spaces/Notes.json"}})),
            "null");
  EXPECT_EQ(message(op("exists", {{"path", space}})), "false");
  EXPECT_EQ(message(op("remove", {{"path", "Vellumar/Spaces/Notes.json"}})), "null");
  EXPECT_EQ(message(op("read_dir", {{"path", "Vellumar/Spaces"}})), "[]");
}

// The index covers Vellumar/Spaces, the folder the fixture gives SpaceSearch, and names a space by
// its file name without ".json". The query "otter" finds "Otter" in the text. After each change,
// names_found waits for the indexer to go idle before searching.
TEST_F(DispatcherTest, TheSearchFollowsSavesRenamesAndRemovals) {
  // The indexer must be started before the changes it should follow.
  search_.start();
  ok("mkdir", {{"path", "Vellumar"}});
  ok("mkdir", {{"path", "Vellumar/Spaces"}});
  const auto names_found = [this](const std::string& query) {
    search_.wait_idle();
    std::vector<std::string> names;
    const json answer = ok("search_spaces", {{"query", query}});
    for (const auto& space : answer["spaces"]) {
      names.push_back(space["name"]);
    }
    return names;
  };
  const std::string doc =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Otter"}]}]})";

  ok("write_text_file", {{"path", "Vellumar/Spaces/Animals.json"}, {"contents", doc}});
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{"Animals"});
  ok("rename",
     {{"oldPath", "Vellumar/Spaces/Animals.json"}, {"newPath", "Vellumar/Spaces/Rivers.json"}});
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{"Rivers"});
  ok("remove", {{"path", "Vellumar/Spaces/Rivers.json"}});
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{});
  ok("mkdir", {{"path", "Vellumar/Exports"}});
  ok("write_text_file", {{"path", "Vellumar/Exports/Otter.json"}, {"contents", doc}});
  // A file in Vellumar/Exports is outside the indexed folder, so it is not found.
  EXPECT_EQ(names_found("otter"), std::vector<std::string>{});
}

// All four calls of a write in pieces go in one message: begin, a piece in the header, a piece
// taken from beside it, and a commit of two pieces. The commit answers the written file's status.
TEST_F(DispatcherTest, WritesAFileInPiecesWithinOneMessageAndTellsTheSearch) {
  search_.start();
  ok("mkdir", {{"path", "Vellumar"}});
  ok("mkdir", {{"path", "Vellumar/Spaces"}});
  const std::string head = R"({"type":"doc","content":[{"type":"paragraph","content":)";
  // Long enough to travel beside the header; the otter emoji counts two UTF-16 code units.
  const std::string tail =
      R"([{"type":"text","text":"Otter )" + std::string(2000, 'o') + "\xf0\x9f\xa6\xa6\"}]}]}";
  // Each character of the tail is one byte and one UTF-16 unit, except the four-byte character,
  // which is two units. So the tail's length in units is its byte size minus 2.
  const std::size_t tail_units = tail.size() - 2;
  const json calls = {
      {{"op", "begin_write"}, {"args", {{"id", "w1"}, {"path", "Vellumar/Spaces/Animals.json"}}}},
      {{"op", "write_piece"}, {"args", {{"id", "w1"}, {"index", 0}, {"contents", head}}}},
      {{"op", "write_piece"},
       {"args", {{"id", "w1"}, {"index", 1}}},
       {"texts", {{"contents", {{"index", 1}, {"length", tail_units}}}}}},
      {{"op", "commit_write"}, {"args", {{"id", "w1"}, {"pieces", 2}}}},
  };
  const auto answer = answer_batch(*dispatcher_, {.header = calls.dump(), .texts = {tail}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const json outcomes = outcomes_of(*answer);
  EXPECT_EQ(outcomes[0], json::parse(R"({"value":null})"));
  EXPECT_EQ(outcomes[1], json::parse(R"({"value":null})"));
  EXPECT_EQ(outcomes[2], json::parse(R"({"value":null})"));
  EXPECT_EQ(outcomes[3]["value"], ok("stat", {{"path", "Vellumar/Spaces/Animals.json"}}));
  // The pieces are joined in index order: head, then tail.
  EXPECT_EQ(bytes_of(documents_ / "Vellumar/Spaces/Animals.json"), head + tail);

  // The commit reaches the search just as a direct write does.
  search_.wait_idle();
  const json found = ok("search_spaces", {{"query", "otter"}});
  ASSERT_EQ(found["spaces"].size(), 1u);
  EXPECT_EQ(found["spaces"][0]["name"], "Animals");
}

// create refuses an existing file and leaves its bytes alone, and it makes a new file empty.
TEST_F(DispatcherTest, CreateKeepsAnExistingSpace) {
  std::ofstream(documents_ / "Notes.json") << "kept";
  EXPECT_NE(error_of("create", {{"path", "Notes.json"}}).find("already exists"), std::string::npos);
  EXPECT_EQ(bytes_of(documents_ / "Notes.json"), "kept");
  EXPECT_EQ(ok("create", {{"path", "Empty.json"}}), nullptr);
  EXPECT_EQ(bytes_of(documents_ / "Empty.json"), "");
}

// baseDir AppData sends a write to the application data folder, and resolve_directory answers each
// base's absolute path.
TEST_F(DispatcherTest, TheApplicationDataBaseIsReachedByName) {
  EXPECT_EQ(ok("write_text_file",
               {{"path", "notes.txt"}, {"contents", "x"}, {"baseDir", "AppData"}})["size"],
            1);
  EXPECT_EQ(bytes_of(app_data_ / "notes.txt"), "x");
  EXPECT_FALSE(fs::exists(documents_ / "notes.txt"));
  EXPECT_EQ(ok("resolve_directory", {{"directory", "Document"}}), documents_.string());
  EXPECT_EQ(ok("resolve_directory", {{"directory", "AppData"}}), app_data_.string());
}

// Parts are joined with '/' and empty parts are skipped, with no normalising. A trailing slash
// gives "a//b", ".." and "." stay in place, and a lone empty part gives an empty path.
TEST_F(DispatcherTest, JoinsPartsWithSlashes) {
  const std::pair<json, std::string> cases[] = {
      {{"a", "b"}, "a/b"},
      {{"/home/ada/Documents", "Vellumar/Exports/Notes.md"},
       "/home/ada/Documents/Vellumar/Exports/Notes.md"},
      {{"a", "", "b", ""}, "a/b"},
      {{"a/", "b"}, "a//b"},
      {{"a/../b", "."}, "a/../b/."},
      {{""}, ""},
  };
  for (const auto& [parts, joined] : cases) {
    EXPECT_EQ(ok("join", {{"paths", parts}}), joined) << parts;
  }
}

// Refused: script, file and data schemes, https without a host, the app's own scheme, and an
// address with a space. Refused addresses never reach the desktop, which records only the accepted
// https and mailto addresses, in order.
TEST_F(DispatcherTest, OpensOnlyWebMailAndPhoneAddresses) {
  for (const std::string url : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x",
                                "https://", "vellumar://app/", "https://example.com/ x"}) {
    EXPECT_NE(error_of("open_url", {{"url", url}}).find("refused"), std::string::npos) << url;
  }
  EXPECT_TRUE(desktop_.opened.empty());

  EXPECT_EQ(ok("open_url", {{"url", "https://example.com/a"}}), nullptr);
  EXPECT_EQ(ok("open_url", {{"url", "mailto:ada@example.com"}}), nullptr);
  EXPECT_EQ(desktop_.opened,
            (std::vector<std::string>{"https://example.com/a", "mailto:ada@example.com"}));
}

// Refused: a file beside the Vellumar folder, the folder itself, a path that climbs out of it with
// "..", a relative path, and a path outside the documents folder. The accepted item is never
// created, so the check goes by the path alone.
TEST_F(DispatcherTest, RevealsOnlyItemsInsideAVellumarFolder) {
  const std::string exported = (documents_ / "Vellumar/Exports/Notes.md").string();
  for (const std::string& path :
       {(documents_ / "Notes.md").string(), (documents_ / "Vellumar").string(),
        (documents_ / "Vellumar/../Notes.md").string(), std::string("Vellumar/Exports/Notes.md"),
        std::string("/etc/passwd")}) {
    error_of("reveal_item_in_dir", {{"paths", {path}}});
  }
  EXPECT_TRUE(desktop_.revealed.empty());

  EXPECT_EQ(ok("reveal_item_in_dir", {{"paths", {exported}}}), nullptr);
  EXPECT_EQ(desktop_.revealed, std::vector<fs::path>{exported});
}

// The desktop's error is passed on, prefixed with the operation name.
TEST_F(DispatcherTest, PassesOnTheDesktopsFailure) {
  // Every desktop call now answers this failure.
  desktop_.answer = fail("no file manager");
  EXPECT_EQ(error_of("open_url", {{"url", "https://example.com/"}}), "open_url: no file manager");
  EXPECT_EQ(error_of("reveal_item_in_dir",
                     {{"paths", {(documents_ / "Vellumar/Exports/Notes.md").string()}}}),
            "reveal_item_in_dir: no file manager");
}

// A store is reached through the integer handle that store_load answers. A key never set reads as
// null, and store_save writes the keys as a JSON object in the application data folder.
TEST_F(DispatcherTest, KeepsSettingsInTheStore) {
  const json handle = ok("store_load", {{"path", "settings.json"}});
  ASSERT_TRUE(handle.is_number_integer()) << handle;
  EXPECT_EQ(ok("store_get", {{"rid", handle}, {"key", "isControlsActive"}}), nullptr);
  EXPECT_EQ(ok("store_set", {{"rid", handle}, {"key", "isControlsActive"}, {"value", true}}),
            nullptr);
  EXPECT_EQ(ok("store_get", {{"rid", handle}, {"key", "isControlsActive"}}), true);
  EXPECT_EQ(ok("store_save", {{"rid", handle}}), nullptr);
  EXPECT_EQ(json::parse(bytes_of(app_data_ / "settings.json")), json({{"isControlsActive", true}}));
}

// Store names must be a plain file name in the application data folder, so climbing, a subfolder,
// an empty name and ".." are all refused. A handle that was never loaded is refused too.
TEST_F(DispatcherTest, StoreFileNamesStayInTheApplicationDataFolder) {
  for (const std::string name : {"../settings.json", "a/settings.json", "", ".."}) {
    error_of("store_load", {{"path", name}});
  }
  EXPECT_NE(error_of("store_get", {{"rid", 99}, {"key", "k"}}), "");
}

// A call of a write in pieces as the page writes it into a message.
json write_call(const std::string& op, json args) {
  // Every write in these tests is named 'w', so the calls of one case share one id.
  args["id"] = "w";
  return {{"op", op}, {"args", std::move(args)}};
}

// A case of a write in pieces: its name and the messages sent for it.
struct PieceMessages {
  std::string description;
  // The messages sent one after another: each a header and the texts beside it.
  std::vector<std::pair<std::string, std::vector<std::string>>> messages;
};

// However the calls of a write in pieces are refused, cut short or sent out of their order, the
// file gets every piece the commit counts or stays as it was.
TEST_F(DispatcherTest, AWriteInPiecesPutsAllItsTextInPlaceOrNothing) {
  // A 2000-byte text for the second piece, sent beside the header.
  const std::string beside(2000, 'b');
  const json begin = write_call("begin_write", {{"path", "a.json"}});
  const json first = write_call("write_piece", {{"index", 0}, {"contents", "first"}});
  // The claimed length is a parameter so that a case can claim one unit more than the text holds.
  const auto second_beside = [](std::uint64_t length) {
    json call = write_call("write_piece", {{"index", 1}});
    call["texts"] = {{"contents", {{"index", 1}, {"length", length}}}};
    return call;
  };
  // The number of pieces the commit claims.
  const auto commit = [](std::uint64_t pieces) {
    return write_call("commit_write", {{"pieces", pieces}});
  };
  // In the first case the claim is 2001 units for a 2000-unit text, so piece 1 is refused and the
  // commit of two pieces finds only one. The other cases cover a piece refused for a lone
  // surrogate, a piece without an index, a commit sent before its last piece, a commit of zero
  // pieces, and a commit without a count.
  const PieceMessages cases[] = {
      {"a piece cut short at an unpaired surrogate, then the commit",
       {{json{begin, first, second_beside(beside.size() + 1), commit(2)}.dump(), {beside}}}},
      {"a piece that is not Unicode in the header, then the commit",
       {{json{begin, first}.dump(), {}},
        {R"([{"op": "write_piece", "args": {"id": "w", "index": 1, "contents": "x\udc00"}}])", {}},
        {json{commit(2)}.dump(), {}}}},
      {"a piece refused for its arguments, then a commit of the pieces taken",
       {{json{begin, first, write_call("write_piece", {{"contents", "no index"}}), commit(1)}
             .dump(),
         {}}}},
      {"a commit sent while the last piece is still on its way",
       {{json{begin, first, commit(2)}.dump(), {}},
        {json{second_beside(beside.size())}.dump(), {beside}}}},
      {"a commit without pieces", {{json{begin, commit(0)}.dump(), {}}}},
      {"a commit that does not count its pieces",
       {{json{begin, first, write_call("commit_write", json::object())}.dump(), {}}}},
  };
  for (const auto& [description, messages] : cases) {
    SCOPED_TRACE(description);
    // Each case starts from a file holding "old", which no case may change.
    std::ofstream(documents_ / "a.json", std::ios::trunc) << "old";
    for (const auto& [header, texts] : messages) {
      // Each message is answered as a batch; the refusals are outcomes inside it, not failed
      // messages.
      ASSERT_TRUE(answer_batch(*dispatcher_, {.header = header, .texts = texts}));
    }
    EXPECT_EQ(bytes_of(documents_ / "a.json"), "old");
    // Afterwards, a commit of one piece under the same id is still refused.
    EXPECT_NE(error_of("commit_write", {{"id", "w"}, {"pieces", 1}}), "");
  }
}

// The piece's text alone is kMaxMessageBytes, so with the header the message passes the limit and
// is refused whole. That refusal also closes the write already open under 'w', and its earlier
// piece is never written.
TEST_F(DispatcherTest, APieceInAMessageTooLargeEndsItsWrite) {
  std::ofstream(documents_ / "a.json") << "old";
  ok("begin_write", {{"id", "w"}, {"path", "a.json"}});
  ok("write_piece", {{"id", "w"}, {"index", 0}, {"contents", "first"}});
  const json piece = {{"op", "write_piece"},
                      {"args", {{"id", "w"}, {"index", 1}}},
                      {"texts", {{"contents", {{"index", 1}, {"length", kMaxMessageBytes}}}}}};
  const auto answer = answer_batch(*dispatcher_, {.header = json::array({piece}).dump(),
                                                  .texts = {std::string(kMaxMessageBytes, 'x')}});
  ASSERT_FALSE(answer.has_value());

  EXPECT_EQ(error_of("commit_write", {{"id", "w"}, {"pieces", 1}}),
            "commit_write: no write named 'w' is open");
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "old");
}

// Rewrites `file` in place with `bytes` and puts its modification time back.
void rewrite_keeping_the_time(const fs::path& file, const std::string& bytes) {
  // The times to put back are read before the rewrite.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a tick of the file clock
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  // Access time comes first, then modification time, the order utimensat takes. The change time
  // cannot be set this way, so it keeps the time of the rewrite.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// The rewrite keeps four bytes and the modification time, so size, mtime and mtimeNs match. Only
// ctimeNs tells of the change.
TEST_F(DispatcherTest, AStatTellsAChangeWhoseSizeAndTimeWerePutBack) {
  std::ofstream(documents_ / "a.json") << "ours";
  const json before = ok("stat", {{"path", "a.json"}});
  rewrite_keeping_the_time(documents_ / "a.json", "THEM");
  const json after = ok("stat", {{"path", "a.json"}});
  EXPECT_EQ(after["size"], before["size"]);
  EXPECT_EQ(after["mtime"], before["mtime"]);
  EXPECT_EQ(after["mtimeNs"], before["mtimeNs"]);
  EXPECT_NE(after["ctimeNs"], before["ctimeNs"]);
}

// A write with 'expected' is refused when the file's stat no longer matches it. This holds for
// write_text_file and begin_write, and again at commit_write when the file changed after the write
// began. A version from the latest stat, or from the previous write's answer, lets the write
// through, and null is accepted for a file not yet there.
TEST_F(DispatcherTest, AWriteLeavesAFileChangedSinceTheVersionItNames) {
  const std::string changed_elsewhere = "it was changed by another program";
  std::ofstream(documents_ / "a.json") << "ours";
  const json seen = ok("stat", {{"path", "a.json"}});
  rewrite_keeping_the_time(documents_ / "a.json", "THEM");

  EXPECT_TRUE(
      error_of("write_text_file", {{"path", "a.json"}, {"contents", "mine"}, {"expected", seen}})
          .ends_with(changed_elsewhere));
  EXPECT_TRUE(error_of("begin_write", {{"id", "w"}, {"path", "a.json"}, {"expected", seen}})
                  .ends_with(changed_elsewhere));
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "THEM");

  const json now = ok("stat", {{"path", "a.json"}});
  ok("begin_write", {{"id", "w"}, {"path", "a.json"}, {"expected", now}});
  ok("write_piece", {{"id", "w"}, {"index", 0}, {"contents", "mine"}});
  rewrite_keeping_the_time(documents_ / "a.json", "THEY");
  EXPECT_TRUE(error_of("commit_write", {{"id", "w"}, {"pieces", 1}}).ends_with(changed_elsewhere));
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "THEY");

  const json latest = ok("stat", {{"path", "a.json"}});
  const json written =
      ok("write_text_file", {{"path", "a.json"}, {"contents", "mine"}, {"expected", latest}});
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "mine");
  ok("write_text_file", {{"path", "a.json"}, {"contents", "more"}, {"expected", written}});
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "more");
  ok("write_text_file", {{"path", "new.json"}, {"contents", "new"}, {"expected", nullptr}});
  EXPECT_EQ(bytes_of(documents_ / "new.json"), "new");
}

// The refused versions are: not an object, an empty object, one without device, a negative size,
// an mtimeNs with a non-digit, a number where a string is due, an empty inode, and a 23-digit
// device, larger than any 64-bit value.
TEST_F(DispatcherTest, RefusesAMalformedVersion) {
  std::ofstream(documents_ / "a.json") << "ours";
  const json seen = ok("stat", {{"path", "a.json"}});
  const json malformed[] = {
      "version",
      json::object(),
      {{"size", seen["size"]},
       {"mtimeNs", seen["mtimeNs"]},
       {"ctimeNs", seen["ctimeNs"]},
       {"inode", seen["inode"]}},
      {{"size", -1}, {"mtimeNs", "1"}, {"ctimeNs", "1"}, {"inode", "1"}, {"device", "1"}},
      {{"size", 4}, {"mtimeNs", "1x"}, {"ctimeNs", "1"}, {"inode", "1"}, {"device", "1"}},
      {{"size", 4}, {"mtimeNs", "1"}, {"ctimeNs", 1}, {"inode", "1"}, {"device", "1"}},
      {{"size", 4}, {"mtimeNs", "1"}, {"ctimeNs", "1"}, {"inode", ""}, {"device", "1"}},
      {{"size", 4},
       {"mtimeNs", "1"},
       {"ctimeNs", "1"},
       {"inode", "1"},
       {"device", "99999999999999999999999"}},
  };
  for (const auto& expected : malformed) {
    EXPECT_NE(
        error_of("write_text_file", {{"path", "a.json"}, {"contents", "x"}, {"expected", expected}})
            .find("file version"),
        std::string::npos)
        << expected;
  }
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "ours");
}

// With mode 0444, both write_text_file and begin_write refuse, leaving the bytes and the mode
// unchanged.
TEST_F(DispatcherTest, LeavesAReadOnlySpaceAsItIs) {
  std::ofstream(documents_ / "a.json") << "kept";
  fs::permissions(documents_ / "a.json", static_cast<fs::perms>(0444));
  const auto read_only = [](const std::string& error) {
    return error.ends_with("it is read-only");
  };
  EXPECT_TRUE(read_only(error_of("write_text_file", {{"path", "a.json"}, {"contents", "x"}})));
  EXPECT_TRUE(read_only(error_of("begin_write", {{"id", "w"}, {"path", "a.json"}})));
  EXPECT_EQ(bytes_of(documents_ / "a.json"), "kept");
  EXPECT_EQ(fs::status(documents_ / "a.json").permissions(), static_cast<fs::perms>(0444));
}

// The first backup of Notes.json is Notes.json.bak and the next is Notes.json.2.bak, each answered
// as a bare file name. Notes.json itself is never created, and backups are still written.
TEST_F(DispatcherTest, KeepsABackupUnderTheFirstNameNotTakenAndAnswersThatName) {
  const auto op = [](const std::string& name, const json& args) {
    return json{{"op", name}, {"args", args}}.dump();
  };
  fs::create_directories(documents_ / "Vellumar/Spaces");
  for (const auto* backup : {"Notes.json.bak", "Notes.json.2.bak"}) {
    EXPECT_EQ(json::parse(message(op("write_backup", {{"path", "Vellumar/Spaces/Notes.json"},
                                                      {"contents", "earlier"}}))),
              backup);
    EXPECT_EQ(bytes_of(documents_ / "Vellumar/Spaces" / backup), "earlier");
  }
}

}  // namespace
}  // namespace vellumar
