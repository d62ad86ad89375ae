import { browser } from "$app/environment";
import { SpaceControls } from "./space-controls.svelte.js";

/**
 * The menu and toolbar flags of the space page, shared by every visit of it
 * for the rest of the program's run.
 */
export const spaceControls = new SpaceControls();

// Runs when the space page's code is first loaded; prerendering has no host.
if (browser) {
  spaceControls.loadSetting();
}
