// Writes the licences of every npm package compiled into the page bundle, found from the lock
// file: the packages the pages depend on at run time, the development packages whose code or
// files the build puts into the bundle, and everything those depend on. Packages that hold only
// type declarations add nothing to the bundle and are left out.
//
// Usage: node tools/bundled-licenses.mjs <web folder> <output file>
import { readdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";

/** Development packages whose run-time code (Svelte, SvelteKit) or font ends up in the bundle. */
export const bundledDevPackages = [
  "svelte",
  "@sveltejs/kit",
  "@fontsource/jetbrains-mono",
];

const licenseFileName = /^(licen[cs]e|copying)(\.(md|txt))?$/i;

/** The lock file key that `name` resolves to from the package at key `from` ("" for the pages). */
function resolveInLock(packages, from, name) {
  for (let at = from; ;) {
    const key = at ? `${at}/node_modules/${name}` : `node_modules/${name}`;
    if (packages[key]) return key;
    if (!at) return undefined;
    const parent = at.lastIndexOf("/node_modules/");
    at = parent < 0 ? "" : at.slice(0, parent);
  }
}

/** The lock file keys ("node_modules/...") of every package the bundle is built from. */
export function bundledPackageKeys(lock) {
  const packages = lock.packages;
  const roots = [
    ...Object.keys(packages[""].dependencies ?? {}),
    ...bundledDevPackages,
  ];
  const found = new Set();
  const visit = (from, name) => {
    const key = resolveInLock(packages, from, name);
    if (key === undefined)
      throw new Error(
        `${name} is not in the lock file (needed by ${from || "the pages"})`,
      );
    if (found.has(key)) return;
    found.add(key);
    for (const dependency of Object.keys(packages[key].dependencies ?? {}))
      visit(key, dependency);
  };
  for (const root of roots) visit("", root);
  return [...found]
    .filter((key) => !packageName(key).startsWith("@types/"))
    .sort((a, b) => compare(packageName(a), packageName(b)) || compare(a, b));
}

// By code point, so the order is the same in every locale.
const compare = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

export function packageName(key) {
  return key.slice(key.lastIndexOf("node_modules/") + "node_modules/".length);
}

async function licenseText(folder) {
  const names = await readdir(folder).catch(() => []);
  const file = names.filter((name) => licenseFileName.test(name)).sort()[0];
  return file
    ? (await readFile(path.join(folder, file), "utf8")).trim()
    : undefined;
}

/** The text of the list: a summary line per package, then each package's licence text. */
export async function licenseList(webFolder) {
  const lock = JSON.parse(
    await readFile(path.join(webFolder, "package-lock.json"), "utf8"),
  );
  const sections = [];
  const summary = [];
  for (const key of bundledPackageKeys(lock)) {
    const { version, license } = lock.packages[key];
    if (!license) throw new Error(`the lock file names no licence for ${key}`);
    const title = `${packageName(key)} ${version} (${license})`;
    summary.push(`- ${title}`);
    const text = await licenseText(path.join(webFolder, key));
    sections.push(
      `${title}\n${"-".repeat(title.length)}\n\n` +
        (text ??
          `The package ships no licence file; its licence is ${license}.`),
    );
  }
  return [
    "Vellumar's executable holds a page bundle built from these npm packages:",
    "",
    ...summary,
    "",
    ...sections.map((section) => `${section}\n`),
  ].join("\n");
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [webFolder, output] = process.argv.slice(2);
  if (!webFolder || !output) {
    console.error(
      "usage: node tools/bundled-licenses.mjs <web folder> <output file>",
    );
    process.exit(2);
  }
  await writeFile(output, await licenseList(webFolder));
}
