import path from "node:path";

/**
 * Fails the build when any module under `testingDir` is about to reach the
 * bundle: fakes, fixtures and test editors are for the unit tests only.
 * @param {string} testingDir absolute path of the test support folder
 * @returns {import("vite").Plugin}
 */
export function keepTestingOut(testingDir) {
  const inside = testingDir + path.sep;
  return {
    name: "keep-testing-out",
    apply: "build",
    load(id) {
      const file = id.split("?")[0];
      if (file.startsWith(inside)) {
        this.error(
          `${path.relative(process.cwd(), file)} is test support and must not reach the bundle`,
        );
      }
    },
  };
}
