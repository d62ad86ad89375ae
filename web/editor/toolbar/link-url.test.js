import { describe, expect, it } from "vitest";
import { normalizeLinkUrl } from "./link-url.js";

describe("normalizeLinkUrl", () => {
  it.each([
    [
      "a bare host gets https and a root path",
      "example.com",
      "https://example.com/",
    ],
    [
      "a host with a path",
      "example.com/a b?q=1#x",
      "https://example.com/a%20b?q=1#x",
    ],
    [
      "surrounding blanks are dropped",
      "  https://example.com/x \n",
      "https://example.com/x",
    ],
    [
      "an upper-case scheme and host are lowered",
      "HTTPS://EXAMPLE.COM/Path",
      "https://example.com/Path",
    ],
    ["http stays http", "http://example.com", "http://example.com/"],
    [
      "an explicit port is kept",
      "https://example.com:8443/",
      "https://example.com:8443/",
    ],
    [
      "mailto is taken unchanged",
      "MailTo:Someone@Example.com",
      "MailTo:Someone@Example.com",
    ],
    ["tel is taken unchanged", " TEL:+1 555 0100 ", "TEL:+1 555 0100"],
  ])("%s", (_, answer, expected) => {
    expect(normalizeLinkUrl(answer)).toBe(expected);
  });

  it.each([
    ["an empty answer", ""],
    ["only blanks", "   \t "],
    ["ftp", "ftp://example.com/file"],
    ["file", "file:///etc/passwd"],
    ["data", "data:text/html,<b>x</b>"],
    ["javascript", "javascript:alert(1)"],
    ["a host and port without a scheme", "localhost:3000"],
    ["a dotted host and port without a scheme", "example.com:8080"],
    ["a web scheme with no host", "https://"],
    ["a host that does not parse", "exa mple.com"],
  ])("rejects %s", (_, answer) => {
    expect(normalizeLinkUrl(answer)).toBeNull();
  });
});
