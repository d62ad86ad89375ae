const FAVICON_SVG = [
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">',
  '<rect width="32" height="32" fill="#000"/>',
  '<rect x="1.5" y="1.5" width="29" height="29" fill="none" stroke="#a1a1a1"/>',
  '<path d="M9 8 16 24 23 8" fill="none" stroke="#fff" stroke-width="3"/>',
  "</svg>",
].join("");

export const FAVICON_URL = `data:image/svg+xml,${encodeURIComponent(FAVICON_SVG)}`;
