// SPDX-License-Identifier: GPL-2.0-or-later
// A program as a link: "#v1," then the UTF-8 source, raw-deflated and in base64url, then "," and
// the model. A later version adds a reader of its own; the v1 reader stays.

// Links longer than this are not made: some mail and chat programs cut longer ones.
export const maxLinkLength = 8000;

function base64url(bytes) {
  let s = "";
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64url(text) {
  const s = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(s, (c) => c.charCodeAt(0));
}

async function through(stream, bytes) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

// The fragment for a program, or null when it would pass maxLinkLength.
export async function fragmentOf(source, model) {
  const packed = await through(new CompressionStream("deflate-raw"), new TextEncoder().encode(source));
  const fragment = `#v1,${base64url(packed)},${model}`;
  return fragment.length > maxLinkLength ? null : fragment;
}

const readers = {
  async v1(fields) {
    const [data, model = "0"] = fields;
    const bytes = await through(new DecompressionStream("deflate-raw"), fromBase64url(data));
    return { source: new TextDecoder().decode(bytes), model: Number(model) || 0 };
  },
};

// The program of a fragment ("#v1,..."), or null when it holds none this page can read.
export async function programOf(fragment) {
  const [version, ...fields] = fragment.replace(/^#/, "").split(",");
  const reader = readers[version];
  if (!reader) return null;
  try {
    return await reader(fields);
  } catch {
    return null;
  }
}
