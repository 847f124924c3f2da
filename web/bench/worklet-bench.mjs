// SPDX-License-Identifier: ISC
// The audio worklet's cost per 128-frame call, measured under node with the
// page's own worklet.js, engine.js and kelvorn.wasm:
//
//   node web/bench/worklet-bench.mjs build-web/site [PROGRAM] [SECONDS]
//
// Feeds the demo signal, looped, through the program (default 2, "Walking
// Up") for SECONDS of audio at 48 kHz (default 30) after a second of warm-up,
// timing every call, and reports as shares of a call's real-time budget at
// 48 kHz (128 / 48000 s): the CPU time per call (the process's, over all
// calls: what a busy machine's other programs do not inflate), and the
// wall-clock median, 75th and 99th percentiles and largest (which they do).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import url from 'node:url';

const site = process.argv[2];
const program = Number(process.argv[3] ?? 2);
const seconds = Number(process.argv[4] ?? 30);
if (!site) {
  console.error('usage: node worklet-bench.mjs SITE_DIR [PROGRAM] [SECONDS]');
  process.exit(2);
}

// The page's scripts are ES modules named .js: node takes them as such from
// a folder that says so.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvorn-bench-'));
for (const file of ['worklet.js', 'engine.js']) fs.copyFileSync(path.join(site, file), path.join(work, file));
fs.writeFileSync(path.join(work, 'package.json'), '{"type": "module"}\n');

// What an AudioWorkletGlobalScope gives the worklet.
let Processor = null;
globalThis.AudioWorkletProcessor = class {
  constructor() { this.port = { onmessage: null, postMessage() {} }; }
};
globalThis.registerProcessor = (name, processorClass) => { Processor = processorClass; };
await import(url.pathToFileURL(path.join(work, 'worklet.js')).href);
const { KelvornModule } = await import(url.pathToFileURL(path.join(work, 'engine.js')).href);
fs.rmSync(work, { recursive: true });

const wasmModule = new WebAssembly.Module(fs.readFileSync(path.join(site, 'kelvorn.wasm')));
const kelvorn = KelvornModule.instantiate(wasmModule);
const settings = kelvorn.create();
settings.setProgram(program);
const processor = new Processor({
  processorOptions: { module: wasmModule, program, values: settings.parameters() },
});

const quantum = 128;
const rate = 48000;
const budgetUs = (quantum / rate) * 1e6;
const demo = kelvorn.demoSamples();
const input = [[new Float32Array(quantum), new Float32Array(quantum)]];
const output = [[new Float32Array(quantum), new Float32Array(quantum)]];
let position = 0;
function call() {
  for (let i = 0; i < quantum; ++i) {
    input[0][0][i] = demo[position];
    input[0][1][i] = demo[position];
    position = (position + 1) % demo.length;
  }
  processor.process(input, output);
}

for (let i = 0; i < rate / quantum; ++i) call();  // warm-up: a second
const calls = Math.round((seconds * rate) / quantum);
const times = new Float64Array(calls);
const cpuBefore = process.cpuUsage();
for (let i = 0; i < calls; ++i) {
  const start = process.hrtime.bigint();
  call();
  times[i] = Number(process.hrtime.bigint() - start) / 1000;
}
const cpu = process.cpuUsage(cpuBefore);
const cpuPerCall = (cpu.user + cpu.system) / calls;
times.sort();
const share = (us) => `${us.toFixed(1)} us = ${((100 * us) / budgetUs).toFixed(1)} %`;
console.log(`worklet, program ${program} "${settings.programName(program)}", ${calls} calls of ${quantum} frames` +
            ` (${seconds} s at ${rate} Hz); budget per call ${budgetUs.toFixed(0)} us`);
console.log(`  CPU time per call ${share(cpuPerCall)}`);
// (the pitch stage computes a frame every 256 frames, in every other call:
// the 75th percentile is a typical call with a frame)
console.log(`  wall clock: median ${share(times[Math.floor(calls / 2)])},` +
            ` 75th percentile ${share(times[Math.floor(calls * 0.75)])},` +
            ` 99th percentile ${share(times[Math.floor(calls * 0.99)])}, largest ${share(times[calls - 1])}`);
