import assert from "node:assert/strict";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  bundledPackageKeys,
  licenseList,
} from "../../tools/bundled-licenses.mjs";
import { changelog } from "../../tools/debian-changelog.mjs";
import { makeTempDir, removeDir } from "./support.mjs";

/** A lock file whose pages depend on `app-dep`, with the packages given. */
const lockWith = (packages) => ({
  lockfileVersion: 3,
  packages: {
    "": {
      dependencies: { "app-dep": "1.0.0" },
      devDependencies: { svelte: "5.0.0", vite: "8.0.0" },
    },
    ...packages,
  },
});

/** The development packages other than Svelte whose files the build puts into the bundle. */
const bundledDevPackages = {
  "node_modules/@fontsource/jetbrains-mono": { dev: true, license: "OFL-1.1" },
  "node_modules/@sveltejs/kit": { dev: true, license: "MIT" },
};

describe("the list of the bundled npm packages", () => {
  const cases = [
    {
      name: "follows the pages' dependencies and the bundled development packages",
      packages: {
        "node_modules/app-dep": {
          license: "MIT",
          dependencies: { shared: "1" },
        },
        "node_modules/shared": { license: "ISC" },
        "node_modules/svelte": { dev: true, license: "MIT" },
        "node_modules/vite": { dev: true, license: "MIT" },
      },
      expected: [
        "node_modules/app-dep",
        "node_modules/shared",
        "node_modules/svelte",
      ],
    },
    {
      name: "takes the nested copy a package resolves to, as Node does",
      packages: {
        "node_modules/app-dep": {
          license: "MIT",
          dependencies: { shared: "2" },
        },
        "node_modules/app-dep/node_modules/shared": { license: "MIT" },
        "node_modules/shared": { license: "MIT" },
        "node_modules/svelte": {
          license: "MIT",
          dependencies: { shared: "1" },
        },
      },
      expected: [
        "node_modules/app-dep",
        "node_modules/app-dep/node_modules/shared",
        "node_modules/shared",
        "node_modules/svelte",
      ],
    },
    {
      name: "leaves out packages of type declarations only",
      packages: {
        "node_modules/app-dep": {
          license: "MIT",
          dependencies: { "@types/app-dep": "1" },
        },
        "node_modules/@types/app-dep": { license: "MIT" },
        "node_modules/svelte": { license: "MIT" },
      },
      expected: ["node_modules/app-dep", "node_modules/svelte"],
    },
  ];
  for (const { name, packages, expected } of cases) {
    test(name, () => {
      const lock = lockWith({ ...bundledDevPackages, ...packages });
      assert.deepEqual(bundledPackageKeys(lock), [
        ...Object.keys(bundledDevPackages),
        ...expected,
      ]);
    });
  }

  test("refuses a dependency missing from the lock file", () => {
    const lock = lockWith({
      "node_modules/app-dep": { license: "MIT", dependencies: { gone: "1" } },
    });
    assert.throws(
      () => bundledPackageKeys(lock),
      /gone is not in the lock file/,
    );
  });

  describe("written out", () => {
    let web;
    before(async () => {
      web = await makeTempDir("vellumar-licenses-");
      const lock = lockWith({
        "node_modules/app-dep": { version: "1.2.3", license: "MIT" },
        "node_modules/svelte": { version: "5.0.0", license: "MIT" },
        "node_modules/@sveltejs/kit": { version: "2.0.0", license: "MIT" },
        "node_modules/@fontsource/jetbrains-mono": {
          version: "5.3.1",
          license: "OFL-1.1",
        },
      });
      await writeFile(
        path.join(web, "package-lock.json"),
        JSON.stringify(lock),
      );
      const licenseFiles = {
        "app-dep/LICENSE": "Copyright app-dep authors",
        "svelte/LICENSE.md": "Copyright svelte authors",
        "@fontsource/jetbrains-mono/LICENSE":
          "SIL OPEN FONT LICENSE Version 1.1",
      };
      for (const [file, text] of Object.entries(licenseFiles)) {
        await mkdir(path.dirname(path.join(web, "node_modules", file)), {
          recursive: true,
        });
        await writeFile(path.join(web, "node_modules", file), text);
      }
    });
    after(() => removeDir(web));

    test("names each package with its version and licence, then gives its licence text", async () => {
      const list = await licenseList(web);
      const summary = list.split("\n").filter((line) => line.startsWith("- "));
      assert.deepEqual(summary, [
        "- @fontsource/jetbrains-mono 5.3.1 (OFL-1.1)",
        "- @sveltejs/kit 2.0.0 (MIT)",
        "- app-dep 1.2.3 (MIT)",
        "- svelte 5.0.0 (MIT)",
      ]);
      assert.match(
        list,
        /app-dep 1\.2\.3 \(MIT\)\n-+\n\nCopyright app-dep authors\n/,
      );
      assert.match(
        list,
        /svelte 5\.0\.0 \(MIT\)\n-+\n\nCopyright svelte authors\n/,
      );
      assert.match(list, /SIL OPEN FONT LICENSE Version 1\.1/);
      assert.match(
        list,
        /@sveltejs\/kit 2\.0\.0 \(MIT\)\n-+\n\nThe package ships no licence file; its licence is MIT\./,
      );
    });

    test("refuses a package that the lock file gives no licence", async () => {
      const lock = lockWith({
        "node_modules/app-dep": { version: "1.2.3" },
        "node_modules/svelte": { license: "MIT" },
        "node_modules/@sveltejs/kit": { license: "MIT" },
        "node_modules/@fontsource/jetbrains-mono": { license: "OFL-1.1" },
      });
      await writeFile(
        path.join(web, "package-lock.json"),
        JSON.stringify(lock),
      );
      await assert.rejects(
        licenseList(web),
        /no licence for node_modules\/app-dep/,
      );
    });
  });
});

describe("the Debian changelog from the metainfo's releases", () => {
  const maintainer = "Someone <someone@example.org>";
  const metainfo = `<component><releases>
    <release version="1.1.0" date="2027-03-01">
      <description>
        <p>Searching &amp; replacing in a space, and a much longer note that has to be wrapped onto a second line.</p>
        <ul><li>A fix.</li></ul>
      </description>
    </release>
    <release version="1.0.0" date="2026-12-15"/>
  </releases></component>`;

  test("writes one entry per release, newest first, wrapped, with its date", () => {
    assert.equal(
      changelog(metainfo, maintainer),
      `vellumar (1.1.0) unstable; urgency=medium

  * Searching & replacing in a space, and a much longer note that has to be
    wrapped onto a second line.
  * A fix.

 -- Someone <someone@example.org>  Mon, 01 Mar 2027 12:00:00 +0000

vellumar (1.0.0) unstable; urgency=medium

  * Release 1.0.0.

 -- Someone <someone@example.org>  Tue, 15 Dec 2026 12:00:00 +0000
`,
    );
  });

  for (const [name, text, error] of [
    ["no release", "<component/>", /lists no release/],
    ["a release without a date", '<release version="1.0.0"/>', /no valid date/],
    [
      "a release without a version",
      '<release date="2026-12-15"/>',
      /has no version/,
    ],
  ]) {
    test(`refuses a metainfo with ${name}`, () => {
      assert.throws(() => changelog(text, maintainer), error);
    });
  }
});
