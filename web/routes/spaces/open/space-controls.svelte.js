import { loadStore } from "$host/store.js";

const SETTINGS_FILE = "settings.json";
const CONTROLS_KEY = "isControlsActive";

/**
 * Whether the space menu is shown and whether the formatting toolbar is, the
 * latter kept in the host's settings store so that it survives restarts.
 * Every change of `isControlsActive` is stored once the store has been
 * opened; a change before that is shown only.
 */
export class SpaceControls {
  isMenuActive = $state(false);
  #isControlsActive = $state(true);
  /** @type {Awaited<ReturnType<typeof loadStore>> | null} */
  #store = null;
  #openStore;

  /** @param {typeof loadStore} openStore */
  constructor(openStore = loadStore) {
    this.#openStore = openStore;
  }

  get isControlsActive() {
    return this.#isControlsActive;
  }

  set isControlsActive(value) {
    if (value === this.#isControlsActive) {
      return;
    }
    this.#isControlsActive = value;
    this.#persist(value);
  }

  toggleControls() {
    this.isControlsActive = !this.isControlsActive;
  }

  /** Opens the settings store and takes the stored value, if any. */
  async loadSetting() {
    try {
      const store = await this.#openStore(SETTINGS_FILE);
      this.#store = store;
      const stored = await store.get(CONTROLS_KEY);
      if (stored !== null && stored !== undefined) {
        this.isControlsActive = /** @type {boolean} */ (stored);
      }
    } catch (error) {
      console.error("Failed to initialize persistent store:", error);
    }
  }

  /** @param {boolean} value */
  async #persist(value) {
    const store = this.#store;
    if (store === null) {
      return;
    }
    try {
      await store.set(CONTROLS_KEY, value);
      await store.save();
    } catch (error) {
      console.error("Failed to persist menu state:", error);
    }
  }
}

/**
 * The menu and toolbar flags of the space page, shared by every visit of it
 * for the rest of the program's run.
 */
export const spaceControls = new SpaceControls();

let settingLoad = null;

/**
 * Takes the stored toolbar flag on the first visit of the space page; later
 * visits keep the flag as the run has left it.
 */
export function loadSpaceControls() {
  settingLoad ??= spaceControls.loadSetting();
  return settingLoad;
}
