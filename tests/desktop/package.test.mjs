import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { gunzipSync } from "node:zlib";
import { after, before, describe, test } from "node:test";
import {
  expectedFiles,
  listFiles,
  makeTempDir,
  projectVersion,
  removeDir,
  repoRoot,
  run,
  runOk,
} from "./support.mjs";

/** The package names in a Depends field, without versions or alternatives. */
function dependencyNames(depends) {
  return depends
    .split(",")
    .flatMap((group) => group.split("|"))
    .map((item) => item.trim().split(/[\s(]/)[0]);
}

/** The Debian package that holds `file`, checking both spellings of a merged-/usr path. */
async function owningPackage(file) {
  const toggled = file.startsWith("/usr/") ? file.slice(4) : `/usr${file}`;
  for (const candidate of [file, toggled]) {
    const found = await run("dpkg-query", ["--search", candidate]);
    if (found.status === 0) return found.stdout.split(":")[0];
  }
  throw new Error(`no installed package holds ${file}`);
}

/** The libraries an executable links directly, each with the path it resolves to. */
async function linkedLibraries(executable) {
  const dynamic = await runOk("readelf", ["--dynamic", executable]);
  const needed = [...dynamic.matchAll(/\(NEEDED\).*\[(.+)\]/g)].map(
    (m) => m[1],
  );
  const resolved = new Map(
    [
      ...(await runOk("ldd", [executable])).matchAll(/^\s*(\S+) => (\/\S+)/gm),
    ].map((m) => [m[1], m[2]]),
  );
  return needed.map((name) => ({ name, file: resolved.get(name) }));
}

describe("the Debian package", () => {
  let root;
  let deb;
  before(async () => {
    await runOk("make", ["--no-print-directory", "package"]);
    const architecture = (await runOk("dpkg", ["--print-architecture"])).trim();
    deb = path.join(
      repoRoot,
      `build/vellumar_${await projectVersion()}_${architecture}.deb`,
    );
    root = await makeTempDir("vellumar-package-");
    await runOk("dpkg-deb", ["--extract", deb, root]);
  });
  after(() => removeDir(root));

  test("holds the files of an installation under /usr", async () => {
    assert.deepEqual(await listFiles(root), expectedFiles("usr"));
  });

  test("names the program and its version", async () => {
    const field = async (name) =>
      (await runOk("dpkg-deb", ["--field", deb, name])).trim();
    assert.equal(await field("Package"), "vellumar");
    assert.equal(await field("Version"), await projectVersion());
  });

  test("depends on the packages of every library the program links, WebKitGTK and Brotli among them", async () => {
    const depends = dependencyNames(
      await runOk("dpkg-deb", ["--field", deb, "Depends"]),
    );
    assert.ok(depends.includes("libwebkit2gtk-4.1-0"), depends.join(", "));
    assert.ok(depends.includes("libbrotli1"), depends.join(", "));
    for (const { name, file } of await linkedLibraries(
      path.join(root, "usr/bin/vellumar"),
    )) {
      assert.ok(file, `${name} does not resolve`);
      const owner = await owningPackage(file);
      assert.ok(
        depends.includes(owner),
        `${name} comes from ${owner}, not declared`,
      );
    }
  });

  test("needs no Node.js and recommends the colour emoji font", async () => {
    const field = async (name) =>
      dependencyNames(await runOk("dpkg-deb", ["--field", deb, name]));
    const needed = [
      ...(await field("Depends")),
      ...(await field("Recommends")),
    ];
    for (const name of needed)
      assert.doesNotMatch(name, /^(nodejs|npm|libnode)/);
    assert.ok(
      (await field("Recommends")).includes("fonts-noto-color-emoji"),
      needed.join(", "),
    );
    const linked = (await linkedLibraries(path.join(root, "usr/bin/vellumar")))
      .map(({ name }) => name)
      .join(" ");
    assert.doesNotMatch(linked, /libnode/);
  });

  test("lintian finds no error in it", async () => {
    const lintian = await run("lintian", ["--tag-display-limit", "0", deb]);
    const errors = lintian.stdout
      .split("\n")
      .filter((line) => line.startsWith("E: "));
    assert.deepEqual(errors, [], lintian.stdout + lintian.stderr);
  });

  describe("its documentation folder", () => {
    const doc = () => path.join(root, "usr/share/doc/vellumar");

    test("holds a machine-readable copyright file with the program's licence", async () => {
      const copyright = await readFile(path.join(doc(), "copyright"), "utf8");
      const license = await readFile(path.join(repoRoot, "LICENSE"), "utf8");
      assert.match(
        copyright,
        /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/$/m,
      );
      assert.match(copyright, /^Files: \*\nCopyright: .+\nLicense: MIT$/m);
      for (const line of license.trim().split("\n"))
        assert.ok(copyright.includes(` ${line || "."}\n`), line);
    });

    test("holds a changelog whose newest entry is the project's version", async () => {
      const changelog = gunzipSync(
        await readFile(path.join(doc(), "changelog.gz")),
      ).toString();
      assert.match(
        changelog,
        new RegExp(
          `^vellumar \\(${await projectVersion()}\\) unstable; urgency=medium\n`,
        ),
      );
      assert.match(
        changelog,
        /^ -- .+ <.+>  \w{3}, \d{2} \w{3} \d{4} \d{2}:\d{2}:\d{2} \+0000$/m,
      );
    });

    test("lists the licence of each npm package in the bundle, the font among them", async () => {
      const list = await readFile(
        path.join(doc(), "third-party-licenses.txt"),
        "utf8",
      );
      const web = JSON.parse(
        await readFile(path.join(repoRoot, "web/package.json"), "utf8"),
      );
      for (const name of Object.keys(web.dependencies))
        assert.match(list, new RegExp(`^- ${name} \\S+ \\(`, "m"), name);
      assert.match(list, /^- @fontsource\/jetbrains-mono \S+ \(OFL-1\.1\)$/m);
      assert.match(list, /SIL OPEN FONT LICENSE/);
    });
  });

  test("the packaged program starts and stops only for want of a display", async () => {
    const sandbox = await makeTempDir("vellumar-package-run-");
    try {
      const result = await run(path.join(root, "usr/bin/vellumar"), [], {
        env: {
          DISPLAY: "",
          WAYLAND_DISPLAY: "",
          HOME: sandbox,
          XDG_RUNTIME_DIR: sandbox,
          XDG_DATA_HOME: path.join(sandbox, "data"),
          XDG_CACHE_HOME: path.join(sandbox, "cache"),
        },
      });
      assert.equal(result.status, 101);
      assert.match(result.stderr, /cannot open the display/);
    } finally {
      await removeDir(sandbox);
    }
  });
});
