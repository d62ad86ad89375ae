function changedAttributes(item) {
  return Object.entries(item.attrs)
    .filter(([name, value]) => value !== item.type.attrs[name].default)
    .map(([name, value]) => `${name}=${value}`);
}

function describeMark(mark) {
  const attributes = changedAttributes(mark);
  return attributes.length
    ? `${mark.type.name}{${attributes.join(",")}}`
    : mark.type.name;
}

/**
 * A compact description of a node for comparisons: `type[changed attributes](children)`, text as
 * `marks:"text"`. Attributes at their default values are left out.
 */
export function outline(node) {
  if (node.isText) {
    const marks = node.marks.map(describeMark).join("+");
    return marks
      ? `${marks}:${JSON.stringify(node.text)}`
      : JSON.stringify(node.text);
  }
  const attributes = changedAttributes(node);
  const children = [];
  node.forEach((child) => children.push(outline(child)));
  return (
    node.type.name +
    (attributes.length ? `[${attributes.join(",")}]` : "") +
    (children.length ? `(${children.join(", ")})` : "")
  );
}

/** The outline of the editor's document without the enclosing `doc`. */
export function outlineDocument(editor) {
  const blocks = [];
  editor.state.doc.forEach((block) => blocks.push(outline(block)));
  return blocks.join(" ");
}
