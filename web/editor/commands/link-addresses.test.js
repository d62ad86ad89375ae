import { describe, expect, test } from "vitest";
import { isAllowedUri, shouldAutoLink } from "./link-addresses.js";

describe("isAllowedUri", () => {
  test.each([
    ["", true],
    [undefined, true],
    ["https://example.com/a?b#c", true],
    ["HTTP://EXAMPLE.COM", true],
    ["mailto:someone@example.com", true],
    ["tel:+123", true],
    ["ftps://files.example.com", true],
    ["xmpp:someone@example.com", true],
    ["example.com", true],
    ["www.example.co.uk", true],
    ["/relative/path", true],
    ["#anchor", true],
    ["//example.com", true],
    ["example.com/path", false],
    ["example.com:8080", false],
    ["localhost:3000", false],
    ["javascript:alert(1)", false],
    ["JavaScript:alert(1)", false],
    ["java\nscript:alert(1)", false],
    [" \u0000javascript:alert(1)", false],
    ["data:text/html,<b>x</b>", false],
    ["file:///etc/passwd", false],
    ["vbscript:x", false],
    ["\u00a0https://example.com", true],
  ])("%j → %s", (address, allowed) => {
    expect(isAllowedUri(address)).toBe(allowed);
  });
});

describe("shouldAutoLink", () => {
  test.each([
    ["https://example.com", true],
    ["ftp://files", true],
    ["user:pass@localhost", false],
    ["mailto:someone", true],
    ["news:comp.lang", true],
    ["someone@example.com", true],
    ["someone@localhost", false],
    ["example.com", true],
    ["example.com/path?x#y", true],
    ["localhost", false],
    ["localhost:3000/path", true],
    ["192.168.0.1", false],
    ["192.168.0.1:8080/x", false],
    ["1.2.3.4.5", true],
  ])("%j → %s", (address, expected) => {
    expect(shouldAutoLink(address)).toBe(expected);
  });
});
