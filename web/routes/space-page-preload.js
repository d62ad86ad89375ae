import { preloadCode } from "$app/navigation";
import { resolve } from "$app/paths";

/**
 * Loads the space page's code, with the editor in it, and the toolbar
 * setting the page reads on its first visit, so that opening the first
 * space waits for neither. Meant for a moment when the window is idle.
 */
export async function preloadSpacePage() {
  try {
    await preloadCode(resolve("/spaces/open"));
    const { loadSpaceControls } =
      await import("./spaces/open/space-controls.svelte.js");
    await loadSpaceControls();
  } catch (error) {
    console.error("Error preloading the space page:", error);
  }
}
