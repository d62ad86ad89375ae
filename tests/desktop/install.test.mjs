import assert from "node:assert/strict";
import { copyFile, mkdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  appId,
  expectedFiles,
  listFiles,
  makeTempDir,
  pngSize,
  projectVersion,
  readDesktopEntry,
  removeDir,
  repoRoot,
  run,
  runOk,
} from "./support.mjs";

const record = path.join(repoRoot, "build/installed_files.txt");

const install = (destdir, prefix) =>
  runOk("make", [
    "--no-print-directory",
    "install",
    `DESTDIR=${destdir}`,
    `PREFIX=${prefix}`,
  ]);
const uninstall = () => runOk("make", ["--no-print-directory", "uninstall"]);

describe("make install and make uninstall", () => {
  // These runs replace the record of the last real installation, which `make uninstall` reads.
  let savedRecord;
  let workDir;
  before(async () => {
    savedRecord = await readFile(record).catch(() => undefined);
    workDir = await makeTempDir("vellumar-install-");
  });
  after(async () => {
    if (savedRecord === undefined) await rm(record, { force: true });
    else await writeFile(record, savedRecord);
    await removeDir(workDir);
  });

  test("installs the program, its desktop entry, metainfo and icons under PREFIX", async () => {
    for (const prefix of ["/usr", "/usr/local", "/opt/vellumar"]) {
      const destdir = path.join(
        workDir,
        `prefix${prefix.replaceAll("/", "-")}`,
      );
      await install(destdir, prefix);
      assert.deepEqual(
        await listFiles(destdir),
        expectedFiles(prefix.slice(1)),
      );
    }
  });

  describe("the installed files", () => {
    let share;
    before(async () => {
      const destdir = path.join(workDir, "validated");
      await install(destdir, "/usr");
      share = path.join(destdir, "usr/share");
    });

    test("the desktop entry passes desktop-file-validate and starts the program without arguments", async () => {
      const entry = path.join(share, `applications/${appId}.desktop`);
      const validation = await run("desktop-file-validate", [entry]);
      assert.equal(validation.status, 0, validation.stdout);
      assert.doesNotMatch(validation.stdout, /: (error|warning):/);
      const keys = await readDesktopEntry(entry);
      assert.equal(keys.Type, "Application");
      assert.equal(keys.Name, "Vellumar");
      assert.equal(keys.Exec, "vellumar");
      assert.equal(keys.Icon, appId);
      assert.equal(keys.StartupWMClass, appId);
      assert.deepEqual(keys.Categories.split(";").filter(Boolean), [
        "Office",
        "TextEditor",
      ]);
    });

    test("the metainfo passes appstreamcli validate and names the entry and the current release", async () => {
      const metainfo = path.join(share, `metainfo/${appId}.metainfo.xml`);
      const validation = await run("appstreamcli", [
        "validate",
        "--no-net",
        "--explain",
        metainfo,
      ]);
      assert.equal(validation.status, 0, validation.stdout + validation.stderr);
      const xml = await readFile(metainfo, "utf8");
      assert.match(xml, new RegExp(`<id>${appId}</id>`));
      assert.match(
        xml,
        new RegExp(
          `<launchable type="desktop-id">${appId}.desktop</launchable>`,
        ),
      );
      const newestRelease = xml.match(/<release version="([^"]+)"/)[1];
      assert.equal(newestRelease, await projectVersion());
    });

    test("each PNG icon has the size of its folder", async () => {
      const icons = path.join(share, "icons/hicolor");
      for (const file of await listFiles(icons)) {
        if (!file.endsWith(".png")) continue;
        const [width, height] = file.split("/")[0].split("x").map(Number);
        assert.deepEqual(
          await pngSize(path.join(icons, file)),
          { width, height },
          file,
        );
      }
    });
  });

  test("make uninstall removes every installed file, also after a package was built", async () => {
    const destdir = path.join(workDir, "removed");
    await install(destdir, "/usr");
    await runOk("make", ["--no-print-directory", "package"]);
    await uninstall();
    assert.deepEqual(await listFiles(destdir), []);
  });

  test("an icon theme's existing cache is remade on install and on uninstall", async () => {
    const destdir = path.join(workDir, "cached");
    const theme = path.join(destdir, "usr/share/icons/hicolor");
    const otherIcon = path.join(theme, "48x48/apps/other-app.png");
    await mkdir(path.dirname(otherIcon), { recursive: true });
    await copyFile(
      path.join(repoRoot, `data/icons/hicolor/48x48/apps/${appId}.png`),
      otherIcon,
    );
    await runOk("gtk-update-icon-cache", [
      "--quiet",
      "--ignore-theme-index",
      theme,
    ]);
    const cachedNames = async () => {
      const cache = await readFile(path.join(theme, "icon-theme.cache"));
      return [appId, "other-app"].filter((name) => cache.includes(name));
    };

    await install(destdir, "/usr");
    assert.deepEqual(await cachedNames(), [appId, "other-app"]);
    await uninstall();
    assert.deepEqual(await cachedNames(), ["other-app"]);
  });

  test("a second make uninstall finds nothing to remove and says so", async () => {
    await install(path.join(workDir, "twice"), "/usr");
    await uninstall();
    const again = await run("make", ["--no-print-directory", "uninstall"]);
    assert.notEqual(again.status, 0);
    assert.match(again.stdout + again.stderr, /Nothing to uninstall/);
  });
});
