import { createAutosave } from "./autosave.js";
import { writeSpaceFile } from "./space-file.js";
import { createSpaceWriter } from "./space-writer.js";

// One writer for the whole run of the window: writes started on a space page
// finish even after the page has gone or moved on to another space.
export const spaceWriter = createSpaceWriter(writeSpaceFile);
export const autosave = createAutosave(spaceWriter);
