import assert from "node:assert/strict";
import path from "node:path";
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
