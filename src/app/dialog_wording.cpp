/*
 * Chooses the title and button labels of the program's dialogs. Every dialog is titled with the
 * product name; only a confirmation that starts "Are you sure you want to delete" and ends with
 * "?" gets a destructive "Delete" button.
 */
#include "app/dialog_wording.hpp"

namespace vellumar {

namespace {

bool asks_about_deleting(std::string_view message) {
  return message.starts_with("Are you sure you want to delete") && message.ends_with("?");
}

}  // namespace

DialogWording dialog_wording(PageDialogKind kind, std::string_view message,
                             std::string_view product_name) {
  const std::string title(product_name);
  switch (kind) {
    case PageDialogKind::Alert:
      return {title, "OK", ""};
    case PageDialogKind::Confirm:
      if (asks_about_deleting(message)) return {title, "Delete", "Cancel", true};
      return {title, "OK", "Cancel"};
    case PageDialogKind::Prompt:
      return {title, "OK", "Cancel"};
  }
  // Reached only for a kind value outside the three listed cases; it falls back to "OK" and
  // "Cancel".
  return {title, "OK", "Cancel"};
}

DialogWording close_while_saving_wording(std::string_view product_name) {
  return {std::string(product_name), "Close anyway", "Cancel", true};
}

}  // namespace vellumar
