// tools/with-node.sh, run from a copy in a throwaway tree so that its build/ is the tree's own.
import assert from "node:assert/strict";
import { chmod, cp, mkdir, readFile, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { makeTempDir, removeDir, repoRoot, run } from "../desktop/support.mjs";

const systemCertificates = "/etc/ssl/certs/ca-certificates.crt";
const script = await readFile(
  path.join(repoRoot, "tools/with-node.sh"),
  "utf8",
);
const pinned = (name) =>
  script.match(new RegExp(`^readonly ${name}=(.+)$`, "m"))[1];
const nodeVersion = pinned("pinned_version");
const npmVersion = pinned("pinned_npm_version");

async function writeScript(file, text) {
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, text);
  await chmod(file, 0o755);
}

const exists = (file) =>
  stat(file).then(
    () => true,
    () => false,
  );

/** A throwaway tree holding a copy of the script, and a home folder to watch. */
async function makeTree() {
  const tree = await makeTempDir("vellumar-with-node-");
  await mkdir(path.join(tree, "tools"));
  await mkdir(path.join(tree, "home"));
  await cp(
    path.join(repoRoot, "tools/with-node.sh"),
    path.join(tree, "tools/with-node.sh"),
  );
  return tree;
}

/** Runs the tree's copy of the script with `env` over the current environment. */
function withNode(tree, args, env) {
  return run(path.join(tree, "tools/with-node.sh"), args, {
    cwd: tree,
    env: { HOME: path.join(tree, "home"), ...env },
  });
}

describe("fetching the pinned Node.js when the registry cannot be reached", () => {
  let tree;
  let result;
  before(async () => {
    tree = await makeTree();
    result = await withNode(tree, ["--pinned", "node", "--version"], {
      npm_config_registry: "http://127.0.0.1:9/",
      npm_config_fetch_retries: "0",
      npm_config_cache: "",
    });
  });
  after(() => removeDir(tree));

  test("fails with npm's own error and what to check", () => {
    assert.notEqual(result.status, 0);
    assert.match(result.stderr, /npm (ERR!|error) code ECONNREFUSED/);
    assert.match(
      result.stderr,
      /with-node: npm could not fetch .* check the network connection, npm's proxy settings/,
    );
  });

  test("keeps npm's cache in the tree's build folder, not in the home folder", async () => {
    assert.ok(await exists(path.join(tree, "build/npm-cache/_logs")));
    assert.equal(await exists(path.join(tree, "home/.npm")), false);
  });
});

describe("the certificates the pinned node trusts", () => {
  // A stand-in for the pinned release that reports the pinned versions and, asked anything
  // else, the extra certificates it was started with.
  async function makeTreeWithPinned(t) {
    const tree = await makeTree();
    t.after(() => removeDir(tree));
    const bin = path.join(tree, `build/node-v${nodeVersion}/bin`);
    await writeScript(
      path.join(bin, "node"),
      `#!/bin/sh\n[ "$1" = --version ] && { echo v${nodeVersion}; exit; }\n` +
        'echo "${NODE_EXTRA_CA_CERTS-unset}"\n',
    );
    await writeScript(path.join(bin, "npm"), `#!/bin/sh\necho ${npmVersion}\n`);
    await writeScript(
      path.join(tree, "old/node"),
      "#!/bin/sh\necho v18.20.4\n",
    );
    return tree;
  }

  const cases = [
    {
      name: "--pinned",
      args: ["--pinned", "node", "certificates"],
      oldNodeFirst: false,
    },
    {
      name: "an old node on PATH",
      args: ["node", "certificates"],
      oldNodeFirst: true,
    },
  ];
  for (const { name, args, oldNodeFirst } of cases) {
    test(`with ${name}: the system's store unless NODE_EXTRA_CA_CERTS is set`, async (t) => {
      const tree = await makeTreeWithPinned(t);
      const PATH = oldNodeFirst
        ? `${tree}/old:${process.env.PATH}`
        : process.env.PATH;
      const unset = await withNode(tree, args, {
        PATH,
        NODE_EXTRA_CA_CERTS: "",
      });
      assert.equal(unset.status, 0, unset.stderr);
      assert.equal(unset.stdout.trim(), systemCertificates);
      const own = await withNode(tree, args, {
        PATH,
        NODE_EXTRA_CA_CERTS: "/srv/own-ca.pem",
      });
      assert.equal(own.stdout.trim(), "/srv/own-ca.pem");
    });
  }
});
