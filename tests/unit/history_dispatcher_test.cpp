/*
 * Drives history through the dispatcher's named operations with JSON arguments. It checks that
 * saves, reads, piecewise writes, renames and removals made through the dispatcher are recorded
 * and can then be listed, read back, restored or forgotten. The fixture's SetUp must run first so
 * the documents and app data folders exist; SetUp here then adds the Vellumar/Spaces folder where
 * space files live. Expected failures go through error_of, whose message is searched for the
 * reason. The last test blocks the history store file in three ways and checks that saving still
 * works.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dispatcher_fixture.hpp"
#include "history_test_support.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::paragraph_doc;

class HistoryDispatcherTest : public test_support::DispatcherFixture {
 protected:
  void SetUp() override {
    DispatcherFixture::SetUp();
    fs::create_directories(documents_ / "Vellumar" / "Spaces");
  }

  // Builds a space's path relative to the documents folder: "Notes" gives
  // Vellumar/Spaces/Notes.json, the form the dispatcher's path arguments take.
  static std::string space(const std::string& name) { return "Vellumar/Spaces/" + name + ".json"; }

  void save(const std::string& name, const std::string& text) {
    ok("write_text_file", {{"path", space(name)}, {"contents", text}});
  }
};

TEST_F(HistoryDispatcherTest, ListsTheVersionsOfASpaceNewestFirst) {
  // A space with no file and no history lists as an empty array, not an error.
  EXPECT_EQ(ok("history_versions", {{"path", space("Notes")}}), json::array());
  // Creating the space records a first, empty version, so two saves give three versions, the
  // oldest of size 0.
  ok("create", {{"path", space("Notes")}});
  save("Notes", paragraph_doc("one two"));
  save("Notes", paragraph_doc("one three four"));
  // A list asked right after a save includes it.
  const json versions = ok("history_versions", {{"path", space("Notes")}});
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions[0]["size"], paragraph_doc("one three four").size());
  // From "one two" to "one three four": "three" and "four" are added, "two" is removed.
  EXPECT_EQ(versions[0]["wordsAdded"], 2);
  EXPECT_EQ(versions[0]["wordsRemoved"], 1);
  // The middle version counts both of its words as added against the empty first version.
  EXPECT_EQ(versions[1]["wordsAdded"], 2);
  EXPECT_EQ(versions[2]["size"], 0);
  EXPECT_GE(versions[0]["savedAt"].get<std::int64_t>(), versions[1]["savedAt"].get<std::int64_t>());
  EXPECT_TRUE(versions[0]["id"].is_number_integer());
  EXPECT_EQ(ok("history_version_text", {{"id", versions[1]["id"]}}), paragraph_doc("one two"));
}

TEST_F(HistoryDispatcherTest, KeepsTheTextASpaceWasReadWithBeforeTheFirstSaveOverIt) {
  const auto place = [&](const std::string& text) {
    std::ofstream(documents_ / space("Old"), std::ios::binary) << text;
  };
  place(paragraph_doc("written before this program kept history"));
  // Reading the file before any save lets history keep the text found on disk, so the first save
  // over it does not lose that text.
  ok("read_text_file", {{"path", space("Old")}});
  save("Old", paragraph_doc("a slip of the hand"));
  // A list waits until the save is recorded: the history reads a written file after the write.
  ok("history_versions", {{"path", space("Old")}});
  // Another program's version, read when the page looks again, is kept as well; a text read
  // again unchanged is not kept twice.
  place(paragraph_doc("another program's text"));
  ok("read_text_file", {{"path", space("Old")}});
  // A second read of the unchanged text adds nothing: the list below holds three texts, not four.
  ok("read_text_file", {{"path", space("Old")}});
  const json versions = ok("history_versions", {{"path", space("Old")}});
  std::vector<json> texts;
  for (const auto& version : versions) {
    texts.push_back(ok("history_version_text", {{"id", version["id"]}}));
  }
  // Newest first: the outside text, then the save, then the text read before that save.
  EXPECT_EQ(texts, (std::vector<json>{paragraph_doc("another program's text"),
                                      paragraph_doc("a slip of the hand"),
                                      paragraph_doc("written before this program kept history")}));
}

TEST_F(HistoryDispatcherTest, AWriteInPiecesIsRecorded) {
  ok("begin_write", {{"id", "w"}, {"path", space("Long")}});
  ok("write_piece", {{"id", "w"}, {"index", 0}, {"contents", paragraph_doc("in pieces")}});
  // The commit gives the number of pieces, here 1, and the version recorded is the whole committed
  // text.
  ok("commit_write", {{"id", "w"}, {"pieces", 1}});
  const json versions = ok("history_versions", {{"path", space("Long")}});
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(ok("history_version_text", {{"id", versions[0]["id"]}}), paragraph_doc("in pieces"));
}

TEST_F(HistoryDispatcherTest, ARenameCarriesTheHistoryAndARemovalKeepsTheLastText) {
  save("Draft", paragraph_doc("first"));
  ok("rename", {{"oldPath", space("Draft")}, {"newPath", space("Final")}});
  // After the rename the old name has no history; its single version moved with the file.
  EXPECT_EQ(ok("history_versions", {{"path", space("Draft")}}), json::array());
  EXPECT_EQ(ok("history_versions", {{"path", space("Final")}}).size(), 1u);

  // Written behind the host's back, then removed through it.
  std::ofstream(documents_ / space("Final"), std::ios::trunc) << paragraph_doc("last");
  // The deleted record's size matches the text written outside the host, so removal takes the
  // file's current content, not the last saved text.
  ok("remove", {{"path", space("Final")}});
  const json deleted = ok("deleted_spaces", json::object());
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0]["name"], "Final");
  EXPECT_EQ(deleted[0]["size"], paragraph_doc("last").size());
  EXPECT_TRUE(deleted[0]["deletedAt"].is_number_integer());
  EXPECT_EQ(ok("history_versions", {{"path", space("Final")}}), json::array());
}

TEST_F(HistoryDispatcherTest, RestoresADeletedSpaceUnderANewName) {
  save("Plans", paragraph_doc("plans"));
  ok("remove", {{"path", space("Plans")}});
  const json deleted = ok("deleted_spaces", json::object());
  ASSERT_EQ(deleted.size(), 1u);
  const json id = deleted[0]["id"];

  save("Taken", "taken");
  // Restoring onto an existing file is refused and leaves that file's bytes as they were.
  EXPECT_NE(error_of("restore_deleted_space", {{"id", id}, {"path", space("Taken")}})
                .find("already exists"),
            std::string::npos);
  EXPECT_EQ(bytes_of(documents_ / space("Taken")), "taken");
  // A target outside the Spaces folder is refused as not a space file.
  EXPECT_NE(error_of("restore_deleted_space", {{"id", id}, {"path", "Vellumar/Plans.json"}})
                .find("no space file"),
            std::string::npos);

  const json record =
      ok("restore_deleted_space", {{"id", id}, {"path", space("Plans (restored)")}});
  // The restore answers with the same record that stat gives for the new file.
  EXPECT_EQ(record, ok("stat", {{"path", space("Plans (restored)")}}));
  EXPECT_EQ(bytes_of(documents_ / space("Plans (restored)")), paragraph_doc("plans"));
  EXPECT_EQ(ok("deleted_spaces", json::object()), json::array());
  EXPECT_EQ(ok("history_versions", {{"path", space("Plans (restored)")}}).size(), 1u);
  // Once restored, the entry is no longer deleted, so restoring the same id again fails.
  EXPECT_FALSE(error_of("restore_deleted_space", {{"id", id}, {"path", space("Again")}}).empty());
}

TEST_F(HistoryDispatcherTest, ForgetsADeletedSpace) {
  save("Scraps", paragraph_doc("scraps"));
  const json version = ok("history_versions", {{"path", space("Scraps")}})[0]["id"];
  ok("remove", {{"path", space("Scraps")}});
  const json id = ok("deleted_spaces", json::object())[0]["id"];
  EXPECT_EQ(ok("forget_deleted_space", {{"id", id}}), nullptr);
  EXPECT_EQ(ok("deleted_spaces", json::object()), json::array());
  // Forgetting drops the space's versions too, so a version id listed before the removal no longer
  // reads.
  EXPECT_FALSE(error_of("history_version_text", {{"id", version}}).empty());
  EXPECT_FALSE(error_of("forget_deleted_space", {{"id", id}}).empty());
}

TEST_F(HistoryDispatcherTest, RefusesMalformedArguments) {
  for (const auto& [op, args] : std::vector<std::pair<std::string, json>>{
           {"history_versions", json::object()},
           {"history_versions", {{"path", "../outside.json"}}},
           {"history_version_text", {{"id", "1"}}},
           {"history_version_text", {{"id", -1}}},
           {"restore_deleted_space", {{"id", 1}}},
           {"forget_deleted_space", json::object()},
       }) {
    // Each case misses a required argument, gives one of the wrong type or sign, or names a path
    // that climbs out with ".."; each must produce an error message.
    EXPECT_FALSE(error_of(op, args).empty()) << op << " " << args;
  }
}

// The three ways the test keeps the history store from being written.
enum class Unwritable { directory, link, read_only_folder };

struct UnwritableCase {
  std::string what;
  Unwritable how;
};

TEST_F(HistoryDispatcherTest, ASaveSucceedsWhenItsVersionCannotBeRecorded) {
  const fs::path elsewhere = root_ / "elsewhere.sqlite";
  for (const UnwritableCase& unwritable :
       {UnwritableCase{"a directory in place of the store", Unwritable::directory},
        UnwritableCase{"a link in place of the store", Unwritable::link},
        UnwritableCase{"a read-only folder", Unwritable::read_only_folder}}) {
    // Permissions do not hold back a process that ignores them.
    if (unwritable.how == Unwritable::read_only_folder && ::geteuid() == 0) continue;
    // history.sqlite under app data is where the store lives: it is replaced by a folder or by a
    // link to a file elsewhere, or its folder is made read-only.
    switch (unwritable.how) {
      case Unwritable::directory:
        fs::create_directory(app_data_ / "history.sqlite");
        break;
      case Unwritable::link:
        fs::create_symlink(elsewhere, app_data_ / "history.sqlite");
        break;
      case Unwritable::read_only_folder:
        fs::permissions(app_data_, fs::perms::owner_read | fs::perms::owner_exec);
        break;
    }
    const std::string name = "Unrecorded " + unwritable.what;
    const json written =
        ok("write_text_file", {{"path", space(name)}, {"contents", paragraph_doc("kept")}});
    // The save still writes the bytes and answers with the file's stat, even though recording
    // fails.
    EXPECT_EQ(written, ok("stat", {{"path", space(name)}})) << unwritable.what;
    EXPECT_EQ(bytes_of(documents_ / space(name)), paragraph_doc("kept"));
    // The failure surfaces only when the history is asked for.
    EXPECT_FALSE(error_of("history_versions", {{"path", space(name)}}).empty());
    // The link's target must not come into being, so the store does not open its file through a
    // link.
    EXPECT_FALSE(fs::exists(elsewhere)) << "the store followed a link";
    // Permissions and the blocking entry are undone before the next case, so each case starts from
    // a writable app data folder without a store file.
    fs::permissions(app_data_, fs::perms::owner_all);
    fs::remove_all(app_data_ / "history.sqlite");
  }
}

}  // namespace
}  // namespace vellumar
