import { createAutosave } from "./autosave.js";
import { saveStatus } from "./save-status.svelte.js";
import { writeSpaceFile } from "./space-file.js";
import { createSpaceWriter } from "./space-writer.js";

// One writer for the whole run of the window: writes started on a space page
// finish even after the page has gone or moved on to another space.
export const spaceWriter = createSpaceWriter(writeSpaceFile, {
  onError: (error) => {
    console.error("Error saving space:", error);
    saveStatus.failure = error instanceof Error ? error.message : String(error);
  },
  onAllSaved: () => {
    saveStatus.failure = null;
  },
});
export const autosave = createAutosave(spaceWriter);
