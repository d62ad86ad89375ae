/**
 * What the space page tells about saving: `failure`, the reason the last
 * save failed (null once a save succeeds), and `keptVersion`, the space that
 * now holds a version another program wrote over a space being edited.
 * @type {{ failure: string | null, keptVersion: { space: string, copy: string } | null }}
 */
export const saveStatus = $state({ failure: null, keptVersion: null });
