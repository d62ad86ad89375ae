#include "app/dialog_wording.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

struct WordingCase {
  PageDialogKind kind;
  std::string message;
  std::string accept;
  std::string decline;
};

TEST(DialogWording, NamesTheDeleteActionAndKeepsOkAndCancelElsewhere) {
  const WordingCase cases[] = {
      {PageDialogKind::Confirm, "Are you sure you want to delete the space \"Notes\"?", "Delete",
       "Cancel"},
      {PageDialogKind::Confirm, "Are you sure you want to delete the space \"Why?\"?", "Delete",
       "Cancel"},
      {PageDialogKind::Confirm, "Are you sure you want to delete the space \"Notes\"", "OK",
       "Cancel"},
      {PageDialogKind::Confirm, "Leave this page?", "OK", "Cancel"},
      {PageDialogKind::Confirm, "", "OK", "Cancel"},
      {PageDialogKind::Alert, "Error deleting space", "OK", ""},
      {PageDialogKind::Alert, "Are you sure you want to delete the space \"Notes\"?", "OK", ""},
      {PageDialogKind::Prompt, "Enter URL:", "OK", "Cancel"},
  };
  for (const auto& [kind, message, accept, decline] : cases) {
    const DialogWording wording = dialog_wording(kind, message, "Vellumar");
    EXPECT_EQ(wording.accept_label, accept) << message;
    EXPECT_EQ(wording.decline_label, decline) << message;
  }
}

TEST(DialogWording, TitlesEveryDialogWithTheProductName) {
  for (const auto kind : {PageDialogKind::Alert, PageDialogKind::Confirm, PageDialogKind::Prompt}) {
    EXPECT_EQ(dialog_wording(kind, "Error loading Space", "Vellumar").title, "Vellumar");
  }
}

}  // namespace
}  // namespace vellumar
