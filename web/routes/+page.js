import { browser } from "$app/environment";
import { base } from "$app/paths";
import { error } from "@sveltejs/kit";

// The host answers every path that has no page of its own with this shell. Outside the root
// such a path matches no route, so the page becomes the router's "Not Found" error.
export function load({ url }) {
  if (browser && url.pathname !== `${base}/`) {
    console.error(new Error(`Not Found: ${url.pathname}`));
    error(404, "Not Found");
  }
}
