// Writes the Debian package's changelog, compressed as Debian wants it, from the releases in the
// AppStream metainfo: one entry per release, newest first.
//
// Usage: node tools/debian-changelog.mjs <metainfo.xml> <maintainer> <output changelog.gz>
import { readFile, writeFile } from "node:fs/promises";
import { gzipSync } from "node:zlib";

/** The releases of a metainfo file: `{ version, date, notes }`, in the file's order. */
export function releases(metainfo) {
  return [
    ...metainfo.matchAll(/<release\s([^>]*?)\/?>([\s\S]*?<\/release>)?/g),
  ].map(([, attributes, body = ""]) => {
    const attribute = (name) =>
      attributes.match(new RegExp(`${name}="([^"]*)"`))?.[1];
    const notes = [...body.matchAll(/<(p|li)>([\s\S]*?)<\/\1>/g)].map(
      ([, , text]) => decodeEntities(text.replace(/\s+/g, " ").trim()),
    );
    return { version: attribute("version"), date: attribute("date"), notes };
  });
}

function decodeEntities(text) {
  return text
    .replaceAll("&lt;", "<")
    .replaceAll("&gt;", ">")
    .replaceAll("&quot;", '"')
    .replaceAll("&apos;", "'")
    .replaceAll("&amp;", "&");
}

/** A date "YYYY-MM-DD" in the form Debian's changelog uses, at noon UTC. */
function changelogDate(date) {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(date ?? ""))
    throw new Error(`a release has no valid date: ${date}`);
  return new Date(`${date}T12:00:00Z`).toUTCString().replace("GMT", "+0000");
}

/** Wraps a note into lines of at most 80 characters as "  * " items. */
function item(note) {
  const lines = [];
  let line = "";
  for (const word of note.split(" ")) {
    if (line && line.length + 1 + word.length > 76) {
      lines.push(line);
      line = word;
    } else line = line ? `${line} ${word}` : word;
  }
  lines.push(line);
  return lines
    .map((text, index) => `${index === 0 ? "  * " : "    "}${text}`)
    .join("\n");
}

export function changelog(metainfo, maintainer) {
  const entries = releases(metainfo);
  if (entries.length === 0) throw new Error("the metainfo lists no release");
  return entries
    .map(({ version, date, notes }) => {
      if (!version) throw new Error("a release has no version");
      const items = notes.length > 0 ? notes : [`Release ${version}.`];
      return (
        `vellumar (${version}) unstable; urgency=medium\n\n` +
        `${items.map(item).join("\n")}\n\n` +
        ` -- ${maintainer}  ${changelogDate(date)}\n`
      );
    })
    .join("\n");
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [metainfoFile, maintainer, output] = process.argv.slice(2);
  if (!metainfoFile || !maintainer || !output) {
    console.error(
      "usage: node tools/debian-changelog.mjs <metainfo.xml> <maintainer> <output>",
    );
    process.exit(2);
  }
  const text = changelog(await readFile(metainfoFile, "utf8"), maintainer);
  await writeFile(output, gzipSync(text, { level: 9 }));
}
