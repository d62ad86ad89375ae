#pragma once

#include <string>
#include <string_view>

namespace vellumar {

// The questions a page can ask with the web view's own dialogs.
enum class PageDialogKind { Alert, Confirm, Prompt };

// What the program's dialog shows around a page's text: its title and the labels of the button
// that answers yes (or closes an alert) and of the one that answers no (empty for an alert).
// A destructive answer is marked as such and is never the one Enter gives.
struct DialogWording {
  std::string title;
  std::string accept_label;
  std::string decline_label;
  bool destructive = false;
};

// A confirmation that asks about deleting names its action on the button ("Delete"); every other
// question keeps the usual "OK" and "Cancel".
DialogWording dialog_wording(PageDialogKind kind, std::string_view message,
                             std::string_view product_name);

// Asked when the window is asked to close again while the page is still saving: the window
// closes by itself once the save is done, so closing at once is the destructive answer.
inline constexpr const char* kCloseWhileSavingQuestion =
    "Not saved yet. The window will close as soon as your text is saved. Close it now and lose "
    "the latest changes?";
DialogWording close_while_saving_wording(std::string_view product_name);

}  // namespace vellumar
