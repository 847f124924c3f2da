// SPDX-License-Identifier: ISC
// The reference tool's render through the WebAssembly module, under node:
//   node web/tests/render-wasm.mjs SITE_DIR PROGRAM BLOCK IN OUT [INDEX=VALUE...]
// (the same arguments and raw float files as kelvorn-web-reference render),
// for comparing long renders of the two builds outside the browser.
import fs from 'node:fs';
import path from 'node:path';

const [site, program, block, inPath, outPath, ...settings] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node render-wasm.mjs SITE_DIR PROGRAM BLOCK IN OUT [INDEX=VALUE...]');
  process.exit(2);
}
const module = new WebAssembly.Module(fs.readFileSync(path.join(site, 'kelvorn.wasm')));
let memory = null;
const instance = new WebAssembly.Instance(module, {
  wasi_snapshot_preview1: {
    environ_sizes_get(countAt, sizeAt) {
      new DataView(memory.buffer).setUint32(countAt, 0, true);
      new DataView(memory.buffer).setUint32(sizeAt, 0, true);
      return 0;
    },
    environ_get: () => 0,
    proc_exit: (code) => { throw new Error(`exit ${code}`); },
  },
});
const e = instance.exports;
memory = e.memory;
e._initialize();
const web = e.kelvorn_create();
e.kelvorn_set_program(web, Number(program));
for (const setting of settings) {
  const [index, value] = setting.split('=');
  e.kelvorn_set_parameter(web, Number(index), Number(value));
}
const frames = Number(block);
const blocks = [0, 1, 2, 3].map((w) => new Float32Array(memory.buffer, e.kelvorn_block(web, w), frames));
const input = new Float32Array(new Uint8Array(fs.readFileSync(inPath)).buffer);
const output = new Float32Array(input.length);
for (let start = 0; start < input.length / 2; start += frames) {
  const n = Math.min(frames, input.length / 2 - start);
  for (let i = 0; i < n; ++i) {
    blocks[0][i] = input[2 * (start + i)];
    blocks[1][i] = input[2 * (start + i) + 1];
  }
  e.kelvorn_process(web, n);
  for (let i = 0; i < n; ++i) {
    output[2 * (start + i)] = blocks[2][i];
    output[2 * (start + i) + 1] = blocks[3][i];
  }
}
fs.writeFileSync(outPath, new Uint8Array(output.buffer));
