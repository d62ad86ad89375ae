/*
 * Checks the labels, title and destructive flag that dialog_wording gives a page dialog from its
 * kind and message text.
 */
#include "app/dialog_wording.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

// The wording expected for one dialog.
struct WordingCase {
  PageDialogKind kind;
  std::string message;
  std::string accept;
  std::string decline;
  bool destructive;
};

// Only a Confirm whose message is the delete-space question, with the quoted name and the closing
// question mark, gets a Delete button marked destructive. Without the final mark, or as an Alert,
// it keeps OK. Alerts have no decline label.
TEST(DialogWording, NamesTheDeleteActionAndKeepsOkAndCancelElsewhere) {
  const WordingCase cases[] = {
      {PageDialogKind::Confirm, "Are you sure you want to delete the space \"Notes\"?", "Delete",
       "Cancel", true},
      {PageDialogKind::Confirm, "Are you sure you want to delete the space \"Why?\"?", "Delete",
       "Cancel", true},
      {PageDialogKind::Confirm, "Are you sure you want to delete the space \"Notes\"", "OK",
       "Cancel", false},
      {PageDialogKind::Confirm, "Leave this page?", "OK", "Cancel", false},
      {PageDialogKind::Confirm, "", "OK", "Cancel", false},
      {PageDialogKind::Alert, "Error deleting space", "OK", "", false},
      {PageDialogKind::Alert, "Are you sure you want to delete the space \"Notes\"?", "OK", "",
       false},
      {PageDialogKind::Prompt, "Enter URL", "OK", "Cancel", false},
  };
  for (const auto& [kind, message, accept, decline, destructive] : cases) {
    const DialogWording wording = dialog_wording(kind, message, "Vellumar");
    EXPECT_EQ(wording.accept_label, accept) << message;
    EXPECT_EQ(wording.decline_label, decline) << message;
    EXPECT_EQ(wording.destructive, destructive) << message;
  }
}

// The title is the product name passed as the third argument, whatever the kind.
TEST(DialogWording, TitlesEveryDialogWithTheProductName) {
  for (const auto kind : {PageDialogKind::Alert, PageDialogKind::Confirm, PageDialogKind::Prompt}) {
    EXPECT_EQ(dialog_wording(kind, "Error loading Space", "Vellumar").title, "Vellumar");
  }
}

}  // namespace
}  // namespace vellumar
