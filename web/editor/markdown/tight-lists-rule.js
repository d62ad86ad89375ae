const configured = new WeakSet();

const LIST_OPEN = new Set(["bullet_list_open", "ordered_list_open"]);
const LIST_CLOSE = new Set(["bullet_list_close", "ordered_list_close"]);

/**
 * Marks every tight list with `data-tight="true"`, so that a tight list
 * holding a loose one is still read as tight.
 */
function tightListsRule(state) {
  const open = [];
  for (const token of state.tokens) {
    if (LIST_OPEN.has(token.type)) {
      open.push({ token, tight: true });
    } else if (LIST_CLOSE.has(token.type)) {
      const list = open.pop();
      if (list.tight) list.token.attrSet("data-tight", "true");
    } else if (token.type === "paragraph_open" && !token.hidden) {
      const list = open.at(-1);
      if (list && token.level === list.token.level + 2) list.tight = false;
    }
  }
}

export function markTightLists(md) {
  if (configured.has(md)) return;
  configured.add(md);
  md.core.ruler.push("tight_lists", tightListsRule);
}
