import assert from "node:assert/strict";
import {
  copyFile,
  mkdir,
  readFile,
  readdir,
  rm,
  writeFile,
} from "node:fs/promises";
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

    test("the metainfo passes appstreamcli's pedantic check but for the id's capitals", async () => {
      const metainfo = path.join(share, `metainfo/${appId}.metainfo.xml`);
      // AppStream 1.0 (Debian 13) warns of a program without a web site, which this one is; before
      // 1.0 (Debian 12) it knows neither that check nor the <developer> tag that 1.0 asks for.
      const version = await run("appstreamcli", ["--version"]);
      const sinceOne = Number(/version: (\d+)/.exec(version.stdout)?.[1]) >= 1;
      const validation = await run("appstreamcli", [
        "validate",
        "--pedantic",
        "--no-net",
        ...(sinceOne ? ["--override=url-homepage-missing=info"] : []),
        metainfo,
      ]);
      assert.equal(validation.status, 0, validation.stdout + validation.stderr);
      const findings = validation.stdout
        .split("\n")
        .filter((line) => /^[EWIP]: /.test(line))
        .filter(
          (line) =>
            !/^I: .*: (unknown-tag developer|url-homepage-missing)$/.test(line),
        );
      assert.deepEqual(findings, [
        `P: ${appId}:3: cid-contains-uppercase-letter ${appId}`,
      ]);
    });

    test("the metainfo names the entry, licence, developer, each release and the packaged screenshot", async () => {
      const xml = await readFile(
        path.join(share, `metainfo/${appId}.metainfo.xml`),
        "utf8",
      );
      assert.match(xml, new RegExp(`<id>${appId}</id>`));
      assert.match(
        xml,
        new RegExp(
          `<launchable type="desktop-id">${appId}.desktop</launchable>`,
        ),
      );
      assert.match(xml, /<project_license>MIT<\/project_license>/);
      assert.match(xml, /<developer id="[^"]+">\s*<name>[^<]+<\/name>/);
      assert.doesNotMatch(xml, /<url /);
      const releases = [
        ...xml.matchAll(
          /<release version="([^"]+)"[^>]*>([\s\S]*?)<\/release>/g,
        ),
      ];
      assert.equal(releases[0][1], await projectVersion());
      for (const [, version, body] of releases)
        assert.match(body, /<description>\s*<p>\S/, `release ${version}`);
      const screenshot = xml.match(
        /<value key="Vellumar::screenshot">\/usr\/share\/(.+)<\/value>/,
      )[1];
      assert.deepEqual(await pngSize(path.join(share, screenshot)), {
        width: 1000,
        height: 700,
      });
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

  test("the installed program is stripped", async () => {
    const destdir = path.join(workDir, "stripped");
    await install(destdir, "/usr");
    const sections = await runOk("readelf", [
      "--section-headers",
      "--wide",
      path.join(destdir, "usr/bin/vellumar"),
    ]);
    assert.doesNotMatch(sections, /\.symtab|\.debug_/);
    await uninstall();
  });

  test("make uninstall removes the folders install made and keeps those that were there", async () => {
    const destdir = path.join(workDir, "folders");
    const existing = path.join(destdir, "usr/share/applications");
    await mkdir(existing, { recursive: true });
    await install(destdir, "/usr");
    await uninstall();
    const left = (await readdir(destdir, { recursive: true })).sort();
    assert.deepEqual(left, ["usr", "usr/share", "usr/share/applications"]);
  });

  test("a second make uninstall finds nothing to remove, says so and succeeds", async () => {
    await install(path.join(workDir, "twice"), "/usr");
    await uninstall();
    const again = await run("make", ["--no-print-directory", "uninstall"]);
    assert.equal(again.status, 0, again.stdout + again.stderr);
    assert.match(again.stdout + again.stderr, /Nothing to uninstall/);
  });
});
