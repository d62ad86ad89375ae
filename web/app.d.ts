// Types the pages share with the host and with their TipTap extensions, for the type check only.

import type MarkdownIt from "markdown-it";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import type { Decoration } from "@tiptap/pm/view";
import type { MarkdownSerializer } from "prosemirror-markdown";
import type { MarkdownStorage } from "tiptap-markdown";

declare global {
  interface Window {
    /** The bridge the host's user script defines in the Vellumar window. */
    vellumarHost?: {
      /** Resolves with the operation's answer, as the host sends it. */
      invoke(op: string, args: Record<string, unknown>): Promise<any>;
    };
    /** Set by the page while it has work to finish before the window closes. */
    vellumarBeforeClose?: () => Promise<boolean>;
    vellumarConfirmClose?: () => boolean;
  }
}

declare module "@tiptap/core" {
  interface Storage {
    /** The markdown extension's storage, with the parser and serializer its types leave out. */
    markdown: MarkdownStorage & {
      parser: {
        md: MarkdownIt;
        parse(content: string, options?: { inline?: boolean }): string;
        withPatchedRenderer(md: MarkdownIt): MarkdownIt;
      };
      serializer: { serialize(doc: ProseMirrorNode): string };
    };
  }

  interface Commands<ReturnType> {
    inSpaceSearch: {
      /** Searches the document for `query` and makes match `index` the active one. */
      setSearch: (query: string, index?: number) => ReturnType;
      clearSearch: () => ReturnType;
    };
  }
}

// Internals of ProseMirror that the program relies on and that the libraries' types leave out.

declare module "prosemirror-view" {
  interface DecorationSet {
    local: readonly Decoration[];
    /** Flat triples of a child node's start, end and decoration set. */
    children: readonly any[];
  }

  interface EditorView {
    domObserver: { flush(): void };
  }
}

declare module "prosemirror-state" {
  interface EditorState {
    /** Grows each time a transaction asks to scroll the selection into view. */
    scrollToSelection: number;
  }
}

declare module "prosemirror-markdown" {
  interface MarkdownSerializerState {
    delim: string;
    atBlockStart: boolean;
    closed: ProseMirrorNode | null;
    getMark(name: string): MarkdownSerializer["marks"][string];
  }
}

export {};
