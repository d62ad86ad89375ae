// Runs the repository's make targets and the desktop tools against throwaway folders.
import { execFile } from "node:child_process";
import { mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";

export const repoRoot = path.resolve(import.meta.dirname, "../..");
export const appId = "org.vellumar.Vellumar";
export const iconSizes = [16, 22, 24, 32, 48, 64, 128, 256, 512];

/** Runs a command and answers its exit status and output; it never throws on a failing status. */
export function run(command, args, { env = {}, cwd = repoRoot } = {}) {
  return new Promise((resolve, reject) => {
    execFile(
      command,
      args,
      { cwd, env: { ...process.env, ...env }, maxBuffer: 64 * 1024 * 1024 },
      (error, stdout, stderr) => {
        if (error && typeof error.code !== "number") reject(error);
        else resolve({ status: error ? error.code : 0, stdout, stderr });
      },
    );
  });
}

/** Runs a command that must succeed and answers its standard output. */
export async function runOk(command, args, options) {
  const result = await run(command, args, options);
  if (result.status !== 0) {
    throw new Error(
      `${command} ${args.join(" ")} ended with status ${result.status}:\n` +
        result.stdout +
        result.stderr,
    );
  }
  return result.stdout;
}

export async function makeTempDir(prefix) {
  return mkdtemp(path.join(os.tmpdir(), prefix));
}

export const removeDir = (dir) => rm(dir, { recursive: true, force: true });

/** Every file (not folder) below `root`, as sorted paths relative to it. */
export async function listFiles(root) {
  const entries = await readdir(root, { recursive: true, withFileTypes: true });
  return entries
    .filter((entry) => !entry.isDirectory())
    .map((entry) =>
      path.relative(root, path.join(entry.parentPath, entry.name)),
    )
    .sort();
}

/** The files an installation under `prefix` (without its leading "/") must hold. */
export function expectedFiles(prefix) {
  const share = `${prefix}/share`;
  return [
    `${prefix}/bin/vellumar`,
    `${share}/applications/${appId}.desktop`,
    `${share}/metainfo/${appId}.metainfo.xml`,
    `${share}/icons/hicolor/scalable/apps/${appId}.svg`,
    `${share}/doc/vellumar/changelog.gz`,
    `${share}/doc/vellumar/copyright`,
    `${share}/doc/vellumar/third-party-licenses.txt`,
    `${share}/vellumar/screenshots/main.png`,
    ...iconSizes.map(
      (size) => `${share}/icons/hicolor/${size}x${size}/apps/${appId}.png`,
    ),
  ].sort();
}

/** The keys of a desktop entry's main group. */
export async function readDesktopEntry(file) {
  const keys = {};
  let inMainGroup = false;
  for (const line of (await readFile(file, "utf8")).split("\n")) {
    if (line.startsWith("[")) inMainGroup = line === "[Desktop Entry]";
    else if (inMainGroup && line.includes("=")) {
      const at = line.indexOf("=");
      keys[line.slice(0, at)] = line.slice(at + 1);
    }
  }
  return keys;
}

/** The version that CMakeLists.txt gives the project. */
export async function projectVersion() {
  const cmake = await readFile(path.join(repoRoot, "CMakeLists.txt"), "utf8");
  return cmake.match(/project\(\s*vellumar\s+VERSION\s+([\d.]+)/)[1];
}

/** Width and height from a PNG file's header. */
export async function pngSize(file) {
  const data = await readFile(file);
  if (!data.subarray(1, 4).equals(Buffer.from("PNG")))
    throw new Error(`${file} is not a PNG`);
  return { width: data.readUInt32BE(16), height: data.readUInt32BE(20) };
}
