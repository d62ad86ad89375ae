/**
 * What the space page tells about saving: `failure`, the reason the last
 * save failed (null once a save succeeds), `keptVersion`, the space that
 * now holds a version another program wrote over a space being edited, and
 * `unreadable`, the open space when its text could not be read as a document
 * and it is shown empty.
 * @type {{ failure: string | null, keptVersion: { space: string, copy: string } | null, unreadable: string | null }}
 */
export const saveStatus = $state({
  failure: null,
  keptVersion: null,
  unreadable: null,
});
