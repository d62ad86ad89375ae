import { SpaceControls } from "./space-controls.svelte.js";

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
