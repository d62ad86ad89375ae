/** The shortcuts the space menu lists, in the order it shows them. */
export const KEYBOARD_SHORTCUTS = [
  { keys: "Ctrl + B", action: "Bold" },
  { keys: "Ctrl + I", action: "Italic" },
  { keys: "Ctrl + U", action: "Underline" },
  { keys: "Ctrl + Shift + S", action: "Strikethrough" },
  { keys: "Ctrl + Shift + 7", action: "Ordered List" },
  { keys: "Ctrl + Shift + 8", action: "Bullet List" },
  { keys: "Ctrl + Alt + 0", action: "Paragraph" },
  { keys: "Ctrl + Alt + 1", action: "Heading 1" },
  { keys: "Ctrl + Alt + 2", action: "Heading 2" },
  { keys: "Ctrl + Alt + 3", action: "Heading 3" },
  { keys: "Ctrl + Shift + L", action: "Align Left" },
  { keys: "Ctrl + Shift + R", action: "Align Right" },
  { keys: "Shift + Enter", action: "Hard Break" },
  { keys: "Ctrl + Alt + C", action: "Code Block" },
];
